// The example scripts shipped with the guide, each at work in a bot.
#include "ScriptBot.h"

#include <QFile>

namespace {

class ExampleScripts : public ScriptBot {
protected:
    void InstallExample(const QString& name) {
        // HALCYON_EXAMPLE_SCRIPTS is the folder the example scripts are read from, and the file
        // name is appended to it.
        QFile file(QStringLiteral(HALCYON_EXAMPLE_SCRIPTS) + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        Install(name, file.readAll());
        // The host's error lines for a script begin with "Script <name>:", so no such line may
        // appear while the example loads.
        ASSERT_FALSE(Logged(QStringLiteral("Script %1:").arg(name))) << "no error while it loads";
    }
};

TEST_F(ExampleScripts, SeenRemembersWhoWasHere) {
    AddUser("ann", 10);
    // InstallExample fails through ASSERT, which only ends that helper; ASSERT_NO_FATAL_FAILURE
    // carries the failure up and stops the test as well.
    ASSERT_NO_FATAL_FAILURE(InstallExample("seen.lua"));
    Join("Bob");
    Leave("Bob");
    // Bob joined with a capital letter but is asked for in lower case, and the reply expected uses
    // the name as asked.
    Talk("ann", "!seen bob");
    Talk("ann", "!seen zed");
    Talk("ann", "!seen");
    Barrier();
    EXPECT_EQ(Queued(), (QList<QByteArray>{"bob was last seen just now.", "zed has not been seen here.",
                                           "Whom? seen <name>"}));
}

// Past its limit it forgets the names seen longest ago, never the latest ones.
TEST_F(ExampleScripts, SeenKeepsTheLatestNamesWithinItsLimit) {
    AddUser("ann", 10);
    ASSERT_NO_FATAL_FAILURE(InstallExample("seen.lua"));
    // user1 is forgotten while user2600 is kept. If the script keeps the latest N names, then N is
    // at least 6000 - 2600 + 1 = 3401 and less than 6000.
    for (int i = 1; i <= 6000; ++i)
        Join("user" + QByteArray::number(i));
    Talk("ann", "!seen user1");
    Talk("ann", "!seen user2600");
    Talk("ann", "!seen user6000");
    Barrier();
    EXPECT_EQ(Queued(), (QList<QByteArray>{"user1 has not been seen here.", "user2600 was last seen just now.",
                                           "user6000 was last seen just now."}));
    ASSERT_FALSE(Logged("Script seen.lua:")) << Log().join('\n').toStdString();
}

TEST_F(ExampleScripts, RulesAreSaidALineEach) {
    // Ann's level is 0 and she still gets the rules, so the command asks for no higher level.
    AddUser("ann", 0);
    ASSERT_NO_FATAL_FAILURE(InstallExample("rules.lua"));
    Talk("ann", "!rules");
    Barrier();
    EXPECT_EQ(Queued(), (QList<QByteArray>{"1. Be kind to each other.", "2. No advertising and no spam.",
                                           "3. The operators have the last word."}));
}

TEST_F(ExampleScripts, WarnWarnsOnceAndKicksTheSecondTime) {
    ASSERT_NO_FATAL_FAILURE(InstallExample("warn.lua"));
    // The bad word is caught both in capitals and in lower case. Ann's line gets no reply, and
    // bob's second offence brings the kick.
    Talk("bob", "you BADWORD");
    Talk("ann", "hello");
    Talk("bob", "badword again");
    Barrier();
    EXPECT_EQ(Queued(), (QList<QByteArray>{"/w bob Please watch your language; next time you are kicked.",
                                           "/kick bob Watch your language"}));
}

TEST_F(ExampleScripts, WelcomeBackCountsVisitsAcrossARestart) {
    ASSERT_NO_FATAL_FAILURE(InstallExample("welcome_back.lua"));
    Join("bob");
    Leave("bob");
    Join("bob");
    Barrier();
    EXPECT_EQ(Queued(), QList<QByteArray>{"Welcome back, bob! That is visit number 2."});

    // The program ends and starts again.
    scripts.reset();
    // Bob leaves while no host runs, so no script sees this leave. The visit count after the
    // restart is 3, not 4.
    Leave("bob");
    Barrier();
    // A new host must load the script again. The test waits for the second "is loaded" line before
    // bob joins.
    scripts = std::make_unique<ScriptHost>(host, commands);
    ASSERT_TRUE(WaitUntil([&] { return Log().filter("Script welcome_back.lua is loaded.").size() == 2; }));
    Join("bob");
    Barrier();
    // Index 0 holds the welcome from before the restart, so the new welcome is at index 1. Its
    // count of 3 shows the visits were kept across the restart.
    EXPECT_EQ(Queued().value(1), "Welcome back, bob! That is visit number 3.");
}

} // namespace
