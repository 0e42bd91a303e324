#include "support/Wait.h"

#include "cli/StdoutLog.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A pipe whose reading end the test drains when it wants to.
struct Pipe {
    Pipe() {
        EXPECT_EQ(::pipe(ends), 0);
        ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    }
    ~Pipe() {
        for (int end : ends)
            if (end >= 0)
                ::close(end);
    }
    QByteArray Drain() {
        QByteArray got;
        char buffer[65536];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            got.append(buffer, n);
        return got;
    }
    int ends[2] = {-1, -1};
};

} // namespace

TEST(StdoutLog, AReaderThatFallsBehindNeverHoldsTheLoopAndOnlyCountedLinesAreLost) {
    Pipe pipe;
    const int flagsBefore = ::fcntl(pipe.ends[1], F_GETFL);
    QByteArray got;
    qint64 dropped = 0;
    {
        StdoutLog out(pipe.ends[1]);
        // 20 MB while nobody reads: far more than the pipe and the log together hold.
        const QString line(99, QLatin1Char('x'));
        constexpr int Lines = 200'000;
        for (int i = 0; i < Lines; ++i)
            out.Write(line);
        EXPECT_LE(out.Pending(), StdoutLog::MaxPending);
        dropped = out.Dropped();
        EXPECT_EQ(dropped, Lines - StdoutLog::MaxPending / 100);

        // The loop goes on while the pipe is full.
        QTest::qWait(50);
        EXPECT_GT(out.Pending(), 0);

        // The reader catches up: every kept line, then the count of the others.
        const QByteArray note = QStringLiteral("(%1 lines were left out here; the log files have them)\n")
                                    .arg(dropped)
                                    .toUtf8();
        ASSERT_TRUE(WaitUntil([&] {
            got += pipe.Drain();
            return got.endsWith(note);
        }, 20000));
        EXPECT_EQ(got.size(), (Lines - dropped) * 100 + note.size());
        EXPECT_EQ(got.count('\n'), Lines - dropped + 1);
        EXPECT_EQ(out.Dropped(), 0);

        // Lines flow again once there is room.
        out.Write(QStringLiteral("after"));
        ASSERT_TRUE(WaitUntil([&] { return pipe.Drain() == "after\n"; }));
    }
    EXPECT_EQ(::fcntl(pipe.ends[1], F_GETFL), flagsBefore) << "the descriptor's own flags are given back";
}

TEST(StdoutLog, AReaderThatIsGoneEndsTheOutputOnly) {
    std::signal(SIGPIPE, SIG_IGN); // as halcyon-cli does
    Pipe pipe;
    ::close(pipe.ends[0]);
    pipe.ends[0] = -1;
    StdoutLog out(pipe.ends[1]);
    out.Write(QStringLiteral("nobody reads this"));
    QTest::qWait(20);
    out.Write(QStringLiteral("nor this"));
    QTest::qWait(20);
    EXPECT_EQ(out.Pending(), 0);
}
