#pragma once

#include "sharing/ListSetDatabase.h"

#include <QObject>
#include <QThread>

#include <memory>

// Moves a profile's lists between its text files and the list set its "Shared Lists" names:
// exporting writes the set's lists over the profile's own files; importing puts the files into the
// set, refusing a set that holds entries unless told to replace them. Runs on the caller's event
// loop and ends with Finished.
class ListSetTransfer : public QObject {
    Q_OBJECT
public:
    enum class Way { Export, Import, ImportReplacing };
    ListSetTransfer(const QString& programFolder, const QString& profile, Way way, QObject* parent = nullptr);
    ~ListSetTransfer() override;

    void Start();

signals:
    // status 0 when done; message says what was done or why not.
    void Finished(int status, const QString& message);

private:
    void Loaded(const ListSetLists& lists);

    QString m_programFolder;
    QString m_profile;
    Way m_way;
    QThread m_thread;
    std::unique_ptr<ListSetDatabase> m_database;
};
