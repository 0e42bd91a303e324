// The user database and locks: who may command the bot, and how much.
#include "bot/BotSlot.h"
#include "commands/Command.h"

using namespace LogColour;

namespace {

// Nobody changes, removes or locks out a user who has as much access as the speaker or more.
bool Protected(const Command& c, const QByteArray& name) {
    // A name missing from the database is never protected; for example, a speaker with access 50
    // is refused a target at 50 but not one at 40.
    const std::optional<int> level = c.slot.userDatabase.LevelOf(name);
    if (!level || *level < c.access)
        return false;
    c.Reply("You cannot modify a user with the same or more access than you!");
    return true;
}

} // namespace

namespace Commands {

void SetUser(Command& c) {
    const QByteArray& name = c.Arg();
    const QByteArray& levelText = c.Rest();
    // A level text that the database cannot parse leads to Command::Fail.
    const std::optional<int> level = UserDatabase::LevelOfAccess(levelText);
    if (!level)
        Command::Fail();
    // The speaker can grant only less than their own access: 100 may grant 99 but not 100.
    if (c.access <= *level) {
        c.Reply("You cannot add a user with the same or more access than you!");
        return;
    }
    if (Protected(c, name))
        return;
    UserDatabase& db = c.slot.userDatabase;
    // The old line is removed first so the name keeps a single line, and the new "name level" line
    // goes at the end.
    if (const std::optional<qsizetype> old = db.IndexOf(name))
        db.RemoveAt(*old);
    db.Append(name + ' ' + levelText);
    c.Save(db, ListFileName::Database);
    c.Log(Green, c.Speaker() + QStringLiteral(" added ") + Command::Text(name) + QStringLiteral(" with access ") +
                     Command::Text(levelText) + QStringLiteral(" to the user database!"));
    c.Reply("Access set: " + name + " => " + levelText);
    c.SaveBound(db, ListFileName::Database);
}

void DelUser(Command& c) {
    const QByteArray& name = c.Arg();
    UserDatabase& db = c.slot.userDatabase;
    // A name not in the database changes nothing, and the list is still passed to SaveBound.
    if (const std::optional<qsizetype> entry = db.IndexOf(name)) {
        if (Protected(c, name))
            return;
        db.RemoveAt(*entry);
        c.Save(db, ListFileName::Database);
        c.Log(Red, c.Speaker() + QStringLiteral(" removed ") + Command::Text(name) +
                       QStringLiteral(" from the user database!"));
        c.Reply("Removed: " + name);
    }
    c.SaveBound(db, ListFileName::Database);
}

void WhoAmI(Command& c) {
    // The operator at the keyboard has full access, listed or not.
    if (c.local) {
        c.Reply(c.speaker + " => " + QByteArray::number(c.access));
        return;
    }
    const UserDatabase& db = c.slot.userDatabase;
    const std::optional<qsizetype> entry = db.IndexOf(c.speaker);
    // A speaker missing from the database gets no reply.
    if (!entry)
        return;
    // A stored line whose access cannot be read is answered with nothing after "=>".
    c.Reply(c.speaker + " => " + UserDatabase::AccessOf(db.at(*entry)).value_or(QByteArray()));
}

void WhoIs(Command& c) {
    const QByteArray& name = c.Arg();
    const UserDatabase& db = c.slot.userDatabase;
    const std::optional<qsizetype> entry = db.IndexOf(name);
    // An unknown name gets no reply, and nothing tells the speaker it is missing.
    if (!entry)
        return;
    const QByteArray& stored = db.at(*entry);
    c.Reply(UserDatabase::NameOf(stored) + " => " + UserDatabase::AccessOf(stored).value_or(QByteArray()));
}

void Lock(Command& c) {
    const QByteArray& name = c.Arg();
    // Only the database level is checked, so a name missing from the database can always be
    // locked.
    if (Protected(c, name))
        return;
    NameList& locked = c.slot.lockedNames;
    locked.Append(name);
    c.Save(locked, ListFileName::Locked);
    c.Reply("Locked access: " + name);
    c.Log(Red, c.Speaker() + QStringLiteral(" has locked ") + Command::Text(name) +
                   QStringLiteral(" access to commands."));
    c.SaveBound(locked, ListFileName::Locked);
}

void DelLock(Command& c) {
    NameList& locked = c.slot.lockedNames;
    // The name is looked at only while walking the list: on an empty list a missing one is no failure.
    const QByteArray name = locked.isEmpty() ? QByteArray() : c.Arg();
    // Only the first equal entry is removed, and the list is saved only when something was
    // removed.
    if (locked.RemoveFirstEqual(name)) {
        c.Reply("Unlocked: " + name);
        c.Log(Green, c.Speaker() + QStringLiteral(" has unlocked ") + Command::Text(name) +
                         QStringLiteral(" access to commands."));
        c.Save(locked, ListFileName::Locked);
    }
    c.SaveBound(locked, ListFileName::Locked);
}

} // namespace Commands
