/*
 * Runs the display probe as a child process under chosen environments and checks its exit code and
 * output. Probe removes every variable that names a display or platform and adds only the test's
 * own settings. It then waits up to 30 seconds and returns the exit code, or -1 if the probe
 * crashed, with both output streams. The cases are: no display at all, a display with no server
 * behind it, a named platform, and command-line switches the toolkit must not see.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

struct ProbeRun {
    int exitCode;
    QString out;
    QString err;
};

// Runs the probe with the display variables of the test's choosing and nothing else that
// would name a display.
ProbeRun Probe(const QStringList& settings, const QStringList& arguments = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing these first keeps each result independent of the display of the machine running the
    // tests.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    // Each setting is "NAME=VALUE": section(0, 0) takes the text before the first '=', and
    // section(1) takes everything after it, so a value containing '=' stays whole.
    for (const QString& setting : settings)
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(VCL_DISPLAY_PROBE, arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    // A crash maps to -1, so it can never pass for the expected exit code 1 or 0.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(VclDisplay, WithoutAnyDisplayTheProgramSaysHowToGetOneAndExits) {
    const ProbeRun run = Probe({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("neither DISPLAY nor WAYLAND_DISPLAY is set"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("xvfb-run vcl_display_probe"));
    EXPECT_TRUE(run.err.contains("QT_QPA_PLATFORM=offscreen vcl_display_probe"));
    EXPECT_FALSE(run.out.contains("display found"));
}

TEST(VclDisplay, ADisplayWithNoServerIsReportedTheSameWay) {
    const ProbeRun run = Probe({"DISPLAY=:4711"});
    EXPECT_EQ(run.exitCode, 1);
    // The message must name the display value it tried, not just say that it failed.
    EXPECT_TRUE(run.err.contains("no X server answers on DISPLAY=:4711")) << run.err.toStdString();
}

TEST(VclDisplay, ANamedPlatformIsUsed) {
    const ProbeRun run = Probe({"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("display found"));
}

TEST(VclDisplay, TheToolkitIsGivenNoneOfTheCommandLine) {
    // Each of these would change the window if the toolkit saw it; -platform would even
    // pick another window system than the environment names.
    const ProbeRun run =
        Probe({"QT_QPA_PLATFORM=offscreen"}, {"-reverse", "-qwindowtitle", "X", "-style", "fusion",
                                              "-platform", "no-such-platform", "-session", "s"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // VCL_DISPLAY_PROBE expands to a string literal here. The toolkit's argument list holds only
    // the program path, so none of the switches reached it.
    EXPECT_TRUE(run.out.contains("arguments: " VCL_DISPLAY_PROBE "\n")) << run.out.toStdString();
    // Had the toolkit seen -reverse, this would read rtl.
    EXPECT_TRUE(run.out.contains("direction: ltr")) << run.out.toStdString();
}

}  // namespace
