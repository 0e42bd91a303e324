#pragma once

#include <QString>

#include <optional>

// "connections.ini" in the program's folder: one section a connection to a PostgreSQL database that
// holds list sets, named by a profile's "Shared Lists" setting. Keys: Host (a name, an address or a
// Unix socket folder), Port, Database, User, TLS (a libpq sslmode), Set (the list set; the section's
// name when empty), and the password either in Password, in a file its owner alone may read, or in
// the environment variable that Password Variable names.
inline constexpr char ListSetConnectionsFileName[] = "connections.ini";

struct ListSetConnection {
    QString name; // the section
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    QString sslMode;
    QString listSet;

    // The database, host and port, for log lines: never the password.
    QString Where() const;
};

// The connection of that name; nothing, with the reason in *error, when the file or the section is
// missing, a value is unusable, or the file holds a password that others may read.
std::optional<ListSetConnection> ReadListSetConnection(const QString& programFolder, const QString& name,
                                                       QString* error);
