/*
 * Owns the bot slots and joins each one to the helpers that serve every slot: the settings look,
 * channel guard, event log, logon scheduler, reconnect supervisor, timers and status keeper. Slot
 * 0, made in the constructor, carries only the start-up log, and profiles get slots from 1 up
 * through AppendSlot. m_slots and m_profileNames grow together, so an index finds a slot and its
 * profile name at the same position. Public methods check the index and then hand the work to a
 * helper or to the slot's own objects.
 */
#include "bot/BotHost.h"

#include "bot/BotSlot.h"
#include "bot/ChannelGuard.h"
#include "bot/ListSharing.h"
#include "bot/LogonScheduler.h"
#include "bot/ReconnectSupervisor.h"
#include "bot/SettingsLook.h"
#include "bot/SlotEventLog.h"
#include "bot/SlotStatusKeeper.h"
#include "bot/SlotTimers.h"
#include "bot/text/TextCodec.h"
#include "profiles/ProfileName.h"

#include <QMetaMethod>

using namespace LogColour;

// The guard, event log, supervisor and timers keep references to the settings look, and the
// supervisor one to the logon scheduler, so both of those must be built before the others.
BotHost::BotHost(const QString& programFolder, QObject* parent)
    : QObject(parent), m_programFolder(programFolder), m_settings(std::make_unique<SettingsLook>(programFolder)),
      m_guard(std::make_unique<ChannelGuard>(*m_settings, [this](const QByteArray& notice) { PruneBans(notice); })),
      m_eventLog(std::make_unique<SlotEventLog>(
          *m_settings, [this](int slot, const QList<LogPiece>& pieces) { WriteLog(slot, pieces); })),
      m_logons(std::make_unique<LogonScheduler>()),
      m_reconnects(std::make_unique<ReconnectSupervisor>(*m_settings, *m_logons)),
      m_timers(std::make_unique<SlotTimers>(*m_settings,
                                            [this](BotSlot& slot) {
                                                // This goes through the host's SaveList, not the
                                                // file-level one, so a failed temp-ban save gets the
                                                // slot check and a red line in that slot's log.
                                                return SaveList(slot.Index, ListFileName::TempBans,
                                                                slot.tempBans.Lines());
                                            })),
      m_status(std::make_unique<SlotStatusKeeper>()) {
    // Slot 0 and an empty name keep the two vectors in step, so that profiles start at index 1.
    m_slots.push_back(std::make_unique<BotSlot>(0));
    m_profileNames.emplace_back();
    m_eventLog->Watch(*m_logons, *m_reconnects, *m_timers);
    connect(m_status.get(), &SlotStatusKeeper::Changed, this, &BotHost::SlotStateChanged);
    connect(m_settings.get(), &SettingsLook::SettingsRead, this, &BotHost::ProfileSettingsRead);
    connect(m_settings.get(), &SettingsLook::SettingsFailed, this, &BotHost::ProfileLoadFailed);
}

BotHost::~BotHost() = default;

BotSlot* BotHost::Slot(int index) const {
    return index >= 0 && size_t(index) < m_slots.size() ? m_slots[size_t(index)].get() : nullptr;
}

QString BotHost::ProfileName(int slot) const {
    // Slot 0 and any index out of range give an empty name.
    return slot > 0 && size_t(slot) < m_profileNames.size() ? m_profileNames[size_t(slot)] : QString();
}

int BotHost::SlotsInChannel() const { return m_status->InChannel(); }

int BotHost::AppendSlot(const QString& profileName) {
    // The new index is the current size, so the first profile loaded after construction gets 1.
    const int index = int(m_slots.size());
    m_slots.push_back(std::make_unique<BotSlot>(index));
    m_profileNames.push_back(profileName);
    m_settings->AddSlot(index, SettingsFile(m_programFolder, profileName));
    BotSlot& slot = *m_slots.back();
    slot.logFile.SetFolder(ProfileFolder(m_programFolder, profileName));
    slot.bncs.SetInvitationRecord(&m_invitation);
    // These callbacks capture the index and not the slot, so each call goes back through the
    // host's methods for that slot.
    slot.talkModeration.mayRunCommand = [this, index](const QByteArray& speaker, const QByteArray& line) {
        return MayRunCommand(index, speaker, line);
    };
    slot.talkModeration.enterCommand = [this, index](const QByteArray& speaker, const QByteArray& line) {
        EnterCommand(index, speaker, line);
    };
    slot.talkModeration.enterWhisperCommand = [this, index](const QByteArray& speaker, const QByteArray& line) {
        EnterWhisperCommand(index, speaker, line);
    };
    connect(&slot.bncs, &BNCS::ClanRecvInvite, this, [this, index](const QByteArray& inviter, const QByteArray& clan) {
        // An invitation from any slot replaces the last one recorded, so AnswerInvitation answers
        // only the latest.
        m_invitationSlot = index;
        emit InvitationReceived(index, QStringLiteral("You have been invited to join ") + DecodeBytes(clan) +
                                           QStringLiteral(" by ") + DecodeBytes(inviter) + QLatin1Char('!'));
    });
    m_guard->AddSlot(slot);
    m_eventLog->AddSlot(slot);
    m_logons->AddSlot(slot);
    m_reconnects->AddSlot(slot);
    m_timers->AddSlot(slot);
    // The status keeper only receives events; the other five also get AddSlot above.
    for (SlotEventReceiver* receiver : std::initializer_list<SlotEventReceiver*>{
             m_guard.get(), m_eventLog.get(), m_logons.get(), m_reconnects.get(), m_timers.get(), m_status.get()})
        slot.events.Add(receiver);
    emit SlotAdded(index);
    // A tab added to an empty tab strip is the selected one; its profile is read by its loading.
    if (index == 1)
        m_selection.Select(index);
    return index;
}

// Indexes from 1 to SlotCount() are taken; slot 0 can never be selected.
void BotHost::SelectSlot(int slot, bool readSettings) {
    if (slot <= 0 || slot > SlotCount())
        return;
    m_selection.Select(slot);
    if (readSettings)
        ReadSettings(slot);
}

void BotHost::WriteLog(int slot, const QList<LogPiece>& pieces) {
    BotSlot* s = Slot(slot);
    if (!s)
        return;
    const LocalClock::Reading now = m_localClock.Now();
    s->activityLog.Append(pieces, now.time);
    // The QMetaMethod lookups are done once, and each emit happens only when something is
    // connected, so the joined text line is built only for a listener.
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

void BotHost::LogLine(int slot, LogRgb colour, const QString& text) { m_eventLog->Line(slot, colour, text); }

void BotHost::WriteLocalReply(int slot, const QByteArray& line) {
    LogLine(slot, Cyan, QStringLiteral("Local reply: ") + DecodeBytes(line));
}

void BotHost::QueueLine(int slot, const QByteArray& line) {
    if (BotSlot* s = slot > 0 ? Slot(slot) : nullptr)
        s->outputQueue.QueueLine(line);
}

// A save to a bound profile's file skips the sharing notice, which goes only with a save to the
// slot's own path. On a failure either way, the error is logged in red in the slot.
bool BotHost::SaveList(int slot, const char* fileName, const TextList& lines, const QString& boundProfile) {
    if (slot <= 0 || slot > SlotCount())
        return false;
    QString error;
    if (!boundProfile.isEmpty()) {
        if (SaveToBinded(m_programFolder, {boundProfile}, fileName, lines, &error))
            return true;
    } else if (::SaveList(ListPath(slot, fileName), lines, &error)) {
        if (m_sharing)
            m_sharing->ListSaved(slot, fileName, lines);
        return true;
    }
    LogLine(slot, Red, error);
    return false;
}

QString BotHost::ListPath(int slot, const char* fileName) const {
    // A non-empty path from list sharing takes the place of the profile's own file.
    const QString shared = m_sharing ? m_sharing->ListPath(slot, fileName) : QString();
    return shared.isEmpty() ? ProfileFile(m_programFolder, ProfileName(slot), fileName) : shared;
}

bool BotHost::OnSharedSet(int slot) const { return m_sharing && !m_sharing->SetOf(slot).isEmpty(); }

QString BotHost::SettingsPath(int slot) const { return m_settings->Path(slot); }

const ModerationSwitches& BotHost::Switches(int slot) {
    // This is static because the method returns a reference; slot 0 and unknown slots get these
    // default switches.
    static const ModerationSwitches none;
    const BotSlot* s = slot > 0 ? Slot(slot) : nullptr;
    return s ? m_settings->Switches(*s) : none;
}

bool BotHost::ReadSettings(int slot) {
    BotSlot* s = slot > 0 ? Slot(slot) : nullptr;
    return s && m_settings->ReadAll(*s);
}

void BotHost::PruneBans(const QByteArray& message) {
    if (!IsBanNotice(message))
        return;
    const qsizetype space = message.indexOf(' ');
    // The name is the text before the first space, or the whole notice when there is no space, so
    // "abc def" gives "abc". Every profile slot's queue is then pruned of it.
    const QByteArray name = space < 0 ? message : message.left(space);
    for (int slot = 1; slot <= SlotCount(); ++slot)
        Slot(slot)->outputQueue.PruneBans(name);
}

void BotHost::ConnectSlot(int n, bool readSettings) {
    if (BotSlot* slot = n > 0 ? Slot(n) : nullptr)
        m_reconnects->Connect(*slot, readSettings);
}

void BotHost::DisconnectSlot(int n) {
    if (BotSlot* slot = n > 0 ? Slot(n) : nullptr)
        m_reconnects->Disconnect(*slot);
}

void BotHost::MenuConnect() {
    const int selectedSlot = m_selection.Current();
    if (selectedSlot <= 0 || selectedSlot > SlotCount()) {
        // The complaint goes to slot 0, as no profile slot is selected.
        WriteLog(0, {{Red, QStringLiteral("(BOT) Load a profile before you attempt to connect!")}});
        return;
    }
    // Settings are read again before a connect started from the menu.
    ConnectSlot(selectedSlot, true);
}

void BotHost::MenuDisconnect() { DisconnectSlot(m_selection.Current()); }

// The method only reports whether a profile slot is selected, and logs to slot 0 when none is.
bool BotHost::MenuSetup() {
    const int selectedSlot = m_selection.Current();
    if (selectedSlot <= 0 || selectedSlot > SlotCount()) {
        WriteLog(0, {{Red, QStringLiteral("(BOT) You must load a profile before loading the setup menu.")}});
        return false;
    }
    return true;
}

void BotHost::AnswerInvitation(bool accept) {
    // Nothing is sent unless some profile slot has received an invitation.
    if (BotSlot* slot = m_invitationSlot > 0 ? Slot(m_invitationSlot) : nullptr)
        slot->bncs.InviteResponse(accept);
}
