#include "support/ChannelBot.h"
#include "support/LogTexts.h"

#include "bot/SlotEvents.h"

namespace {

// Writes down what it hears, and what the slot looked like at that moment.
class Recorder : public SlotEventReceiver {
public:
    explicit Recorder(quint32 takes, QStringList* heard = nullptr, QString name = {})
        : m_takes(takes), m_heard(heard), m_name(std::move(name)) {}

    quint32 Takes() const override { return m_takes; }
    void UserJoined(BotSlot& slot, const ChannelEvent& user) override {
        Note("join " + user.name + (slot.roster.Names().contains(user.name) ? " (listed)" : ""));
    }
    void Talk(BotSlot& slot, const ChannelEvent& line) override {
        const QStringList log = LogTexts(slot.activityLog);
        Note("talk " + line.name + ": " + line.text +
             (log.contains("(1) " + line.name + ": " + line.text) ? " (logged)" : ""));
        if (onTalk)
            onTalk();
    }
    void UserLeft(BotSlot&, const ChannelEvent& user) override { Note("leave " + user.name); }
    void WhisperFrom(BotSlot&, const ChannelEvent& line) override { Note("whisper " + line.name + ": " + line.text); }
    void Info(BotSlot&, const QByteArray& text) override { Note("info " + text); }
    void Disconnected(BotSlot&) override { Note("disconnected"); }

    QStringList own;
    std::function<void()> onTalk;

private:
    void Note(const QByteArray& what) {
        own << QString::fromUtf8(what);
        if (m_heard)
            *m_heard << m_name + ": " + QString::fromUtf8(what);
    }
    quint32 m_takes;
    QStringList* m_heard;
    QString m_name;
};

constexpr quint32 Everything = (1u << SlotEventReceiver::EventCount) - 1;

// A receiver added after the host's own hears each event once the guard and the log have dealt
// with it: the joiner is listed, the line is in the log.
TEST_F(ChannelBot, AReceiverAddedLastHearsEventsAfterTheRulesAndTheLog) {
    SetSetting("Show Channel Talk", "True");
    Recorder last(Everything);
    slot->events.Add(&last);
    Join("ann");
    Talk("ann", "hello");
    Send(0x04, "bob", "psst");
    Info("ann has been banned by op.");
    Leave("ann");
    Barrier();
    EXPECT_EQ(last.own, (QStringList{"join ann (listed)", "talk ann: hello (logged)", "whisper bob: psst",
                                     "info ann has been banned by op.", "leave ann"}));
    slot->events.Remove(&last);
    Join("cid");
    Barrier();
    EXPECT_EQ(last.own.size(), 5) << "a removed receiver hears nothing";
}

// Receivers are asked in the order they came, each for the events it takes; one that goes while
// an event is told is not asked again, one that comes hears from the next event on.
TEST_F(ChannelBot, ReceiversAreAskedInOrderForWhatTheyTake) {
    QStringList heard;
    Recorder first(SlotEventReceiver::TalkEvent | SlotEventReceiver::UserLeftEvent, &heard, "first");
    Recorder second(SlotEventReceiver::TalkEvent, &heard, "second");
    Recorder third(Everything, &heard, "third");
    Recorder late(Everything, &heard, "late");
    slot->events.Add(&first);
    slot->events.Add(&second);
    slot->events.Add(&third);
    first.onTalk = [&] {
        slot->events.Remove(&second);
        slot->events.Add(&late);
        first.onTalk = nullptr;
    };
    Talk("ann", "one");
    Talk("ann", "two");
    Leave("ann");
    Barrier();
    EXPECT_EQ(heard, (QStringList{"first: talk ann: one", "third: talk ann: one", "first: talk ann: two",
                                  "third: talk ann: two", "late: talk ann: two", "first: leave ann",
                                  "third: leave ann", "late: leave ann"}));
    for (Recorder* r : {&first, &third, &late})
        slot->events.Remove(r);
}

} // namespace

namespace {

// With the channel's talk shown, the users the rules let in are seen to come and go; a banned
// user's coming is its ban line alone.
TEST_F(ChannelBot, WithTheChannelsTalkShownJoinsAndLeavesOfUsersLetInAreLogged) {
    slot->bannedNames.Assign({"bad"});
    const auto moves = [&] {
        QStringList lines;
        for (int row = 0; row < slot->activityLog.rowCount(); ++row)
            for (const ActivityLog::Run& run : slot->activityLog.RowRuns(row))
                if (run.colour == LogColour::Sage)
                    lines << run.text;
        return lines;
    };
    Join("quiet", 50);
    Leave("quiet");
    Barrier();
    EXPECT_TRUE(moves().isEmpty()) << "not with the switch off";

    SetSetting("Show Channel Talk", "True");
    Join("ann", 120);
    Join("bad", 10);
    Send(0x02, "nobody", "");
    Leave("bad");
    Leave("ann");
    Barrier();
    EXPECT_EQ(moves(), (QStringList{"(1) ann has joined (STAR, 120 ms).", "(1) nobody has joined (no product, 0 ms).",
                                    "(1) ann has left."}));
}

} // namespace
