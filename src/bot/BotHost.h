#pragma once

#include "bot/log/ActivityLog.h"
#include "bot/log/LocalClock.h"
#include "bot/moderation/ModerationSwitches.h"
#include "bot/SlotSelection.h"
#include "bot/SlotStatus.h"
#include "client/PendingClanInvitation.h"
#include "profiles/SettingsCache.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTime>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class BotSlot;

// Owns the bot slots (slot 0 is the start-up log, slots 1..N the loaded profiles, in tab order),
// routes every client event to its handler with the slot number, and holds what is program-wide:
// the pending clan invitation and the slot that received it. Windows only show this state and turn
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
    int SlotsInChannel() const { return m_inChannel; }
    // Adds the slot for a profile at the end; the caller then loads the profile into it. The first
    // profile's slot becomes the selected one.
    int AppendSlot(const QString& profileName);

    const SlotSelection& Selection() const { return m_selection; }
    // The operator picks a slot (a tab click, also on the tab already selected, or a tab key):
    // everything on show follows it, then its profile's settings are read again.
    void SelectSlot(int slot);

    void WriteLog(int slot, const QList<LogPiece>& pieces);
    // One line of a slot's log in one colour, opened by the slot's "(n) ": with several bots, every
    // line says which one wrote it.
    void LogLine(int slot, LogRgb colour, const QString& text);
    // "(n) ", made once a slot: a flood's talk is a line each.
    static const QString& Prefix(int slot);
    // Every reply, command-issued kick or ban, join-time ban and flood ban goes out this way.
    void QueueLine(int slot, const QByteArray& line);

    // The slot's settings file.
    QString SettingsPath(int slot) const;
    // The switches of the slot's settings file as they stand for the event being handled. The file
    // is looked at once for each read from the slot's connection (the events of one read arrived
    // together) and again after each settings write of this program, so a hand edit counts from
    // the next read on; it is parsed again only when it changed.
    const ModerationSwitches& Switches(int slot);

    // The talk-time handler found a command line: the command processor takes it from here.
    void EnterCommand(int slot, const QByteArray& speaker, const QByteArray& line) {
        emit CommandEntered(slot, speaker, line);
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

    // A server with a short queue of connections to accept lets hundreds that come at once hang:
    // this many logons are under way at a time.
    static constexpr int MaxLogonsInFlight = 8;
    // A profile's settings file, changed by another program, counts from the first of the server's
    // reads this long after the last look at it; the program's own writes count at once.
    static constexpr qint64 SettingsLookMs = 500;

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

    // Profile loading reports through these. A failure is also a red line in the slot's log.
    void ReportLoadFailure(int slot, const QString& reason);
    void ReportSettingsRead(int slot) { emit ProfileSettingsRead(slot); }

    // The server says a user was banned: that user's queued bans are dropped from every slot.
    void PruneBans(const QByteArray& message);

    // Temporary bans: while the bot is in its home channel the timer is set for the next end and
    // ended bans are lifted ("/unban" through the queue); elsewhere the timer rests, and arriving
    // home lifts every ban that ended meanwhile.
    void ScheduleTempBans(int slot);
    void LiftEndedTempBans(int slot);
    // Writes the slot's "TempBans.txt"; false (and a red line) when it cannot.
    bool SaveTempBans(int slot);
    // The announcement's timer, as the profile's "Announce" and "Announce Every" stand now; it
    // runs only while the bot is logged on.
    void ScheduleAnnouncement(int slot);

signals:
    void SlotAdded(int slot);
    // The slot's status (BotSlot::status) changed.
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
    void LocalCommandEntered(int slot, const QByteArray& line);
    void QuitRequested();

private:
    void Route(BotSlot* slot);
    void RouteReconnect(BotSlot* slot);
    void RouteLogon(BotSlot* slot);
    void RouteStatus(BotSlot* slot);
    void SetStatus(BotSlot* slot, const SlotStatus& status);
    void OnConnectionLost(BotSlot* slot);
    // Connects the slot's client once fewer than MaxLogonsInFlight bots are logging on, else queues
    // it; EndLogon (answered, refused or lost) lets the next one go.
    void StartLogon(BotSlot* slot);
    void EndLogon(BotSlot* slot);
    void StopRetrying(BotSlot* slot, const QString& why);
    // Whether the slot's profile has its "Reconnect" switch on, read at this moment.
    bool ReconnectOn(int slot);

    QString m_programFolder;
    std::vector<std::unique_ptr<BotSlot>> m_slots;
    std::vector<QString> m_profileNames;
    struct SlotSwitches {
        QString path;
        ModerationSwitches switches;
        quint64 version = 0; // of the parse they were drawn from
        // When the file was last looked at: the connection's reads, the program's settings
        // writes and the host's clock at that moment.
        quint64 reads = 0;
        quint64 writes = 0;
        qint64 lookedAt = 0;
        bool looked = false;
    };
    std::vector<SlotSwitches> m_switches;
    QElapsedTimer m_clock;
    LocalClock m_localClock;
    SlotSelection m_selection;
    SettingsCache m_settings;
    PendingClanInvitation m_invitation;
    int m_invitationSlot = 0;
    int m_inChannel = 0; // slots whose status is InChannel
    CommandCheck m_commandCheck;
    std::deque<BotSlot*> m_waitingLogons;
    int m_logonsInFlight = 0;
};
