/*
 * Runs a throwaway PostgreSQL server from the newest server programs installed under
 * /usr/lib/postgresql. Start finds those programs, makes a data folder with initdb, starts it
 * through Resume and creates the "halcyon" database. Stop and Resume take the same data down and
 * up, and m_running tells the destructor whether to stop it. The server listens only on a Unix
 * socket in SocketFolder at Port, with trust logon for the user "halcyon". initdb, pg_ctl and
 * createdb go through Run; Query calls psql itself.
 */
#include "ScratchPostgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The newest installed server's programs.
QString ServerPrograms() {
    // Folder names are version numbers, sorted by numeric value, highest first, so "16" is tried
    // before "15". The first folder holding both initdb and pg_ctl is chosen.
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& version : versions) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return {};
}

} // namespace

ScratchPostgres::ScratchPostgres() : m_dir(QDir::tempPath() + QStringLiteral("/halcyon-pg-XXXXXX")) {}

// The destructor body runs before m_dir is destroyed, so the server stops before its temporary
// folder goes away.
ScratchPostgres::~ScratchPostgres() {
    if (m_running)
        Stop();
}

bool ScratchPostgres::Run(const QString& program, const QStringList& arguments, QString* output) const {
    QProcess process;
    // Merged channels put error text into the same output the callers report.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(m_dir.path()); // one the server's user may enter
    // When the test runs as root, each server program runs as the postgres user through runuser.
    if (m_asPostgres)
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                                                             m_bin + QLatin1Char('/') + program} +
                                                     arguments);
    else
        process.start(m_bin + QLatin1Char('/') + program, arguments);
    const bool finished = process.waitForFinished(60000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    // Success needs all three: the process finished within 60 seconds, exited normally and
    // returned code 0.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool ScratchPostgres::Start(QString* why) {
    m_bin = ServerPrograms();
    if (m_bin.isEmpty()) {
        *why = QStringLiteral("no initdb and pg_ctl under /usr/lib/postgresql (Debian's postgresql)");
        return false;
    }
    if (!m_dir.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    // As root, the folder is handed to the postgres user, so that user can write the data folder.
    // If that user is missing, the server cannot start.
    if (geteuid() == 0) {
        const passwd* user = getpwnam("postgres");
        if (!user || chown(QFile::encodeName(m_dir.path()).constData(), user->pw_uid, user->pw_gid) != 0) {
            *why = QStringLiteral("running as root, and there is no \"postgres\" user to run the server");
            return false;
        }
        m_asPostgres = true;
    }
    QString output;
    // Creates superuser "halcyon" with trust authentication and UTF8 encoding; --no-sync skips
    // flushing to disk.
    if (!Run(QStringLiteral("initdb"), {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-U"),
                                        QStringLiteral("halcyon"), QStringLiteral("--auth=trust"), QStringLiteral("-E"),
                                        QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
             &output)) {
        *why = QStringLiteral("initdb failed: ") + output;
        return false;
    }
    if (!Resume()) {
        *why = QStringLiteral("the server did not start: ") + Query(QString());
        return false;
    }
    if (!Run(QStringLiteral("createdb"), {QStringLiteral("-h"), SocketFolder(), QStringLiteral("-p"), QString::number(Port),
                                          QStringLiteral("-U"), QStringLiteral("halcyon"), QStringLiteral("halcyon")},
             &output)) {
        *why = QStringLiteral("createdb failed: ") + output;
        return false;
    }
    return true;
}

bool ScratchPostgres::Resume() {
    // -w waits until the start completes. The server options set the socket folder, turn off TCP
    // (empty listen_addresses), set the port and switch fsync off.
    m_running = Run(QStringLiteral("pg_ctl"),
                    {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-l"),
                     m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-o"),
                     QStringLiteral("-k %1 -c listen_addresses= -p %2 -c fsync=off").arg(SocketFolder()).arg(Port),
                     QStringLiteral("start")});
    return m_running;
}

bool ScratchPostgres::Stop() {
    const bool stopped = Run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")),
                                                        QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                                                        QStringLiteral("stop")});
    // The server counts as running unless the stop succeeded, so a failed stop leaves the
    // destructor to try again.
    m_running = !stopped;
    return stopped;
}

bool ScratchPostgres::WriteConnections(const QString& programFolder, const QString& name, const QString& set) const {
    QFile file(QDir(programFolder).filePath(QStringLiteral("connections.ini")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The section is the connection name, and Set names the list set. Each line ends with CRLF.
    const QString text = QStringLiteral("[%1]\r\nHost=%2\r\nPort=%3\r\nDatabase=halcyon\r\nUser=halcyon\r\nSet=%4\r\n")
                             .arg(name, SocketFolder())
                             .arg(Port)
                             .arg(set);
    return file.write(text.toUtf8()) > 0;
}

QString ScratchPostgres::Query(const QString& sql) const {
    if (sql.isEmpty()) {
        QFile log(m_dir.filePath(QStringLiteral("server.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    }
    QProcess process;
    // -A and -t give bare unaligned values without headers, so a count comes back as just its
    // number.
    process.start(QStringLiteral("psql"), {QStringLiteral("-h"), SocketFolder(), QStringLiteral("-p"), QString::number(Port),
                                            QStringLiteral("-U"), QStringLiteral("halcyon"), QStringLiteral("-d"),
                                            QStringLiteral("halcyon"), QStringLiteral("-Atc"), sql});
    process.waitForFinished(30000);
    // Trimming removes psql's final newline. A query that fails or times out returns whatever
    // appeared on standard output, often an empty string.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
