/*
 * Runs one export or import of a profile's shared lists against the list set its "Shared Lists"
 * setting names, with a ListSetDatabase on a thread of its own. Start reads the connection, moves
 * the database to that thread and queues Open. Once the database reports Reachable, an export
 * queues Load and an import queues Replace with the profile's files. Every outcome is reported
 * through Finished: a failed setting, Unreachable, Replaced, or Loaded once it has written the
 * files.
 */
#include "sharing/ListSetTransfer.h"

#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"

#include <QTimer>

ListSetTransfer::ListSetTransfer(const QString& programFolder, const QString& profile, Way way, QObject* parent)
    : QObject(parent), m_programFolder(programFolder), m_profile(profile), m_way(way) {}

ListSetTransfer::~ListSetTransfer() {
    // The unique_ptr gives the object up, so it is not deleted here on a thread it no longer lives
    // on; deleteLater runs once the worker thread finishes. When Start never made a database,
    // nothing is connected.
    if (ListSetDatabase* database = m_database.release())
        connect(&m_thread, &QThread::finished, database, &QObject::deleteLater);
    m_thread.quit();
    m_thread.wait();
}

void ListSetTransfer::Start() {
    const auto finish = [this](int status, const QString& message) {
        // Deferred with a zero timer, so even early failures reach Finished after Start has
        // returned, and the caller's handlers see them from its event loop.
        QTimer::singleShot(0, this, [this, status, message] { emit Finished(status, message); });
    };
    const QString name = QString::fromUtf8(ReadIniValue("Settings", "Shared Lists", SettingsFile(m_programFolder, m_profile)));
    if (name.isEmpty())
        return finish(1, QStringLiteral("the profile \"%1\" names no connection in \"Shared Lists\".").arg(m_profile));
    QString error;
    const std::optional<ListSetConnection> connection = ReadListSetConnection(m_programFolder, name, &error);
    if (!connection)
        return finish(1, error);
    m_database = std::make_unique<ListSetDatabase>(*connection);
    ListSetDatabase* database = m_database.get();
    // Moved before the thread starts, so Open and every later call run on the worker thread, and
    // its signals come back queued to this object.
    database->moveToThread(&m_thread);
    connect(database, &ListSetDatabase::Unreachable, this, [this, connection](const QString& reason) {
        emit Finished(1, QStringLiteral("the list set \"%1\" is unreachable: %2").arg(connection->listSet, reason));
    });
    connect(database, &ListSetDatabase::Loaded, this, &ListSetTransfer::Loaded);
    connect(database, &ListSetDatabase::Replaced, this,
            [this](bool done, const QString& message) { emit Finished(done ? 0 : 1, message); });
    connect(database, &ListSetDatabase::Reachable, this, [this, database] {
        if (m_way == Way::Export) {
            QMetaObject::invokeMethod(database, &ListSetDatabase::Load, Qt::QueuedConnection);
            return;
        }
        ListSetLists lists;
        for (const QByteArray& list : SharedListNames())
            LoadList(lists[list], ProfileFile(m_programFolder, m_profile, SharedListFileName(list).constData()));
        // Only ImportReplacing lets the set's entries be overwritten; a plain Import leaves
        // Replace to refuse a set that already holds entries.
        const bool replace = m_way == Way::ImportReplacing;
        // A lambda because Replace takes arguments; the lambda holds a copy of the lists for the
        // queued call.
        QMetaObject::invokeMethod(database, [database, lists, replace] { database->Replace(lists, replace); },
                                  Qt::QueuedConnection);
    });
    m_thread.start();
    QMetaObject::invokeMethod(database, &ListSetDatabase::Open, Qt::QueuedConnection);
}

// Writes each shared list over the profile's file. A list the set lacks comes out empty from
// value() and so empties its file. The first failed save ends with status 1, with earlier files
// already written. The count sums every list, so lists of 3 and 5 entries report 8.
void ListSetTransfer::Loaded(const ListSetLists& lists) {
    qint64 count = 0;
    for (const QByteArray& list : SharedListNames()) {
        QString error;
        const TextList entries = lists.value(list);
        if (!SaveList(ProfileFile(m_programFolder, m_profile, SharedListFileName(list).constData()), entries, &error)) {
            emit Finished(1, error);
            return;
        }
        count += entries.size();
    }
    emit Finished(0, QStringLiteral("%1 entries of the set are in the profile's list files now.").arg(count));
}
