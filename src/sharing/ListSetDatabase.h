#pragma once

#include "profiles/ListSetConnections.h"
#include "sharing/ListChange.h"

#include <QHash>
#include <QObject>
#include <QTimer>

class QSqlDatabase;

// The lists of a set as the database holds them, by shared list name, in their order there.
using ListSetLists = QHash<QByteArray, TextList>;

// One list set's database, on the worker thread: the database driver blocks, so this object lives
// on a thread of its own and is only called by queued calls (QMetaObject::invokeMethod). It keeps
// its connection open, tries again with growing waits when it is lost, listens for the changes
// other processes make and tells them, and stores this process's changes one transaction each.
class ListSetDatabase : public QObject {
    Q_OBJECT
public:
    // The schema this program writes; a database with a newer one is left alone.
    static constexpr int SchemaVersion = 1;
    static constexpr char NotifyChannel[] = "halcyon_lists";

    explicit ListSetDatabase(const ListSetConnection& connection);
    ~ListSetDatabase() override;

    // Each on the worker thread.
    void Open();
    void Store(const QList<ListChange>& changes);
    void Load();
    // Every list of the set replaced by these (an import); refused when the set holds entries and
    // replace is false.
    void Replace(const ListSetLists& lists, bool replace);
    void Close();

signals:
    void Reachable();
    void Unreachable(const QString& reason);
    // These changes are done with: in the database now (also those it had already), or refused.
    void Stored(const QList<QByteArray>& keys);
    // The database refused this change, and answers otherwise: it is not sent again.
    void Refused(const ListChange& change, const QString& reason);
    // The whole set, and the last change it holds.
    void Loaded(const ListSetLists& lists);
    // Changes other processes made, in the order the database holds them.
    void Changed(const QList<ListChange>& changes);
    void Replaced(bool done, const QString& message);

private:
    bool Connect(QString* error);
    bool MakeSchema(QString* error);
    bool Fetch();
    void Lost(const QString& reason);
    void RemoveConnection();
    QSqlDatabase Database() const;

    ListSetConnection m_connection;
    QString m_name; // of the driver's connection
    QTimer m_retry{this}; // children: they move to the worker thread with it
    QTimer m_heartbeat{this};
    int m_retryMs = 0;
    bool m_open = false;
    bool m_toldLost = false;
    qint64 m_lastSeen = 0; // the last change of the set that this process has
};
