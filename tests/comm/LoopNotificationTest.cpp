// OnComm as the window sees it, through loop:// where what is sent is received at once and
// in a known order, so gathering and re-entrancy can be checked exactly.
#include <QEventLoop>

#include "tests/comm/ControlFixture.h"

namespace {

using commtest::ControlTest;
using commtest::ScopedEnv;

class LoopTest : public ControlTest {
  protected:
    // env is a member, so SERIPORT_COM1 is already set when SetUp opens the port.
    void SetUp() override {
        ControlTest::SetUp();
        SetPortOpen(true);
    }
    // For tests that need persisted fields other than the defaults: Create is given the changed
    // state, then the port is opened again.
    void Reopen(const comm::PersistedState& state) {
        Create(state);
        SetPortOpen(true);
    }

    ScopedEnv env{"SERIPORT_COM1", "loop://"};
};

TEST_F(LoopTest, EchoesWhatIsSentAsReceivedCharacters) {
    std::string received;
    std::int16_t event = 0;
    onComm = [&] {
        event = Get(comm::kDispCommEvent).AsInt16();
        received += Input();
    };
    const std::string hello = AnsiString::FromUtf8("Merhaba dünya, şimdi ğ İ ı").Bytes();
    Output(hello);
    EXPECT_EQ(events, 0) << "OnComm must come from the event loop, not from inside Output";
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= hello.size(); }));
    EXPECT_EQ(event, comm::kComEvReceive);
    EXPECT_EQ(received, hello);
}

TEST_F(LoopTest, EveryByteValueSurvivesOutputAndInput) {
    Output(commtest::AllByteValues());
    Settle();
    EXPECT_EQ(Input(), commtest::AllByteValues());
}

TEST_F(LoopTest, CharactersOutsideTheCodePageGoOutAsQuestionMarks) {
    // U+0416 is outside the code page and comes back as '?'; no Settle is needed because Input
    // reads the loop's data directly.
    Put(comm::kDispOutput, Variant(u"a\u0416b"));
    EXPECT_EQ(Input(), "a?b");
}

// onComm is left unset, so no handler reads the data and each notification raised is counted.
TEST_F(LoopTest, NotificationsOfOneTurnAreGathered) {
    // The handler leaves the data waiting, so every notification that is raised is seen.
    Output("a");
    Output("b");
    Output("c");
    Settle();
    // A second Settle gives any later notification a chance to show; the count must still be one
    // for three writes.
    Settle();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(Input(), "abc");
}

TEST_F(LoopTest, NoNewNotificationWithoutNewData) {
    Output("first");
    Settle();
    Settle();
    ASSERT_EQ(events, 1);
    Output("second");
    // Soon after the first: it comes once the gathering time is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events >= 2; }, 1000));
    // Waiting four gathering periods shows no third notification comes while "firstsecond" sits
    // unread.
    QTest::qWait(static_cast<int>(4 * comm::kGather.count()));
    EXPECT_EQ(events, 2);
    EXPECT_EQ(Input(), "firstsecond");
}

TEST_F(LoopTest, HandlerRunningANestedLoopIsNotEnteredAgain) {
    int depth = 0;
    int deepest = 0;
    std::string received;
    onComm = [&] {
        deepest = std::max(deepest, ++depth);
        // Only the first notification sends more and runs the nested loop; the second reads
        // everything.
        if (events == 1) {
            // What a modal message box does: data arrives and a nested loop runs while the
            // first notification is still being handled.
            Output("more");
            QEventLoop modal;
            // The quit is queued so it runs inside exec and ends the nested loop after one pass;
            // called directly before exec it would not stop it.
            QMetaObject::invokeMethod(&modal, &QEventLoop::quit, Qt::QueuedConnection);
            modal.exec();
        } else {
            received = Input();
        }
        --depth;
    };
    Output("first");
    ASSERT_TRUE(QTest::qWaitFor([&] { return events >= 2; }))
        << "data that came during the handler must raise OnComm once it has returned";
    // A depth of 1 proves the second notification came only after the first handler returned.
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(received, "firstmore");
}

TEST_F(LoopTest, ThresholdZeroNeverNotifies) {
    comm::PersistedState state;
    // A receive threshold of zero keeps data flowing to Input but raises no OnComm.
    state.rThreshold = 0;
    Reopen(state);
    Output("quiet");
    Settle();
    EXPECT_EQ(Input(), "quiet");
    Settle();
    EXPECT_EQ(events, 0);
}

TEST_F(LoopTest, NullDiscardDropsNulCharacters) {
    comm::PersistedState state;
    state.nullDiscard = true;
    Reopen(state);
    // The length is given because a char pointer alone would end at the first NUL.
    Output(std::string("a\0b\0\0c", 6));
    EXPECT_EQ(Input(), "abc");
}

TEST_F(LoopTest, InputLenLimitsOneRead) {
    comm::PersistedState state;
    // Each Input returns at most inputLen bytes: "abcde" reads as "ab", "cd", "e", then empty.
    state.inputLen = 2;
    Reopen(state);
    Output("abcde");
    EXPECT_EQ(Input(), "ab");
    EXPECT_EQ(Input(), "cd");
    EXPECT_EQ(Input(), "e");
    EXPECT_EQ(Input(), "");
}

TEST_F(LoopTest, SettingsChangeWhileOpen) {
    SetSettings(u"115200,e,7,2");
    EXPECT_TRUE(PortOpen());
    EXPECT_EQ(Get(comm::kDispSettings).AsWideString(), u"115200,e,7,2");
}

// Unread data is dropped on close: after reopening, Input is empty and no notification was raised
// for it.
TEST_F(LoopTest, ClosingDiscardsWhatWasNotRead) {
    Output("stale");
    SetPortOpen(false);
    SetPortOpen(true);
    Settle();
    EXPECT_EQ(Input(), "");
    EXPECT_EQ(events, 0);
}

// No fixture here: the control is created directly, so only the open with this value is checked.
TEST(LoopAddress, TakesNothingAfterTheScheme) {
    ScopedEnv env("SERIPORT_COM1", "loop://here");
    const auto control = CreateControl(comm::kCommControlClassId, {});
    EXPECT_EQ(commtest::ErrorOf([&] { control->PutProperty(comm::kDispPortOpen, Variant(true)); }),
              "Cannot open loop://here: loop:// takes nothing after it");
}

}  // namespace
