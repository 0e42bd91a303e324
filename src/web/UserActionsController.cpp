/*
 * Turns the roster's action buttons into local commands. The second path part picks an entry from
 * Actions, the name is checked, and a tempban also gets a checked duration; the assembled line
 * then runs as the console's would. The answer is the profile's details, and a whois also carries
 * the user's access from the user database.
 */
#include "web/UserActionsController.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/lists/TempBanList.h"
#include "bot/text/TextCodec.h"
#include "web/JsonViews.h"
#include "web/TypedText.h"

namespace {

struct UserAction {
    const char* name; // in the path, and the command it runs
    bool acts;        // kicks or bans: a name with "*" would be a pattern for many users
    bool duration;    // takes a duration after the name
};

constexpr UserAction Actions[] = {
    {"whois", false, false},
    {"kick", true, false},
    {"ban", true, false},
    {"tempban", true, true},
};

} // namespace

std::optional<WebReply> UserActionsController::Answer(const ProfileCall& call) {
    if (call.get || call.rest.size() != 2 || call.rest[0] != QLatin1String("roster"))
        return std::nullopt;
    const UserAction* action = nullptr;
    // Exact match on the table's names, so roster/unban or roster/Kick falls through as nullopt.
    for (const UserAction& a : Actions)
        if (call.rest[1] == QLatin1String(a.name))
            action = &a;
    if (!action)
        return std::nullopt;

    const std::optional<QByteArray> name =
        TypedLine(call.body.value(QLatin1String("name")), false, MaxTypedEntryBytes);
    if (!name)
        return WebReply::Error(400, QStringLiteral("Name one user (no spaces) of at most 256 bytes."));
    // whois may take a *, since it acts on no one.
    if (action->acts && name->contains('*'))
        return WebReply::Error(400,
                               QStringLiteral("The commands take a name with * for every user it matches; "
                                              "type the command in the input line for that."));
    QByteArray line = QByteArray(action->name) + ' ' + *name;
    if (action->duration) {
        // A tempban of x for 2h builds "tempban x 2h"; the duration is appended only after
        // ParseDuration accepts it.
        const QByteArray duration =
            call.body.value(QLatin1String("duration")).toString().trimmed().toLatin1();
        if (!ParseDuration(duration))
            return WebReply::Error(
                400, QStringLiteral("A duration is like 90s, 30m, 2h, 7d or 1d12h, at most 365 days."));
        line += ' ' + duration;
    }
    m_host.EnterLocalCommand(call.slot, line);
    QJsonObject details = m_views.Details(call.slot);
    if (QLatin1String(action->name) == QLatin1String("whois")) {
        // The command says nothing of a user without an entry: the page says it instead.
        const UserDatabase& users = m_host.Slot(call.slot)->userDatabase;
        const std::optional<qsizetype> entry = users.IndexOf(*name);
        // Null when the user has no entry or the entry gives no access, and the page shows that
        // itself.
        const std::optional<QByteArray> access =
            entry ? UserDatabase::AccessOf(users.at(*entry)) : std::nullopt;
        details.insert(QStringLiteral("access"), access ? QJsonValue(DecodeBytes(*access)) : QJsonValue());
    }
    return WebReply::Json(details);
}
