#pragma once

#include "bot/lists/NameKey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <deque>
#include <initializer_list>
#include <map>
#include <memory>

class BNCS;

// A slot's output queue: lines are added at any rate and the slot's timer sends one a tick
// through the client, at the pace that the backlog set when the last line was added. Lines survive
// a disconnection and go out once the timer runs again, which the next added line does.
class OutputQueue : public QObject {
    Q_OBJECT
public:
    // Lines beyond this are dropped (and said once): a flood of joins cannot grow the queue without
    // end. At the slowest pace it is more than a week of lines.
    static constexpr qsizetype MaxLines = 100000;
    // And beyond this many bytes of text: a line can be as long as a server's message.
    static constexpr qsizetype MaxBytes = 16 * 1024 * 1024;
    // A ban is indexed by the name after "/ban ", folded and cut to this length, and a line by at
    // most this many such names: the index stays a small fraction of the text whatever it holds.
    static constexpr qsizetype MaxIndexedName = 64;
    static constexpr int MaxIndexedBansPerLine = 4;
    // The command whose lines a ban notice prunes.
    static constexpr QByteArrayView BanCommand = "/ban ";

    OutputQueue(QTimer& timer, BNCS& client, QObject* parent = nullptr);

    // QueueLine: adds the line at the end, sets the pace for the new length and starts the timer.
    // False when the queue is full.
    bool QueueLine(QByteArrayView line);
    // The same for a line put together from its parts, without a copy of the whole first.
    bool QueueLine(std::initializer_list<QByteArrayView> parts);
    // The automatic rules' ban: "/ban " + name + reason, unless a ban that this queued for the same
    // name (ASCII letter case ignored) still waits. A user who floods in again and again while the
    // bot cannot ban is queued once, not once a cycle. False when nothing was queued.
    bool QueueBan(QByteArrayView name, QByteArrayView reason);
    // Drops every line and stops the timer.
    void Clear();
    // Drops every line that contains "/ban " followed by the name, without regard to ASCII letter
    // case (as the service compares names): the server has banned the user.
    void PruneBans(const QByteArray& name);
    // The wait before the next line, as the "Queue Wait" setting or the queue command set it. A
    // running countdown is left as it is; the wait holds from the next tick until a line is added.
    void SetWait(int ms);

    qsizetype size() const { return m_count; }
    // Bytes of text still queued.
    qsizetype bytes() const { return m_bytes; }
    // Entries of the ban index, for tests.
    qsizetype IndexedBans() const { return qsizetype(m_bans.size()); }
    // Bans of QueueBan still waiting, for tests.
    qsizetype WaitingBans() const { return m_waitingBans.size(); }
    // Bytes held for the text of lines, queued or pruned, for tests.
    qsizetype StoredBytes() const;
    bool isEmpty() const { return m_count == 0; }
    QList<QByteArray> Lines() const;

    // The timer's interval for a queue of that many lines.
    static int Pace(qsizetype lines);

signals:
    // A line was dropped because the queue is full ("100000 lines", "16 MiB"); said once until the
    // queue empties.
    void Full(const QString& limit);
    // Bans that QueueBan left out since the last report, because they already waited: told a
    // second after the first, then at most once a second while it goes on.
    void BansSkipped(int count);

  private:
    struct Line {
        const char* text; // in a block
        qint32 size;
        bool queued = true; // false once pruned; removed when it reaches the front
        bool waitingBan = false; // a ban of QueueBan, its name in m_waitingBans while queued
    };
    // The text of the lines, one after another: a flood's thousands of lines cost an allocation a
    // block, not one a line. A block is given back once all its lines have left the front.
    struct Block {
        std::unique_ptr<char[]> bytes;
        qsizetype size = 0;
        qsizetype used = 0;
        qsizetype lines = 0;
    };

    void Tick();
    // Room for a line of that size at the end of the last block, or of a new one.
    char* Store(qsizetype size);
    // The folded names after "/ban " in a line, at most MaxIndexedBansPerLine of them.
    static QList<QByteArray> BannedNames(QByteArrayView text);
    void IndexBans(QByteArrayView text, quint64 seq, bool add);
    // Takes the lines added since the last ban notice into the index.
    void IndexNewLines();
    // Takes the front line off, out of the index too.
    void PopFront();
    void DropPrunedFront();
    // Moves the queued lines to new blocks and forgets the pruned ones.
    void Compact();
    // A line of QueueBan leaves the queue: its name no longer waits.
    void ForgetWaitingBan(const Line& line);

    QTimer& m_timer;
    BNCS& m_client;
    std::deque<Line> m_lines;
    std::deque<Block> m_blocks;
    quint64 m_frontSeq = 0; // the number of the line at the front of m_lines
    qsizetype m_count = 0;  // lines still queued
    qsizetype m_bytes = 0;  // and their bytes
    qsizetype m_prunedBytes = 0; // bytes of pruned lines not yet at the front
    int m_pace = 500;       // the interval that the last added line set
    bool m_fullReported = false;
    // The folded name after each "/ban " in a queued line, so that a ban notice finds its lines without a
    // walk through the queue. Lines join it when the next notice comes, not as they are added: a
    // flood of joins adds lines far faster than notices come, often with none at all.
    std::multimap<QByteArray, quint64> m_bans;
    quint64 m_indexedEnd = 0; // lines numbered below this are in m_bans
    // The folded names of QueueBan's lines still queued: a join or a leave asks it at once.
    QSet<NameKey> m_waitingBans;
    int m_skippedBans = 0; // not yet told
    QTimer m_skipReport;
};
