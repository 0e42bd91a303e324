#include "support/FakeBattleNet.h"
#include "support/ScriptedChatServer.h"
#include "support/Wait.h"

#include "bot/log/LogFile.h"
#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// halcyon-cli run as the operator runs it, on a program folder with two profiles, each with a
// server of its own.
class CliProgram : public ::testing::Test {
protected:
    CliProgram() : alphaNet(&alphaServer), betaNet(&betaServer) {
        const struct {
            const char* profile;
            const char* account;
            ScriptedChatServer& server;
            FakeBattleNet& net;
        } bots[] = {{"alpha", "AlphaBot", alphaServer, alphaNet}, {"beta", "BetaBot", betaServer, betaNet}};
        for (const auto& bot : bots) {
            bot.net.AddAccount(bot.account, "Secret1");
            QString error;
            EXPECT_EQ(CreateProfile(folder.path(), bot.profile, &error), bot.profile) << error.toStdString();
            const QString settings = SettingsFile(folder.path(), bot.profile);
            for (const auto& [key, value] : {std::pair<const char*, QByteArray>{"Server", bot.server.Address()},
                                             {"Username", bot.account},
                                             {"Password", "Secret1"},
                                             {"Product", "STAR"},
                                             {"Verbyte", "D3"},
                                             {"Channel", "Op Halcyon"}})
                EXPECT_TRUE(WriteIniValue("Login", key, value, settings));
        }
        QObject::connect(&cli, &QProcess::readyReadStandardOutput, [this] { out += cli.readAllStandardOutput(); });
    }
    ~CliProgram() override {
        if (cli.state() != QProcess::NotRunning) {
            cli.kill();
            cli.waitForFinished();
        }
    }

    void Start(const QStringList& arguments) {
        cli.start(HALCYON_CLI_PATH, QStringList{"--folder", folder.path()} + arguments);
        ASSERT_TRUE(cli.waitForStarted());
    }
    void Type(const QByteArray& line) { cli.write(line + '\n'); }
    bool Printed(const QByteArray& text, int timeoutMs = 10000) {
        return WaitUntil([&] { return out.contains(text); }, timeoutMs);
    }
    bool Finished() {
        return WaitUntil([&] { return cli.state() == QProcess::NotRunning; }, 10000);
    }

    QTemporaryDir folder;
    ScriptedChatServer alphaServer, betaServer;
    FakeBattleNet alphaNet, betaNet;
    QProcess cli;
    QByteArray out;
};

} // namespace

TEST_F(CliProgram, RunsTwoProfilesTakesConsoleLinesAnswersCommandsAndEndsCleanlyOnSigterm) {
    Start({"alpha", "beta", "ALPHA"}); // a profile named twice runs once
    ASSERT_TRUE(Printed("[alpha] ") && Printed("Joined channel: Op Halcyon")) << out.constData();
    ASSERT_TRUE(WaitUntil([&] { return alphaNet.channel == "Op Halcyon" && betaNet.channel == "Op Halcyon"; }));
    ASSERT_TRUE(Printed("[beta] ")) << out.constData();

    // The first profile takes lines without a name; "@beta" addresses the other.
    Type("/master Boss");
    ASSERT_TRUE(Printed("[alpha] ") && Printed("Added a Master to the database!")) << out.constData();
    Type("@beta hello from the console");
    ASSERT_TRUE(WaitUntil([&] { return betaNet.chat.contains("hello from the console"); }));
    EXPECT_FALSE(alphaNet.chat.contains("hello from the console"));

    // The new master's command is answered in the channel.
    alphaServer.Send(0x0F, FakeBattleNet::ChatEvent(0x05, 0, 0, "Boss", "!ver"));
    ASSERT_TRUE(WaitUntil([&] { return alphaNet.chat.contains("Halcyon v0.6.1 by the Halcyon project"); }));

    cli.terminate(); // SIGTERM
    ASSERT_TRUE(Finished());
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 0);
    out += cli.readAllStandardOutput();
    EXPECT_TRUE(out.contains("[Halcyon] ")) << out.constData();
    EXPECT_TRUE(out.contains("(BOT) Ending on signal 15.")) << out.constData();
    EXPECT_TRUE(alphaServer.WaitForClose() || !alphaServer.HasClient());
    EXPECT_EQ(alphaServer.connections, 1);
    EXPECT_EQ(out.count("Loaded profile."), 2);

    // What waited to be written to the log files was written on the way out.
    QFile log(LogFile::PathFor(ProfileFolder(folder.path(), "alpha"), QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Added a Master to the database!"));
}

// A second program on a running profile would log the same account on and write over its lists.
TEST_F(CliProgram, ASecondProgramRefusesAProfileThatIsRunning) {
    Start({"alpha"});
    ASSERT_TRUE(Printed("Joined channel: Op Halcyon")) << out.constData();
    QProcess second;
    second.start(HALCYON_CLI_PATH, QStringList{"--folder", folder.path(), "beta", "Alpha"});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);
    const QByteArray printed = second.readAllStandardError();
    EXPECT_TRUE(printed.contains(QStringLiteral("The profile \"alpha\" is in use by halcyon-cli (process %1 on ")
                                     .arg(cli.processId())
                                     .toUtf8()))
        << printed.constData();
    EXPECT_EQ(alphaServer.connections, 1);
    EXPECT_EQ(betaServer.connections, 0) << "nothing connects before every profile is held";

    // Once the first has ended, the profile is free again.
    cli.terminate();
    ASSERT_TRUE(Finished());
    QProcess third;
    third.start(HALCYON_CLI_PATH, QStringList{"--folder", folder.path(), "alpha"});
    ASSERT_TRUE(third.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return alphaServer.connections == 2; }));
    third.terminate();
    ASSERT_TRUE(third.waitForFinished(10000));
}

TEST_F(CliProgram, TheCommandLineIsCheckedBeforeAnythingConnects) {
    const struct {
        const char* what;
        QStringList arguments;
        int exitCode;
        const char* printed; // on standard output or error
    } cases[] = {
        {"help", {"--help"}, 0, "@name text"},
        {"no profile", {}, 2, "name at least one profile"},
        {"a profile that is not there", {"alpha", "nosuch"}, 1, "there is no profile \"nosuch\""},
        {"a name that cannot be a profile", {"../alpha"}, 1, "there is no profile \"../alpha\""},
        {"a new profile", {"--create", "Gamma"}, 0, "Created the profile \"gamma\""},
        {"a profile made twice", {"--create", "gamma"}, 1, "gamma"},
        {"a web port that is no number", {"--web", "http", "alpha"}, 1, "--web takes [ADDRESS:]PORT"},
        {"a web address that is no address", {"--web", "nowhere:8080", "alpha"}, 1, "--web takes [ADDRESS:]PORT"},
        {"a certificate without its key", {"--web", "8080", "--web-cert", "c.pem", "alpha"}, 1, "go together"},
        {"TLS without the panel", {"--web-cert", "c.pem", "--web-key", "k.pem", "alpha"}, 1, "go together"},
        {"a certificate that is not there", {"--web", "8080", "--web-cert", "no.pem", "--web-key", "no.pem", "alpha"},
         1, "no.pem"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess run;
        run.start(HALCYON_CLI_PATH, QStringList{"--folder", folder.path()} + c.arguments);
        ASSERT_TRUE(run.waitForFinished(10000));
        EXPECT_EQ(run.exitCode(), c.exitCode);
        const QByteArray printed = run.readAllStandardOutput() + run.readAllStandardError();
        EXPECT_TRUE(printed.contains(c.printed)) << printed.constData();
    }
    EXPECT_EQ(alphaServer.connections, 0);
    EXPECT_TRUE(ListProfiles(folder.path()).contains("gamma"));
}

// The panel's address and the token's file are told at start; the token never is.
TEST_F(CliProgram, TheWebPanelSaysWhereItIsAndWhereItsTokenIsButNeverTheToken) {
    const QString tokenFile = folder.filePath("secrets/web-token");
    Start({"--web", "127.0.0.1:0", "--web-token-file", tokenFile, "alpha"});
    ASSERT_TRUE(Printed("(BOT) The web panel is at http://127.0.0.1:")) << out.constData();
    ASSERT_TRUE(Printed(("its sign-in token is in " + tokenFile + ".").toUtf8())) << out.constData();
    ASSERT_TRUE(Printed("Joined channel: Op Halcyon")) << out.constData();
    QFile token(tokenFile);
    EXPECT_EQ(token.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                     QFileDevice::WriteOther),
              QFileDevice::Permissions());
    ASSERT_TRUE(token.open(QIODevice::ReadOnly));
    const QByteArray secret = token.readAll().trimmed();
    EXPECT_EQ(secret.size(), 64);
    cli.terminate();
    ASSERT_TRUE(Finished());
    out += cli.readAllStandardOutput() + cli.readAllStandardError();
    EXPECT_FALSE(out.contains(secret));
    QFile log(LogFile::PathFor(ProfileFolder(folder.path(), "alpha"), QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains(secret));
}

// The token's usual place is the user's data folder, and only --web makes it.
TEST_F(CliProgram, OnlyTheWebOptionMakesATokenInTheUsersDataFolder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", folder.filePath("data"));
    cli.setProcessEnvironment(environment);
    const QString tokenFile = folder.filePath("data/Halcyon/web-token");

    Start({"alpha"});
    ASSERT_TRUE(Printed("Joined channel: Op Halcyon")) << out.constData();
    EXPECT_FALSE(out.contains("web panel"));
    cli.terminate();
    ASSERT_TRUE(Finished());
    EXPECT_FALSE(QFile::exists(tokenFile));

    out.clear();
    Start({"--web", "0", "alpha"});
    ASSERT_TRUE(Printed(("its sign-in token is in " + tokenFile + ".").toUtf8())) << out.constData();
    EXPECT_TRUE(QFile::exists(tokenFile));
}
