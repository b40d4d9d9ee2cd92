/*
 * Checks how a port number maps to a device path: with SERIPORT_COMn unset, port n gives
 * /dev/ttyS(n-1); a set variable changes only its own port; an empty variable is shown as the
 * device but refused when opening.
 */
#include <gtest/gtest.h>

#include "platform/comm/PortMap.h"
#include "tests/comm/ControlFixture.h"

namespace {

using commtest::ScopedEnv;

TEST(PortMap, DefaultDevicesCountFromZero) {
    ScopedEnv one("SERIPORT_COM1", std::nullopt);
    ScopedEnv sixteen("SERIPORT_COM16", std::nullopt);
    EXPECT_EQ(comm::DeviceForPort(1), "/dev/ttyS0");
    EXPECT_EQ(comm::DeviceToOpen(1), "/dev/ttyS0");
    EXPECT_EQ(comm::DeviceForPort(16), "/dev/ttyS15");
}

TEST(PortMap, VariableNamesTheDeviceOfItsPortOnly) {
    ScopedEnv three("SERIPORT_COM3", "/dev/serial/by-id/usb-FTDI-if00");
    ScopedEnv four("SERIPORT_COM4", std::nullopt);
    EXPECT_EQ(comm::PortVariable(3), "SERIPORT_COM3");
    EXPECT_EQ(comm::DeviceForPort(3), "/dev/serial/by-id/usb-FTDI-if00");
    EXPECT_EQ(comm::DeviceToOpen(3), "/dev/serial/by-id/usb-FTDI-if00");
    EXPECT_EQ(comm::DeviceForPort(4), "/dev/ttyS3");
}

TEST(PortMap, EmptyVariableIsShownButDoesNotOpen) {
    ScopedEnv two("SERIPORT_COM2", "");
    EXPECT_EQ(comm::DeviceForPort(2), "");
    // DeviceToOpen throws where DeviceForPort returns the empty string, and ErrorOf yields the
    // thrown message for comparison.
    EXPECT_EQ(commtest::ErrorOf([] { comm::DeviceToOpen(2); }), "SERIPORT_COM2 is empty");
}

}  // namespace
