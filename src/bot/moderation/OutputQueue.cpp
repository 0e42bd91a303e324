#include "bot/moderation/OutputQueue.h"

#include "bot/lists/FoldedName.h"
#include "client/BNCS.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Blocks of text start small, for a bot that says a line now and then, and double up to this.
constexpr qsizetype FirstBlockBytes = 1024;
constexpr qsizetype LargestBlockBytes = 64 * 1024;

QByteArrayView TextOf(const auto& line) { return QByteArrayView(line.text, line.size); }

} // namespace

OutputQueue::OutputQueue(QTimer& timer, BNCS& client, QObject* parent)
    : QObject(parent), m_timer(timer), m_client(client) {
    connect(&m_timer, &QTimer::timeout, this, &OutputQueue::Tick);
    m_skipReport.setSingleShot(true);
    m_skipReport.setInterval(1000);
    connect(&m_skipReport, &QTimer::timeout, this, [this] {
        if (m_skippedBans > 0)
            emit BansSkipped(std::exchange(m_skippedBans, 0));
    });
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

QList<QByteArray> OutputQueue::BannedNames(QByteArrayView text) {
    QList<QByteArray> names;
    for (qsizetype at = text.indexOf(BanCommand); at >= 0 && names.size() < MaxIndexedBansPerLine;
         at = text.indexOf(BanCommand, at + 1)) {
        const qsizetype start = at + BanCommand.size();
        const qsizetype space = text.indexOf(' ', start);
        const qsizetype length = std::min((space < 0 ? text.size() : space) - start, MaxIndexedName);
        const QByteArray name = text.sliced(start, length).toByteArray().toLower();
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

void OutputQueue::IndexBans(QByteArrayView text, quint64 seq, bool add) {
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

bool OutputQueue::QueueLine(QByteArrayView line) {
    return QueueLine({line});
}

bool OutputQueue::QueueBan(QByteArrayView name, QByteArrayView reason) {
    const FoldedName folded(name);
    if (m_waitingBans.contains(folded.Key())) {
        if (m_skippedBans++ == 0 && !m_skipReport.isActive())
            m_skipReport.start();
        return false;
    }
    if (!QueueLine({BanCommand, name, reason}))
        return false;
    m_lines.back().waitingBan = true;
    // A copy of its own: the folded name lives in the stack.
    const QByteArray& key = folded.Key().bytes;
    m_waitingBans.insert(NameKey{QByteArray(key.constData(), key.size())});
    return true;
}

void OutputQueue::ForgetWaitingBan(const Line& line) {
    if (!line.waitingBan)
        return;
    const QByteArrayView text = TextOf(line).sliced(BanCommand.size());
    const qsizetype space = text.indexOf(' ');
    m_waitingBans.remove(FoldedName(space < 0 ? text : text.first(space)).Key());
}

bool OutputQueue::QueueLine(std::initializer_list<QByteArrayView> parts) {
    qsizetype size = 0;
    for (QByteArrayView part : parts)
        size += part.size();
    const bool tooManyLines = m_count >= MaxLines;
    if (tooManyLines || m_bytes + size > MaxBytes) {
        if (!m_fullReported) {
            m_fullReported = true;
            emit Full(tooManyLines ? QStringLiteral("%1 lines").arg(MaxLines)
                                   : QStringLiteral("%1 MiB").arg(MaxBytes / (1024 * 1024)));
        }
        return false;
    }
    char* at = Store(size);
    m_lines.push_back({at, qint32(size)});
    for (QByteArrayView part : parts) {
        if (!part.isEmpty())
            std::memcpy(at, part.data(), size_t(part.size()));
        at += part.size();
    }
    ++m_count;
    m_bytes += size;
    m_pace = Pace(m_count);
    // A running timer keeps its countdown and takes the new pace at its next tick: restarting it at
    // every line would send nothing for as long as lines keep coming faster than the pace.
    if (!m_timer.isActive()) {
        m_timer.setInterval(m_pace);
        m_timer.start();
    }
    return true;
}

char* OutputQueue::Store(qsizetype size) {
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < size) {
        const qsizetype grown =
            m_blocks.empty() ? FirstBlockBytes : std::min(LargestBlockBytes, 2 * m_blocks.back().size);
        const qsizetype blockSize = std::max(size, grown);
        m_blocks.push_back({std::make_unique_for_overwrite<char[]>(size_t(blockSize)), blockSize});
    }
    Block& block = m_blocks.back();
    char* at = block.bytes.get() + block.used;
    block.used += size;
    ++block.lines;
    return at;
}

qsizetype OutputQueue::StoredBytes() const {
    qsizetype bytes = 0;
    for (const Block& block : m_blocks)
        bytes += block.size;
    return bytes;
}

void OutputQueue::Clear() {
    m_lines.clear();
    m_blocks.clear();
    m_bans.clear();
    m_waitingBans.clear();
    m_prunedBytes = 0;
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
            IndexBans(TextOf(line), seq, true);
    }
    m_indexedEnd = end;
}

void OutputQueue::PopFront() {
    const Line& front = m_lines.front();
    // A pruned line left the index when it was pruned.
    if (front.queued) {
        if (m_frontSeq < m_indexedEnd)
            IndexBans(TextOf(front), m_frontSeq, false);
        ForgetWaitingBan(front);
        --m_count;
        m_bytes -= front.size;
    } else {
        m_prunedBytes -= front.size;
    }
    m_lines.pop_front();
    ++m_frontSeq;
    // The front line is always in the first block: lines and blocks are both added at the end.
    if (--m_blocks.front().lines == 0)
        m_blocks.pop_front();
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
            !TextOf(m_lines[size_t(it->second - m_frontSeq)]).toByteArray().toLower().contains(needle)) {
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
        // Its other names leave the index with it.
        IndexBans(TextOf(line), seq, false);
        ForgetWaitingBan(line);
        line.queued = false;
        --m_count;
        m_bytes -= line.size;
        m_prunedBytes += line.size;
    }
    DropPrunedFront();
    // Pruned lines keep their place and their text until they reach the front, which moves a line
    // a tick: however often a long queue is banned away, they take no more room than it may.
    if (m_prunedBytes > MaxBytes || qsizetype(m_lines.size()) - m_count > MaxLines)
        Compact();
}

void OutputQueue::Compact() {
    const std::deque<Line> lines = std::exchange(m_lines, {});
    const std::deque<Block> blocks = std::exchange(m_blocks, {}); // kept until their lines are copied
    for (const Line& line : lines) {
        if (!line.queued)
            continue;
        char* at = Store(line.size);
        if (line.size > 0)
            std::memcpy(at, line.text, size_t(line.size));
        m_lines.push_back({at, line.size, true, line.waitingBan});
    }
    m_prunedBytes = 0;
    // The lines are numbered anew from the front: the index is built again at the next notice.
    m_bans.clear();
    m_indexedEnd = m_frontSeq;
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
    const QByteArray text = TextOf(m_lines.front()).toByteArray();
    PopFront();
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
            lines.append(TextOf(line).toByteArray());
    return lines;
}
