/*
 * Answers the list paths of a profile's web calls. Answer matches the path to a list kind and
 * either returns that list's entries or passes a POST to Change. Change checks the entry and
 * optional level, then applies it through the list's "//" command, or through ChangeSafelist for
 * the safelist. It replies with the profile's details plus whether the list changed. Paths it does
 * not handle give no reply.
 */
#include "web/ListsController.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ConsoleInput.h"
#include "bot/text/TextCodec.h"
#include "web/JsonViews.h"
#include "web/ListKinds.h"
#include "web/TypedText.h"

using namespace LogColour;

std::optional<WebReply> ListsController::Answer(const ProfileCall& call) {
    // rest is the path after the profile, for example ["lists","banned"] or
    // ["lists","banned","add"]. Any other shape is not answered here.
    if (call.rest.size() < 2 || call.rest[0] != QLatin1String("lists"))
        return std::nullopt;
    const ListKind* kind = FindListKind(call.rest[1]);
    if (!kind)
        return std::nullopt;
    if (call.get && call.rest.size() == 2)
        return WebReply::Json(JsonViews::ListEntries(*m_host.Slot(call.slot)->ListOf(kind->fileName)));
    // A non-GET call needs exactly "add" or "remove" as the third part. Any other verb or extra
    // part gives no reply.
    if (!call.get && call.rest.size() == 3 &&
        (call.rest[2] == QLatin1String("add") || call.rest[2] == QLatin1String("remove")))
        return Change(call, *kind, call.rest[2] == QLatin1String("add"));
    return std::nullopt;
}

WebReply ListsController::Change(const ProfileCall& call, const ListKind& kind, bool add) {
    // TypedLine refuses anything that is not one line, or one word for lists without spaces,
    // within MaxTypedEntryBytes. The error texts quote 256 bytes.
    const std::optional<QByteArray> entry =
        TypedLine(call.body.value(QLatin1String("entry")), kind.spaces, MaxTypedEntryBytes);
    if (!entry)
        return WebReply::Error(400, kind.spaces
                                        ? QStringLiteral("Type one line of at most 256 bytes.")
                                        : QStringLiteral("Type one word (no spaces) of at most 256 bytes."));
    QByteArray level;
    // A level is read only when adding to a list that carries levels. It is trimmed, checked with
    // LevelOfAccess, and given a leading space so the command reads like "setuser Name 100".
    if (add && kind.level) {
        level = call.body.value(QLatin1String("level")).toString().trimmed().toLatin1();
        if (!UserDatabase::LevelOfAccess(level))
            return WebReply::Error(400, QStringLiteral("A level is a whole number from -32768 to 32767."));
        level.prepend(' ');
    }
    const ModerationList& list = *m_host.Slot(call.slot)->ListOf(kind.fileName);
    // The entries are copied before the change. A command that refuses the entry leaves them
    // equal, so "changed" is false.
    const TextList before = list.Entries();
    if (kind.addCommand) {
        // The same code, checks and saves as the operator's "//" commands; their answers go to the log.
        const char* command = add ? kind.addCommand : kind.removeCommand;
        m_host.EnterLocalCommand(call.slot, QByteArray(command) + ' ' + *entry + level);
    } else {
        ChangeWithoutCommand(call.slot, kind, add, *entry);
    }
    // Details are read after the change, so the counts and messages include it.
    QJsonObject details = m_views.Details(call.slot);
    details.insert(QStringLiteral("changed"), list.Entries() != before);
    return WebReply::Json(details);
}

void ListsController::ChangeWithoutCommand(int slot, const ListKind& kind, bool add,
                                           const QByteArray& entry) {
    // Only the safelist has no command: the operator's own path for it, as from the channel list.
    Q_ASSERT(kind.fileName == ListFileName::Safelist);
    ChangeSafelist(m_host, slot, entry, add, QStringLiteral("Web panel"));
}
