// Commands that act on profiles: this slot's own, and others loaded or to be loaded.
#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ListSharing.h"
#include "bot/ProfileLoader.h"
#include "bot/text/TextCodec.h"
#include "commands/Command.h"
#include "profiles/ProfileName.h"

using namespace LogColour;

namespace Commands {

void Reload(Command& c) {
    // A failure while reading the settings is the loader's to report; the lists are read all the same.
    LoadProfile(c.host, c.n, c.host.ProfileName(c.n), false);
    LoadLists(c.host, c.n);
    c.Log(Green, c.Speaker() + QStringLiteral(" has reloaded all files!"));
    c.Reply("Reloaded settings and databases!");
}

void Load(Command& c) {
    const QByteArray& profile = c.Arg();
    // A name that could lead outside the profiles folder loads nothing.
    QString error;
    if (LoadNewProfile(c.host, DecodeBytes(profile), &error) == 0) {
        c.Log(Red, error);
        Command::Fail();
    }
    c.Reply("Loaded profile: " + profile);
}

void Connect(Command& c) {
    const QByteArray& profile = c.Arg();
    const QString name = DecodeBytes(profile);
    const int count = c.host.SlotCount();
    for (int slot = 1; slot <= count; ++slot) {
        if (c.host.ProfileName(slot).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        BNCS& client = c.host.Slot(slot)->bncs;
        if (client.IsOnline) {
            c.Reply("That profile is already connected!");
        } else {
            c.host.ConnectSlot(slot, false);
            c.Reply("Connecting bot: " + profile);
        }
        return;
    }
}

void Bind(Command& c) {
    // Profiles on a set share through the database, not by writing each other's files.
    if (c.host.OnSharedSet(c.n)) {
        c.Reply("This profile's lists are the shared set \"" + c.host.Sharing()->SetOf(c.n).toUtf8() +
                "\": every profile on it has them already.");
        return;
    }
    // Every word of the line, the command word included, is compared with the loaded profiles'
    // names; only a loaded profile's name is ever bound, so no entry can lead outside the profiles.
    // A profile is bound only when its own database gives the speaker the command's level.
    const QList<QByteArray> words = c.text.toLower().split(' ');
    const int count = c.host.SlotCount();
    TextList bound;
    QStringList profiles;
    for (int slot = 1; slot <= count; ++slot) {
        const QString caption = c.host.ProfileName(slot).toLower();
        for (const QByteArray& word : words) {
            if (caption == DecodeBytes(word)) {
                bound.append(word);
                profiles.append(c.host.ProfileName(slot));
            }
        }
    }
    c.CheckAccessIn(profiles);
    c.slot.boundProfiles.append(bound);
    c.Reply("The entered profiles now have their databases binded to this one.");
    if (!c.host.SaveList(c.n, ListFileName::Binded, c.slot.boundProfiles))
        Command::Fail();
}

void Lists(Command& c) {
    c.Reply(c.host.Sharing() ? c.host.Sharing()->Describe(c.n).toUtf8() : QByteArray("Lists: the profile's files."));
}

} // namespace Commands
