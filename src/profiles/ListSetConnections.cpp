/*
 * Reads one named connection from connections.ini in the program folder into a ListSetConnection.
 * Whenever the file, the section or a value is unusable it returns nothing, with the reason in
 * *error. The file is parsed once with ParseIniValues and looked up under the lower-cased section
 * name. Port defaults to the struct's 5432, Set to the section name, and TLS to a mode chosen by
 * whether the host is local. A Password in the file is taken only when no group or other
 * permission bit is set; otherwise the password comes from the environment variable that Password
 * Variable names.
 */
#include "profiles/ListSetConnections.h"

#include "profiles/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

namespace {

// The accepted TLS values, compared after the value is lower-cased.
const QStringList SslModes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                              QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};

bool IsLocal(const QString& host) {
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString ListSetConnection::Where() const {
    // An empty host is shown as localhost.
    return QStringLiteral("database %1 on %2:%3").arg(database, host.isEmpty() ? QStringLiteral("localhost") : host).arg(port);
}

std::optional<ListSetConnection> ReadListSetConnection(const QString& programFolder, const QString& name,
                                                       QString* error) {
    // Every refusal names the file and the connection, e.g. connections.ini, connection "main":
    // the file cannot be read.
    const auto refuse = [&](const QString& why) -> std::optional<ListSetConnection> {
        if (error)
            *error = QStringLiteral("%1, connection \"%2\": %3").arg(QLatin1String(ListSetConnectionsFileName), name, why);
        return std::nullopt;
    };
    const QString path = QDir(programFolder).filePath(QLatin1String(ListSetConnectionsFileName));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("the file cannot be read"));
    // Only the first 64 KiB is read; sections past that are not seen.
    const IniValues values = ParseIniValues(file.read(64 * 1024));
    // ParseIniValues keys sections lower-cased, so "Main" and "main" find the same section.
    const QByteArray section = name.toUtf8().toLower();
    if (name.isEmpty() || !values.contains(section))
        return refuse(QStringLiteral("there is no such section"));
    const auto value = [&](const char* key) { return QString::fromUtf8(IniValue(values, section, key)); };

    ListSetConnection c;
    c.name = name;
    c.host = value("Host");
    c.database = value("Database");
    c.user = value("User");
    c.listSet = value("Set").isEmpty() ? name : value("Set");
    if (c.database.isEmpty() || c.user.isEmpty())
        return refuse(QStringLiteral("Database and User must be given"));
    if (const QString port = value("Port"); !port.isEmpty()) {
        bool ok = false;
        // "0", "70000" and "54x" are refused; with no Port the value stays 5432.
        c.port = port.toInt(&ok);
        if (!ok || c.port < 1 || c.port > 65535)
            return refuse(QStringLiteral("Port takes a number from 1 to 65535"));
    }
    // Beyond this machine the password and the lists go encrypted unless the file says otherwise.
    c.sslMode = value("TLS").toLower();
    if (c.sslMode.isEmpty())
        c.sslMode = IsLocal(c.host) ? QStringLiteral("prefer") : QStringLiteral("require");
    if (!SslModes.contains(c.sslMode))
        return refuse(QStringLiteral("TLS takes one of %1").arg(SslModes.join(QStringLiteral(", "))));

    c.password = value("Password");
    if (!c.password.isEmpty()) {
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        // Any group or other bit refuses, e.g. mode 0640; only 0600 or narrower passes.
        if (QFileInfo(path).permissions() & others)
            return refuse(QStringLiteral("it holds a password, so only its owner may read it (chmod 600)"));
    } else if (const QString variable = value("Password Variable"); !variable.isEmpty()) {
        // The variable's name is converted to local 8-bit text for the lookup.
        c.password = qEnvironmentVariable(variable.toLocal8Bit().constData());
        if (c.password.isEmpty())
            return refuse(QStringLiteral("the environment variable %1 is empty").arg(variable));
    }
    return c;
}
