// seriport_port_holder <device>: another program using a serial port. Opens <device> as
// port 1 through the control and prints "open" (or the control's error and, on a second
// line, "why: " and the reason the window would give, exiting 1), holds
// it until a line or the end of its input arrives, then closes it and prints "closed".
// With its input closed from the start it only tries the open.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/automation/Dispatch.h"
#include "platform/comm/CommControl.h"
#include "src/link/PortReport.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: seriport_port_holder <device>\n");
        return 2;
    }
    ::setenv("SERIPORT_COM1", argv[1], 1);
    comm::RegisterCommControl();
    const auto control = CreateControl(comm::kCommControlClassId, {});
    try {
        control->PutProperty(comm::kDispPortOpen, Variant(true));
    } catch (const EOleException& e) {
        std::printf("%s\nwhy: %s\n", e.what(), seriallink::WhyNotOpen(e).ToUtf8().c_str());
        return 1;
    }
    std::printf("open\n");
    std::fflush(stdout);
    char line[16];
    (void)std::fgets(line, sizeof line, stdin);
    control->PutProperty(comm::kDispPortOpen, Variant(false));
    std::printf("closed\n");
    return 0;
}
