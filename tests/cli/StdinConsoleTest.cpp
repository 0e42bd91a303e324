/*
 * Drives a StdinConsole over a pipe instead of real standard input, with a BotHost that holds two
 * fresh profiles. Each profile's Trigger setting, read back from its settings file, shows which
 * profile took a "/trigger" line. The test writes input in pieces and checks the console's current
 * profile, the notes in slot 0's log, and the Ended signal at end of input.
 */
#include "support/LogTexts.h"
#include "support/Wait.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ProfileLoader.h"
#include "cli/StdinConsole.h"
#include "profiles/IniFile.h"
#include "profiles/ListFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

TEST(StdinConsole, EachLineGoesToTheProfileItNamesOrTheCurrentOne) {
    QTemporaryDir dir;
    BotHost host(dir.path());
    for (const char* name : {"alpha", "beta"}) {
        QString error;
        ASSERT_EQ(CreateProfile(dir.path(), name, &error), name) << error.toStdString();
        LoadNewProfile(host, name);
    }
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    StdinConsole console(host, ends[0]);
    QSignalSpy ended(&console, &StdinConsole::Ended);
    auto trigger = [&](const char* profile) {
        return ReadIniValue("Settings", "Trigger", SettingsFile(dir.path(), profile));
    };

    // The cases run in order on one console. The fourth input finishes the line the third began,
    // so "/trig" plus "ger %" sets alpha's trigger to %. The 5000 a's and "/trigger y" form one
    // line of over 4096 bytes, which is dropped whole, so beta gets $ and never y. current is
    // DefaultSlot: 1 for alpha, 2 for beta.
    const struct {
        const char* what;
        QByteArray input;
        QByteArray alpha, beta; // triggers afterwards
        int current;
    } cases[] = {
        {"the first profile at first", "/trigger ?\n", "?", "!", 1},
        {"@name for one line", "@beta /trigger .\n", "?", ".", 1},
        {"a line that arrives in pieces", "/trig", "?", ".", 1},
        {"", "ger %\r\n", "%", ".", 1},
        {"@name alone makes it current", "@BETA\n/trigger #\n", "%", "#", 2},
        {"an unknown name changes nothing", "@gamma /trigger x\n@gamma\n", "%", "#", 2},
        {"a line too long is left out whole", QByteArray(5000, 'a') + "/trigger y\n/trigger $\n", "%", "$", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::write(ends[1], c.input.constData(), size_t(c.input.size())), c.input.size());
        ASSERT_TRUE(WaitUntil([&] { return trigger("alpha") == c.alpha && trigger("beta") == c.beta; }))
            << trigger("alpha").constData() << " " << trigger("beta").constData();
        EXPECT_EQ(console.DefaultSlot(), c.current);
    }
    const QStringList startup = LogTexts(host.Slot(0)->activityLog);
    // gamma was named twice in one case, once with a line and once alone, giving two notes.
    EXPECT_EQ(startup.count("(BOT) No profile named \"gamma\" is loaded."), 2);
    EXPECT_EQ(startup.count("(BOT) A console line longer than 4096 bytes was left out."), 1);

    // The last line needs no line end.
    ASSERT_EQ(::write(ends[1], "/trigger &", 10), 10);
    ::close(ends[1]);
    ASSERT_TRUE(WaitUntil([&] { return ended.count() == 1; }));
    EXPECT_EQ(trigger("beta"), "&");
}
