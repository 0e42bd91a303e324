#include "bot/BotHost.h"
#include "bot/StartupLog.h"
#include "commands/CommandProcessor.h"
#include "scripting/ScriptHost.h"
#include "sharing/SharedLists.h"
#include "profiles/ProfileStore.h"
#include "ui/AppIcon.h"
#include "ui/AboutDialog.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStandardPaths>
#include <QTimer>

namespace {

const char Description[] =
    "Runs Halcyon's chat bots in a window: a tab with its log and channel list for each profile\n"
    "loaded, from the profile loader of the Profiles menu.\n"
    "\n"
    "Profiles are read from the Profiles folder next to this program when there is one, else from\n"
    "the user's data folder. halcyon-cli runs them without a window.\n"
    "\n"
    "More in README.txt: next to this program in the portable layout, in share/doc/halcyon/ when\n"
    "installed.";

// Answers --help and --version, which print and end, before the QApplication: it needs a display,
// and a terminal asking for help may have none. Every other argument is left to the QApplication.
void AnswerHelpAndVersion(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QLatin1String(Description));
    // Qt's own options ("-reverse", "-stylesheet") are words, not bundles of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    parser.parse(arguments); // an option of Qt's is no error here
    if (parser.isSet(help) || parser.isSet(version) || parser.isSet(QStringLiteral("help-all"))) {
        // Needs no display: it only names the program in the usage line.
        QCoreApplication core(argc, argv);
        if (parser.isSet(version))
            parser.showVersion();
        if (parser.isSet(help))
            parser.showHelp();
        parser.process(core); // --help-all, which lists Qt's options too
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("Halcyon"));
    QApplication::setApplicationVersion(QLatin1String(AboutDialog::Version));
    AnswerHelpAndVersion(argc, argv);
    QApplication app(argc, argv);
    QApplication::setWindowIcon(HalcyonIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.halcyon_bot.Halcyon"));
    // The tray hides the main window and message boxes come and go: only closing the main window ends
    // the program.
    QApplication::setQuitOnLastWindowClosed(false);

    BotHost host(DataFolder(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    CommandProcessor commands(host);
    ScriptHost scripts(host, commands);
    SharedLists sharedLists(host);
    host.SetListSharing(&sharedLists);
    MainWindow window(host);
    window.AttachScripts(scripts);
    window.show();

    // After the window shows, so the start-up lines appear in it as they come.
    StartupLog startup(host);
    QTimer::singleShot(0, &startup, &StartupLog::Start);
    // Then the profiles of the last run; a refusal is logged after the welcome.
    QTimer::singleShot(0, &window, &MainWindow::ReopenProfiles);
    return app.exec();
}
