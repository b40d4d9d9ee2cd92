// Why a port did not open: the box still says only "Seri port açılamıyor", and one line that
// says why, and what to do about it, goes to standard error and into the tooltip of
// "Başlat" until the next try. No permission is met from an unprivileged child (the tests
// run as root, for whom a node's mode means nothing): the port holder, run as nobody, prints
// the same line.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <regex>

#include "tests/comm/RemoteServers.h"
#include "tests/faults/FaultFixture.h"
#include "tests/support/PortHolderProcess.h"

namespace {

// Used as both the group id and the user id that the port holder drops to.
constexpr uid_t kNobody = 65534;
// Owner and group given to port 1's node in NoPermissionOnlyTheOwner; the expected line names it
// by number.
constexpr uid_t kAnotherUser = 1234;

struct Expected {
    std::string value;    // SERIPORT_COM1
    std::string pattern;  // the reason line, as a regular expression over UTF-8
};

// Declared ahead because FailureCase, which the fixture's base needs complete, refers to it.
class OpenFailures;

struct FailureCase {
    const char* name;
    // Runs inside the test body against the fixture: it sets up the failing scene and returns the
    // value to try and the line to expect.
    std::function<Expected(OpenFailures&)> prepare;
    // When true, the program itself is not exercised; only the port holder's reason line is
    // matched.
    bool unprivileged;  // met by the port holder running as nobody
};

void PrintTo(const FailureCase& row, std::ostream* os) {
    *os << row.name;
}

// Puts a backslash before each regex metacharacter (`$&` is the whole match), so "/tmp/a.b"
// becomes "/tmp/a\.b" and scratch paths match literally.
std::string Escaped(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

class OpenFailures : public FormTest, public testing::WithParamInterface<FailureCase> {
  public:
    void SetUp() override {
        FormTest::SetUp();
        ASSERT_TRUE(scratch.isValid());
    }
    void TearDown() override {
        // The holder process is ended before the window fixture is torn down.
        holder.reset();
        FormTest::TearDown();
    }
    std::string Dir() const { return scratch.path().toStdString(); }
    const std::string& Port1() const { return port1->SlavePath(); }
    // Another program holding port 1's device; returns its process id.
    qint64 HoldPort1() {
        // Kept in the fixture, so the device stays held through the click and until TearDown.
        holder = std::make_unique<support::PortHolderProcess>(Port1());
        // The holder reports "open" before the program tries the same device.
        EXPECT_EQ(holder->FirstLine(), "open");
        return holder->Pid();
    }
    // The reason line the port holder gives when it cannot open `value` as nobody.
    static std::string ReasonAsNobody(const std::string& value) {
        return support::PortHolderProcess(value,
                                          [] {
                                              // Supplementary groups go first, then the group,
                                              // then the user: after setuid gives up root, the
                                              // group could no longer be changed. Any failure
                                              // exits the child with 3.
                                              if (::setgroups(0, nullptr) != 0 ||
                                                  ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                                                  ::_exit(3);
                                          })
            .Reason();
    }

    QTemporaryDir scratch;
    std::unique_ptr<support::PortHolderProcess> holder;
    std::unique_ptr<commtest::Sink> sink;
};

TEST_P(OpenFailures, SayWhyOnStandardErrorAndOnTheStartButton) {
    const Expected expected = GetParam().prepare(*this);
    // Only fatal failures stop the test here; an EXPECT that failed inside prepare lets it go on.
    ASSERT_FALSE(HasFatalFailure());
    if (GetParam().unprivileged) {
        const std::string reason = ReasonAsNobody(expected.value);
        EXPECT_TRUE(std::regex_match(reason, std::regex(expected.pattern))) << reason;
        return;
    }
    setenv("SERIPORT_COM1", expected.value.c_str(), 1);
    // Captures only what the click writes to stderr, so the line can be compared with the hint.
    testing::internal::CaptureStderr();
    Click(form->Button3);
    const std::string written = testing::internal::GetCapturedStderr();
    ASSERT_NO_FATAL_FAILURE(faults::ExpectStartRefused(form, *boxes));
    // Read as UTF-8 because every pattern is written in UTF-8.
    const std::string reason = form->Button3->Hint().ToUtf8();
    EXPECT_TRUE(std::regex_match(reason, std::regex(expected.pattern))) << reason;
    // The stderr line is the hint's text with "seriport: " before it and a newline after.
    EXPECT_NE(written.find("seriport: " + reason + "\n"), std::string::npos) << written;

    // Until the next try: one that works leaves nothing to explain.
    setenv("SERIPORT_COM1", port3->SlavePath().c_str(), 1);
    // Cleared so the successful start is not judged by the earlier refusal's box.
    boxes->Clear();
    Click(form->Button3);
    EXPECT_EQ(form->Button3->Caption(), "Durdur"_ansi);
    EXPECT_TRUE(form->Button3->Hint().IsEmpty());
}

// Any pts node, since pty numbers differ between runs; it goes into the patterns unescaped as a
// regex.
const std::string kNode = R"(/dev/pts/\d+)";

INSTANTIATE_TEST_SUITE_P(
    Faults, OpenFailures,
    testing::Values(
        FailureCase{"NoPermissionOnlyTheOwner",
                    [](OpenFailures& t) {
                        EXPECT_EQ(::chown(t.Port1().c_str(), kAnotherUser, kAnotherUser), 0);
                        // Mode 0600 with a foreign owner leaves nobody, who is not the owner, no
                        // way in.
                        EXPECT_EQ(::chmod(t.Port1().c_str(), 0600), 0);
                        return Expected{t.Port1(), kNode + ": izin yok \\(" + kNode +
                                                       " crw------- 1234:1234\\)\\. Yalnızca "
                                                       "1234 açabilir: .*"};
                    },
                    true},
        FailureCase{"NoPermissionNotInTheGroup",
                    [](OpenFailures& t) {
                        // Without a dialout group, the EXPECT fails without stopping and the node
                        // gets group 0.
                        const group* dialout = ::getgrnam("dialout");
                        EXPECT_NE(dialout, nullptr);
                        EXPECT_EQ(::chown(t.Port1().c_str(), 0, dialout ? dialout->gr_gid : 0), 0);
                        // 0660 opens the node to owner and group, and nobody is in neither.
                        EXPECT_EQ(::chmod(t.Port1().c_str(), 0660), 0);
                        return Expected{
                            t.Port1(),
                            kNode + ": izin yok \\(" + kNode +
                                " crw-rw---- root:dialout\\)\\. nobody kullanıcısı dialout "
                                "grubunda değil: sudo adduser \\$USER dialout, sonra oturumu "
                                "kapatıp yeniden açın\\."};
                    },
                    true},
        FailureCase{"InUse",
                    [](OpenFailures& t) {
                        const qint64 pid = t.HoldPort1();
                        return Expected{t.Port1(), kNode +
                                                       ": kullanımda: seriport_port_holder "
                                                       "\\(PID " +
                                                       std::to_string(pid) + "\\) tutuyor\\..*"};
                    },
                    false},
        FailureCase{"DanglingLink",
                    [](OpenFailures& t) {
                        // The target is absent, so the link dangles.
                        const std::string link = t.Dir() + "/usb-FTDI_FT232R-if00-port0";
                        EXPECT_EQ(::symlink("/dev/seriport-unplugged-ttyUSB9", link.c_str()), 0);
                        return Expected{link, Escaped(link) +
                                                  ": yok: bağlantının gösterdiği cihaz yok; "
                                                  "adaptör çıkarıldı mı\\?"};
                    },
                    false},
        FailureCase{"Directory",
                    [](OpenFailures& t) {
                        // The scratch directory itself is the value.
                        return Expected{
                            t.Dir(), Escaped(t.Dir()) + ": seri cihaz değil \\(bir klasör\\)\\."};
                    },
                    false},
        FailureCase{"RegularFile",
                    [](OpenFailures& t) {
                        const std::string file = t.Dir() + "/file";
                        QFile f(QString::fromStdString(file));
                        // Opening for writing creates the empty file; QFile closes it when the
                        // lambda returns, and the file stays.
                        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                        return Expected{
                            file, Escaped(file) + ": seri cihaz değil \\(sıradan bir dosya\\)\\."};
                    },
                    false},
        FailureCase{"UnknownHost",
                    [](OpenFailures&) {
                        // A host under .invalid never resolves.
                        const std::string url = "rfc2217://nonexistent.invalid:4001";
                        return Expected{url, Escaped(url) +
                                                 ": sunucu adı bilinmiyor; adı ve ağ "
                                                 "bağlantısını denetleyin\\."};
                    },
                    false},
        FailureCase{"Refused",
                    [](OpenFailures&) {
                        // The pattern expects nothing listening on this port.
                        const std::string at = "127.0.0.1:" + std::to_string(commtest::FreePort());
                        return Expected{"socket://" + at,
                                        "socket://" + Escaped(at) + ": bağlantı reddedildi: " +
                                            Escaped(at) + " üzerinde dinleyen yok; .*"};
                    },
                    false},
        FailureCase{"SilentHost",
                    [](OpenFailures& t) {
                        // Stored in the fixture so it keeps listening through the click; the
                        // pattern expects no answer within 3 seconds.
                        t.sink = std::make_unique<commtest::Sink>();
                        const std::string at = "127.0.0.1:" + std::to_string(t.sink->Port());
                        return Expected{"rfc2217://" + at, "rfc2217://" + Escaped(at) + ": " +
                                                               Escaped(at) +
                                                               " 3 saniyede yanıt vermedi; .*"};
                    },
                    false}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
