#include "sharing/ListSetDatabase.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {

constexpr int FirstRetryMs = 1000;
// A database back from a restart is found within seconds; a try costs it one refused connection.
constexpr int LongestRetryMs = 10000;
// A missed notice, or a connection lost while idle, shows by then.
constexpr int HeartbeatMs = 5000;
// A key for the lock that makes one process at a time create or upgrade the tables.
constexpr qint64 SchemaLock = 0x48616c6379;
// Changes are kept this long for processes that were away; one away longer loads the whole set.
constexpr int KeepChangesDays = 7;

// Each step brings the schema from its index to the next version.
const char* const SchemaSteps[] = {
    "CREATE TABLE halcyon_changes (id bigserial PRIMARY KEY, list_set text NOT NULL, change_key text NOT NULL UNIQUE,"
    " list text NOT NULL, op text NOT NULL, entry bytea NOT NULL, origin text NOT NULL,"
    " made timestamptz NOT NULL DEFAULT now());"
    "CREATE INDEX halcyon_changes_by_set ON halcyon_changes (list_set, id);"
    "CREATE TABLE halcyon_entries (id bigserial PRIMARY KEY, list_set text NOT NULL, list text NOT NULL,"
    " entry bytea NOT NULL);"
    // By a digest of the entry: an index row of the entry itself has a size limit that a long
    // phrase would pass.
    "CREATE INDEX halcyon_entries_by_entry ON halcyon_entries (list_set, list, md5(entry));",
};
static_assert(std::size(SchemaSteps) == ListSetDatabase::SchemaVersion);

QString ErrorOf(const QSqlQuery& query) { return query.lastError().text().simplified(); }

// Every value reaches the server as a bound parameter; a statement without values is run as it is
// (the driver cannot prepare those that make tables).
bool Run(QSqlQuery& query, const char* sql, const QVariantList& values = {}) {
    if (values.isEmpty())
        return query.exec(QString::fromLatin1(sql));
    if (!query.prepare(QString::fromLatin1(sql)))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

} // namespace

ListSetDatabase::ListSetDatabase(const ListSetConnection& connection)
    : m_connection(connection), m_name(QStringLiteral("halcyon-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &ListSetDatabase::Open);
    m_heartbeat.setInterval(HeartbeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, [this] { Fetch(); });
}

ListSetDatabase::~ListSetDatabase() { Close(); }

QSqlDatabase ListSetDatabase::Database() const { return QSqlDatabase::database(m_name, false); }

void ListSetDatabase::Close() {
    m_retry.stop();
    m_heartbeat.stop();
    m_open = false;
    RemoveConnection();
}

void ListSetDatabase::RemoveConnection() {
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = Database();
        db.close();
    } // no handle may outlive the connection's removal
    QSqlDatabase::removeDatabase(m_name);
}

bool ListSetDatabase::Connect(QString* error) {
    RemoveConnection();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!db.isValid()) {
        *error = QStringLiteral("the PostgreSQL driver of Qt is missing (libqt6sql6-psql)");
        return false;
    }
    db.setHostName(m_connection.host);
    db.setPort(m_connection.port);
    db.setDatabaseName(m_connection.database);
    db.setUserName(m_connection.user);
    db.setPassword(m_connection.password);
    // A server that went away is noticed within seconds, not at the system's TCP timeout.
    db.setConnectOptions(QStringLiteral("sslmode=%1;connect_timeout=5;keepalives_idle=10;keepalives_interval=3;"
                                        "keepalives_count=3;application_name=halcyon")
                             .arg(m_connection.sslMode));
    if (!db.open()) {
        *error = db.lastError().text().simplified();
        return false;
    }
    QSqlQuery query(db);
    Run(query, "SET client_min_messages TO warning"); // no notices on standard error
    // A database too slow to answer counts as away: the change waits in the journal, and the
    // program can always end.
    Run(query, "SET statement_timeout TO 10000");
    if (!MakeSchema(error))
        return false;
    Run(query, "DELETE FROM halcyon_changes WHERE made < now() - make_interval(days => ?)", {KeepChangesDays});
    QSqlDriver* driver = db.driver();
    if (!driver->subscribeToNotification(QLatin1String(NotifyChannel))) {
        *error = driver->lastError().text().simplified();
        return false;
    }
    connect(driver, &QSqlDriver::notification, this, [this](const QString&, QSqlDriver::NotificationSource, const QVariant& payload) {
        // "<id> <list> <set>": only this set's news are fetched.
        const QString text = payload.toString();
        if (text.section(QLatin1Char(' '), 2) == m_connection.listSet && text.section(QLatin1Char(' '), 0, 0).toLongLong() > m_lastSeen)
            Fetch();
    });
    return true;
}

bool ListSetDatabase::MakeSchema(QString* error) {
    QSqlDatabase db = Database();
    QSqlQuery query(db);
    const auto fail = [&] {
        *error = ErrorOf(query);
        db.rollback();
        return false;
    };
    if (!db.transaction())
        return fail();
    if (!Run(query, "SELECT pg_advisory_xact_lock(?)", {SchemaLock}) ||
        !Run(query, "CREATE TABLE IF NOT EXISTS halcyon_schema (version integer NOT NULL)") ||
        !Run(query, "SELECT coalesce(max(version), 0) FROM halcyon_schema") || !query.next())
        return fail();
    int version = query.value(0).toInt();
    if (version > SchemaVersion) {
        db.rollback();
        *error = QStringLiteral("the database holds lists of a newer program (schema %1; this one knows %2)")
                     .arg(version)
                     .arg(SchemaVersion);
        return false;
    }
    for (; version < SchemaVersion; ++version)
        if (!query.exec(QString::fromLatin1(SchemaSteps[version])))
            return fail();
    if (!Run(query, "DELETE FROM halcyon_schema") || !Run(query, "INSERT INTO halcyon_schema (version) VALUES (?)", {version}))
        return fail();
    return db.commit() || fail();
}

void ListSetDatabase::Open() {
    if (m_open)
        return;
    QString error;
    if (!Connect(&error)) {
        Lost(error);
        return;
    }
    m_open = true;
    m_retryMs = 0;
    m_toldLost = false;
    m_heartbeat.start();
    emit Reachable();
}

void ListSetDatabase::Lost(const QString& reason) {
    m_open = false;
    m_heartbeat.stop();
    if (!m_toldLost) {
        m_toldLost = true;
        emit Unreachable(reason);
    }
    m_retryMs = m_retryMs == 0 ? FirstRetryMs : std::min(m_retryMs * 2, LongestRetryMs);
    m_retry.start(m_retryMs);
}

void ListSetDatabase::Store(const QList<ListChange>& changes) {
    if (!m_open)
        return; // sent again once the database is back
    QSqlDatabase db = Database();
    QList<QByteArray> stored;
    for (const ListChange& change : changes) {
        QSqlQuery query(db);
        bool done = db.transaction();
        // One writer of a set at a time: its changes are committed in the order of their numbers,
        // so "everything after the last one seen" never skips one.
        done = done && Run(query, "SELECT pg_advisory_xact_lock(hashtext(?))", {m_connection.listSet});
        done = done && Run(query,
                           "INSERT INTO halcyon_changes (list_set, change_key, list, op, entry, origin) "
                           "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (change_key) DO NOTHING RETURNING id",
                           {m_connection.listSet, QString::fromLatin1(change.key), QString::fromLatin1(change.list),
                            change.add ? QStringLiteral("add") : QStringLiteral("remove"), change.entry,
                            QString::fromLatin1(change.origin)});
        if (done && query.next()) {
            const qint64 id = query.value(0).toLongLong();
            done = change.add ? Run(query, "INSERT INTO halcyon_entries (list_set, list, entry) VALUES (?, ?, ?)",
                                    {m_connection.listSet, QString::fromLatin1(change.list), change.entry})
                              : Run(query,
                                    "DELETE FROM halcyon_entries WHERE id = (SELECT id FROM halcyon_entries WHERE "
                                    "list_set = ? AND list = ? AND md5(entry) = md5(?::bytea) AND entry = ? ORDER BY id LIMIT 1)",
                                    {m_connection.listSet, QString::fromLatin1(change.list), change.entry, change.entry});
            done = done && Run(query, "SELECT pg_notify(?, ?)",
                               {QLatin1String(NotifyChannel),
                                QStringLiteral("%1 %2 %3").arg(id).arg(QString::fromLatin1(change.list), m_connection.listSet)});
        }
        if (!done || !db.commit()) {
            const QString reason = done ? db.lastError().text().simplified() : ErrorOf(query);
            db.rollback();
            // A database that still answers refused this change itself: sending it again would
            // hold up every change after it.
            QSqlQuery alive(db);
            if (!Run(alive, "SELECT 1")) {
                Lost(reason);
                break;
            }
            emit Refused(change, reason);
        }
        stored.append(change.key);
    }
    if (!stored.isEmpty())
        emit Stored(stored);
}

void ListSetDatabase::Load() {
    if (!m_open)
        return;
    QSqlDatabase db = Database();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    ListSetLists lists;
    bool done = db.transaction() && Run(query, "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ") &&
                Run(query, "SELECT coalesce(max(id), 0) FROM halcyon_changes WHERE list_set = ?", {m_connection.listSet}) &&
                query.next();
    qint64 last = done ? query.value(0).toLongLong() : 0;
    done = done && Run(query, "SELECT list, entry FROM halcyon_entries WHERE list_set = ? ORDER BY id", {m_connection.listSet});
    while (done && query.next()) {
        const QByteArray list = query.value(0).toString().toLatin1();
        if (SharedListNames().contains(list))
            lists[list].append(query.value(1).toByteArray());
    }
    if (!done || !db.commit()) {
        const QString reason = ErrorOf(query);
        db.rollback();
        Lost(reason);
        return;
    }
    // Lists the set does not hold yet are empty ones.
    for (const QByteArray& name : SharedListNames())
        lists[name];
    m_lastSeen = last;
    emit Loaded(lists);
}

bool ListSetDatabase::Fetch() {
    if (!m_open)
        return false;
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    QList<ListChange> changes;
    bool reload = false;
    if (!Run(query,
             "SELECT id, list, op, entry, origin FROM halcyon_changes WHERE list_set = ? AND id > ? ORDER BY id LIMIT 10000",
             {m_connection.listSet, m_lastSeen})) {
        Lost(ErrorOf(query));
        return false;
    }
    while (query.next()) {
        m_lastSeen = query.value(0).toLongLong();
        ListChange change{{}, query.value(1).toString().toLatin1(), query.value(2).toString() == QLatin1String("add"),
                          query.value(3).toByteArray(), query.value(4).toString().toLatin1()};
        if (SharedListNames().contains(change.list))
            changes.append(change);
        else if (change.list == "all")
            reload = true; // an import replaced the set
    }
    if (reload) {
        Load();
        return m_open;
    }
    if (!changes.isEmpty())
        emit Changed(changes);
    return true;
}

void ListSetDatabase::Replace(const ListSetLists& lists, bool replace) {
    if (!m_open) {
        emit Replaced(false, QStringLiteral("the database is unreachable"));
        return;
    }
    QSqlDatabase db = Database();
    QSqlQuery query(db);
    const auto fail = [&](const QString& why) {
        db.rollback();
        emit Replaced(false, why);
    };
    if (!db.transaction() || !Run(query, "SELECT pg_advisory_xact_lock(hashtext(?))", {m_connection.listSet}) ||
        !Run(query, "SELECT count(*) FROM halcyon_entries WHERE list_set = ?", {m_connection.listSet}) || !query.next())
        return fail(ErrorOf(query));
    const qint64 held = query.value(0).toLongLong();
    if (held > 0 && !replace)
        return fail(QStringLiteral("the set \"%1\" holds %2 entries already; --replace replaces them").arg(m_connection.listSet).arg(held));
    if (!Run(query, "DELETE FROM halcyon_entries WHERE list_set = ?", {m_connection.listSet}))
        return fail(ErrorOf(query));
    qint64 count = 0;
    for (const QByteArray& name : SharedListNames()) {
        const TextList entries = lists.value(name);
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO halcyon_entries (list_set, list, entry) VALUES (?, ?, ?)")))
            return fail(ErrorOf(insert));
        for (const QByteArray& entry : entries) {
            insert.addBindValue(m_connection.listSet);
            insert.addBindValue(QString::fromLatin1(name));
            insert.addBindValue(entry);
            if (!insert.exec())
                return fail(ErrorOf(insert));
            ++count;
        }
    }
    // Every process of the set loads it again: a change numbered after all it has seen says so.
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!Run(query,
             "INSERT INTO halcyon_changes (list_set, change_key, list, op, entry, origin) VALUES (?, ?, 'all', 'replace', ''::bytea, '') "
             "RETURNING id",
             {m_connection.listSet, key}) ||
        !query.next())
        return fail(ErrorOf(query));
    const qint64 id = query.value(0).toLongLong();
    if (!Run(query, "SELECT pg_notify(?, ?)", {QLatin1String(NotifyChannel), QStringLiteral("%1 all %2").arg(id).arg(m_connection.listSet)}) ||
        !db.commit())
        return fail(ErrorOf(query));
    emit Replaced(true, QStringLiteral("%1 entries are in the set \"%2\" now.").arg(count).arg(m_connection.listSet));
}
