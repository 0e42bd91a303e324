/*
 * Builds the main window around a BotHost and keeps it in step with the host's slots. Each slot
 * gets a log view and a roster view in two stacked widgets at the slot's own index. Every slot
 * above 0 also gets a tab at index slot - 1, so slot 0 stands for no profile loaded. The host's
 * selection drives ShowSlot, which switches tab, stacks, input line and title together; tab
 * clicks, tab shortcuts and Alt+digit keys only ask the host to select. Slot state changes refresh
 * the tab icon and tooltip, the title and the tray tooltip, and closing saves the session and
 * window layout before the program quits.
 */
#include "ui/MainWindow.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ListSharing.h"
#include "bot/ConsoleInput.h"
#include "bot/LastSession.h"
#include "bot/ProfileLoader.h"
#include "bot/text/TextCodec.h"
#include "scripting/ScriptHost.h"
#include "scripting/SlotScripts.h"
#include "ui/AppIcon.h"
#include "ui/FindBar.h"
#include "ui/InputLine.h"
#include "ui/LogView.h"
#include "ui/RosterView.h"
#include "ui/StatusIcon.h"
#include "ui/Notice.h"
#include "ui/AboutDialog.h"
#include "ui/CommandsDialog.h"
#include "ui/CreateProfileDialog.h"
#include "ui/ClanInvitationDialog.h"
#include "ui/ProfileLoaderDialog.h"
#include "ui/ProfileSetupDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The window title and the tray tooltip both start with this; UpdateTitle and UpdateTrayTip append
// to it.
const QString Caption = QStringLiteral("Halcyon");

// Sets an 8.25-point Tahoma on the window when the font database lists that family, and leaves the
// font untouched otherwise.
void UseProgramFont(QWidget* window) {
    // The classic look where the font exists; elsewhere the desktop's own font.
    if (!QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        return;
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    window->setFont(font);
}

} // namespace

// An empty configFile falls back to LastSession::DefaultFile(). m_session is built from
// m_configFile, which the header declares earlier, so the path is already set, and RestoreLook and
// SaveLook use that same file.
MainWindow::MainWindow(BotHost& host, const QString& configFile, QWidget* parent)
    : QMainWindow(parent), m_host(host),
      m_configFile(configFile.isEmpty() ? LastSession::DefaultFile() : configFile),
      m_session(std::make_unique<LastSession>(m_configFile)) {
    setWindowTitle(Caption);
    setWindowIcon(HalcyonIcon());

    auto* central = new QWidget(this);
    m_tabs = new QTabBar(central);
    m_tabs->setObjectName(QStringLiteral("profileTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setDocumentMode(true);

    // Both stacks are indexed by slot number, slot 0 included, and ShowSlot switches them
    // together.
    m_logs = new QStackedWidget;
    m_logs->setObjectName(QStringLiteral("logViews"));
    m_rosters = new QStackedWidget;
    m_rosters->setObjectName(QStringLiteral("rosterViews"));
    m_split = new QSplitter(Qt::Horizontal, central);
    m_split->setObjectName(QStringLiteral("logRosterSplit"));
    m_split->addWidget(m_logs);
    m_split->addWidget(m_rosters);
    // Only the log grows when the window widens and the roster keeps its width; the 760/240 sizes
    // hold until RestoreLook puts back a saved split.
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    m_split->setSizes({760, 240});

    // The completion callbacks run whenever the input line asks, so each reads the slot selected
    // at that moment; with slot 0 the names and trigger come back empty.
    InputLine::Completions completions;
    completions.names = [this] {
        QStringList names;
        if (const BotSlot* slot = SelectedSlot() > 0 ? m_host.Slot(SelectedSlot()) : nullptr)
            for (const QByteArray& name : slot->roster.Names())
                names << DecodeBytes(name);
        return names;
    };
    completions.trigger = [this] {
        const BotSlot* slot = SelectedSlot() > 0 ? m_host.Slot(SelectedSlot()) : nullptr;
        return slot ? DecodeBytes(slot->moderation.trigger) : QString();
    };
    // Script commands are offered only once AttachScripts has set m_scripts; before that the list
    // is empty.
    completions.addedCommands = [this] {
        QStringList names;
        if (m_scripts)
            for (const AddedCommand* command : m_scripts->Commands().Of(SelectedSlot()))
                names << DecodeBytes(command->name);
        return names;
    };
    m_inputLine = new InputLine(std::move(completions), central);
    m_inputLine->setObjectName(QStringLiteral("inputLine"));
    m_inputLine->setPlaceholderText(
        QStringLiteral("Say something in the channel, or type // and a bot command (//help lists them)"));
    // Without a profile, Enter leaves the text where it is.
    connect(m_inputLine, &QLineEdit::returnPressed, this, [this] {
        if (ConsoleEnter(m_host, SelectedSlot(), m_inputLine->text()))
            m_inputLine->Sent();
    });

    // The find bar asks for the current log at each search; qobject_cast gives null if the stack's
    // current page is not a LogView.
    m_find = new FindBar([this] { return qobject_cast<LogView*>(m_logs->currentWidget()); }, central);
    connect(m_find, &FindBar::Closed, m_inputLine, [this] { m_inputLine->setFocus(Qt::OtherFocusReason); });
    // The shortcut belongs to the main window, so the platform's Find key opens the find bar
    // wherever the keyboard is in it.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, m_find, &FindBar::Open);

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_tabs);
    layout->addWidget(m_split, 1);
    layout->addWidget(m_find);
    layout->addWidget(m_inputLine);
    setCentralWidget(central);

    m_profiles = new ProfileLoaderDialog(m_host, this);
    m_create = new CreateProfileDialog(m_host.ProgramFolder(), this);
    m_setup = new ProfileSetupDialog(m_host, this);
    m_invite = new ClanInvitationDialog(m_host, this);
    m_about = new AboutDialog(this);
    UseProgramFont(this);
    for (QWidget* window : {static_cast<QWidget*>(m_profiles), static_cast<QWidget*>(m_create),
                            static_cast<QWidget*>(m_setup), static_cast<QWidget*>(m_invite),
                            static_cast<QWidget*>(m_about)})
        window->setAttribute(Qt::WA_WindowPropagation); // they take the main window's font

    // One icon per SlotState, stored at the state's int value, which ShowStatus uses to pick it;
    // the loop counts on the states from 0 up to Error having no gaps.
    for (int state = 0; state <= int(SlotState::Error); ++state)
        m_statusIcons[state] = StatusIcon(SlotState(state));
    // The tray icon is shown only by ToTray; activating it in any way brings the window back
    // through FromTray.
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    connect(m_tray, &QSystemTrayIcon::activated, this, &MainWindow::FromTray);

    CreateMenus();
    CreateTabKeys();

    // Starting at 0 gives the no-profile slot its log and roster pages, and profiles the host
    // already holds get their pages and tabs as well.
    for (int slot = 0; slot <= m_host.SlotCount(); ++slot)
        OnSlotAdded(slot);
    // Brings tabs, stacks, input line and title in line with whatever the host already has
    // selected.
    ShowSlot(SelectedSlot());

    // The host's selection is the one truth: the tab strip reports what the operator picks and
    // shows what is selected.
    connect(&m_host.Selection(), &SlotSelection::Selected, this, &MainWindow::ShowSlot);
    // Tab index i is slot i + 1. ShowSlot blocks this signal while it moves the tab, so a
    // selection that came from the host is not sent back to it.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { m_host.SelectSlot(index + 1); });
    // The filter catches clicks on the tab already selected, which currentChanged does not report.
    m_tabs->installEventFilter(this);
    connect(&m_host, &BotHost::SlotAdded, this, &MainWindow::OnSlotAdded);
    connect(&m_host, &BotHost::SlotStateChanged, this, &MainWindow::OnSlotStateChanged);
    connect(&m_host, &BotHost::ProfileLoadFailed, this, [this](int, const QString& reason) {
        ShowNotice(
            this, QMessageBox::Information, QStringLiteral("Halcyon Error"),
            QStringLiteral("There was an error loading your profile settings.  This may of been caused "
                           "by an invalid or empty variable.\n\n") +
                reason);
    });
    connect(&m_host, &BotHost::InvitationReceived, m_invite,
            [this](int, const QString& text) { m_invite->ShowInvitation(text); });
    // A quit asked for by the host goes through closeEvent, so the session and layout are saved
    // just as with the close button.
    connect(&m_host, &BotHost::QuitRequested, this, &QWidget::close);
    connect(m_profiles, &ProfileLoaderDialog::CreateRequested, m_create, &CreateProfileDialog::Open);
    connect(m_create, &CreateProfileDialog::ProfileCreated, m_profiles, &ProfileLoaderDialog::RefreshList);

    // This size only counts on a first run; RestoreLook replaces it with the saved geometry when
    // there is one.
    resize(1000, 650);
    RestoreLook();
    // The keyboard starts where the operator types.
    m_inputLine->setFocus(Qt::OtherFocusReason);
}

MainWindow::~MainWindow() = default;

// Builds the Bot, Profiles and Help menus. Bot > Scripts stays empty here and is rebuilt by
// FillScriptsMenu each time it opens.
void MainWindow::CreateMenus() {
    QMenu* bot = menuBar()->addMenu(QStringLiteral("&Bot"));
    bot->setObjectName(QStringLiteral("botMenu"));
    QAction* connectItem = bot->addAction(QStringLiteral("&Connect"));
    connectItem->setObjectName(QStringLiteral("connectAction"));
    connect(connectItem, &QAction::triggered, this, [this] { m_host.MenuConnect(); });
    QAction* disconnectItem = bot->addAction(QStringLiteral("&Disconnect"));
    disconnectItem->setObjectName(QStringLiteral("disconnectAction"));
    connect(disconnectItem, &QAction::triggered, this, [this] { m_host.MenuDisconnect(); });

    QMenu* profiles = menuBar()->addMenu(QStringLiteral("&Profiles"));
    profiles->setObjectName(QStringLiteral("profilesMenu"));
    QAction* loader = profiles->addAction(QStringLiteral("Profile &Loader"));
    loader->setObjectName(QStringLiteral("loaderAction"));
    connect(loader, &QAction::triggered, m_profiles, &ProfileLoaderDialog::Open);
    QAction* setup = profiles->addAction(QStringLiteral("Profile &Setup"));
    setup->setObjectName(QStringLiteral("setupAction"));
    // MenuSetup decides whether the setup dialog may open; when it returns false nothing is shown.
    connect(setup, &QAction::triggered, this, [this] {
        if (m_host.MenuSetup())
            m_setup->Open();
    });
    profiles->addSeparator();
    QAction* reopen = profiles->addAction(QStringLiteral("&Reopen profiles at start"));
    reopen->setObjectName(QStringLiteral("reopenAction"));
    reopen->setCheckable(true);
    // The check mark starts from the stored setting, and each toggle is written back to the
    // LastSession at once.
    reopen->setChecked(m_session->ReopenAtStart());
    connect(reopen, &QAction::toggled, this, [this](bool on) { m_session->SetReopenAtStart(on); });

    m_scriptsMenu = bot->addMenu(QStringLiteral("&Scripts"));
    m_scriptsMenu->setObjectName(QStringLiteral("scriptsMenu"));
    connect(m_scriptsMenu, &QMenu::aboutToShow, this, &MainWindow::FillScriptsMenu);

    bot->addSeparator();
    // The object name lets showEvent find this action again, to enable or disable it.
    QAction* tray = bot->addAction(QStringLiteral("Hide to &Tray"));
    tray->setObjectName(QStringLiteral("trayAction"));
    connect(tray, &QAction::triggered, this, &MainWindow::ToTray);
    bot->setToolTipsVisible(true);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    QAction* commands = help->addAction(QStringLiteral("&Commands"));
    commands->setObjectName(QStringLiteral("commandsAction"));
    // The commands dialog is made on first use and kept. Each time it is shown it gets the
    // selected slot's script commands, or an empty list while no scripts are attached.
    connect(commands, &QAction::triggered, this, [this] {
        if (!m_commands)
            m_commands = new CommandsDialog(this);
        std::vector<const AddedCommand*> added;
        if (m_scripts)
            added = m_scripts->Commands().Of(SelectedSlot());
        m_commands->ShowScriptCommands(added);
        m_commands->show();
        m_commands->raise();
        m_commands->activateWindow();
    });

    help->addSeparator();
    QAction* about = help->addAction(QStringLiteral("&About Halcyon"));
    about->setObjectName(QStringLiteral("aboutAction"));
    connect(about, &QAction::triggered, this, [this] {
        m_about->show();
        m_about->raise();
        m_about->activateWindow();
    });
}

// Ctrl+Tab and Ctrl+PageDown step right through the tabs and the Ctrl+Shift combinations and
// Ctrl+PageUp step left, wrapping at both ends. Ctrl+Shift+Tab is bound under both Backtab and Tab
// because Shift+Tab can arrive as Key_Backtab.
void MainWindow::CreateTabKeys() {
    auto add = [this](const QList<QKeySequence>& keys, auto pick) {
        for (const QKeySequence& key : keys)
            connect(new QShortcut(key, this), &QShortcut::activated, this, pick);
    };
    add({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        [this] { SelectTab(m_tabs->currentIndex() + 1); });
    add({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
         QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        [this] { SelectTab(m_tabs->currentIndex() - 1); });
    for (int n = 1; n <= 9; ++n) {
        // Key_0 + n is the digit key n. A digit past the last tab is ignored, so with three tabs
        // Alt+5 does nothing.
        add({QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + n))}, [this, n] {
            if (n <= m_tabs->count())
                m_host.SelectSlot(n);
        });
    }
}

// Adding count before the modulo keeps a step left from the first tab from going negative: with
// three tabs, index -1 gives (-1 + 3) % 3 = 2, which is slot 3, and index 3 gives 0, which is slot
// 1. With no tabs nothing is selected.
void MainWindow::SelectTab(int index) {
    const int count = m_tabs->count();
    if (count > 0)
        m_host.SelectSlot((index + count) % count + 1);
}

// While m_reopening is set, OnSlotAdded does not select each profile as it loads, so the tabs do
// not jump through them. The flag is cleared before the first tab is selected, and only if
// anything loaded.
void MainWindow::ReopenProfiles() {
    m_reopening = true;
    m_session->Reopen(m_host);
    m_reopening = false;
    if (m_host.SlotCount() > 0)
        m_host.SelectSlot(1, false);
}

// The host's SlotSelection is the only store of the selection; the tab strip's current index only
// mirrors it.
int MainWindow::SelectedSlot() const { return m_host.Selection().Current(); }

// Inserting at index slot keeps stack page and slot number equal, which holds only while slots are
// added in order from 0 upward.
void MainWindow::AddSlotViews(int slot) {
    BotSlot* s = m_host.Slot(slot);
    auto* log = new LogView(&s->activityLog);
    m_logs->insertWidget(slot, log);

    auto* roster = new RosterView(&s->roster);
    m_rosters->insertWidget(slot, roster);
    // The slot is captured by value, so this roster's actions always go to the slot it was made
    // for, whatever is selected when the menu is used.
    connect(roster, &RosterView::UserActionChosen, this,
            [this, slot](RosterView::UserAction action, const QByteArray& name, const QByteArray& duration) {
                ActOnUser(slot, int(action), name, duration);
            });
    // Text typed while the log or the channel list has the keyboard goes to the input line.
    for (QWidget* view : {static_cast<QWidget*>(log), log->viewport(), static_cast<QWidget*>(roster), roster->viewport()})
        view->installEventFilter(this);
}

void MainWindow::ActOnUser(int slot, int action, const QByteArray& name, const QByteArray& duration) {
    using Action = RosterView::UserAction;
    // Each action runs as command text on the given slot.
    auto run = [this, slot](const QByteArray& line) { m_host.EnterLocalCommand(slot, line); };
    // The keyboard goes back to the input line once the action is done.
    auto done = [this] { m_inputLine->setFocus(Qt::OtherFocusReason); };
    // Whois, kick and safelist act at once; only the two kinds of ban fall through to the question
    // below.
    switch (Action(action)) {
    case Action::Whois: run("whois " + name); return done();
    case Action::Kick: run("kick " + name); return done();
    case Action::Safelist:
        ChangeSafelist(m_host, slot, name, true, QStringLiteral("Channel list"));
        return done();
    case Action::Ban:
    case Action::TemporaryBan: break;
    }
    // A ban is asked once: a slip of the mouse must not ban a friend.
    const bool temporary = Action(action) == Action::TemporaryBan;
    // For a user named Foo, a plain ban sends "ban Foo" and a temporary one sends "tempban Foo "
    // followed by the duration bytes.
    const QByteArray line = temporary ? "tempban " + name + ' ' + duration : "ban " + name;
    // The box is opened with open() rather than exec(), so it is modal to the window without
    // blocking, and it deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Halcyon"),
                                temporary ? QStringLiteral("Ban %1 for %2?").arg(DecodeBytes(name), QString::fromLatin1(duration))
                                          : QStringLiteral("Ban %1?").arg(DecodeBytes(name)),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("banQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // No is the default button, so Enter on the question bans nobody.
    box->setDefaultButton(QMessageBox::No);
    // run and line are copied into the handler because ActOnUser has returned long before the
    // answer comes. Focus goes back to the input line whichever button closed the box.
    connect(box, &QMessageBox::finished, this, [run, line, done](int answer) {
        if (answer == QMessageBox::Yes)
            run(line);
        done();
    });
    box->open();
}

void MainWindow::OnSlotAdded(int slot) {
    // Slots only ever grow at the end, so stack index = slot and tab index = slot - 1.
    AddSlotViews(slot);
    if (slot > 0) {
        // The tab strip selects its first tab by itself; the host's selection says so in its turn.
        const QSignalBlocker quiet(m_tabs);
        // The tab's caption is the profile name; ShowStatus then sets the icon and tooltip at
        // index slot - 1, which exists by now.
        m_tabs->addTab(m_host.ProfileName(slot));
        ShowStatus(slot);
        // The profile just loaded is the one on show; at start, the first of the last run's.
        if (!m_reopening && slot > 1)
            m_host.SelectSlot(slot, false);
    }
    // This also runs for slot 0, so the tray tooltip is set once during construction.
    UpdateTrayTip();
}

// The title names only the selected slot, so a change on another slot leaves it alone, while the
// tab status and the tray count are refreshed for any slot.
void MainWindow::OnSlotStateChanged(int slot) {
    ShowStatus(slot);
    if (slot == SelectedSlot())
        UpdateTitle();
    UpdateTrayTip();
}

// Needs a slot above 0, since slot 0 has no tab. The tooltip is the status text, plus a second
// line from list sharing when the host has it.
void MainWindow::ShowStatus(int slot) {
    const SlotStatus& status = m_host.Slot(slot)->status;
    m_tabs->setTabIcon(slot - 1, m_statusIcons[int(status.state)]);
    QString tip = status.Text();
    if (m_host.Sharing())
        tip += QLatin1Char('\n') + m_host.Sharing()->Describe(slot);
    m_tabs->setTabToolTip(slot - 1, tip);
}

// With a profile Main selected and in channel Lobby the title reads "Halcyon - Main - Lobby". Out
// of its channel it reads "Halcyon - Main", and with slot 0 just "Halcyon".
void MainWindow::UpdateTitle() {
    const int slot = SelectedSlot();
    QString title = Caption;
    if (slot > 0) {
        title += QStringLiteral(" - ") + m_host.ProfileName(slot);
        const SlotStatus& status = m_host.Slot(slot)->status;
        if (status.state == SlotState::InChannel)
            title += QStringLiteral(" - ") + status.channel;
    }
    setWindowTitle(title);
}

// One bot gets its own wording: "Halcyon: 1 of 1 bot in its channel". Three bots with two in their
// channels give "Halcyon: 2 of 3 bots in their channels".
void MainWindow::UpdateTrayTip() {
    const int bots = m_host.SlotCount();
    if (bots == 0)
        m_tray->setToolTip(Caption);
    else if (bots == 1)
        m_tray->setToolTip(QStringLiteral("%1: %2 of 1 bot in its channel").arg(Caption).arg(m_host.SlotsInChannel()));
    else
        m_tray->setToolTip(
            QStringLiteral("%1: %2 of %3 bots in their channels").arg(Caption).arg(m_host.SlotsInChannel()).arg(bots));
}

// Runs on every selection the host reports. For slot 0, tab index -1 leaves no tab current while
// the stacks show the no-profile pages.
void MainWindow::ShowSlot(int slot) {
    {
        // Blocked so that moving the tab here does not fire currentChanged and ask the host to
        // select again.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(slot - 1);
    }
    m_logs->setCurrentIndex(slot);
    m_rosters->setCurrentIndex(slot);
    m_inputLine->ShowSlot(slot);
    UpdateTitle();
    // A tab on show takes the keyboard at its input line, unless a dialog or the find bar has it.
    if ((isActiveWindow() || !isVisible()) && !m_find->isAncestorOf(QApplication::focusWidget()))
        m_inputLine->setFocus(Qt::OtherFocusReason);
}

// Watches the log and roster views with their viewports, and the tab strip.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched != m_tabs) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift is allowed so that capitals and symbols pass. Keys with Ctrl, Alt or Meta are left
        // to shortcuts, and keys with no printable text, such as arrows, still work in the view.
        const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typing) {
            m_inputLine->setFocus(Qt::OtherFocusReason);
            // A copy is sent because the original event belongs to the view; returning true keeps
            // the view from handling it as well.
            QKeyEvent again(key->type(), key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(m_inputLine, &again);
            return true;
        }
    }
    // A click on the tab already selected reads its profile again; a click on another tab does so
    // through currentChanged once the tab strip has changed tabs. Other buttons select nothing.
    if (watched == m_tabs && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const int index = m_tabs->tabAt(press->position().toPoint());
        if (press->button() == Qt::LeftButton && index >= 0 && index == m_tabs->currentIndex())
            m_host.SelectSlot(index + 1);
    }
    // Tab presses are not consumed, so the tab strip still handles every click itself.
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::TrayAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void MainWindow::showEvent(QShowEvent* event) {
    // Asked here rather than when the menus are made: the desktop's tray may come and go.
    auto* tray = findChild<QAction*>(QStringLiteral("trayAction"));
    const bool available = TrayAvailable();
    tray->setEnabled(available);
    // An empty tooltip clears the explanation once a tray appears.
    tray->setToolTip(available ? QString() : QStringLiteral("This desktop shows no tray icons."));
    QMainWindow::showEvent(event);
}

// Minimising first means that, without a tray, the window still ends up out of the way.
void MainWindow::ToTray() {
    showMinimized();
    // Without a tray a hidden window could not be brought back.
    if (!TrayAvailable())
        return;
    hide();
    m_tray->show();
}

// However the tray icon is activated, the window comes back in normal state and in front, and the
// icon goes until the next ToTray.
void MainWindow::FromTray() {
    m_tray->hide();
    showNormal();
    raise();
    activateWindow();
}

// Reads m_configFile, the file also given to LastSession. A missing value reads as an empty array,
// which the restore calls reject, so the 1000 by 650 size and the first split stay.
void MainWindow::RestoreLook() {
    QSettings settings(m_configFile, QSettings::IniFormat);
    restoreGeometry(settings.value(QStringLiteral("Window/Geometry")).toByteArray());
    m_split->restoreState(settings.value(QStringLiteral("Window/Split")).toByteArray());
}

// Writes the same two keys that RestoreLook reads; QSettings writes them out at the latest when
// settings goes out of scope.
void MainWindow::SaveLook() {
    QSettings settings(m_configFile, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Window/Geometry"), saveGeometry());
    settings.setValue(QStringLiteral("Window/Split"), m_split->saveState());
}

// The session is remembered first, while all slots still stand. Closing the secondary windows and
// quitting here ends the program even while one of them is open.
void MainWindow::closeEvent(QCloseEvent* event) {
    m_session->Remember(m_host);
    SaveLook();
    for (QWidget* window : {static_cast<QWidget*>(m_profiles), static_cast<QWidget*>(m_create),
                            static_cast<QWidget*>(m_setup), static_cast<QWidget*>(m_invite),
                            static_cast<QWidget*>(m_about)})
        window->close();
    m_tray->hide();
    event->accept();
    QCoreApplication::quit();
}

// The window keeps a pointer, not a copy, so the ScriptHost must stay alive as long as the
// window's menus and dialogs may use it.
void MainWindow::AttachScripts(ScriptHost& scripts) { m_scripts = &scripts; }

// Rebuilt from nothing each time the menu opens, so script states and errors are current. Each
// script gets a submenu titled with its file name and state text, its last error as tooltip, and
// Reload and Switch Off actions.
void MainWindow::FillScriptsMenu() {
    m_scriptsMenu->clear();
    const int slot = SelectedSlot();
    const SlotScripts* scripts = m_scripts && slot > 0 ? m_scripts->Of(slot) : nullptr;
    const std::vector<const Script*> list = scripts ? scripts->Scripts() : std::vector<const Script*>{};
    if (list.empty()) {
        QAction* none = m_scriptsMenu->addAction(slot > 0 ? QStringLiteral("No scripts in this profile")
                                                          : QStringLiteral("No profile is loaded"));
        none->setEnabled(false);
    }
    for (const Script* script : list) {
        const Script::State state = script->CurrentState();
        QMenu* item = m_scriptsMenu->addMenu(
            QStringLiteral("%1 (%2)").arg(script->FileName(), QLatin1String(script->StateText())));
        item->setToolTipsVisible(true);
        item->menuAction()->setToolTip(script->LastError());
        // The slot and the file name, as UTF-8 bytes, are captured by value, so the actions reach
        // this script even if the selection changes before they are clicked.
        const QByteArray name = script->FileName().toUtf8();
        QAction* reload = item->addAction(QStringLiteral("&Reload"));
        connect(reload, &QAction::triggered, this, [this, slot, name] { m_scripts->Reload(slot, name); });
        QAction* off = item->addAction(QStringLiteral("Switch &Off"));
        // Switch Off is offered only for a running script; Reload is always offered.
        off->setEnabled(state == Script::State::Running);
        connect(off, &QAction::triggered, this, [this, slot, name] { m_scripts->SwitchOff(slot, name); });
    }
    // With no profile or no scripts attached, the menu ends with its disabled notice and has no
    // folder entry.
    if (slot <= 0 || !m_scripts)
        return;
    m_scriptsMenu->addSeparator();
    QAction* folder = m_scriptsMenu->addAction(QStringLiteral("Open Scripts &Folder"));
    const QString path = scripts ? scripts->Folder() : QString();
    connect(folder, &QAction::triggered, this, [path] {
        // The folder is made first if it is missing, so the file browser has something to open.
        QDir().mkpath(path);
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    });
}
