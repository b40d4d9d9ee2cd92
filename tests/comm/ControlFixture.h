// What the control tests share: a control created the way the window creates it (by class
// id, from a persisted block), its OnComm events, and environment variables that are put
// back when a test ends.
#pragma once

#include <QCoreApplication>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/automation/Dispatch.h"
#include "platform/comm/CommControl.h"
#include "platform/comm/PersistedState.h"
#include "platform/system/CodePage.h"
#include "tests/support/Pty.h"

namespace commtest {

// Sets (or unsets) a variable for the lifetime of the object.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<std::string> old_;
};

// Bytes <-> the wide text the control's properties carry (code page 1254).
inline WideString Wide(const std::string& bytes) {
    return AnsiToWide(AnsiString(bytes));
}
inline std::string Bytes(const Variant& value) {
    return WideToAnsi(value.AsWideString()).Bytes();
}

// What the far end of `pty` got from the control, at least `count` bytes unless 10 s pass,
// pumping the event loop meanwhile (the control's output leaves from it).
inline std::string ReadFromMaster(support::Pty& pty, std::size_t count) {
    std::string got;
    (void)QTest::qWaitFor(
        [&] {
            got += pty.ReadAvailable();
            return got.size() >= count;
        },
        10000);
    return got;
}

inline std::string AllByteValues() {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    return all;
}

// The message of the EOleException `action` raises; empty if it raises nothing.
template <typename Action>
std::string ErrorOf(Action&& action) {
    try {
        action();
    } catch (const EOleException& e) {
        return e.what();
    }
    return {};
}

class ControlTest : public testing::Test {
  protected:
    void SetUp() override { Create(comm::PersistedState()); }

    void Create(const comm::PersistedState& state) {
        control = CreateControl(comm::kCommControlClassId, comm::EncodePersistedState(state));
        events = 0;
        control->Advise([this](DispId event) {
            ASSERT_EQ(event, comm::kEventOnComm);
            ++events;
            if (onComm) onComm();
        });
    }

    Variant Get(DispId id) { return control->GetProperty(id); }
    void Put(DispId id, const Variant& value) { control->PutProperty(id, value); }
    bool PortOpen() { return Get(comm::kDispPortOpen).AsBool(); }
    void SetPortOpen(bool open) { Put(comm::kDispPortOpen, Variant(open)); }
    void SetSettings(const char16_t* settings) { Put(comm::kDispSettings, Variant(settings)); }
    void Output(const std::string& bytes) { Put(comm::kDispOutput, Variant(Wide(bytes))); }
    std::string Input() { return Bytes(Get(comm::kDispInput)); }

    // Runs the event loop until everything posted so far (queued notifications included)
    // has been handled.
    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }

    std::unique_ptr<IOleControl> control;
    int events = 0;
    std::function<void()> onComm;
};

}  // namespace commtest
