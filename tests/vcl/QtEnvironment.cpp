// One QApplication for the whole test program, made before the first test and freed before
// main returns, as Qt wants it; the class library's Application then uses it.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Registration.h"

namespace {

class QtEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        RegisterStandardControls();
        app_ = new QApplication(argc_, argv_);
        Application->Initialize(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

  private:
    int argc_ = 1;
    char name_[10] = "vcl_tests";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
