/*
 * Turns what happens to a slot into coloured log lines and passes them to the write callback, each
 * line opening with the slot's prefix. As a receiver of SlotEvents it words the client's events.
 * AddSlot connects the signals of the slot's own parts, Watch connects the program-wide parts
 * whose signals carry a slot number, and the constructor shows settings failures. Joins, leaves,
 * talk and emotes depend on the showChannelTalk switch, which is fetched through SettingsLook at
 * each event. Whispers, server text and connection events are always logged.
 */
#include "bot/SlotEventLog.h"

#include "bot/BotSlot.h"
#include "bot/LogonScheduler.h"
#include "bot/ReconnectSupervisor.h"
#include "bot/SettingsLook.h"
#include "bot/SlotTimers.h"
#include "bot/log/SlotPrefix.h"
#include "bot/text/TextCodec.h"

using namespace LogColour;

namespace {

// Adds kick notices to bans, in either wording. Example: for "bob has been kicked by ann." the
// first space is at 3, and the rest starts with " has been kicked by ".
bool IsBanOrKickNotice(const QByteArray& message) {
    const qsizetype space = message.indexOf(' ');
    return IsBanNotice(message) || message.contains("was kicked out of the channel") ||
           (space >= 0 && QByteArrayView(message).sliced(space).startsWith(" has been kicked by "));
}

} // namespace

// Only the text after the first space is tested against the newer wording. For "eve has been
// banned by op." that text is " has been banned by op.", so the message counts as a ban.
bool IsBanNotice(const QByteArray& message) {
    const qsizetype space = message.indexOf(' ');
    return message.contains("was banned") ||
           (space >= 0 && QByteArrayView(message).sliced(space).startsWith(" has been banned by "));
}

SlotEventLog::SlotEventLog(SettingsLook& settings, Write write) : m_settings(settings), m_write(std::move(write)) {
    // ReadAll's reason reaches the slot's log in red through this connection.
    connect(&m_settings, &SettingsLook::SettingsFailed, this, [this](int slot, const QString& reason) {
        Line(slot, Red, QStringLiteral("The profile's settings could not be used: ") + reason);
    });
}

// The colour covers the prefix and the text alike, as a single piece.
void SlotEventLog::Line(int slot, LogRgb colour, const QString& text) { m_write(slot, {{colour, SlotPrefix(slot) + text}}); }

void SlotEventLog::AddSlot(BotSlot& slot) {
    const int n = slot.Index;
    // The lambda captures the slot number, not the slot, so it stays tied to this slot's prefix.
    // The moderation rules log through it and so get the same prefix.
    auto line = [this, n](LogRgb colour, const QString& text) { Line(n, colour, text); };
    slot.joinModeration.log = line;
    slot.talkModeration.log = line;
    BNCS* client = &slot.bncs;
    // The password that comes with this event is never written anywhere.
    connect(client, &BNCS::CreatedAccount, this, [line] { line(Green, QStringLiteral("Created account!")); });
    // Only an accepted invitation went as asked; every other answer is a failure to see.
    connect(client, &BNCS::ClanSendInvite, this, [line](const QByteArray& result) {
        // The result must match this text exactly to show in green.
        line(result == "Invitation accepted!" ? Green : Red, DecodeBytes(result));
    });
    connect(&slot.outputQueue, &OutputQueue::Full, this, [line](const QString& limit) {
        line(Red, QStringLiteral("The output queue is full at %1; further lines are dropped.").arg(limit));
    });
    connect(&slot.outputQueue, &OutputQueue::BansSkipped, this, [line](int count) {
        line(Orange,
             QStringLiteral("%1 bans were not queued again: those users' bans already wait in the queue.").arg(count));
    });
    connect(&slot.logFile, &LogFile::WriteFailed, this, [line](const QString& reason) {
        line(Red, QStringLiteral("The log file could not be written (%1); lines are lost until it can be.").arg(reason));
    });
    connect(&slot.roster, &Roster::Full, this, [line] {
        line(Red,
             QStringLiteral("The channel list is full at %1 users; further users are not listed.").arg(Roster::MaxRows));
    });
}

void SlotEventLog::Watch(LogonScheduler& logons, ReconnectSupervisor& reconnects, SlotTimers& timers) {
    // These signals name their slot, so a single connection serves every slot.
    connect(&logons, &LogonScheduler::Waiting, this, [this](int slot, int inFlight) {
        Line(slot, Yellow, QStringLiteral("Waiting to connect while %1 other bots log on.").arg(inFlight));
    });
    connect(&logons, &LogonScheduler::NoAnswer, this, [this](int slot, double seconds) {
        Line(slot, Red, QStringLiteral("The server did not answer the logon within %1 s.").arg(seconds));
    });
    connect(&reconnects, &ReconnectSupervisor::TryingAgain, this, [this](int slot, int waitMs, int tries) {
        // The wait is shown in seconds with one decimal, so 2500 ms appears as "2.5".
        Line(slot, Yellow,
             QStringLiteral("Trying again in %1 seconds (try %2).").arg(QString::number(waitMs / 1000.0, 'f', 1)).arg(tries));
    });
    connect(&reconnects, &ReconnectSupervisor::NotTryingAgain, this,
            [this](int slot, const QString& why) { Line(slot, Red, QStringLiteral("Not trying again: %1.").arg(why)); });
    connect(&timers, &SlotTimers::TempBanEnded, this, [this](int slot, const QByteArray& name) {
        Line(slot, Orange, QStringLiteral("Temporary ban of %1 ended: unbanning (queued).").arg(DecodeBytes(name)));
    });
}

void SlotEventLog::ChannelEntered(BotSlot& slot, const QByteArray& channel) {
    m_write(slot.Index,
            {{Yellow, SlotPrefix(slot.Index) + QStringLiteral("Joined channel: ")}, {White, DecodeBytes(channel)}});
}

void SlotEventLog::UserJoined(BotSlot& slot, const ChannelEvent& user) {
    // An unlisted user, one the guard did not let in, is never logged, so a banned raid shows only
    // its bans.
    if (!user.listed || !m_settings.Switches(slot).showChannelTalk)
        return;
    char code[4];
    QString product;
    // Each byte of the product code outside printable ASCII, space included, becomes "?". An empty
    // code is shown as "no product".
    for (const char c : Roster::ProductOf(user.product, code))
        product += c > 0x20 && c < 0x7F ? QChar::fromLatin1(c) : QChar(u'?');
    Line(slot.Index, Sage,
         QStringLiteral("%1 has joined (%2, %3 ms).")
             .arg(DecodeBytes(user.name), product.isEmpty() ? QStringLiteral("no product") : product)
             .arg(user.ping));
}

void SlotEventLog::UserLeft(BotSlot& slot, const ChannelEvent& user) {
    // Leaving is logged only for users who had been listed, the same rule as for joins.
    if (user.listed && m_settings.Switches(slot).showChannelTalk)
        Line(slot.Index, Sage, QStringLiteral("%1 has left.").arg(DecodeBytes(user.name)));
}

void SlotEventLog::Talk(BotSlot& slot, const ChannelEvent& line) {
    if (!m_settings.Switches(slot).showChannelTalk)
        return;
    // Talk comes a thousand lines a second in a flood: its parts are put together in place.
    QString speaker = SlotPrefix(slot.Index);
    // Reserves room for the name's bytes and the separator, so the appends below do not grow the
    // string again.
    speaker.reserve(speaker.size() + line.name.size() + 4);
    AppendDecoded(speaker, line.name);
    speaker += QLatin1String(": ");
    // The prefix and the speaker are grey in one piece, and the text follows in white.
    m_write(slot.Index, {{Grey, speaker}, {White, DecodeBytes(line.text)}});
}

void SlotEventLog::Emote(BotSlot& slot, const ChannelEvent& line) {
    if (m_settings.Switches(slot).showChannelTalk)
        Line(slot.Index, Grey, QStringLiteral("<%1 %2>").arg(DecodeBytes(line.name), DecodeBytes(line.text)));
}

void SlotEventLog::WhisperFrom(BotSlot& slot, const ChannelEvent& line) {
    // Whispers, both incoming and outgoing, are logged whatever the showChannelTalk switch says.
    Line(slot.Index, Magenta, QStringLiteral("%1 whispers: %2").arg(DecodeBytes(line.name), DecodeBytes(line.text)));
}

void SlotEventLog::WhisperTo(BotSlot& slot, const ChannelEvent& line) {
    Line(slot.Index, Magenta,
         QStringLiteral("You whisper to %1: %2").arg(DecodeBytes(line.name), DecodeBytes(line.text)));
}

void SlotEventLog::BotSaid(BotSlot& slot, const QByteArray& text) {
    m_write(slot.Index, {{Cyan, SlotPrefix(slot.Index) + QStringLiteral("You: ")}, {White, DecodeBytes(text)}});
}

void SlotEventLog::Info(BotSlot& slot, const QByteArray& text) {
    // Ban and kick notices stand out in salmon; every other server notice is sky blue.
    Line(slot.Index, IsBanOrKickNotice(text) ? Salmon : SkyBlue, DecodeBytes(text));
}

void SlotEventLog::Broadcast(BotSlot& slot, const QByteArray& text) {
    Line(slot.Index, SkyBlue, QStringLiteral("Broadcast: ") + DecodeBytes(text));
}

void SlotEventLog::Error(BotSlot& slot, const QByteArray& text) { Line(slot.Index, Red, DecodeBytes(text)); }

void SlotEventLog::Connecting(BotSlot& slot) { Line(slot.Index, Yellow, QStringLiteral("Connecting...")); }

void SlotEventLog::Connected(BotSlot& slot) { Line(slot.Index, Green, QStringLiteral("Connected!")); }

void SlotEventLog::LoggedOn(BotSlot& slot) { Line(slot.Index, Green, QStringLiteral("Logged in!")); }

// WrongPassword and Other write nothing to the log.
void SlotEventLog::LogonRefused(BotSlot& slot, LogonRefusal why, const QByteArray& text) {
    // Errors, so they show in the error colour rather than in black on the dark pane. The
    // key-exchange logon's own answers are shown by the status alone.
    if (why == LogonRefusal::NoSuchAccount)
        Line(slot.Index, Red, QStringLiteral("Account doesn't exist!"));
    else if (why == LogonRefusal::AccountClosed)
        Line(slot.Index, Red, AccountClosedText(text));
}

// The line is written in red for every disconnect, including one the operator asked for.
void SlotEventLog::Disconnected(BotSlot& slot) { Line(slot.Index, Red, QStringLiteral("Disconnected!")); }

void SlotEventLog::SocketError(BotSlot& slot, const QString& description) { Line(slot.Index, Red, description); }
