#pragma once

#include "bot/log/ActivityLog.h"
#include "bot/log/LocalClock.h"
#include "bot/moderation/ModerationSwitches.h"
#include "bot/SlotSelection.h"
#include "client/PendingClanInvitation.h"
#include "profiles/ListFile.h"

#include <QObject>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>
#include <vector>

class BotSlot;
class ChannelGuard;
class ListSharing;
class LogonScheduler;
class ReconnectSupervisor;
class SettingsLook;
class SlotEventLog;
class SlotStatusKeeper;
class SlotTimers;

// Owns the bot slots (slot 0 is the start-up log, slots 1..N the loaded profiles, in tab order),
// the selection that every window follows, and the parts that act for every slot: its events go,
// in this order, to the channel's guard (roster and rules), the log's wording, the logon scheduler,
// the reconnect supervisor, the timers and the status keeper. Holds what is program-wide: the
// pending clan invitation and the slot that received it. Windows only show this state and turn
// clicks into calls; they learn what happened through the signals.
class BotHost : public QObject {
    Q_OBJECT
public:
    // Profiles live below programFolder.
    explicit BotHost(const QString& programFolder, QObject* parent = nullptr);
    ~BotHost() override;

    QString ProgramFolder() const { return m_programFolder; }

    // Loaded profiles, which is also the number of the last slot.
    int SlotCount() const { return int(m_slots.size()) - 1; }
    // Slot 0 to SlotCount(); nullptr outside.
    BotSlot* Slot(int index) const;
    // The tab caption of a slot: its profile's name.
    QString ProfileName(int slot) const;
    // Loaded profiles whose bot is in a channel now.
    int SlotsInChannel() const;
    // Adds the slot for a profile at the end; the caller then loads the profile into it. The first
    // profile's slot becomes the selected one.
    int AppendSlot(const QString& profileName);

    const SlotSelection& Selection() const { return m_selection; }
    // The operator picks a slot (a tab click, also on the tab already selected, or a tab key):
    // everything on show follows it, then its profile's settings are read again (unless they were
    // just read, for a profile just loaded).
    void SelectSlot(int slot, bool readSettings = true);

    void WriteLog(int slot, const QList<LogPiece>& pieces);
    // One line of a slot's log in one colour, opened by the slot's "(n) ".
    void LogLine(int slot, LogRgb colour, const QString& text);
    // Every reply, command-issued kick or ban, join-time ban and flood ban goes out this way.
    void QueueLine(int slot, const QByteArray& line);
    // Writes a list of the slot's profile over its file (fileName of ListFileName), or over the same
    // file of a profile bound to it; false, and a red line in the slot's log, when it cannot.
    bool SaveList(int slot, const char* fileName, const TextList& lines, const QString& boundProfile = {});
    // The file a slot's list is read from and written to: its profile's, or its set's copy.
    QString ListPath(int slot, const char* fileName) const;
    // Lists shared beyond the profile's files; none by default.
    void SetListSharing(ListSharing* sharing) { m_sharing = sharing; }
    ListSharing* Sharing() const { return m_sharing; }
    // Whether the slot's lists are a shared set's.
    bool OnSharedSet(int slot) const;

    // The slot's settings file, its switches as they stand for the event being handled (see
    // SettingsLook), and its settings read again into its client: false, reported with
    // ProfileLoadFailed, when a value cannot be used.
    QString SettingsPath(int slot) const;
    const ModerationSwitches& Switches(int slot);
    bool ReadSettings(int slot);
    SettingsLook& Settings() { return *m_settings; }

    // The talk-time handler found a command line: the command processor takes it from here.
    void EnterCommand(int slot, const QByteArray& speaker, const QByteArray& line) {
        emit CommandEntered(slot, speaker, line);
    }
    // A command line whispered to the bot: run as if said in the channel, answered by whisper.
    void EnterWhisperCommand(int slot, const QByteArray& speaker, const QByteArray& line) {
        emit WhisperCommandEntered(slot, speaker, line);
    }
    // The operator typed "//" and a command: the command processor runs it with full access.
    void EnterLocalCommand(int slot, const QByteArray& line) { emit LocalCommandEntered(slot, line); }
    // A local command's answer, written to the slot's log instead of said in the channel.
    void WriteLocalReply(int slot, const QByteArray& line);
    // Whether the speaker may run the command that a line starts. The command processor answers;
    // without one, nobody may.
    using CommandCheck = std::function<bool(int slot, const QByteArray& speaker, const QByteArray& line)>;
    void SetCommandCheck(CommandCheck check) { m_commandCheck = std::move(check); }
    bool MayRunCommand(int slot, const QByteArray& speaker, const QByteArray& line) const {
        return m_commandCheck && m_commandCheck(slot, speaker, line);
    }
    // The "quit" command: the same shutdown as closing the main window.
    void RequestQuit() { emit QuitRequested(); }

    // Connects a slot at the operator's word (menu or command), its settings read again first when
    // asked; a pending try again is dropped and the waits start over.
    void ConnectSlot(int slot, bool readSettings);
    // Ends a slot's connection at the operator's word: no try again follows.
    void DisconnectSlot(int slot);

    // Menu actions on the selected slot.
    void MenuConnect();
    void MenuDisconnect();
    // False (and a note in the start-up log) when there is no profile to set up.
    bool MenuSetup();

    PendingClanInvitation& Invitation() { return m_invitation; }
    int InvitationSlot() const { return m_invitationSlot; }
    // Answers the pending invitation through the bot that received it.
    void AnswerInvitation(bool accept);

    // Profile loading could not use a profile.
    void ReportLoadFailure(int slot, const QString& reason) { emit ProfileLoadFailed(slot, reason); }

    // The server says a user was banned: that user's queued bans are dropped from every slot.
    void PruneBans(const QByteArray& message);

    // The temporary bans' and announcements' timers.
    SlotTimers& Timers() { return *m_timers; }

signals:
    void SlotAdded(int slot);
    // The slot's status (BotSlot::status) changed, or whether its shared lists are reachable.
    void SlotStateChanged(int slot);
    // A line of a slot's log as written to its file: time stamp and text, no colours. Only made
    // when something listens.
    void LineLogged(int slot, const QString& line);
    // The same line with its colours: the time of day and the pieces as written. Only made when
    // something listens.
    void PiecesLogged(int slot, QTime time, const QList<LogPiece>& pieces);
    // The settings of a slot were read into its client: windows showing them refresh.
    void ProfileSettingsRead(int slot);
    // The profile's settings stopped its loading; reason names the setting and what it takes.
    void ProfileLoadFailed(int slot, const QString& reason);
    // An invitation arrived; text is the whole sentence for the invitation window.
    void InvitationReceived(int slot, const QString& text);
    void CommandEntered(int slot, const QByteArray& speaker, const QByteArray& line);
    void WhisperCommandEntered(int slot, const QByteArray& speaker, const QByteArray& line);
    void LocalCommandEntered(int slot, const QByteArray& line);
    void QuitRequested();

private:
    QString m_programFolder;
    std::vector<std::unique_ptr<BotSlot>> m_slots;
    std::vector<QString> m_profileNames;
    LocalClock m_localClock;
    SlotSelection m_selection;
    PendingClanInvitation m_invitation;
    int m_invitationSlot = 0;
    CommandCheck m_commandCheck;
    ListSharing* m_sharing = nullptr;

    std::unique_ptr<SettingsLook> m_settings;
    std::unique_ptr<ChannelGuard> m_guard;
    std::unique_ptr<SlotEventLog> m_eventLog;
    std::unique_ptr<LogonScheduler> m_logons;
    std::unique_ptr<ReconnectSupervisor> m_reconnects;
    std::unique_ptr<SlotTimers> m_timers;
    std::unique_ptr<SlotStatusKeeper> m_status;
};
