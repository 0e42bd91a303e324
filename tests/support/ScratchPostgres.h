#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL server of the tests' own: a cluster made with initdb in a temporary folder, served
// on a Unix socket in that folder only, removed with the object. Run as root, the server runs as
// the "postgres" user, which is the only one it accepts.
class ScratchPostgres {
public:
    ScratchPostgres();
    ~ScratchPostgres();

    // Makes and starts the cluster with a database and a user "halcyon"; false with the reason
    // (say, the server programs are not installed).
    bool Start(QString* why);
    // Stops the server, and starts the same cluster again.
    bool Stop();
    bool Resume();
    bool Running() const { return m_running; }

    QString SocketFolder() const { return m_dir.path(); }
    static constexpr int Port = 5432;

    // A "connections.ini" in programFolder with a connection of that name to this server's set.
    bool WriteConnections(const QString& programFolder, const QString& name, const QString& set) const;
    // The output of psql for one statement, rows by line, fields by "|".
    QString Query(const QString& sql) const;

private:
    bool Run(const QString& program, const QStringList& arguments, QString* output = nullptr) const;

    QTemporaryDir m_dir;
    QString m_bin;
    bool m_asPostgres = false;
    bool m_running = false;
};

// Under CI a missing server fails the test; elsewhere it is skipped with the reason.
#define START_SCRATCH_POSTGRES(server)                                                                      \
    do {                                                                                                   \
        QString why_;                                                                                      \
        if (!(server).Running() && !(server).Start(&why_)) {                                               \
            if (qEnvironmentVariableIsSet("CI"))                                                           \
                FAIL() << "PostgreSQL is needed under CI: " << why_.toStdString();                         \
            GTEST_SKIP() << "PostgreSQL is not available: " << why_.toStdString();                         \
        }                                                                                                  \
    } while (false)
