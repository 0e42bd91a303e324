#include "bot/BotHost.h"
#include "bot/StartupLog.h"
#include "commands/CommandProcessor.h"
#include "profiles/ProfileStore.h"
#include "ui/AppIcon.h"
#include "ui/AboutDialog.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halcyon"));
    QApplication::setApplicationVersion(QLatin1String(AboutDialog::Version));
    QApplication::setWindowIcon(HalcyonIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.halcyon_bot.Halcyon"));
    // The tray hides the main window and message boxes come and go: only closing the main window ends
    // the program.
    QApplication::setQuitOnLastWindowClosed(false);

    BotHost host(DataFolder(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    CommandProcessor commands(host);
    MainWindow window(host);
    window.show();

    // After the window shows, so the start-up lines appear in it as they come.
    StartupLog startup(host);
    QTimer::singleShot(0, &startup, &StartupLog::Start);
    // Then the profiles of the last run; a refusal is logged after the welcome.
    QTimer::singleShot(0, &window, &MainWindow::ReopenProfiles);
    return app.exec();
}
