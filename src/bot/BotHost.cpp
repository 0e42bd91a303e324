#include "bot/BotHost.h"

#include "bot/BotSlot.h"
#include "bot/ProfileLoader.h"
#include "bot/SettingValues.h"
#include "bot/text/TextCodec.h"
#include "profiles/ListFile.h"
#include "profiles/ProfileName.h"

#include <QDateTime>

#include <algorithm>
#include <QMetaMethod>

using namespace LogColour;

namespace {

// A connection that the server ends this soon after the logon, this many times in a row, is not
// tried again.
constexpr qint64 ShortSessionMs = 60000;
constexpr int ShortSessionsToStop = 3;

QString AccountClosedText(const QByteArray& reason) {
    return reason.isEmpty() ? QStringLiteral("This account is closed.")
                            : QStringLiteral("This account is closed: ") + DecodeBytes(reason);
}

} // namespace

const QString& BotHost::Prefix(int slot) {
    static std::deque<QString> made;
    static const QString none;
    if (slot < 0)
        return none;
    while (size_t(slot) >= made.size())
        made.push_back(QStringLiteral("(%1) ").arg(made.size()));
    return made[size_t(slot)];
}

BotHost::BotHost(const QString& programFolder, QObject* parent)
    : QObject(parent), m_programFolder(programFolder) {
    m_slots.push_back(std::make_unique<BotSlot>(0));
    m_profileNames.emplace_back();
    m_switches.emplace_back();
    m_clock.start();
}

BotHost::~BotHost() = default;

BotSlot* BotHost::Slot(int index) const {
    return index >= 0 && size_t(index) < m_slots.size() ? m_slots[size_t(index)].get() : nullptr;
}

QString BotHost::ProfileName(int slot) const {
    return slot > 0 && size_t(slot) < m_profileNames.size() ? m_profileNames[size_t(slot)] : QString();
}

int BotHost::AppendSlot(const QString& profileName) {
    const int index = int(m_slots.size());
    m_slots.push_back(std::make_unique<BotSlot>(index));
    m_profileNames.push_back(profileName);
    m_switches.emplace_back().path = SettingsFile(m_programFolder, profileName);
    BotSlot* slot = m_slots.back().get();
    slot->logFile.SetFolder(ProfileFolder(m_programFolder, profileName));
    slot->bncs.SetInvitationRecord(&m_invitation);
    Route(slot);
    emit SlotAdded(index);
    // A tab added to an empty tab strip is the selected one; its profile is read by its loading.
    if (index == 1)
        m_selection.Select(index);
    return index;
}

void BotHost::SelectSlot(int slot) {
    if (slot <= 0 || slot > SlotCount())
        return;
    m_selection.Select(slot);
    LoadProfile(*this, slot, ProfileName(slot), false);
}

void BotHost::WriteLog(int slot, const QList<LogPiece>& pieces) {
    BotSlot* s = Slot(slot);
    if (!s)
        return;
    const LocalClock::Reading now = m_localClock.Now();
    s->activityLog.Append(pieces, now.time);
    static const QMetaMethod lineLogged = QMetaMethod::fromSignal(&BotHost::LineLogged);
    static const QMetaMethod piecesLogged = QMetaMethod::fromSignal(&BotHost::PiecesLogged);
    if (isSignalConnected(piecesLogged))
        emit PiecesLogged(slot, now.time, pieces);
    const bool echoed = isSignalConnected(lineLogged);
    // The start-up log has no profile folder to keep its lines in.
    if (slot == 0 && !echoed)
        return;
    const QString stamp = ActivityLog::TimeStamp(now.time);
    if (echoed) {
        QString line = stamp;
        for (const LogPiece& piece : pieces)
            line += piece.text;
        emit LineLogged(slot, line);
    }
    if (slot > 0)
        s->logFile.Add(now.date, {stamp}, pieces);
}

void BotHost::ReportLoadFailure(int slot, const QString& reason) {
    if (slot > 0 && slot <= SlotCount())
        LogLine(slot, Red, QStringLiteral("The profile's settings could not be used: ") + reason);
    emit ProfileLoadFailed(slot, reason);
}

void BotHost::LogLine(int slot, LogRgb colour, const QString& text) {
    WriteLog(slot, {{colour, Prefix(slot) + text}});
}

void BotHost::WriteLocalReply(int slot, const QByteArray& line) {
    LogLine(slot, Cyan, QStringLiteral("Local reply: ") + DecodeBytes(line));
}

void BotHost::QueueLine(int slot, const QByteArray& line) {
    if (BotSlot* s = slot > 0 ? Slot(slot) : nullptr)
        s->outputQueue.QueueLine(line);
}

QString BotHost::SettingsPath(int slot) const {
    return slot > 0 && slot <= SlotCount() ? m_switches[size_t(slot)].path : SettingsFile(m_programFolder, {});
}

const ModerationSwitches& BotHost::Switches(int slot) {
    static const ModerationSwitches none;
    if (slot <= 0 || slot > SlotCount())
        return none;
    SlotSwitches& s = m_switches[size_t(slot)];
    const quint64 reads = Slot(slot)->bncs.ChatReads();
    const bool unwritten = s.looked && s.writes == IniWriteCount();
    if (unwritten && s.reads == reads)
        return s.switches;
    // An edit by another program is seen within a look's interval: under a flood the server's
    // bytes come hundreds of times a second, and a look at the file costs more than the rules.
    const qint64 now = m_clock.elapsed();
    if (unwritten && now - s.lookedAt < SettingsLookMs) {
        s.reads = reads;
        return s.switches;
    }
    s.lookedAt = now;
    const SettingsCache::Parsed& parsed = m_settings.Values(s.path);
    if (parsed.version != s.version) {
        s.switches = ModerationSwitches::From(parsed.values);
        s.version = parsed.version;
    }
    s.looked = true;
    s.reads = reads;
    s.writes = IniWriteCount();
    return s.switches;
}

namespace {

// Servers of today say "<name> has been banned by <operator>." and never "was banned".
bool IsBanNotice(const QByteArray& message) {
    const qsizetype space = message.indexOf(' ');
    return message.contains("was banned") ||
           (space >= 0 && QByteArrayView(message).sliced(space).startsWith(" has been banned by "));
}

bool IsBanOrKickNotice(const QByteArray& message) {
    const qsizetype space = message.indexOf(' ');
    return IsBanNotice(message) || message.contains("was kicked out of the channel") ||
           (space >= 0 && QByteArrayView(message).sliced(space).startsWith(" has been kicked by "));
}

} // namespace

void BotHost::PruneBans(const QByteArray& message) {
    if (!IsBanNotice(message))
        return;
    const qsizetype space = message.indexOf(' ');
    const QByteArray name = space < 0 ? message : message.left(space);
    for (int slot = 1; slot <= SlotCount(); ++slot)
        Slot(slot)->outputQueue.PruneBans(name);
}

void BotHost::Route(BotSlot* slot) {
    const int n = slot->Index;
    BNCS* client = &slot->bncs;
    auto log = [this, n](LogRgb colour, const QString& text) { LogLine(n, colour, text); };

    connect(client, &BNCS::Connecting, this, [log] { log(Yellow, QStringLiteral("Connecting...")); });
    connect(client, &BNCS::Connected, this, [log] { log(Green, QStringLiteral("Connected!")); });
    connect(client, &BNCS::Disconnected, this, [log, slot] {
        log(Red, QStringLiteral("Disconnected!"));
        slot->queueTimer.stop();
    });
    connect(&slot->tempBanTimer, &QTimer::timeout, this, [this, n] { LiftEndedTempBans(n); });
    connect(&slot->announceTimer, &QTimer::timeout, this, [this, slot, n] {
        const QByteArray text = m_settings.Read("Settings", "Announce", SettingsPath(n));
        if (slot->bncs.IsLoggedOn() && !text.isEmpty())
            slot->outputQueue.QueueLine(text);
        ScheduleAnnouncement(n);
    });
    connect(client, &BNCS::SocketError, this, [log](const QString& description) { log(Red, description); });
    connect(client, &BNCS::LoggedIn, this, [log] { log(Green, QStringLiteral("Logged in!")); });
    connect(client, &BNCS::WAR3Login, this, [log](const QByteArray& result) {
        if (result == "Logged in!")
            log(Green, QStringLiteral("Logged in!"));
    });
    connect(client, &BNCS::BNetError, this, [log](const QByteArray& error) { log(Red, DecodeBytes(error)); });
    connect(client, &BNCS::SentText, this, [this, n](const QByteArray& text) {
        WriteLog(n, {{Cyan, Prefix(n) + QStringLiteral("You: ")}, {White, DecodeBytes(text)}});
    });
    connect(client, &BNCS::JoinedChannel, this, [this, n, slot](const QByteArray& channel) {
        slot->roster.Clear();
        WriteLog(n, {{Yellow, Prefix(n) + QStringLiteral("Joined channel: ")}, {White, DecodeBytes(channel)}});
        // The client takes the channel's name as its own only after this event.
        slot->bncs.CurrentChannel = channel;
        LiftEndedTempBans(n);
        if (!slot->announceTimer.isActive())
            ScheduleAnnouncement(n);
    });
    // An error, so it shows in the error colour rather than in black on the dark pane.
    connect(client, &BNCS::AccountDoesntExist, this,
            [log] { log(Red, QStringLiteral("Account doesn't exist!")); });
    connect(client, &BNCS::AccountClosed, this,
            [log](const QByteArray& reason) { log(Red, AccountClosedText(reason)); });
    // The password that comes with this event is never written anywhere.
    connect(client, &BNCS::CreatedAccount, this, [log] { log(Green, QStringLiteral("Created account!")); });

    connect(client, &BNCS::ShowUser, this,
            [slot](const QByteArray& user, const QByteArray& product, qint32 ping, qint32 flags) {
                slot->roster.ShowUser(user, ping, flags, product);
            });
    connect(client, &BNCS::UserJoin, this,
            [this, slot, n](const QByteArray& user, const QByteArray& product, qint32 ping, qint32 flags) {
                slot->joinModeration.OnUserJoin(Switches(n), user, ping, flags, product);
            });
    connect(client, &BNCS::UserFlagUpdate, this,
            [slot](qint32 flags, const QByteArray& user, const QByteArray& product) {
                slot->roster.UpdateUser(user, flags, product);
            });
    connect(client, &BNCS::UserLeave, this, [this, slot, n](const QByteArray& user) {
        slot->roster.Leave(user);
        slot->talkModeration.OnLeave(user, [this, n] { return Switches(n).floodBan; });
    });
    connect(client, &BNCS::ReceivedText, this, [this, slot, n](const QByteArray& user, const QByteArray& text) {
        if (Switches(n).showChannelTalk) {
            // Talk comes a thousand lines a second in a flood: its parts are put together in place.
            QString speaker = Prefix(n);
            speaker.reserve(speaker.size() + user.size() + 4);
            AppendDecoded(speaker, user);
            speaker += QLatin1String(": ");
            WriteLog(n, {{Grey, speaker}, {White, DecodeBytes(text)}});
        }
        slot->talkModeration.OnTalk(user, text);
    });
    connect(client, &BNCS::UserEmote, this, [this, n](const QByteArray& user, const QByteArray& text) {
        if (Switches(n).showChannelTalk)
            LogLine(n, Grey, QStringLiteral("<%1 %2>").arg(DecodeBytes(user), DecodeBytes(text)));
    });
    slot->joinModeration.log = log;
    slot->talkModeration.log = log;
    slot->talkModeration.mayRunCommand = [this, n](const QByteArray& speaker, const QByteArray& line) {
        return MayRunCommand(n, speaker, line);
    };
    slot->talkModeration.enterCommand = [this, n](const QByteArray& speaker, const QByteArray& line) {
        EnterCommand(n, speaker, line);
    };
    connect(client, &BNCS::Info, this, [this, log](const QByteArray& message) {
        log(IsBanOrKickNotice(message) ? Salmon : SkyBlue, DecodeBytes(message));
        PruneBans(message);
    });
    connect(client, &BNCS::AdminBroadcast, this, [log](const QByteArray& message) {
        log(SkyBlue, QStringLiteral("Broadcast: ") + DecodeBytes(message));
    });
    connect(client, &BNCS::GetWhisper, this, [log](const QByteArray& user, const QByteArray& message) {
        log(Magenta, QStringLiteral("%1 whispers: %2").arg(DecodeBytes(user), DecodeBytes(message)));
    });
    connect(client, &BNCS::SentWhisper, this, [log](const QByteArray& user, const QByteArray& message) {
        log(Magenta, QStringLiteral("You whisper to %1: %2").arg(DecodeBytes(user), DecodeBytes(message)));
    });
    connect(&slot->massJoinTimer, &QTimer::timeout, this, [slot] { slot->joinModeration.OnMassJoinTick(); });
    connect(&slot->floodTimer, &QTimer::timeout, this, [slot] { slot->moderation.floodMarked = true; });
    connect(&slot->outputQueue, &OutputQueue::Full, this, [log](const QString& limit) {
        log(Red, QStringLiteral("The output queue is full at %1; further lines are dropped.").arg(limit));
    });
    connect(&slot->outputQueue, &OutputQueue::BansSkipped, this, [log](int count) {
        log(Orange,
            QStringLiteral("%1 bans were not queued again: those users' bans already wait in the queue.")
                .arg(count));
    });
    connect(&slot->logFile, &LogFile::WriteFailed, this, [log](const QString& reason) {
        log(Red, QStringLiteral("The log file could not be written (%1); lines are lost until it can be.").arg(reason));
    });
    connect(&slot->roster, &Roster::Full, this, [log] {
        log(Red, QStringLiteral("The channel list is full at %1 users; further users are not listed.")
                     .arg(Roster::MaxRows));
    });

    RouteLogon(slot);
    RouteReconnect(slot);
    RouteStatus(slot);

    // Only an accepted invitation went as asked; every other answer is a failure to see.
    connect(client, &BNCS::ClanSendInvite, this, [log](const QByteArray& result) {
        log(result == "Invitation accepted!" ? Green : Red, DecodeBytes(result));
    });
    connect(client, &BNCS::ClanRecvInvite, this, [this, n](const QByteArray& inviter, const QByteArray& clan) {
        m_invitationSlot = n;
        emit InvitationReceived(n, QStringLiteral("You have been invited to join ") + DecodeBytes(clan) +
                                       QStringLiteral(" by ") + DecodeBytes(inviter) + QLatin1Char('!'));
    });
}

void BotHost::RouteLogon(BotSlot* slot) {
    BNCS* client = &slot->bncs;
    // Any answer to the logon, or the end of the connection, ends the logon's turn.
    const auto end = [this, slot] { EndLogon(slot); };
    connect(client, &BNCS::LoggedIn, this, end);
    connect(client, &BNCS::WAR3Login, this, end);
    connect(client, &BNCS::AccountDoesntExist, this, end);
    connect(client, &BNCS::AccountClosed, this, end);
    connect(client, &BNCS::BNetError, this, end);
    connect(client, &BNCS::Disconnected, this, end);
    connect(client, &BNCS::SocketError, this, end);
    // A server that took the connection and never answers: given up as a lost connection, which
    // "Reconnect" tries again.
    connect(&slot->logonTimer, &QTimer::timeout, this, [this, slot] {
        LogLine(slot->Index, Red,
                QStringLiteral("The server did not answer the logon within %1 s.")
                    .arg(slot->logonTimer.interval() / 1000.0));
        slot->bncs.Disconnect();
    });
}

void BotHost::RouteReconnect(BotSlot* slot) {
    BNCS* client = &slot->bncs;
    connect(client, &BNCS::LoggedIn, this, [slot] { slot->loggedOnSince.start(); });
    connect(client, &BNCS::WAR3Login, this, [this, slot](const QByteArray& result) {
        if (result == "Logged in!")
            slot->loggedOnSince.start();
        else if (result == "Incorrect password!")
            StopRetrying(slot, QStringLiteral("the password was refused"));
    });
    connect(client, &BNCS::AccountDoesntExist, this,
            [this, slot] { StopRetrying(slot, QStringLiteral("the account does not exist")); });
    connect(client, &BNCS::AccountClosed, this,
            [this, slot] { StopRetrying(slot, QStringLiteral("the account is closed")); });
    connect(client, &BNCS::BNetError, this, [this, slot](const QByteArray& error) {
        if (error == "Invalid password!")
            StopRetrying(slot, QStringLiteral("the password was refused"));
    });
    connect(client, &BNCS::Disconnected, this, [this, slot] { OnConnectionLost(slot); });
    connect(client, &BNCS::SocketError, this, [this, slot] { OnConnectionLost(slot); });
    connect(&slot->reconnectTimer, &QTimer::timeout, this, [this, slot] {
        if (slot->retryStopped)
            return;
        LoadProfile(*this, slot->Index, ProfileName(slot->Index), false);
        StartLogon(slot);
    });
}

void BotHost::RouteStatus(BotSlot* slot) {
    BNCS* client = &slot->bncs;
    auto set = [this, slot](SlotState state, const QString& error = {}) { SetStatus(slot, {state, {}, error}); };
    // Errors said on a connection that stays up (a chat command refused) change nothing.
    auto ended = [slot, set](const QString& error) {
        if (!slot->bncs.IsOnline)
            set(SlotState::Error, error);
    };
    connect(client, &BNCS::Connecting, this, [set] { set(SlotState::Connecting); });
    connect(client, &BNCS::LoggedIn, this, [set] { set(SlotState::LoggedOn); });
    connect(client, &BNCS::WAR3Login, this, [set](const QByteArray& result) {
        if (result == "Logged in!")
            set(SlotState::LoggedOn);
        else
            set(SlotState::Error, DecodeBytes(result));
    });
    connect(client, &BNCS::JoinedChannel, this, [this, slot](const QByteArray& channel) {
        SetStatus(slot, {SlotState::InChannel, DecodeBytes(channel), {}});
    });
    connect(client, &BNCS::Disconnected, this, [slot, set] {
        if (slot->operatorDisconnect)
            set(SlotState::Offline);
        else
            set(SlotState::Error, QStringLiteral("Disconnected by the server."));
    });
    connect(client, &BNCS::SocketError, this, [set](const QString& description) { set(SlotState::Error, description); });
    connect(client, &BNCS::BNetError, this, [ended](const QByteArray& error) { ended(DecodeBytes(error)); });
    connect(client, &BNCS::SOCKS4Response, this, [ended](const QByteArray& response) { ended(DecodeBytes(response)); });
    // The logon cannot go on, whether or not the connection stays.
    connect(client, &BNCS::AccountDoesntExist, this,
            [set] { set(SlotState::Error, QStringLiteral("Account doesn't exist!")); });
    connect(client, &BNCS::AccountClosed, this,
            [set](const QByteArray& reason) { set(SlotState::Error, AccountClosedText(reason)); });
}

void BotHost::SetStatus(BotSlot* slot, const SlotStatus& status) {
    // The users of a channel are known only while the bot is in it.
    if (status.state != SlotState::InChannel)
        slot->roster.Clear();
    if (slot->status == status)
        return;
    m_inChannel += int(status.state == SlotState::InChannel) - int(slot->status.state == SlotState::InChannel);
    slot->status = status;
    emit SlotStateChanged(slot->Index);
}

bool BotHost::ReconnectOn(int n) {
    return m_settings.Read("Settings", "Reconnect", SettingsPath(n)) == "True";
}

void BotHost::StopRetrying(BotSlot* slot, const QString& why) {
    const bool wasRetrying = !slot->retryStopped;
    slot->retryStopped = true;
    slot->reconnectTimer.stop();
    if (wasRetrying && ReconnectOn(slot->Index))
        LogLine(slot->Index, Red, QStringLiteral("Not trying again: %1.").arg(why));
}

namespace {

// An unban acts on the channel the bot is in: only its home channel will do.
bool InHomeChannel(const BNCS& client) {
    return client.IsLoggedOn() && client.CurrentChannel.compare(client.Channel, Qt::CaseInsensitive) == 0;
}

} // namespace

void BotHost::ScheduleTempBans(int n) {
    BotSlot* slot = n > 0 ? Slot(n) : nullptr;
    if (!slot)
        return;
    const std::optional<QDateTime> next = slot->tempBans.NextEnd();
    // Away from home nothing can be lifted: arriving there lifts every ban that ended meanwhile.
    if (!next || !InHomeChannel(slot->bncs)) {
        slot->tempBanTimer.stop();
        return;
    }
    // Looked at again at least hourly: a timer's range is short of a year, and clocks get set.
    const qint64 wait = QDateTime::currentDateTimeUtc().msecsTo(*next);
    slot->tempBanTimer.start(int(std::clamp<qint64>(wait, 0, 3600 * 1000)));
}

void BotHost::LiftEndedTempBans(int n) {
    BotSlot* slot = n > 0 ? Slot(n) : nullptr;
    if (!slot)
        return;
    if (InHomeChannel(slot->bncs)) {
        const QList<TempBan> ended = slot->tempBans.TakeEnded(QDateTime::currentDateTimeUtc());
        for (const TempBan& ban : ended) {
            slot->outputQueue.QueueLine("/unban " + ban.name);
            LogLine(
                n, Orange,
                QStringLiteral("Temporary ban of %1 ended: unbanning (queued).").arg(DecodeBytes(ban.name)));
        }
        if (!ended.isEmpty())
            SaveTempBans(n);
    }
    ScheduleTempBans(n);
}

bool BotHost::SaveTempBans(int n) {
    BotSlot* slot = n > 0 ? Slot(n) : nullptr;
    QString error;
    if (slot && SaveList(ProfileFile(m_programFolder, ProfileName(n), ListFileName::TempBans), slot->tempBans.Lines(),
                         &error))
        return true;
    LogLine(n, Red, error);
    return false;
}

void BotHost::ScheduleAnnouncement(int n) {
    BotSlot* slot = n > 0 ? Slot(n) : nullptr;
    if (!slot)
        return;
    bool ok = false;
    const qint64 minutes = m_settings.Read("Settings", "Announce Every", SettingsPath(n)).trimmed().toLongLong(&ok);
    if (!ok || minutes <= 0 || !slot->bncs.IsLoggedOn() || m_settings.Read("Settings", "Announce", SettingsPath(n)).isEmpty()) {
        slot->announceTimer.stop();
        return;
    }
    slot->announceTimer.start(int(std::min<qint64>(minutes, MaxAnnounceMinutes) * 60 * 1000));
}

void BotHost::OnConnectionLost(BotSlot* slot) {
    slot->announceTimer.stop();
    slot->tempBanTimer.stop();
    if (slot->loggedOnSince.isValid()) {
        const qint64 upMs = slot->loggedOnSince.elapsed();
        slot->reconnect.ConnectionEnded(upMs);
        slot->loggedOnSince.invalidate();
        // Pushed off again and again soon after logging on: another program uses the account.
        slot->shortSessions = upMs < ShortSessionMs ? slot->shortSessions + 1 : 0;
        if (slot->shortSessions >= ShortSessionsToStop) {
            StopRetrying(slot, QStringLiteral("the account keeps being logged on elsewhere"));
            return;
        }
    }
    // A lost connection may say so twice (an error, then the end): one try is enough.
    if (slot->retryStopped || slot->reconnectTimer.isActive() || !ReconnectOn(slot->Index))
        return;
    const int waitMs = slot->reconnect.NextWaitMs();
    slot->reconnectTimer.start(waitMs);
    LogLine(slot->Index, Yellow,
            QStringLiteral("Trying again in %1 seconds (try %2).")
                .arg(QString::number(waitMs / 1000.0, 'f', 1))
                .arg(slot->reconnect.Tries()));
}

void BotHost::ConnectSlot(int n, bool readSettings) {
    BotSlot* slot = n > 0 ? Slot(n) : nullptr;
    if (!slot)
        return;
    slot->reconnectTimer.stop();
    slot->retryStopped = false;
    slot->reconnect.Reset();
    slot->shortSessions = 0;
    if (readSettings)
        LoadProfile(*this, n, ProfileName(n), false);
    StartLogon(slot);
}

void BotHost::StartLogon(BotSlot* slot) {
    if (slot->waitingToLogOn)
        return;
    if (!slot->logonInFlight && m_logonsInFlight >= MaxLogonsInFlight) {
        slot->waitingToLogOn = true;
        m_waitingLogons.push_back(slot);
        LogLine(slot->Index, Yellow,
                QStringLiteral("Waiting to connect while %1 other bots log on.").arg(m_logonsInFlight));
        return;
    }
    if (!slot->logonInFlight) {
        slot->logonInFlight = true;
        ++m_logonsInFlight;
    }
    slot->logonTimer.start();
    slot->bncs.Connect();
}

void BotHost::EndLogon(BotSlot* slot) {
    slot->logonTimer.stop();
    if (!slot->logonInFlight)
        return;
    slot->logonInFlight = false;
    --m_logonsInFlight;
    while (!m_waitingLogons.empty() && m_logonsInFlight < MaxLogonsInFlight) {
        BotSlot* next = m_waitingLogons.front();
        m_waitingLogons.pop_front();
        // One whose wait the operator ended is passed over.
        if (next->waitingToLogOn) {
            next->waitingToLogOn = false;
            StartLogon(next);
        }
    }
}

void BotHost::MenuConnect() {
    const int selectedSlot = m_selection.Current();
    if (selectedSlot <= 0 || selectedSlot > SlotCount()) {
        WriteLog(0, {{Red, QStringLiteral("(BOT) Load a profile before you attempt to connect!")}});
        return;
    }
    ConnectSlot(selectedSlot, true);
}

void BotHost::MenuDisconnect() { DisconnectSlot(m_selection.Current()); }

void BotHost::DisconnectSlot(int n) {
    BotSlot* slot = n > 0 ? Slot(n) : nullptr;
    if (!slot)
        return;
    // The operator's disconnection is not a lost connection.
    slot->retryStopped = true;
    slot->reconnectTimer.stop();
    slot->waitingToLogOn = false;
    slot->operatorDisconnect = true;
    slot->bncs.Disconnect();
    slot->operatorDisconnect = false;
    slot->queueTimer.stop();
}

bool BotHost::MenuSetup() {
    const int selectedSlot = m_selection.Current();
    if (selectedSlot <= 0 || selectedSlot > SlotCount()) {
        WriteLog(0, {{Red, QStringLiteral("(BOT) You must load a profile before loading the setup menu.")}});
        return false;
    }
    return true;
}

void BotHost::AnswerInvitation(bool accept) {
    if (BotSlot* slot = m_invitationSlot > 0 ? Slot(m_invitationSlot) : nullptr)
        slot->bncs.InviteResponse(accept);
}
