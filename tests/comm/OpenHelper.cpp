// comm_open_helper <device>: opens <device> as port 1 through the control, as a second
// program would. Prints "open" and exits 0, or prints the control's error and exits 1.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/automation/Dispatch.h"
#include "platform/comm/CommControl.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: comm_open_helper <device>\n");
        return 2;
    }
    ::setenv("SERIPORT_COM1", argv[1], 1);
    const auto control = CreateControl(comm::kCommControlClassId, {});
    try {
        control->PutProperty(comm::kDispPortOpen, Variant(true));
    } catch (const EOleException& e) {
        std::puts(e.what());
        return 1;
    }
    std::puts("open");
    return 0;
}
