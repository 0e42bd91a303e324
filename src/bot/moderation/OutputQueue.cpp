#include "bot/moderation/OutputQueue.h"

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

QList<QByteArray> OutputQueue::BannedNames(const QByteArray& text) {
    QList<QByteArray> names;
    for (qsizetype at = text.indexOf(BanCommand); at >= 0 && names.size() < MaxIndexedBansPerLine;
         at = text.indexOf(BanCommand, at + 1)) {
        const qsizetype start = at + BanCommand.size();
        const qsizetype space = text.indexOf(' ', start);
        const qsizetype length = std::min((space < 0 ? text.size() : space) - start, MaxIndexedName);
        const QByteArray name = text.mid(start, length).toLower();
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

void OutputQueue::IndexBans(const QByteArray& text, quint64 seq, bool add) {
    for (const QByteArray& name : BannedNames(text)) {
        if (add) {
            m_bans.emplace(name, seq);
            continue;
        }
        const auto [begin, end] = m_bans.equal_range(name);
        for (auto it = begin; it != end; ++it) {
            if (it->second == seq) {
                m_bans.erase(it);
                break;
            }
        }
    }
}

void OutputQueue::QueueLine(const QByteArray& line) {
    const bool tooManyLines = m_count >= MaxLines;
    if (tooManyLines || m_bytes + line.size() > MaxBytes) {
        if (!m_fullReported) {
            m_fullReported = true;
            emit Full(tooManyLines ? QStringLiteral("%1 lines").arg(MaxLines)
                                   : QStringLiteral("%1 MiB").arg(MaxBytes / (1024 * 1024)));
        }
        return;
    }
    m_lines.push_back({line});
    ++m_count;
    m_bytes += line.size();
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
    m_bytes = 0;
    m_fullReported = false;
    m_timer.stop();
}

void OutputQueue::SetWait(int ms) {
    m_pace = ms;
    // setInterval on a running timer would start its countdown over.
    if (!m_timer.isActive())
        m_timer.setInterval(ms);
}

void OutputQueue::IndexNewLines() {
    const quint64 end = m_frontSeq + m_lines.size();
    for (quint64 seq = std::max(m_indexedEnd, m_frontSeq); seq < end; ++seq) {
        const Line& line = m_lines[size_t(seq - m_frontSeq)];
        if (line.queued)
            IndexBans(line.text, seq, true);
    }
    m_indexedEnd = end;
}

QByteArray OutputQueue::PopFront() {
    Line& front = m_lines.front();
    QByteArray text = std::move(front.text);
    // A pruned line left the index, and gave its text back, when it was pruned.
    if (front.queued) {
        if (m_frontSeq < m_indexedEnd)
            IndexBans(text, m_frontSeq, false);
        --m_count;
        m_bytes -= text.size();
    }
    m_lines.pop_front();
    ++m_frontSeq;
    return text;
}

void OutputQueue::PruneBans(const QByteArray& name) {
    IndexNewLines();
    // Every key that begins with the folded name is a line that contains "/ban " + name, unless
    // the name is longer than a key: then the line itself is asked.
    const QByteArray folded = name.toLower();
    const QByteArray key = folded.left(MaxIndexedName);
    const QByteArray needle = BanCommand.toByteArray() + folded;
    std::vector<quint64> pruned;
    for (auto it = m_bans.lower_bound(key); it != m_bans.end() && it->first.startsWith(key);) {
        if (folded.size() > MaxIndexedName &&
            !m_lines[size_t(it->second - m_frontSeq)].text.toLower().contains(needle)) {
            ++it;
            continue;
        }
        pruned.push_back(it->second);
        it = m_bans.erase(it);
    }
    for (const quint64 seq : pruned) {
        Line& line = m_lines[size_t(seq - m_frontSeq)];
        if (!line.queued)
            continue;
        // Its other names leave the index with it, and its text is given back now.
        IndexBans(line.text, seq, false);
        line.queued = false;
        --m_count;
        m_bytes -= line.text.size();
        line.text = QByteArray();
    }
    DropPrunedFront();
}

void OutputQueue::DropPrunedFront() {
    while (!m_lines.empty() && !m_lines.front().queued)
        PopFront();
    if (m_lines.empty()) {
        m_fullReported = false;
        // The block map of a queue that held a flood's lines is given back too.
        std::deque<Line>().swap(m_lines);
    }
}

void OutputQueue::Tick() {
    DropPrunedFront();
    if (m_lines.empty()) {
        m_timer.stop();
        return;
    }
    // Taken off first: sending may lead to handlers that queue lines of their own.
    const QByteArray text = PopFront();
    DropPrunedFront();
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
