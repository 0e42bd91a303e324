// The switches of the automatic moderation and the settings of the slot. Every value goes into
// the profile's settings file, which the moderation reads when it needs it: a switch counts at once.
#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/SlotTimers.h"
#include "bot/SettingValues.h"
#include "bot/text/Numbers.h"
#include "commands/Command.h"
#include "profiles/IniFile.h"

using namespace LogColour;

namespace {

void Write(const Command& c, const char* key, const QByteArray& value) {
    WriteIniValue("Settings", key, value, c.host.SettingsPath(c.n));
}

// A text the bot says by itself, again and again, must not be a command for the server: a user
// of the database would have the bot run it every few minutes.
// Nor longer than the settings file keeps of a value: the bot would say it cut short.
void RefuseServerCommand(const QByteArray& text) {
    if (IsServerCommand(text) || text.trimmed().size() > MaxIniValueBytes)
        Command::Fail();
}

enum class Switch { On, Off, Other };

Switch Argument(const Command& c) {
    const QByteArray argument = c.Arg().toLower();
    return argument == "on" ? Switch::On : argument == "off" ? Switch::Off : Switch::Other;
}

// "floodban", "loadban" and "hashban": on or off, nothing for any other argument.
Switch OnOff(Command& c, const char* key, const char* shown) {
    const Switch to = Argument(c);
    if (to == Switch::Other)
        return to;
    const bool on = to == Switch::On;
    Write(c, key, on ? "True" : "False");
    c.Reply(QByteArray(shown) + (on ? " => ON" : " => OFF"));
    return to;
}

} // namespace

namespace Commands {

void PingBan(Command& c) {
    switch (Argument(c)) {
    case Switch::On:
        Write(c, "Ping Ban", "True");
        c.Log(Green, c.Speaker() + QStringLiteral(" has activated ping banning."));
        c.Reply("Ping Ban => ON");
        break;
    case Switch::Off:
        Write(c, "Ping Ban", "False");
        c.Log(Red, c.Speaker() + QStringLiteral(" has disabled ping banning."));
        c.Reply("Ping Ban => OFF");
        break;
    case Switch::Other:
        // Stored as typed; a limit that is not a whole number bans nobody.
        Write(c, "Ping Limit", c.Arg());
        c.Reply("Ping Ban => " + c.Arg() + "ms.");
        c.Log(Green, c.Speaker() + QStringLiteral(" has set Ping Ban to ban anything higher then ") +
                         Command::Text(c.Arg()) + QStringLiteral("ms."));
        break;
    }
}

void FloodBan(Command& c) {
    switch (OnOff(c, "Flood Ban", "Flood Ban")) {
    case Switch::On: c.slot.floodTimer.start(); break;
    case Switch::Off: c.slot.floodTimer.stop(); break;
    case Switch::Other: break;
    }
}

void LoadBan(Command& c) { OnOff(c, "Load Ban", "Load Ban"); }

void ChannelTalk(Command& c) { OnOff(c, "Show Channel Talk", "Show Channel Talk"); }

void HashBan(Command& c) { OnOff(c, "Hash Ban", "Hash Ban"); }

void Queue(Command& c) {
    const QByteArray& value = c.Arg();
    // Any number from 60001 up is too long, also one too large to be a whole number.
    bool isNumber = false;
    if (value.trimmed().toDouble(&isNumber) >= 60001 && isNumber) {
        c.Reply("The max queue wait time is 60000 (one minute).");
        return;
    }
    // A wait that is no number, or a negative one, is refused before anything is written: the
    // profile must never hold a wait that loading it cannot use.
    const std::optional<qint64> wait = RoundedNumber(value);
    if (!wait || *wait < 0)
        Command::Fail();
    Write(c, "Queue Wait", value);
    c.slot.outputQueue.SetWait(int(*wait));
    c.Reply("The queue will now wait " + value + " milliseconds before it responds to a command.");
    c.Log(Yellow, c.Speaker() + QStringLiteral(" has set the queue's wait time to ") + Command::Text(value) +
                      QStringLiteral("ms!"));
}

void SetTrigger(Command& c) {
    const QByteArray& trigger = c.Arg();
    Write(c, "Trigger", trigger);
    c.Reply("Trigger set: " + trigger);
    c.slot.moderation.trigger = ReadIniValue("Settings", "Trigger", c.host.SettingsPath(c.n));
}

void Greet(Command& c) {
    const QByteArray text = c.AfterWord();
    const bool off = text.trimmed().toLower() == "off";
    RefuseServerCommand(text);
    Write(c, "Greet", off ? QByteArray() : text);
    c.Reply(off ? QByteArray("Greet => OFF") : "Greet => " + text);
}

void Announce(Command& c) {
    const QByteArray& first = c.Arg();
    if (first.toLower() == "off" && !c.rest) {
        Write(c, "Announce Every", "0");
        c.Reply("Announce => OFF");
    } else {
        bool ok = false;
        const int minutes = first.toInt(&ok);
        if (!ok || minutes < 1 || minutes > MaxAnnounceMinutes)
            Command::Fail();
        const QByteArray& text = c.Rest();
        RefuseServerCommand(text);
        Write(c, "Announce", text);
        Write(c, "Announce Every", QByteArray::number(minutes));
        c.Reply("Announce => every " + QByteArray::number(minutes) + " minutes: " + text);
    }
    c.host.Timers().ScheduleAnnouncement(c.slot);
}

void ClearQueue(Command& c) {
    c.slot.outputQueue.Clear();
    c.Log(Green, c.Speaker() + QStringLiteral(" has cleared the Load Ban queue!"));
    c.Reply("Queue cleared!");
}

} // namespace Commands
