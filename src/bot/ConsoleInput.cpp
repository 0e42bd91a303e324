/*
 * Turns the operator's typed line into a local command, a trigger or database change, or channel
 * text, and adds or removes safelist names; list changes are saved through the host, which logs a
 * failed save.
 */
#include "bot/ConsoleInput.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/text/TextCodec.h"
#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"

using namespace LogColour;

bool ConsoleEnter(BotHost& host, int slotIndex, const QString& typed) {
    // Slot 0 is the start-up log, so it and any unknown slot refuse the input.
    BotSlot* slot = slotIndex > 0 ? host.Slot(slotIndex) : nullptr;
    if (!slot)
        return false;
    if (typed.startsWith(QLatin1String("//"))) {
        host.EnterLocalCommand(slotIndex, EncodeTyped(typed.mid(2)));
        return true;
    }
    // Prefixes are matched on the lowered text and the value is cut from it too, so the stored
    // trigger or master name is lower case: "/Trigger !X" stores "!x".
    const QString lower = typed.toLower();
    const QString settings = host.SettingsPath(slotIndex);

    if (lower.startsWith(QLatin1String("/trigger "))) {
        const QByteArray trigger = EncodeTyped(QString(lower).remove(QLatin1String("/trigger ")));
        WriteIniValue("Settings", "Trigger", trigger, settings);
        // Read back from the file so the slot uses what was stored.
        slot->moderation.trigger = ReadIniValue("Settings", "Trigger", settings);
        host.LogLine(slotIndex, Green, QStringLiteral("The trigger for this profile has been set!"));
        return true;
    }
    if (lower.startsWith(QLatin1String("/master "))) {
        const QByteArray name = EncodeTyped(QString(lower).remove(QLatin1String("/master ")));
        slot->userDatabase.Append(name + " 100");
        if (!host.SaveList(slotIndex, ListFileName::Database, slot->userDatabase.Entries()))
            return true;
        host.LogLine(slotIndex, Green, QStringLiteral("Added a Master to the database!"));
        return true;
    }
    // Text that cannot go out is not logged as said.
    if (!slot->bncs.IsLoggedOn()) {
        host.LogLine(slotIndex, Red, QStringLiteral("Not connected; not sent: ") + typed);
        return true;
    }
    slot->bncs.SendText(EncodeTyped(typed));
    return true;
}

bool ChangeSafelist(BotHost& host, int slotIndex, const QByteArray& name, bool add, const QString& who) {
    BotSlot* slot = slotIndex > 0 ? host.Slot(slotIndex) : nullptr;
    if (!slot || name.isEmpty())
        return false;
    NameList& safelist = slot->safelist;
    // Adding a name already listed, or removing one not listed, changes nothing and returns false
    // before any save.
    if (add ? safelist.Contains(name) : !safelist.RemoveFirstEqual(name))
        return false;
    if (add)
        safelist.Append(name);
    if (!host.SaveList(slotIndex, ListFileName::Safelist, safelist.Entries()))
        return false;
    host.LogLine(slotIndex, Green,
                 QStringLiteral("%1: %2 %3 the safelist.")
                     .arg(who, DecodeBytes(name), add ? QStringLiteral("added to") : QStringLiteral("removed from")));
    return true;
}
