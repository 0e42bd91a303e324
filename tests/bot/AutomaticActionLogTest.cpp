/*
 * Checks the log lines that a ChannelBot session writes. LogLines notes how many rows exist after
 * setup, and New returns only the rows added since, each as its first run's colour with the alpha
 * removed, followed by its joined text. EveryRule runs one case per automatic rule; each case acts
 * on the channel and expects exactly one line in colour ffa040. The last test checks the colours
 * given to the server's messages and whispers, and shows that channel talk is logged only once
 * Show Channel Talk is on.
 */
#include "support/CaseName.h"
#include "support/ChannelBot.h"
#include "support/LogTexts.h"

#include "packet/Conversions.h"

#include <functional>

namespace {

// The log lines that the bot's own decisions and the server's words add, without time stamps.
class LogLines : public ChannelBot {
protected:
    void SetUp() override {
        ChannelBot::SetUp();
        // Rows written while the fixture connects are skipped, so each test sees only its own
        // lines.
        m_seen = slot->activityLog.rowCount();
    }
    // What was logged since the last call, as "rrggbb:text" of each row's first run and its text.
    QStringList New() {
        QStringList rows;
        for (int row = m_seen; row < slot->activityLog.rowCount(); ++row) {
            const QList<ActivityLog::Run> runs = slot->activityLog.RowRuns(row);
            QString text;
            for (const ActivityLog::Run& run : runs)
                text += run.text;
            // & 0xFFFFFF removes the alpha byte, so a colour prints as six hex digits, such as
            // ffa040. runs.value(0) gives a default run, and so colour 0, for a row with no runs.
            rows << QStringLiteral("%1:").arg(runs.value(0).colour & 0xFFFFFF, 6, 16, QLatin1Char('0')) + text;
        }
        // Moving m_seen forward makes each call report only the lines added since the previous
        // call.
        m_seen = slot->activityLog.rowCount();
        return rows;
    }

private:
    int m_seen = 0;
};

// Declared ahead so that RuleCase's act can take the fixture, which is defined after it.
class EveryRule;

struct RuleCase {
    const char* name;
    std::function<void(EveryRule&)> act;
    QString line;
};

// gtest shows each case by its name instead of by its bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// The using-declarations make these helpers public in EveryRule, so the case lambdas, which sit
// outside the class, can call them.
class EveryRule : public LogLines, public testing::WithParamInterface<RuleCase> {
public:
    using LogLines::Info;
    using LogLines::Join;
    using LogLines::Leave;
    using LogLines::SetSetting;
    using LogLines::Talk;
    using LogLines::slot;
};

// Each automatic decision says which rule acted on whom, and whether its line was queued or sent.
TEST_P(EveryRule, WritesOneLine) {
    GetParam().act(*this);
    Barrier();
    // Waiting up to 3000 ms for massJoinTimer to stop lets a decision that rests on that timer
    // land before the lines are read.
    ASSERT_TRUE(WaitUntil([&] { return !slot->massJoinTimer.isActive(); }, 3000));
    QStringList lines = New();
    // Only lines in the decision colour are compared, so the joins and other log lines do not
    // count, and exactly one decision line must remain.
    lines.removeIf([](const QString& line) { return !line.startsWith("ffa040:"); });
    EXPECT_EQ(lines, QStringList{"ffa040:" + GetParam().line});
}

INSTANTIATE_TEST_SUITE_P(Rules, EveryRule,
                         testing::Values(RuleCase{"permanent list",
                                                  [](EveryRule& t) { t.slot->bannedNames.Assign({"bob"});
                                                      // The list holds "bob" and the user who joins is
                                                      // "Bob": the name still matches, and the line shows
                                                      // the name as joined.
                                                      t.Join("Bob");
                                                  },
                                                  "(1) Permanent list: banning Bob (queued)."},
                                         RuleCase{"tag",
                                                  [](EveryRule& t) {
                                                      t.slot->tagBans.Assign({"zz", "[x]"});
                                                      // The line names the tag that matched, "[x]", not
                                                      // the first tag on the list.
                                                      t.Join("a[x]b");
                                                  },
                                                  "(1) Tag \"[x]\": banning a[x]b (queued)."},
                                         RuleCase{"phrase",
                                                  [](EveryRule& t) {
                                                      t.slot->phraseBans.Assign({"buy gold"});
                                                      // The phrase matches whatever its case, and this
                                                      // decision is logged as sent rather than queued.
                                                      t.Talk("seller", "BUY GOLD");
                                                  },
                                                  "(1) Phrase \"buy gold\": banning seller (sent)."},
                                         RuleCase{"hash",
                                                  [](EveryRule& t) {
                                                      t.SetSetting("Hash Ban", "True");
                                                      t.Join("a#b");
                                                  },
                                                  "(1) Hash ban: banning a#b (queued)."},
                                         RuleCase{"squelched", [](EveryRule& t) { t.Join("sq", 0, 0x20); },
                                                  "(1) IP ban (squelched by the bot): banning sq (queued)."},
                                         RuleCase{"ping",
                                                  [](EveryRule& t) {
                                                      t.SetSetting("Ping Ban", "True");
                                                      t.SetSetting("Ping Limit", "300");
                                                      // A ping of 999 against a limit of 300; the line
                                                      // reports the measured ping.
                                                      t.Join("slow", 999);
                                                  },
                                                  "(1) Ping ban (999 ms): banning slow (queued)."},
                                         RuleCase{"mass join",
                                                  [](EveryRule& t) {
                                                      t.SetSetting("Load Ban", "True");
                                                      // With Load Ban on, the four joins are banned
                                                      // together, listed in the order they joined.
                                                      for (const char* name : {"a", "b", "c", "d"})
                                                          t.Join(name);
                                                  },
                                                  "(1) Mass join: banning 4 users (queued): a, b, c, d."},
                                         RuleCase{"flood",
                                                  [](EveryRule& t) {
                                                      t.SetSetting("Flood Ban", "True");
                                                      // The flooder joins, says one line and leaves; that
                                                      // sequence is enough here for a flood ban.
                                                      t.Join("flooder");
                                                      t.Talk("flooder", "hi");
                                                      t.Leave("flooder");
                                                  },
                                                  "(1) Flood ban: banning flooder (queued)."},
                                         RuleCase{"locked",
                                                  [](EveryRule& t) {
                                                      t.slot->lockedNames.Assign({"mute"});
                                                      // A locked name matches whatever its case; its line
                                                      // is ignored and logged, with no ban.
                                                      t.Talk("MUTE", "!ver");
                                                  },
                                                  "(1) Locked user: ignored a line of MUTE."}),
                         [](const testing::TestParamInfo<RuleCase>& info) {
                             // CaseName turns each case's name into the test's name.
                             return CaseName(info.param.name);
                         });

// The server's words each in a colour of their own; the channel's talk only when switched on.
TEST_F(LogLines, TheServersWordsWhispersAndTalkAreShown) {
    // Every message is logged with "(1) " in front, and whispers in either direction share one
    // colour. The two 0x77 packets differ only in their last byte, and they log the error line and
    // the acceptance line. "hidden talk" does not appear, because Show Channel Talk is still off.
    Info("Bob was banned by Ann.");
    Info("Cid was kicked out of the channel by Ann.");
    Info("This channel is moderated.");
    Send(0x13, {}, "That user is not logged on.");
    Send(0x04, "Ann", "psst");
    Send(0x0A, "Ann", "hello back");
    Talk("ann", "hidden talk");
    server.Send(0x77, MakeDWORD(7) + '\x08');
    server.Send(0x77, MakeDWORD(7) + '\x00');
    Barrier();
    EXPECT_EQ(New(), (QStringList{"ff8080:(1) Bob was banned by Ann.", "ff8080:(1) Cid was kicked out of the channel by Ann.",
                                  "80c8ff:(1) This channel is moderated.", "ff0000:(1) That user is not logged on.",
                                  "ff80ff:(1) Ann whispers: psst", "ff80ff:(1) You whisper to Ann: hello back",
                                  "ff0000:(1) That user does not exist or is already in a clan!",
                                  "00ff00:(1) Invitation accepted!"}));

    // Once the setting is on, talk shows as "name: text", and the 0x17 message shows as "<ann
    // waves>".
    SetSetting("Show Channel Talk", "True");
    Talk("ann", "shown talk");
    Send(0x17, "ann", "waves");
    Barrier();
    EXPECT_EQ(New(), (QStringList{"c0c0c0:(1) ann: shown talk", "c0c0c0:(1) <ann waves>"}));
}

} // namespace
