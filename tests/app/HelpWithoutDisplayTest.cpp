#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

// The windowed program answers --help and --version on a terminal with no display at all: a
// QApplication made first would end it with an error instead.
TEST(WindowedProgram, AnswersHelpAndVersionWithoutADisplay) {
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        noDisplay.remove(name);
    const struct {
        QStringList arguments;
        const char* printed; // standard output starts with it
    } cases[] = {
        {{"--help"}, "Usage: "},
        {{"-h"}, "Usage: "},
        {{"--version"}, "Halcyon 0.6.1\n"},
        {{"-v"}, "Halcyon 0.6.1\n"},
        // Qt's own options are words: "-stylesheet" holds an h but asks for no help.
        {{"-stylesheet", "dark.qss", "--version"}, "Halcyon 0.6.1\n"},
        {{"-platform", "xcb", "--help"}, "Usage: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess run;
        run.setProcessEnvironment(noDisplay);
        run.start(HALCYON_PATH, c.arguments);
        ASSERT_TRUE(run.waitForFinished(10000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0);
        const QByteArray out = run.readAllStandardOutput();
        EXPECT_TRUE(out.startsWith(c.printed)) << out.constData() << run.readAllStandardError().constData();
        if (out.startsWith("Usage: ")) {
            EXPECT_TRUE(out.contains("README.txt"));
        }
    }
}
