/*
 * Tests that a clan invitation arriving through either of two connected bots opens the
 * ClanInvitationDialog, and that the dialog's answer goes back only through the server that sent
 * the invitation. SetUp creates two profiles, points each at its own ScriptedChatServer, and
 * connects both through the menu. It then keeps the dialog and its info label for the tests.
 * Invite pushes a 0x79 frame from one server and waits for the label to show the expected text.
 */
#include "UiFixture.h"

#include "support/ScriptedChatServer.h"
#include "support/TestBot.h"

#include "packet/Conversions.h"
#include "profiles/IniFile.h"
#include "ui/ClanInvitationDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>

namespace {

} // namespace

// Two bots on their own scripted servers, connected through the menu.
class InviteTest : public UiTest {
protected:
    void SetUp() override {
        const QByteArray names[] = {"first", "second"};
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(CreateAndLoad(names[i]), i + 1);
            ASSERT_TRUE(WriteIniValue("Login", "Server", servers[i].Address(), Settings(names[i])));
            ASSERT_TRUE(WriteIniValue("Login", "Verbyte", "D3", Settings(names[i])));
        }
        auto* tabs = Find<QTabBar>("profileTabs");
        ASSERT_TRUE(tabs);
        for (int i = 0; i < 2; ++i) {
            // The current tab decides which profile connectAction connects, so each bot reaches
            // its own server.
            tabs->setCurrentIndex(i);
            Trigger("connectAction");
            ASSERT_TRUE(servers[i].WaitForFrame(0x50)) << i;
        }
        invite = Window<ClanInvitationDialog>();
        ASSERT_TRUE(invite);
        info = Find<QLabel>("infoLabel", invite);
        ASSERT_TRUE(info);
    }

    // Sends an invitation from server i and waits until the window shows it.
    void Invite(int i, const QByteArray& body, const QString& text) {
        servers[i].Send(0x79, body);
        // Checking the exact text as well as visibility keeps an earlier invitation from
        // satisfying the wait; each case below uses a different clan name.
        ASSERT_TRUE(WaitUntil([&] { return invite->isVisible() && info->text() == text; })) << text.toStdString();
    }

    ScriptedChatServer servers[2];
    ClanInvitationDialog* invite = nullptr;
    QLabel* info = nullptr;
};

TEST_F(InviteTest, ButtonsAnswerThroughTheBotThatWasInvited) {
    EXPECT_EQ(invite->windowTitle(), "Invitation Received");
    // The cases alternate servers and buttons so each button is tried on both bots. Accept must
    // send response 6 and decline 4.
    const struct {
        int server;
        const char* button;
        quint8 response;
    } cases[] = {{1, "acceptButton", 6}, {0, "declineButton", 4}, {1, "declineButton", 4}, {0, "acceptButton", 6}};
    qint32 cookie = 0x0A000000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        SCOPED_TRACE(c.server);
        // Incremented before use, so the first cookie is 0x0A000001 and every answer can be told
        // apart.
        ++cookie;
        const QByteArray clan = "Clan " + QByteArray::number(cookie);
        ASSERT_NO_FATAL_FAILURE(Invite(c.server, ClanInvitationBody(cookie, 0x4C414843, clan, "alice"),
                                       "You have been invited to join " + clan + " by alice!"));
        // Counted before the click, so only answers caused by this click are compared below.
        const qsizetype otherAnswers = servers[1 - c.server].FramesWithId(0x79).size();

        Find<QPushButton>(c.button, invite)->click();
        EXPECT_FALSE(invite->isVisible());
        ReceivedFrame answer;
        ASSERT_TRUE(servers[c.server].WaitForFrame(0x79, &answer));
        EXPECT_EQ(answer.body, ClanAnswerBody(cookie, 0x4C414843, "alice", c.response));
        // The barrier comes before the recount, so an answer wrongly routed to the other bot would
        // already be counted.
        ASSERT_NO_FATAL_FAILURE(KeepAliveBarrier(servers[1 - c.server]));
        EXPECT_EQ(servers[1 - c.server].FramesWithId(0x79).size(), otherAnswers);
    }
}

TEST_F(InviteTest, ClosingTheWindowSendsNoAnswer) {
    ASSERT_NO_FATAL_FAILURE(Invite(0, ClanInvitationBody(7, 0x4C414843, "<b>Guard</b>", "bob"),
                                   "You have been invited to join <b>Guard</b> by bob!"));
    // Plain text keeps the clan name's tags shown as written instead of as markup.
    EXPECT_EQ(info->textFormat(), Qt::PlainText);
    invite->close();
    ASSERT_NO_FATAL_FAILURE(KeepAliveBarrier(servers[0]));
    // Closing is not declining: server 0 must receive no 0x79 frame at all.
    EXPECT_TRUE(servers[0].FramesWithId(0x79).isEmpty());
}
