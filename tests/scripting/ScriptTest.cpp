/*
 * Tests scripts running under the program's ScriptHost through the ScriptBot fixture. The cases
 * cover events reaching handlers, bot actions checked before they are queued, script commands
 * working as built-in ones, failing scripts being switched off, edits reloading, the store
 * persisting, scripts reading the bot and setting timers, and the caps on each call. Each test
 * installs Lua source into the profile's Scripts folder and drives the channel with Join, Talk and
 * Leave. It usually calls Barrier before checking Queued and the log.
 */
#include "ScriptBot.h"

#include "scripting/Script.h"

#include <QFile>

namespace {

// A script hears the channel, locked users aside, and answers through the queue.
TEST_F(ScriptBot, HandlersHearTheChannelAndSpeakThroughTheQueue) {
    Install("hello.lua", R"lua(
bot.on("join", function(e) bot.say("hi " .. e.name .. " (" .. e.product .. ", " .. e.ping .. " ms)") end)
bot.on("talk", function(e) if e.text == "ping" then bot.say("pong, " .. e.name) end end)
bot.on("leave", function(e) bot.log(e.name .. " left") end)
)lua");
    // Mallory's name is locked, so her "ping" reaches no handler and no "pong, mallory" is queued.
    slot->lockedNames.Append("mallory");
    // 31 is the ping shown in the greeting. The product STAR comes from the fixture's Join.
    Join("ann", 31);
    Talk("ann", "ping");
    Talk("mallory", "ping");
    Leave("ann");
    Barrier();
    EXPECT_EQ(Queued(), (QList<QByteArray>{"hi ann (STAR, 31 ms)", "pong, ann"}));
    // Lines a script writes with bot.log show in the activity log after "(1) " and the script's
    // file name.
    EXPECT_TRUE(Logged("(1) hello.lua: ann left"));
}

// What a script says or does stays within the bot's own safe ways.
TEST_F(ScriptBot, ActionsKeepTheSafeForms) {
    // Because "friend" is on the safelist, bot.ban must refuse it. Boss's level of 100 is what the
    // "ban boss" check must refuse.
    slot->safelist.Append("friend");
    AddUser("boss", 100);
    Install("guard.lua", R"lua(
results = {}
bot.on("talk", function(e)
  local ok, why = pcall(bot.say, e.text)
  if not ok then bot.log(why) end
  if e.name == "judge" then
    bot.log("ban friend: " .. tostring(bot.ban("friend", "no")))
    bot.log("ban boss: " .. tostring(bot.ban("boss", "no")))
    bot.log("ban self: " .. tostring(bot.ban("HalcyonBot", "no")))
    bot.log("ban many: " .. tostring(pcall(bot.ban, "sp*m", "no")))
    bot.log("kick rat: " .. tostring(bot.kick("rat", "out")))
  end
end)
)lua");
    // Ann's first text starts with "/" and her second holds a newline, so bot.say raises an error
    // for each. pcall catches it and bot.log records the reason.
    Talk("ann", "/ban friend");
    Talk("ann", "two\nlines");
    // Only the judge's plain "hello" is queued. The wildcard ban raises an error, so its pcall
    // gives false, while the kick of rat returns true and queues "/kick rat out".
    Talk("judge", "hello");
    Barrier();
    EXPECT_EQ(Queued(), (QList<QByteArray>{"hello", "/kick rat out"}));
    for (const char* line :
         {"a text that starts with / would be a command for the server", "the text holds a control character",
          "ban friend: false", "ban boss: false", "ban self: false", "ban many: false", "kick rat: true"})
        EXPECT_TRUE(Logged(QString::fromLatin1(line))) << line;
}

// A script's command is triggered, checked and answered as a built-in one, and listed with them; it
// cannot take a built-in's word.
TEST_F(ScriptBot, CommandsAreTheBuiltInOnesWays) {
    // Ann at 50 and bob at 10 sit on either side of the level of 20 that both commands ask for.
    AddUser("ann", 50);
    AddUser("bob", 10);
    Install("rules.lua", R"lua(
bot.command{name = "rules", level = 20, syntax = "rules", description = "Says the rules.",
  run = function(speaker, args) return "Be nice, " .. speaker .. "." end}
bot.command{name = "roll", level = 20, run = function(speaker, args)
  bot.ban(args, "rolled")
  return {"rolling for " .. args, "done"}
end}
)lua");
    Talk("ann", "!rules");
    Talk("bob", "!rules");
    Talk("ann", "!roll bob");
    // Bob's level of 10 is below the command's 20, so this roll queues nothing.
    Talk("bob", "!roll ann");
    Barrier();
    EXPECT_EQ(Queued(), (QList<QByteArray>{"Be nice, ann.", "/ban bob rolled", "rolling for bob", "done"}))
        << "bob's level is below the command's; ann's level keeps her own ban from reaching up";

    // The local help command lists a script's command with its level, its description and the
    // script it comes from.
    host.EnterLocalCommand(1, "help");
    EXPECT_TRUE(Logged("(1)   rules (20): Says the rules. [script rules.lua]"));
    // The third argument tells Install to wait for a "failed to load" line rather than "loaded".
    Install("thief.lua", R"lua(bot.command{name = "kick", level = 0, run = function() return "mine" end})lua",
            QStringLiteral("failed to load"));
    EXPECT_TRUE(Logged("bot.command: \"kick\" is a built-in command"));
    Install("copy.lua", R"lua(bot.command{name = "rules", level = 0, run = function() return "mine" end})lua",
            QStringLiteral("failed to load"));
    EXPECT_TRUE(Logged("bot.command: \"rules\" is another script's command"));
}

// "scripts" and "script" show and steer them; a script that keeps failing is switched off.
TEST_F(ScriptBot, FailingScriptsAreSwitchedOffAndCommandsSteerThem) {
    AddUser("ann", 100);
    Install("broken.lua", R"lua(bot.on("talk", function(e) error("no " .. e.text) end))lua");
    // Every talk raises an error in the handler. The log reports 10 errors, so the messages are
    // "0" to "9" and the last error, shown by !scripts, is "no 9".
    for (int i = 0; i < Script::FailuresToSwitchOff; ++i)
        Talk("bob", QByteArray::number(i));
    Barrier();
    EXPECT_TRUE(Logged("Script broken.lua: broken.lua:1: no 0"));
    EXPECT_TRUE(Logged("Script broken.lua is switched off: 10 errors within a minute"));
    Talk("bob", "more");
    Barrier();
    // Once the script is switched off, bob's "more" reaches no handler, so no error mentions it.
    EXPECT_FALSE(Logged("no more"));

    Talk("ann", "!scripts");
    Barrier();
    ASSERT_EQ(Queued().size(), 1);
    EXPECT_EQ(Queued()[0], "broken.lua: off (last error: broken.lua:1: no 9)");
    // The script is named without ".lua" here and with it in the next command. Each reply repeats
    // the name as it was given.
    Talk("ann", "!script reload broken");
    Talk("bob", "again");
    Barrier();
    EXPECT_TRUE(Logged("Script broken.lua: broken.lua:1: no again")) << "reloaded, it runs again";
    Talk("ann", "!script off broken.lua");
    Talk("ann", "!script off nosuch");
    Barrier();
    // mid(1) skips the !scripts answer that was already checked.
    EXPECT_EQ(Queued().mid(1), (QList<QByteArray>{"Reloaded: broken", "Switched off: broken.lua",
                                                  "There is no script named nosuch."}));
}

// An edit that breaks the script stops it with the error; the next good save runs again. The store
// lives through both, and through a restart of the program.
TEST_F(ScriptBot, EditsReloadAndTheStoreLivesOn) {
    const QByteArray counter = R"lua(
bot.store.seen = bot.store.seen or {}
bot.on("join", function(e) bot.store.seen[e.name] = (bot.store.seen[e.name] or 0) + 1 end)
bot.command{name = "seen", level = 0, run = function(speaker, name)
  return name .. " came " .. tostring(bot.store.seen[name] or 0) .. " times"
end}
)lua";
    AddUser("ann", 10);
    Install("seen.lua", counter);
    Join("bob");
    Leave("bob");
    // Bob joins twice, so the store counts 2 for him.
    Join("bob");
    Barrier();
    Install("seen.lua", counter + "this is not lua", QStringLiteral("failed to load"));
    EXPECT_TRUE(Logged("Script seen.lua failed to load: seen.lua:7:"));
    Talk("ann", "!seen bob");
    Barrier();
    // Ann's level would allow !seen, so the empty queue shows the command was removed with the
    // failed load.
    EXPECT_TRUE(Queued().isEmpty()) << "a script that failed to load has no commands";
    Install("seen.lua", counter + "-- mended", QStringLiteral("reloaded"));
    Talk("ann", "!seen bob");
    Barrier();
    // The count is still 2 after the failed load and the reload, so the store was kept through
    // both.
    EXPECT_EQ(Queued(), QList<QByteArray>{"bob came 2 times"});

    // The program ends and starts again: the store was written as it ended.
    scripts.reset();
    const QString store = QDir(Folder()).filePath("seen.store");
    ASSERT_TRUE(QFile::exists(store));
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The store is saved as compact JSON, with bob's count inside the "seen" table.
    EXPECT_EQ(file.readAll(), R"lua({"seen":{"bob":2}})lua");
}

// What a script reads of the bot, and its timers: once, again and again until cancelled.
TEST_F(ScriptBot, ReadsTheBotAndKeepsTime) {
    AddUser("ann", 42);
    // Ann joins before the script loads. bot.users still lists her, after the bot's own name.
    Join("ann", 12);
    Install("clock.lua", R"lua(
bot.on("talk", function(e)
  if e.text ~= "read" then return end
  local names = {}
  for _, u in ipairs(bot.users()) do names[#names + 1] = u.name .. "/" .. u.product end
  bot.say(table.concat(names, ",") .. " in " .. bot.channel() .. " of " .. bot.profile() ..
          ", trigger " .. bot.trigger() .. ", ann " .. tostring(bot.level("ann")) .. ", bob " ..
          tostring(bot.level("bob")))
end)
local ticks = 0
local every
every = bot.every(1, function()
  ticks = ticks + 1
  bot.say("tick " .. ticks)
  if ticks == 2 then
    bot.cancel(every)
    bot.after(1.5, function() bot.say("done") end)
  end
end)
)lua");
    Talk("ann", "read");
    Barrier();
    // Bob has no entry in the user database, so bot.level returns nil for him.
    EXPECT_EQ(Queued().value(0), "HalcyonBot/STAR,ann/STAR in Op Halcyon of alpha, trigger !, ann 42, bob nil");
    // The timers run on real time: ticks at about 1 s and 2 s, then "done" about 1.5 s after the
    // second tick. The test waits rather than using a single Barrier.
    ASSERT_TRUE(WaitUntil([&] { return Queued().contains("done"); }));
    // Cancelling the repeating timer after tick 2 means no "tick 3" appears before "done".
    EXPECT_EQ(Queued().mid(1), (QList<QByteArray>{"tick 1", "tick 2", "done"}));
}

// One call writes at most 20 log lines and queues at most 20 lines: a loop cannot flood either.
TEST_F(ScriptBot, ACallsLinesAndActionsAreCapped) {
    Install("chatty.lua", R"lua(
bot.on("talk", function(e)
  for i = 1, 30 do bot.log("line " .. i) end
  for i = 1, 30 do bot.say("say " .. i) end
end)
)lua");
    // The one talk event is a single call that tries 30 log lines and 30 says.
    Talk("ann", "go");
    Barrier();
    const QStringList lines = Log().filter("chatty.lua: ");
    // Of the 30 log lines, only the first MaxLogLinesPerCall are written, followed by one notice
    // that the rest were left out.
    EXPECT_EQ(lines.filter("chatty.lua: line ").size(), Script::MaxLogLinesPerCall);
    EXPECT_TRUE(lines.contains("(1) chatty.lua: (more lines of this call are left out)"));
    // Says past the cap are refused with a log line, so exactly MaxActionsPerCall lines are
    // queued.
    EXPECT_EQ(Queued().size(), Script::MaxActionsPerCall);
    EXPECT_TRUE(Logged("bot.say: at most 20 lines a call"));
}

} // namespace
