#include "bot/moderation/TalkModeration.h"

#include "bot/lists/ModerationLists.h"
#include "bot/moderation/ModerationState.h"
#include "bot/moderation/OutputQueue.h"
#include "bot/text/TextCodec.h"
#include "client/BNCS.h"

namespace {

// A speaker's "?trigger" is answered at most once in this long: the answer goes out at once, and a
// burst of them makes the server end the connection.
constexpr qint64 TriggerAnswerGapMs = 5000;

} // namespace

TalkModeration::TalkModeration(Lists lists, BNCS& client, OutputQueue& queue, ModerationState& state)
    : m_lists(lists), m_client(client), m_queue(queue), m_state(state) {}

bool TalkModeration::AnswerTriggerQuery(const QByteArray& user) {
    const qint64 now = m_state.clock.elapsed();
    const QByteArray key = user.toLower();
    const auto last = m_state.triggerAnswers.constFind(key);
    if (last != m_state.triggerAnswers.cend() && now - *last < TriggerAnswerGapMs)
        return false;
    // Only database users are answered, but forget the old ones before the table grows.
    if (m_state.triggerAnswers.size() >= 1024)
        m_state.triggerAnswers.removeIf([now](const auto& it) { return now - it.value() >= TriggerAnswerGapMs; });
    m_state.triggerAnswers.insert(key, now);
    return true;
}

void TalkModeration::OnTalk(const QByteArray& user, const QByteArray& text) {
    if (m_lists.lockedNames.Contains(user)) {
        if (log)
            log(LogColour::Orange, QStringLiteral("Locked user: ignored a line of %1.").arg(DecodeBytes(user)));
        return;
    }
    const bool commandLine = IsCommandLine(text);
    // A command that the speaker may run is never a banned phrase: "phrasedel" names the phrase.
    const QByteArray* phrase = m_lists.phraseBans.Find(text);
    if (phrase && !m_lists.safelist.Contains(user) && !(commandLine && mayRunCommand && mayRunCommand(user, text))) {
        // Said at once: the phrase must not stay in the channel's sight for a queue's wait.
        m_client.SendText("/ban " + user + " Phrase Banned");
        if (log)
            log(LogColour::Orange, QStringLiteral("Phrase \"%1\": banning %2 (sent).")
                                       .arg(DecodeBytes(*phrase), DecodeBytes(user)));
        return;
    }
    if (text.compare("?trigger", Qt::CaseInsensitive) == 0 && m_lists.userDatabase.IndexOf(user) &&
        AnswerTriggerQuery(user))
        m_client.SendText("Halcyon's trigger is: " + m_state.trigger);
    m_state.lastSpeaker = user;
    if (commandLine && enterCommand)
        enterCommand(user, text);
}

bool TalkModeration::IsCommandLine(const QByteArray& text) const {
    const QByteArrayView first = QByteArrayView(text).first(qMin<qsizetype>(1, text.size()));
    return text.startsWith("\\\\") || first == m_state.trigger;
}

void TalkModeration::OnWhisper(const QByteArray& user, const QByteArray& text) {
    if (!IsCommandLine(text) || !enterWhisperCommand)
        return;
    if (m_lists.lockedNames.Contains(user)) {
        if (log)
            log(LogColour::Orange, QStringLiteral("Locked user: ignored a whisper of %1.").arg(DecodeBytes(user)));
        return;
    }
    enterWhisperCommand(user, text);
}

void TalkModeration::OnLeave(const QByteArray& user, const std::function<bool()>& floodBanOn) {
    if (m_state.floodMarked) {
        m_state.floodMarked = false;
        return;
    }
    if (user == m_state.lastJoined && user == m_state.lastSpeaker && floodBanOn() && !m_lists.safelist.Contains(user)) {
        if (m_queue.QueueBan(user, " Flood Ban") && log)
            log(LogColour::Orange, QStringLiteral("Flood ban: banning %1 (queued).").arg(DecodeBytes(user)));
    }
}
