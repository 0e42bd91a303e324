/*
 * Paces a bot's outgoing lines through a timer, sending one per tick at an interval that grows
 * with the backlog, and lets queued ban commands for a name be withdrawn. Lines carry sequence
 * numbers from m_frontSeq upward, and m_bans maps the text after each "/ban " to its line's
 * number; IndexNewLines fills it lazily, only when a prune needs it. A pruned line stays in the
 * deque marked not queued and is dropped once it reaches the front, so m_count counts only queued
 * lines.
 */
#include "bot/OutputQueue.h"

#include "client/BNCS.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr QByteArrayView BanCommand = "/ban ";

} // namespace

OutputQueue::OutputQueue(QTimer& timer, BNCS& client, QObject* parent)
    : QObject(parent), m_timer(timer), m_client(client) {
    connect(&m_timer, &QTimer::timeout, this, &OutputQueue::Tick);
}

// Maps the queued count to a delay in milliseconds: 3 lines give 600, 12 give 4500, and anything
// above 14 gives 7500.
int OutputQueue::Pace(qsizetype lines) {
    if (lines <= 1)
        return 500;
    if (lines <= 4)
        return 600;
    if (lines <= 7)
        return 1500;
    if (lines <= 10)
        return 3500;
    if (lines <= 14)
        return 4500;
    return 7500;
}

void OutputQueue::IndexBans(const QByteArray& text, quint64 seq, bool add) {
    // Each occurrence of "/ban " gets its own key, running to the end of the text; with add false
    // only the entry for this sequence number is removed, so other lines with the same text keep
    // theirs.
    for (qsizetype at = text.indexOf(BanCommand); at >= 0; at = text.indexOf(BanCommand, at + 1)) {
        const QByteArray rest = text.mid(at + BanCommand.size());
        if (add) {
            m_bans.emplace(rest, seq);
            continue;
        }
        const auto [begin, end] = m_bans.equal_range(rest);
        for (auto it = begin; it != end; ++it) {
            if (it->second == seq) {
                m_bans.erase(it);
                break;
            }
        }
    }
}

void OutputQueue::QueueLine(const QByteArray& line) {
    // Past MaxLines the line is dropped, and Full is emitted only once until the queue empties or
    // is cleared.
    if (m_count >= MaxLines) {
        if (!m_fullReported) {
            m_fullReported = true;
            emit Full();
        }
        return;
    }
    m_lines.push_back({line});
    ++m_count;
    m_pace = Pace(m_count);
    // A running timer keeps its countdown and takes the new pace at its next tick: restarting it at
    // every line would send nothing for as long as lines keep coming faster than the pace.
    if (!m_timer.isActive()) {
        m_timer.setInterval(m_pace);
        m_timer.start();
    }
}

void OutputQueue::Clear() {
    m_lines.clear();
    m_bans.clear();
    m_indexedEnd = 0;
    m_frontSeq = 0;
    m_count = 0;
    m_fullReported = false;
    m_timer.stop();
}

void OutputQueue::IndexNewLines() {
    const quint64 end = m_frontSeq + m_lines.size();
    // Starts past the lines already indexed, or at the front if those have since been popped, so
    // each line is indexed once.
    for (quint64 seq = std::max(m_indexedEnd, m_frontSeq); seq < end; ++seq) {
        const Line& line = m_lines[size_t(seq - m_frontSeq)];
        if (line.queued)
            IndexBans(line.text, seq, true);
    }
    m_indexedEnd = end;
}

QByteArray OutputQueue::PopFront() {
    QByteArray text = std::move(m_lines.front().text);
    // Only a line that was indexed has entries to remove.
    if (m_frontSeq < m_indexedEnd)
        IndexBans(text, m_frontSeq, false);
    m_lines.pop_front();
    ++m_frontSeq;
    return text;
}

void OutputQueue::PruneBans(const QByteArray& name) {
    IndexNewLines();
    // Every key that begins with the name is a line that contains "/ban " + name.
    for (auto it = m_bans.lower_bound(name); it != m_bans.end() && it->first.startsWith(name);) {
        // Pops remove their lines' entries, so every key left still points at a line in the deque.
        Line& line = m_lines[size_t(it->second - m_frontSeq)];
        if (line.queued) {
            line.queued = false;
            --m_count;
        }
        it = m_bans.erase(it);
    }
    DropPrunedFront();
}

void OutputQueue::DropPrunedFront() {
    while (!m_lines.empty() && !m_lines.front().queued)
        PopFront();
    if (m_lines.empty())
        m_fullReported = false;
}

void OutputQueue::Tick() {
    DropPrunedFront();
    if (m_lines.empty()) {
        m_timer.stop();
        return;
    }
    // Taken off first: sending may lead to handlers that queue lines of their own.
    const QByteArray text = PopFront();
    --m_count;
    DropPrunedFront();
    // The interval is set only when it changed, since setting it on a running QTimer restarts the
    // countdown.
    if (m_timer.interval() != m_pace)
        m_timer.setInterval(m_pace);
    m_client.SendText(text);
}

QList<QByteArray> OutputQueue::Lines() const {
    QList<QByteArray> lines;
    lines.reserve(m_count);
    for (const Line& line : m_lines)
        if (line.queued)
            lines.append(line.text);
    return lines;
}
