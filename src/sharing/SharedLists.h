#pragma once

#include "bot/ListSharing.h"
#include "profiles/ListSetConnections.h"
#include "sharing/ListSetDatabase.h"

#include <QDateTime>
#include <QObject>
#include <QThread>

#include <map>
#include <memory>

class BotHost;

// The slots whose profiles name a list set in "Shared Lists": their lists are the set's. Each slot
// decides from its lists in memory as before; a change it makes is kept in its journal file until
// the database has it, and the changes other processes make reach its lists when the database tells
// them. The databases live on one worker thread; this side never waits for them. A slot's set
// becoming reachable or not is told as a change of the slot's state (BotHost::SlotStateChanged).
class SharedLists : public QObject, public ListSharing {
    Q_OBJECT
public:
    // The file beside a profile's settings that keeps the changes the database does not have yet,
    // and the folder that keeps the set's lists as this process last knew them.
    static constexpr char JournalFileName[] = "SharedLists.journal";
    static constexpr char CacheFolderName[] = "Shared Lists";

    explicit SharedLists(BotHost& host, QObject* parent = nullptr);
    ~SharedLists() override;

    void Attach(int slot) override;
    QString ListPath(int slot, const char* fileName) const override;
    void ListSaved(int slot, const char* fileName, const TextList& lines) override;
    QString SetOf(int slot) const override;
    QString Describe(int slot) const override;

    // Whether the slot's set is reachable now.
    bool Reachable(int slot) const;

signals:
    // A list of the slot took a change made by another profile of the set.
    void ListChanged(int slot, const QByteArray& list);

private:
    struct Set {
        ListSetConnection connection;
        std::unique_ptr<ListSetDatabase> database; // on the worker thread
        bool reachable = false;
        bool toldUnreachable = false;
        QDateTime unreachableSince;
    };
    struct SlotLink {
        QString set; // key of m_sets
        std::map<QByteArray, TextList> known; // each list as the set last had it with this slot's changes
        QList<ListChange> waiting;            // not yet in the database, oldest first
    };

    Set* SetFor(const ListSetConnection& connection);
    void Reached(const QString& key);
    void LostSet(const QString& key, const QString& reason);
    void StoredIn(const QString& key, const QList<QByteArray>& changes);
    void LoadedSet(const QString& key, const ListSetLists& lists);
    void ChangedInSet(const QString& key, const QList<ListChange>& changes, int except = 0);
    // Puts the lines into the slot's list of that name, and into its cached file.
    void SetList(int slot, SlotLink& link, const QByteArray& list, const TextList& lines);
    void WriteJournal(int slot, const SlotLink& link);
    void Send(Set& set, const QList<ListChange>& changes);
    std::vector<int> SlotsOn(const QString& key) const;

    BotHost& m_host;
    QThread m_thread;
    const QByteArray m_origin; // this process, in the changes it makes
    std::map<QString, Set> m_sets;
    std::map<int, SlotLink> m_slots;
};
