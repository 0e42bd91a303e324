/*
 * Checks a value typed for a profile setting before it is stored, returning a message that names
 * the setting and the problem, or an empty string when the value is accepted; it also tells server
 * commands from emotes. The checks are chosen by the key's kind and name, and only the first that
 * fails is reported.
 */
#include "bot/SettingValues.h"

#include "bot/text/Numbers.h"
#include "profiles/IniFile.h"
#include "profiles/Products.h"

#include <QStringList>

#include <cctype>
#include <cstring>

namespace {

bool Named(const SettingsKey& key, const char* name) { return std::strcmp(key.name, name) == 0; }

// One to eight hex digits, so the value fits in 32 bits: "1E" passes, while "" and "1G" do not.
bool IsHexadecimal(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 8)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

QString ProductCodes() {
    QStringList codes;
    for (const Product& product : Products)
        codes << QLatin1String(product.code);
    return codes.join(QStringLiteral(", "));
}

} // namespace

QString SettingName(const SettingsKey& key) {
    return QLatin1String(key.section) + QLatin1Char('/') + QLatin1String(key.name);
}

QString SettingValueProblem(const SettingsKey& key, const QByteArray& typed) {
    // Read back as the file gives it: blanks around it trimmed.
    const QByteArray value = typed.trimmed();
    const QString name = SettingName(key);
    // Cut to the size limit so that a long value does not flood the message.
    const QString shown = QString::fromUtf8(value.left(MaxIniValueBytes));
    if (value.size() > MaxIniValueBytes)
        return QStringLiteral("%1 holds at most %2 bytes; this value has %3.").arg(name).arg(MaxIniValueBytes).arg(value.size());
    if (key.kind == SettingsKey::Kind::Switch)
        return value == "True" || value == "False" ? QString() : QStringLiteral("%1 is a switch: True or False.").arg(name);
    if (Named(key, "Product") && !ProductByCode(value))
        return QStringLiteral("%1 is one of %2, not \"%3\".").arg(name, ProductCodes(), shown);
    if (Named(key, "Verbyte") && !IsHexadecimal(value))
        return QStringLiteral("%1 is the version byte as one to eight hexadecimal digits (such as 1E), not \"%2\".")
            .arg(name, shown);
    // An empty value or one of a single byte passes.
    if (Named(key, "Trigger") && value.size() > 1)
        return QStringLiteral("%1 is one character (or empty, when only \\\\ starts a command), not \"%2\".")
            .arg(name, shown);
    if (Named(key, "Queue Wait") && !value.isEmpty()) {
        const std::optional<qint64> wait = RoundedNumber(value);
        // An empty Queue Wait passes; otherwise the rounded number must lie from 0 to
        // MaxQueueWaitMs.
        if (!wait || *wait < 0 || *wait > MaxQueueWaitMs)
            return QStringLiteral("%1 is empty or a number of milliseconds from 0 to %2, not \"%3\".")
                .arg(name)
                .arg(MaxQueueWaitMs)
                .arg(shown);
    }
    if (Named(key, "Ping Limit") && !value.isEmpty()) {
        bool ok = false;
        // Negative or unparsable values are refused; an empty one passes through the check above,
        // and there is no upper limit.
        if (value.toLongLong(&ok) < 0 || !ok)
            return QStringLiteral("%1 is empty or a whole number of milliseconds, not \"%2\".").arg(name, shown);
    }
    if (Named(key, "Announce Every")) {
        bool ok = false;
        const qint64 minutes = value.toLongLong(&ok);
        // Unlike the two checks above, an empty value is refused here, since toLongLong fails on
        // it.
        if (!ok || minutes < 0 || minutes > MaxAnnounceMinutes)
            return QStringLiteral("%1 is a whole number of minutes from 0 (never) to %2, not \"%3\".")
                .arg(name)
                .arg(MaxAnnounceMinutes)
                .arg(shown);
    }
    return {};
}

bool IsServerCommand(const QByteArray& text) {
    const QByteArray lower = text.toLower();
    // Lowercased only for the emote tests, so "/ME hi" and "/Emote hi" count as chat, not
    // commands, while "/w x" is a command.
    return text.startsWith('/') && !lower.startsWith("/me ") && !lower.startsWith("/emote ");
}
