/*
 * Runs the built halcyon-cli executable as a separate process on a temporary program folder that
 * holds two profiles, alpha and beta. Each profile is pointed at its own scripted chat server, and
 * a FakeBattleNet on that server knows the profile's one account. A test either starts a
 * long-running process in cli, types console lines with Type and polls the output gathered in out
 * with Printed, or runs a short process to its end with RunToEnd and checks its exit code and
 * output. Afterwards the tests check what the fake servers saw and what was written to the
 * settings, log and token files.
 */
#include "support/TestBot.h"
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

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// halcyon-cli run as the operator runs it, on a program folder with two profiles, each with a
// server of its own.
class CliProgram : public ::testing::Test {
protected:
    // Both FakeBattleNet members are built on their servers before this body runs, so accounts can
    // be added here and each profile pointed at its own server's address and account name.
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
            // CreateProfile returns the name it made, and that name must match the one asked for;
            // on failure, the error text it filled in is streamed to say why.
            EXPECT_EQ(CreateProfile(folder.path(), bot.profile, &error), bot.profile) << error.toStdString();
            EXPECT_TRUE(PointProfileAt(SettingsFile(folder.path(), bot.profile), bot.server.Address(), bot.account));
        }
        // Output arrives in pieces whenever the event loop runs. Appending every piece keeps the
        // whole history, so Printed still finds a text that was printed before the test began to
        // wait for it.
        QObject::connect(&cli, &QProcess::readyReadStandardOutput, [this] { out += cli.readAllStandardOutput(); });
    }
    // A test that fails partway leaves the process running. Killing it and waiting for it stops it
    // from outliving the temporary folder, which is removed after this body.
    ~CliProgram() override {
        if (cli.state() != QProcess::NotRunning) {
            cli.kill();
            cli.waitForFinished();
        }
    }

    void Start(const QStringList& arguments) {
        // Every start passes --folder with the fixture's folder, so the run reads and writes only
        // the temporary profiles.
        cli.start(HALCYON_CLI_PATH, QStringList{"--folder", folder.path()} + arguments);
        ASSERT_TRUE(cli.waitForStarted());
    }
    // The newline makes this a complete line, so the program takes it without waiting for the end
    // of input.
    void Type(const QByteArray& line) { cli.write(line + '\n'); }
    // halcyon-cli run to its end on the program folder, given the input: its exit code (-1 when
    // it did not end) and everything it printed.
    struct Ran {
        int exitCode;
        QByteArray printed;
    };
    // Unlike Start, this uses its own QProcess, so it can run while cli is running or after cli
    // has ended.
    Ran RunToEnd(const QStringList& arguments, const QByteArray& input = {}) {
        QProcess run;
        run.start(HALCYON_CLI_PATH, QStringList{"--folder", folder.path()} + arguments);
        run.write(input);
        // Closing the write channel gives the program end of input. A read of standard input, such
        // as for a password, then ends on the given input instead of waiting.
        run.closeWriteChannel();
        // Ten seconds bounds a program that hangs. The exit code is then -1, so the case's
        // exit-code check fails as well as this one.
        const bool ended = run.waitForFinished(10000);
        EXPECT_TRUE(ended) << arguments.join(' ').toStdString();
        // Standard output and error are joined because the cases only say that a text appears on
        // one of them.
        return {ended ? run.exitCode() : -1, run.readAllStandardOutput() + run.readAllStandardError()};
    }
    // out is never cleared here, so once a text has appeared, every later call for it succeeds at
    // once. Two calls joined with && therefore only need both texts somewhere in the output.
    bool Printed(const QByteArray& text, int timeoutMs = 10000) {
        return WaitUntil([&] { return out.contains(text); }, timeoutMs);
    }
    bool Finished() {
        return WaitUntil([&] { return cli.state() == QProcess::NotRunning; }, 10000);
    }

    // Members are destroyed in reverse order, so the folder goes last, after the destructor has
    // stopped cli.
    QTemporaryDir folder;
    // Declared before the FakeBattleNet members that take their addresses, so the servers exist
    // when those members are built.
    ScriptedChatServer alphaServer, betaServer;
    FakeBattleNet alphaNet, betaNet;
    QProcess cli;
    QByteArray out;
};

} // namespace

// Starts both profiles in one process and checks how console lines are routed, a command answered
// locally, a master's command answered in the channel, and a SIGTERM that ends the run with code 0
// after the pending log lines are written.
TEST_F(CliProgram, RunsTwoProfilesTakesConsoleLinesAnswersCommandsAndEndsCleanlyOnSigterm) {
    Start({"alpha", "beta", "ALPHA"}); // a profile named twice runs once
    ASSERT_TRUE(Printed("[alpha] ") && Printed("Joined channel: Op Halcyon")) << out.constData();
    // Both fake servers must see their bot in the channel before any console line is typed, so
    // that no line arrives before logon.
    ASSERT_TRUE(WaitUntil([&] { return alphaNet.channel == "Op Halcyon" && betaNet.channel == "Op Halcyon"; }));
    ASSERT_TRUE(Printed("[beta] ")) << out.constData();

    // The first profile takes lines without a name; "@beta" addresses the other.
    Type("/master Boss");
    ASSERT_TRUE(Printed("[alpha] ") && Printed("Added a Master to the database!")) << out.constData();
    Type("@beta hello from the console");
    ASSERT_TRUE(WaitUntil([&] { return betaNet.chat.contains("hello from the console"); }));
    EXPECT_FALSE(alphaNet.chat.contains("hello from the console"));

    // A bot command from the console: answered in the output, not in the channel.
    Type("//ver");
    // The "(1) Local reply:" prefix sets the console's answer apart from the same version text,
    // which is expected in alpha's channel further down.
    ASSERT_TRUE(Printed("(1) Local reply: Halcyon v0.6.1 by the Halcyon project")) << out.constData();

    // The new master's command is answered in the channel.
    alphaServer.Send(0x0F, FakeBattleNet::ChatEvent(0x05, 0, 0, "Boss", "!ver"));
    ASSERT_TRUE(WaitUntil([&] { return alphaNet.chat.contains("Halcyon v0.6.1 by the Halcyon project"); }));

    cli.terminate(); // SIGTERM
    ASSERT_TRUE(Finished());
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 0);
    // Picks up whatever was printed between the last readyRead and the exit.
    out += cli.readAllStandardOutput();
    EXPECT_TRUE(out.contains("[Halcyon] ")) << out.constData();
    EXPECT_TRUE(out.contains("(BOT) Ending on signal 15.")) << out.constData();
    // The server may already have seen the close, so either its wait succeeds or it no longer has
    // a client.
    EXPECT_TRUE(alphaServer.WaitForClose() || !alphaServer.HasClient());
    // One connection shows that the doubled name ALPHA did not start alpha a second time.
    EXPECT_EQ(alphaServer.connections, 1);
    // Each of the two distinct profiles loads once; a third "Loaded profile." would mean ALPHA was
    // loaded as a profile of its own.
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
    // beta is free, but Alpha names the running alpha in another case, so the whole run is
    // refused.
    second.start(HALCYON_CLI_PATH, QStringList{"--folder", folder.path(), "beta", "Alpha"});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);
    const QByteArray printed = second.readAllStandardError();
    // The refusal names the process id of the program that holds the profile.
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
    // A third program can take alpha after the first has ended, which shows as a second connection
    // on the alpha server.
    third.start(HALCYON_CLI_PATH, QStringList{"--folder", folder.path(), "alpha"});
    ASSERT_TRUE(third.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return alphaServer.connections == 2; }));
    third.terminate();
    ASSERT_TRUE(third.waitForFinished(10000));
}

TEST_F(CliProgram, TheCommandLineIsCheckedBeforeAnythingConnects) {
    // The cases run in order on one folder. The second --create finds the gamma that the first one
    // made, and the first shows that "Gamma" is stored as "gamma", so reordering the cases changes
    // their outcome.
    const struct {
        const char* what;
        QStringList arguments;
        int exitCode;
        const char* printed; // on standard output or error
    } cases[] = {
        {"help", {"--help"}, 0, "@name text"},
        {"help points to the read-me", {"--help"}, 0, "README.txt"},
        {"no profile", {}, 2, "name at least one profile"},
        {"a profile that is not there", {"alpha", "nosuch"}, 1, "there is no profile \"nosuch\""},
        {"a name that cannot be a profile", {"../alpha"}, 1, "there is no profile \"../alpha\""},
        {"a new profile", {"--create", "Gamma"}, 0, "Created the profile \"gamma\""},
        {"a profile made twice", {"--create", "gamma"}, 1, "gamma"},
        {"a web port that is no number", {"--web", "http", "alpha"}, 2, "--web takes [ADDRESS:]PORT"},
        {"a web address that is no address",
         {"--web", "nowhere:8080", "alpha"},
         2,
         "--web takes [ADDRESS:]PORT"},
        {"a certificate without its key",
         {"--web", "8080", "--web-cert", "c.pem", "alpha"},
         2,
         "go together"},
        {"TLS without the panel", {"--web-cert", "c.pem", "--web-key", "k.pem", "alpha"}, 2, "go together"},
        {"a certificate that is not there",
         {"--web", "8080", "--web-cert", "no.pem", "--web-key", "no.pem", "alpha"},
         2,
         "no.pem"},
        {"a web host that is no name", {"--web", "8080", "--web-host", "bad name!", "alpha"}, 2, "--web-host takes"},
        {"a web host without the panel", {"--web-host", "bots.example", "alpha"}, 2, "--web-host takes"},
        {"an option that does not exist", {"--bogus", "alpha"}, 2, "halcyon-cli: Unknown option 'bogus'."},
        {"an option without its value", {"alpha", "--web"}, 2, "halcyon-cli: Missing value after '--web'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Splits the Ran result into its exit code and printed text.
        const auto [exitCode, printed] = RunToEnd(c.arguments);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_TRUE(printed.contains(c.printed)) << printed.constData();
    }
    // No case reached a server, so every one of them ended before connecting.
    EXPECT_EQ(alphaServer.connections, 0);
    EXPECT_TRUE(ListProfiles(folder.path()).contains("gamma"));
}

// A value edited by hand that stops the profile: the message and the log say which and why.
TEST_F(CliProgram, AProfileThatCannotBeLoadedSaysWhichSettingAndWhy) {
    // Writes the out-of-range value straight to the file, because --set refuses it, as the next
    // test shows.
    ASSERT_TRUE(WriteIniValue("Settings", "Queue Wait", "99999", SettingsFile(folder.path(), "alpha")));
    // beta comes first and is valid, yet the run exits with 1 and neither server sees a
    // connection. One profile that cannot be loaded stops the whole run before anything connects.
    const Ran ran = RunToEnd({"beta", "alpha"});
    EXPECT_EQ(ran.exitCode, 1);
    const QByteArray why =
        "Settings/Queue Wait is empty or a number of milliseconds from 0 to 65535, not \"99999\".";
    EXPECT_TRUE(ran.printed.contains("halcyon-cli: the profile \"alpha\" could not be loaded: " + why))
        << ran.printed.constData();
    EXPECT_TRUE(ran.printed.contains("[alpha] ")) << "the profile's own log says it too";
    // The "(2)" line comes from alpha's own log, which is echoed to the output under the "[alpha]
    // " prefix.
    EXPECT_TRUE(ran.printed.contains("(2) The profile's settings could not be used: " + why))
        << ran.printed.constData();
    EXPECT_EQ(alphaServer.connections + betaServer.connections, 0);
}

// An operator who sets a profile up with an editor finds every key the program reads, at the value
// that acts as the key left empty would.
TEST_F(CliProgram, CreateWritesEverySettingAtItsDefault) {
    // --create stores the name in lower case, so the file is looked up under "delta".
    const Ran created = RunToEnd({"--create", "Delta"});
    ASSERT_EQ(created.exitCode, 0) << created.printed.constData();

    QFile file(SettingsFile(folder.path(), "delta"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read and write bits for group and others; none of them may be set on the new file.
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(file.permissions() & others, QFile::Permissions()) << "the password's file is its owner's";
    // Lists every key of both sections. The comparison covers the whole map, so it fails on a key
    // that is missing, extra, or holds another value.
    const IniValues expected = {
        {"login",
         {{"username", ""},
          {"password", ""},
          {"server", "useast.battle.net"},
          {"product", "SEXP"},
          {"channel", ""},
          {"verbyte", "D3"},
          {"realm password", "password"}}},
        {"settings",
         {{"trigger", "!"},
          {"queue wait", "500"},
          {"reconnect", "False"},
          {"show channel talk", "False"},
          {"whisper commands", "True"},
          {"ping ban", "False"},
          {"ping limit", ""},
          {"hash ban", "False"},
          {"load ban", "False"},
          {"flood ban", "False"},
          {"greet", ""},
          {"announce", ""},
          {"announce every", "0"},
          {"shared lists", ""}}},
    };
    EXPECT_EQ(ParseIniValues(file.readAll()), expected);
}

TEST_F(CliProgram, SetWritesKnownKeysAndRefusesAnyOtherBeforeWritingOne) {
    const QString settings = SettingsFile(folder.path(), "alpha");
    // The cases run in order on alpha's one settings file, and stored lists what a key holds after
    // each case. For example, Username stays NewBot after the second case refuses Nickname: the
    // known key named before it was not written either.
    const struct {
        const char* what;
        QStringList arguments;
        int exitCode;
        const char* printed; // on standard output or error
        // Values are stored as typed: "product=war3" keeps its lower case, and "Trigger=" is
        // written empty. In the last case each CR and LF becomes a space, so the injected
        // "[Login]" line stays inside Channel and Password keeps the value the fixture gave it.
        std::vector<std::tuple<const char*, const char*, QByteArray>> stored;
    } cases[] = {
        {"keys by name in any case, or by section and name",
         {"--set", "ALPHA", "username=NewBot", "Login/Channel=Op Two", "settings/trigger=.",
          "Flood Ban=True"},
         0,
         "Wrote Login/Username, Login/Channel, Settings/Trigger, Settings/Flood Ban to ",
         {{"Login", "Username", "NewBot"},
          {"Login", "Channel", "Op Two"},
          {"Settings", "Trigger", "."},
          {"Settings", "Flood Ban", "True"}}},
        {"an unknown key, after a known one",
         {"--set", "alpha", "Username=Other", "Nickname=x"},
         2,
         "there is no setting \"Nickname\". The settings are:\n  Login: Username, Password,",
         {{"Login", "Username", "NewBot"}}},
        {"a key of another section", {"--set", "alpha", "Settings/Username=x"}, 2, "Settings: Trigger", {}},
        {"no value", {"--set", "alpha", "Channel"}, 2, "\"Channel\" is not KEY=VALUE", {}},
        {"nothing to set", {"--set", "alpha"}, 2, "--set needs KEY=VALUE", {}},
        {"a switch that is not True or False",
         {"--set", "alpha", "Reconnect=true"},
         2,
         "Settings/Reconnect is a switch: True or False.",
         {{"Settings", "Reconnect", ""}}},
        {"a profile that is not there",
         {"--set", "nosuch", "Username=x"},
         1,
         "there is no profile \"nosuch\"",
         {}},
        {"a number out of its range, which would stop the profile",
         {"--set", "alpha", "Queue Wait=99999"},
         2,
         "halcyon-cli: Settings/Queue Wait is empty or a number of milliseconds from 0 to 65535, not "
         "\"99999\".",
         {{"Settings", "Queue Wait", ""}}},
        {"a limit that is no number",
         {"--set", "alpha", "Ping Limit=abc"},
         2,
         "Settings/Ping Limit is empty or a whole number of milliseconds, not \"abc\".",
         {{"Settings", "Ping Limit", ""}}},
        {"a product that is no product code",
         {"--set", "alpha", "Product=STARCRAFT"},
         2,
         "Login/Product is one of STAR, SEXP, D2DV, D2XP, W2BN, WAR3, not \"STARCRAFT\".",
         {{"Login", "Product", "STAR"}}},
        {"a version byte that is not hexadecimal",
         {"--set", "alpha", "Verbyte=0x1E"},
         2,
         "Login/Verbyte is",
         {}},
        {"a wait between announcements beyond a week",
         {"--set", "alpha", "Announce Every=10081"},
         2,
         "Settings/Announce Every is a whole number of minutes from 0 (never) to 10080",
         {}},
        {"a trigger of two characters",
         {"--set", "alpha", "Trigger=!!"},
         2,
         "Settings/Trigger is one character",
         {}},
        {"a value longer than a setting holds",
         {"--set", "alpha", "Greet=" + QString(128, 'g')},
         2,
         "Settings/Greet holds at most 127 bytes; this value has 128.",
         {{"Settings", "Greet", ""}}},
        {"values as the program reads them",
         {"--set", "alpha", "Queue Wait=1500", "Ping Limit=", "product=war3", "Verbyte=1e",
          "Announce Every=0", "Trigger="},
         0,
         "Wrote Settings/Queue Wait, Settings/Ping Limit, Login/Product, Login/Verbyte, Settings/Announce "
         "Every, "
         "Settings/Trigger",
         {{"Settings", "Queue Wait", "1500"}, {"Login", "Product", "war3"}, {"Settings", "Trigger", ""}}},
        {"a line break in a value adds no key",
         {"--set", "alpha", "Channel=Op\r\n[Login]\r\nPassword=stolen"},
         0,
         "Wrote Login/Channel",
         {{"Login", "Channel", "Op  [Login]  Password=stolen"}, {"Login", "Password", "Secret1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [exitCode, printed] = RunToEnd(c.arguments);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_TRUE(printed.contains(c.printed)) << printed.constData();
        // Only the keys a case lists are read back; a case with an empty list checks its exit code
        // and output alone.
        for (const auto& [section, key, value] : c.stored)
            EXPECT_EQ(ReadIniValue(section, key, settings), value) << key;
    }
}

// A password on the command line would show in the list of processes: "Password=" alone reads it.
TEST_F(CliProgram, SetReadsAPasswordLeftEmptyFromStandardInputAndNeverPrintsIt) {
    const QString settings = SettingsFile(folder.path(), "alpha");
    // The cases build on each other. The last one, with no input, expects the Typed-3 and Realm-3
    // values the one before it wrote, showing that a failed read writes nothing.
    const struct {
        const char* what;
        QStringList keys;
        QByteArray input;
        int exitCode;
        // What Password and Realm Password hold in the file after the case.
        QByteArray password, realmPassword;
    } cases[] = {
        {"a line", {"Password="}, "N3w-Secret\n", 0, "N3w-Secret", "password"},
        {"a line from Windows, without its end",
         {"Password="},
         "Crlf-Secret\r\n",
         0,
         "Crlf-Secret",
         "password"},
        {"the last line without its end", {"password="}, "Last-Secret", 0, "Last-Secret", "password"},
        {"two, in the order named",
         {"Realm Password=", "Username=Bot2", "Password="},
         "Realm-1\nMain-2\n",
         0,
         "Main-2",
         "Realm-1"},
        {"one given and one read",
         {"Password=Typed-3", "Realm Password="},
         "Realm-3\n",
         0,
         "Typed-3",
         "Realm-3"},
        {"none to read: nothing is written", {"Username=Bot4", "Password="}, "", 1, "Typed-3", "Realm-3"},
    };
    // Gives Realm Password a known starting value, which the first three cases expect to be left
    // alone.
    ASSERT_TRUE(WriteIniValue("Login", "Realm Password", "password", settings));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [exitCode, printed] = RunToEnd(QStringList{"--set", "alpha"} + c.keys, c.input);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(ReadIniValue("Login", "Password", settings), c.password);
        EXPECT_EQ(ReadIniValue("Login", "Realm Password", settings), c.realmPassword);
        // Every non-empty input line is a secret that must not appear in anything printed.
        // Trimming also drops the CR of the Windows-style line.
        for (const QByteArray& secret : c.input.split('\n'))
            if (!secret.trimmed().isEmpty()) {
                EXPECT_FALSE(printed.contains(secret.trimmed())) << printed.constData();
            }
    }
    // The last case named Username=Bot4 before the password it could not read, yet Username was
    // not written.
    EXPECT_NE(ReadIniValue("Login", "Username", settings), "Bot4");
}

// On a terminal the password is typed without echo, and the terminal echoes again afterwards.
TEST_F(CliProgram, SetReadsAPasswordFromATerminalWithoutEcho) {
    // A pseudo-terminal pair: the test writes on the end opened here, and the program reads the
    // other end, which it sees as a terminal.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int typist = ::open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(typist, 0);
    QProcess run;
    // Runs in the child before the program starts, replacing its standard input with the terminal.
    run.setChildProcessModifier([typist] { ::dup2(typist, STDIN_FILENO); });
    run.start(HALCYON_CLI_PATH, {"--folder", folder.path(), "--set", "alpha", "Password="});
    ASSERT_TRUE(run.waitForStarted());
    QByteArray printed;
    // Typing waits for the prompt on standard error. A line typed before the program turns echo
    // off would be echoed by the terminal.
    ASSERT_TRUE(WaitUntil([&] {
        printed += run.readAllStandardError();
        return printed.contains("Password of the profile \"alpha\": ");
    }));
    // The password line is 11 bytes with its newline.
    ASSERT_EQ(::write(terminal, "Tty-Secret\n", 11), 11);
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.exitCode(), 0);
    printed += run.readAllStandardOutput() + run.readAllStandardError();
    EXPECT_FALSE(printed.contains("Tty-Secret")) << printed.constData();
    EXPECT_EQ(ReadIniValue("Login", "Password", SettingsFile(folder.path(), "alpha")), "Tty-Secret");

    // What the terminal showed: no echo of the password.
    ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    char shown[256];
    // Anything the terminal echoed can be read here. read gives -1 when there is nothing, hence
    // the max with 0.
    const ssize_t size = ::read(terminal, shown, sizeof shown);
    EXPECT_FALSE(QByteArray(shown, std::max<ssize_t>(size, 0)).contains("Tty-Secret"));
    struct termios after;
    // Read on the program's side after it has ended. ECHO set again means the program put back the
    // terminal settings it changed.
    ASSERT_EQ(tcgetattr(typist, &after), 0);
    EXPECT_TRUE(after.c_lflag & ECHO) << "echo is back";
    ::close(typist);
    ::close(terminal);
}

// The panel's address and the token's file are told at start; the token never is.
TEST_F(CliProgram, TheWebPanelSaysWhereItIsAndWhereItsTokenIsButNeverTheToken) {
    const QString tokenFile = folder.filePath("secrets/web-token");
    // Port 0 lets the system choose a free port, so the address is only checked up to the colon.
    Start({"--web", "127.0.0.1:0", "--web-token-file", tokenFile, "alpha"});
    ASSERT_TRUE(Printed("(BOT) The web panel is at http://127.0.0.1:")) << out.constData();
    ASSERT_TRUE(Printed(("its sign-in token is in " + tokenFile + ".").toUtf8())) << out.constData();
    ASSERT_TRUE(Printed("Joined channel: Op Halcyon")) << out.constData();
    QFile token(tokenFile);
    // No read or write bit for group or others may be set on the token file.
    EXPECT_EQ(token.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                     QFileDevice::WriteOther),
              QFileDevice::Permissions());
    ASSERT_TRUE(token.open(QIODevice::ReadOnly));
    const QByteArray secret = token.readAll().trimmed();
    // The token must be 64 characters once trimmed drops the line end.
    EXPECT_EQ(secret.size(), 64);
    cli.terminate();
    ASSERT_TRUE(Finished());
    out += cli.readAllStandardOutput() + cli.readAllStandardError();
    // Neither the output nor the log may hold the token at any point of the run.
    EXPECT_FALSE(out.contains(secret));
    QFile log(LogFile::PathFor(ProfileFolder(folder.path(), "alpha"), QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains(secret));
}

// The token's usual place is the user's data folder, and only --web makes it.
TEST_F(CliProgram, OnlyTheWebOptionMakesATokenInTheUsersDataFolder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // On this platform XDG_DATA_HOME sets the user's data folder, so the token's usual place falls
    // inside the temporary folder.
    environment.insert("XDG_DATA_HOME", folder.filePath("data"));
    // Set on cli before either Start, so both runs below use it.
    cli.setProcessEnvironment(environment);
    const QString tokenFile = folder.filePath("data/Halcyon/web-token");

    Start({"alpha"});
    ASSERT_TRUE(Printed("Joined channel: Op Halcyon")) << out.constData();
    EXPECT_FALSE(out.contains("web panel"));
    cli.terminate();
    ASSERT_TRUE(Finished());
    EXPECT_FALSE(QFile::exists(tokenFile));

    // Cleared so that the second run's checks cannot match text printed by the first run.
    out.clear();
    // "--web 0" gives only a port, chosen by the system, and no address.
    Start({"--web", "0", "alpha"});
    ASSERT_TRUE(Printed(("its sign-in token is in " + tokenFile + ".").toUtf8())) << out.constData();
    EXPECT_TRUE(QFile::exists(tokenFile));
}
