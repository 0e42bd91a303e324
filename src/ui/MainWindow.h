#pragma once

#include "bot/SlotStatus.h"

#include <QIcon>
#include <QMainWindow>

#include <memory>

class BotHost;
class LastSession;
class FindBar;
class QAction;
class QMenu;
class ScriptHost;
class InputLine;
class QStackedWidget;
class QSystemTrayIcon;
class QTabBar;
class AboutDialog;
class CreateProfileDialog;
class ClanInvitationDialog;
class CommandsDialog;
class ProfileLoaderDialog;
class ProfileSetupDialog;

// The main window: a tab per loaded profile, the selected slot's log and channel users, the input
// line and the menus. It owns the secondary windows, which are modeless. Each tab shows its slot's
// status by an icon and its tooltip; the title names the selected profile and its channel, and the
// tray's tooltip how many bots are in their channels. At close it remembers the loaded profiles
// for the next start.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // configFile holds what the window remembers between runs; by default the one in the user's
    // configuration folder.
    explicit MainWindow(BotHost& host, const QString& configFile = QString(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // At start: opens the profiles that were loaded when a window last closed, as remembered.
    void ReopenProfiles();

    // The slot of the selected tab; 0 when no profile is loaded.
    int SelectedSlot() const;

    // The scripts of every profile: listed under Bot > Scripts, their commands in Help > Commands.
    void AttachScripts(ScriptHost& scripts);

    // To the tray, or only minimised where the desktop has no tray.
    void ToTray();
    void FromTray();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether the desktop shows tray icons; a seam for tests.
    virtual bool TrayAvailable() const;

private:
    void AddSlotViews(int slot);
    void OnSlotAdded(int slot);
    void ShowSlot(int slot);
    void OnSlotStateChanged(int slot);
    void ShowStatus(int slot);
    void UpdateTitle();
    void UpdateTrayTip();
    void CreateMenus();
    void CreateTabKeys();
    // Selects the tab at index, wrapping around at both ends.
    void SelectTab(int index);
    // An action on a user of the channel list, run as the operator's "//" command would run it.
    void ActOnUser(int slot, int action, const QByteArray& name, const QByteArray& duration);
    // Where the window stood and how it was split, kept between runs.
    void RestoreLook();
    void SaveLook();
    // Bot > Scripts for the selected profile, as its scripts stand when the menu opens.
    void FillScriptsMenu();

    BotHost& m_host;
    QTabBar* m_tabs;
    QStackedWidget* m_logs;
    QStackedWidget* m_rosters;
    class QSplitter* m_split;
    QString m_configFile;
    bool m_reopening = false; // profiles of the last run are being loaded: the first tab stays selected
    FindBar* m_find;
    InputLine* m_inputLine;
    QSystemTrayIcon* m_tray;
    ProfileLoaderDialog* m_profiles;
    CreateProfileDialog* m_create;
    ProfileSetupDialog* m_setup;
    ClanInvitationDialog* m_invite;
    AboutDialog* m_about;
    CommandsDialog* m_commands = nullptr; // made when first asked for
    ScriptHost* m_scripts = nullptr;
    QMenu* m_scriptsMenu = nullptr;
    QIcon m_statusIcons[int(SlotState::Error) + 1];
    std::unique_ptr<LastSession> m_session;
};
