#include "commands/Command.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/text/TextCodec.h"
#include "profiles/ListFile.h"
#include "profiles/ProfileName.h"

Command::Command(BotHost& host, int slot, const QByteArray& speaker, int access, const QByteArray& text,
                 bool local)
    : host(host), slot(*host.Slot(slot)), n(slot), speaker(speaker), access(access), local(local), text(text) {
    // At most three parts at single spaces: the word, the first argument, and the rest.
    const qsizetype firstSpace = text.indexOf(' ');
    if (firstSpace < 0) {
        word = text;
        return;
    }
    word = text.left(firstSpace);
    const qsizetype secondSpace = text.indexOf(' ', firstSpace + 1);
    first = text.mid(firstSpace + 1, secondSpace < 0 ? -1 : secondSpace - firstSpace - 1);
    if (secondSpace >= 0)
        rest = text.mid(secondSpace + 1);
}

bool Command::WithinReach(const QByteArray& name) const {
    const BNCS& bot = slot.bncs;
    const auto same = [&](const QByteArray& other) { return name.compare(other, Qt::CaseInsensitive) == 0; };
    if (same(bot.Username) || (!bot.UniqueName.isEmpty() && same(bot.UniqueName)))
        return false;
    const std::optional<int> level = slot.userDatabase.LevelOf(name);
    return !level || *level < access;
}

const QByteArray& Command::Arg() const {
    if (!first)
        Fail();
    return *first;
}

const QByteArray& Command::Rest() const {
    if (!rest)
        Fail();
    return *rest;
}

QByteArray Command::AfterWord() const {
    const qsizetype space = text.indexOf(' ');
    if (space < 0)
        Fail();
    return text.mid(space + 1);
}

namespace {

// The lines the bot sends to act on the server rather than to say something.
bool ActsOnServer(const QByteArray& line) {
    for (const char* command : {"/ban ", "/kick ", "/squelch ", "/unban ", "/unsquelch ", "/designate ", "/resign"})
        if (line.startsWith(command))
            return true;
    return false;
}

} // namespace

void Command::Reply(const QByteArray& line) const {
    if (local && !ActsOnServer(line)) {
        host.WriteLocalReply(n, line);
        return;
    }
    if (!whisperTo.isEmpty() && !ActsOnServer(line)) {
        host.QueueLine(n, "/w " + whisperTo + ' ' + line);
        return;
    }
    host.QueueLine(n, line);
}

void Command::Log(LogRgb colour, const QString& line) const {
    host.LogLine(n, colour, line);
}

QString Command::Speaker() const { return DecodeBytes(speaker); }

QString Command::Text(const QByteArray& bytes) { return DecodeBytes(bytes); }

// The chat user only sees the error reply; the operator is told why.
void Command::Save(const ModerationList& list, const char* fileName) const {
    if (!host.SaveList(n, fileName, list.Entries()))
        Fail();
}

void Command::CheckAccessIn(const QStringList& profiles) const {
    // The operator at the program's own keyboard may change every profile it runs.
    if (local)
        return;
    for (const QString& profile : profiles) {
        // A name that cannot be a profile is refused by the save itself.
        if (!IsValidProfileName(NormalizeProfileName(profile)))
            continue;
        UserDatabase database;
        LoadList(database, ProfileFile(host.ProgramFolder(), NormalizeProfileName(profile), ListFileName::Database));
        const std::optional<int> level = database.LevelOf(speaker);
        if (!level || *level < minimum) {
            Log(LogColour::Red, QStringLiteral("The profile \"%1\" refused the change: %2 has less than %3 access there.")
                                    .arg(profile, Speaker())
                                    .arg(minimum));
            Fail();
        }
    }
}

// Profile after profile, each asked first: the walk stops at the first that refuses or fails.
void Command::SaveBound(const ModerationList& list, const char* fileName) const {
    // A shared set's profiles have the change through the database.
    if (host.OnSharedSet(n))
        return;
    for (const QString& profile : slot.BoundProfileNames()) {
        CheckAccessIn({profile});
        if (!host.SaveList(n, fileName, list.Entries(), profile))
            Fail();
    }
}
