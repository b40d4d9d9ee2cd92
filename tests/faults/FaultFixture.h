// What the fault tests share on top of the window fixture: the received text as the log
// shows it, the message the control gives for an open, and a text for sending.
#pragma once

#include <QTemporaryDir>
#include <chrono>
#include <cstddef>
#include <string>

#include "tests/app/FormFixture.h"
#include "tests/support/IdleProbe.h"

namespace faults {

// The received characters of every log line (each line without its codes), oldest first.
std::string LoggedText(TListBox* log);

// What the user sees once "Başlat" could not open the port: one box, "Seri port açılamıyor"
// titled "Hata", the start caption kept and the port closed.
void ExpectStartRefused(TForm1* form, const BoxWatcher& boxes);

// The control's own message when putting PortOpen true fails, or empty when it opened.
std::string OpenError(TMSComm* control);

// `size` bytes of "0,1,2,...": no NUL (the send field cannot hold one), each stretch
// telling where it belongs.
std::string Numbered(std::size_t size);

// Where `got` first differs from `sent`, for a failure message; "same" when it does not.
std::string FirstDifference(const std::string& got, const std::string& sent);

// The window with a device that goes away while the port is open, again and again (a lost
// device, DeviceLossTest.cpp; a replugged adapter, ReplugTest.cpp): a scratch folder for the
// device's names, a line each way to show the port works, the process measured at rest, and
// its footprint after many cycles against the one after the first few.
class DeviceCycles : public FormTest {
  protected:
    void SetUp() override;
    AnsiString Caption() { return form->Button3->Caption(); }
    bool PortOpen() { return form->MSComm1->PortOpen(); }

    // One line from the far end into the log, then the log emptied, and one line from the
    // send field to the far end. `Far` writes to the program and reads what it sent, as
    // FarEnd and support::Pty do.
    template <class Far>
    void TalkBothWays(Far& far, const std::string& tag);

    // The message-box watcher wakes every few milliseconds; it rests while the process is
    // measured doing nothing.
    support::IdleUse Quiet(std::chrono::milliseconds span);

    struct Footprint {
        std::size_t resident;
        int descriptors;
    };
    // Taken once what the last cycle left to be deleted is gone.
    static Footprint Measure();
    // Cycles must not add up: a little slack, no growth with their number.
    static void ExpectNoGrowth(const Footprint& baseline, const Footprint& now);

    QTemporaryDir scratch;
};

template <class Far>
void DeviceCycles::TalkBothWays(Far& far, const std::string& tag) {
    const std::string in = "in " + tag + "\r\n";
    ASSERT_EQ(far.Write(in), in.size());
    ASSERT_TRUE(WaitFor([&] { return LoggedText(form->ListBox1) == in; }))
        << "log: " << LoggedText(form->ListBox1);
    Click(form->BitBtn1);
    const std::string out = "out " + tag + ";";
    form->Edit1->SetText(AnsiString(out));
    Click(form->Button1);
    std::string sent;
    WaitFor([&] {
        sent += far.ReadAvailable();
        return sent.size() >= out.size();
    });
    ASSERT_EQ(sent, out);
}

}  // namespace faults
