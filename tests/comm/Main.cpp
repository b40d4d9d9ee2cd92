// The control delivers its notifications through Qt's event loop, so the tests need an
// application object; QTest::qWaitFor pumps it while a test waits for something to happen.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "platform/comm/CommControl.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    comm::RegisterCommControl();
    return RUN_ALL_TESTS();
}
