#pragma once

#include "profiles/IniFile.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// The settings that the join, leave and talk handlers consult at every event, as read from the
// "Settings" section of a slot's settings file.
struct ModerationSwitches {
    bool loadBan = false;
    bool hashBan = false;
    bool pingBan = false;
    bool floodBan = false;
    // Not a rule: whether the log shows what the channel's users say.
    bool showChannelTalk = false;
    // Whether a whispered command line is run, its replies whispered back. On unless "False".
    bool whisperCommands = true;
    // Said to a user who joins and passes every rule ("%user%" and "%channel%" filled in); empty
    // for none.
    QByteArray greeting;
    // A whole number; without one, ping banning bans nobody.
    std::optional<qint64> pingLimit;

    static ModerationSwitches From(const IniValues& values);
};
