#include "CommandFixture.h"

#include "bot/Version.h"
#include "support/LogTexts.h"

namespace {

class WhisperCommands : public CommandTest {
protected:
    void Whisper(const QByteArray& from, const QByteArray& text) { Send(0x04, from, text); }
    QList<QByteArray> QueuedFrom(qsizetype before) const { return Queued().mid(before); }
};

// A whispered command runs as if said in the channel, by the same rules, and its chat replies go
// back by whisper; lines that act on the server are queued as they are.
TEST_F(WhisperCommands, RunAsInTheChannelAndAnswerByWhisper) {
    slot->lockedNames.Assign({"Twice"});
    slot->phraseBans.Assign({"spam"});
    const QByteArray ver = QByteArray("Halcyon v") + VersionText + " by the Halcyon project";
    const struct {
        QByteArray from, text;
        QList<QByteArray> queued;
    } cases[] = {
        {"Reader", "!ver", {"/w Reader " + ver}},
        {"Reader", "\\\\ver", {"/w Reader " + ver}},
        {"Kicker", "!kick Bob", {"/kick bob Kicked"}},
        {"Op", "!ban", {"/w Op " + QByteArray(CommandProcessor::ErrorReply)}},
        {"Word", "!ver", {"/w Word " + QByteArray(CommandProcessor::ErrorReply)}},
        {"Reader", "ver", {}},
        {"Stranger", "!ver", {}},
        {"Guest", "!kick Bob", {}},
        {"Twice", "!ver", {}},
        // Whispers ban nobody, banned phrase or not.
        {"Mod", "!phrasedel spam", {"/w Mod Phrase deleted: spam"}},
        {"Guest", "!spam", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.from + ": " + c.text).toStdString());
        const qsizetype before = Queued().size();
        Whisper(c.from, c.text);
        Barrier();
        EXPECT_EQ(QueuedFrom(before), c.queued);
    }
    EXPECT_TRUE(SaidAtOnce().isEmpty()) << "no phrase ban for a whisper";
    EXPECT_TRUE(LogTexts(slot->activityLog).contains("(1) Locked user: ignored a whisper of Twice."));
}

TEST_F(WhisperCommands, AreOffWithTheSwitchAndAnswerADiabloIICharactersAccount) {
    SetSetting("Whisper Commands", "False");
    Whisper("Reader", "!ver");
    Barrier();
    EXPECT_TRUE(Queued().isEmpty());

    // A Diablo II character is whispered at its account, "*Owner" on the wire.
    SetSetting("Whisper Commands", "True");
    slot->bncs.Product = "D2XP";
    slot->userDatabase.Append("Hero*Owner 10");
    Whisper("Hero*Owner", "!ver");
    Barrier();
    ASSERT_EQ(Queued().size(), 1);
    EXPECT_TRUE(Queued().value(0).startsWith("/w Owner Halcyon v")) << Queued().value(0).constData();
    HoldQueue(false);
    ASSERT_TRUE(WaitUntil([&] {
        return !bnet.chat.isEmpty() && bnet.chat.constLast().startsWith("/w *Owner Halcyon v");
    }));
}

} // namespace
