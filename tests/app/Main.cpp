// The window tests run the real application object under the offscreen platform.
#include <gtest/gtest.h>

#include "platform/comm/CommControl.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Registration.h"
#include "src/serial/MSCommLib_TLB.h"

#include <cstdlib>

int main(int argc, char** argv) {
    // Listing the tests runs this too, outside ctest's environment for the tests.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    // As main() registers them.
    RegisterStandardControls();
    TMSComm::Register();
    comm::RegisterCommControl();
    Application->Initialize(argc, argv);
    return RUN_ALL_TESTS();
}
