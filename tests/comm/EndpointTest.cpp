// How a remote port's HOST:PORT is read. This program carries the network code itself
// instead of loading the module (a program must not have both), so it opens nothing: the
// control's tests open remote ports through the module.
#include <gtest/gtest.h>

#include "platform/comm/Endpoint.h"

namespace {

struct EndpointRow {
    const char* device;
    const char* host;
    quint16 port;
};

class WellFormedDevice : public testing::TestWithParam<EndpointRow> {};

TEST_P(WellFormedDevice, NamesItsHostAndPort) {
    const EndpointRow& row = GetParam();
    const QString device = QString::fromLatin1(row.device);
    const comm::Endpoint endpoint = comm::ParseEndpoint(device, device.indexOf(u"://") + 3);
    EXPECT_EQ(endpoint.host.toStdString(), row.host);
    EXPECT_EQ(endpoint.port, row.port);
}

INSTANTIATE_TEST_SUITE_P(
    Remote, WellFormedDevice,
    testing::Values(EndpointRow{"rfc2217://192.168.1.20:4001", "192.168.1.20", 4001},
                    EndpointRow{"rfc2217://lab-rack.example.org:1", "lab-rack.example.org", 1},
                    EndpointRow{"socket://localhost:65535", "localhost", 65535},
                    EndpointRow{"socket://[::1]:2000", "::1", 2000},
                    EndpointRow{"rfc2217://[fe80::1%eth0]:7000", "fe80::1%eth0", 7000},
                    EndpointRow{"socket://pi_4:0023", "pi_4", 23}));

}  // namespace
