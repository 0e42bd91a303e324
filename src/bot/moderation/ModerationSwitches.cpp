/*
 * Reads the "Settings" values into the switches: a rule is on only when its value is exactly
 * "True", and a ping limit is kept only when it parses as a whole number.
 */
#include "bot/moderation/ModerationSwitches.h"

ModerationSwitches ModerationSwitches::From(const IniValues& values) {
    auto on = [&](const char* key) { return IniValue(values, "Settings", key) == "True"; };
    ModerationSwitches switches;
    switches.loadBan = on("Load Ban");
    switches.hashBan = on("Hash Ban");
    switches.pingBan = on("Ping Ban");
    switches.floodBan = on("Flood Ban");
    switches.showChannelTalk = on("Show Channel Talk");
    const QByteArray whisperCommands = IniValue(values, "Settings", "Whisper Commands");
    // An empty value, like "True", turns whisper commands on; any other value turns them off.
    switches.whisperCommands = whisperCommands.isEmpty() || whisperCommands == "True";
    switches.greeting = IniValue(values, "Settings", "Greet");
    bool ok = false;
    // "250" gives 250; "250 ms", "1.5" or an empty value fails, so pingLimit stays unset.
    const qint64 limit = IniValue(values, "Settings", "Ping Limit").toLongLong(&ok);
    if (ok)
        switches.pingLimit = limit;
    return switches;
}
