/*
 * Links bot slots to shared list sets. Each distinct host, port, database and set gets one
 * ListSetDatabase on a single worker thread, and every slot naming it shares that one. A list a
 * slot saves is compared with its known copy into changes. Those changes are journalled to disk,
 * applied at once to the set's other slots here, and queued to the database. Stored trims the
 * journals. Loaded and Changed rewrite the slots' lists from the database, with changes not yet
 * stored laid over them. Reachable and Unreachable decide whether changes are sent, and each
 * outage is logged once.
 */
#include "sharing/SharedLists.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/SlotTimers.h"
#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

namespace {

// Joins the fields with '|', e.g. host h, port 5432, database d and set s give "h|5432|d|s";
// connections that differ only in other fields share one Set.
QString KeyOf(const ListSetConnection& c) {
    return QStringLiteral("%1|%2|%3|%4").arg(c.host).arg(c.port).arg(c.database, c.listSet);
}

} // namespace

SharedLists::SharedLists(BotHost& host, QObject* parent)
    : QObject(parent), m_host(host), m_origin(QUuid::createUuid().toByteArray(QUuid::WithoutBraces)) {
    // Registered because these types cross threads in queued signals and calls.
    qRegisterMetaType<QList<ListChange>>();
    qRegisterMetaType<ListSetLists>();
    qRegisterMetaType<ListChange>();
    m_thread.setObjectName(QStringLiteral("shared lists"));
    m_thread.start();
}

SharedLists::~SharedLists() {
    // Cleared first, so the host stops calling into this object while it is taken down.
    m_host.SetListSharing(nullptr);
    // Each database closes on its own thread, which ends once they have.
    for (auto& [key, set] : m_sets) {
        ListSetDatabase* database = set.database.release();
        connect(&m_thread, &QThread::finished, database, &QObject::deleteLater);
    }
    m_thread.quit();
    m_thread.wait();
}

// Returns the existing Set for the key or builds one. Pointers into the std::map stay valid while
// other sets are added. The handlers capture the key rather than the Set.
SharedLists::Set* SharedLists::SetFor(const ListSetConnection& connection) {
    const QString key = KeyOf(connection);
    auto found = m_sets.find(key);
    if (found != m_sets.end())
        return &found->second;
    Set& set = m_sets[key];
    set.connection = connection;
    set.database = std::make_unique<ListSetDatabase>(connection);
    ListSetDatabase* database = set.database.get();
    database->moveToThread(&m_thread);
    connect(database, &ListSetDatabase::Reachable, this, [this, key] { Reached(key); });
    connect(database, &ListSetDatabase::Unreachable, this, [this, key](const QString& reason) { LostSet(key, reason); });
    connect(database, &ListSetDatabase::Stored, this, [this, key](const QList<QByteArray>& keys) { StoredIn(key, keys); });
    // Logged in every slot on the set; the change stays in the local lists only.
    connect(database, &ListSetDatabase::Refused, this, [this, key](const ListChange& change, const QString& reason) {
        for (int slot : SlotsOn(key))
            m_host.LogLine(slot, LogColour::Red,
                           QStringLiteral("The list set \"%1\" refused a change of %2, kept here only: %3")
                               .arg(m_sets.at(key).connection.listSet,
                                    QString::fromLatin1(SharedListFileName(change.list)), reason));
    });
    connect(database, &ListSetDatabase::Loaded, this, [this, key](const ListSetLists& lists) { LoadedSet(key, lists); });
    connect(database, &ListSetDatabase::Changed, this,
            [this, key](const QList<ListChange>& changes) { ChangedInSet(key, changes); });
    QMetaObject::invokeMethod(database, &ListSetDatabase::Open, Qt::QueuedConnection);
    return &set;
}

void SharedLists::Attach(int slot) {
    const QString setting =
        QString::fromUtf8(ReadIniValue("Settings", "Shared Lists", m_host.SettingsPath(slot))).trimmed();
    // Any earlier link is dropped, so attaching again starts fresh; the state change is announced
    // only when a link is lost and none replaces it.
    const bool wasLinked = m_slots.erase(slot) > 0;
    if (setting.isEmpty()) {
        if (wasLinked)
            emit m_host.SlotStateChanged(slot);
        return;
    }
    QString error;
    const std::optional<ListSetConnection> connection = ReadListSetConnection(m_host.ProgramFolder(), setting, &error);
    // Without a readable connection the slot stays unlinked, and its lists are its profile's
    // files.
    if (!connection) {
        m_host.LogLine(slot, LogColour::Red, QStringLiteral("%1. The lists are the profile's files.").arg(error));
        emit m_host.SlotStateChanged(slot);
        return;
    }
    const QString folder = ProfileFolder(m_host.ProgramFolder(), m_host.ProfileName(slot));
    Set* set = SetFor(*connection);
    // The link must exist before ListPath is used below, since ListPath returns an empty path for
    // unlinked slots.
    SlotLink& link = m_slots[slot];
    link.set = KeyOf(*connection);
    // New on a set: until the set is first read, the profile guards with its own lists.
    if (!QDir(folder).exists(QLatin1String(CacheFolderName)) && QDir(folder).mkpath(QLatin1String(CacheFolderName)))
        for (const QByteArray& list : SharedListNames()) {
            const QByteArray fileName = SharedListFileName(list);
            QFile::copy(ProfileFile(m_host.ProgramFolder(), m_host.ProfileName(slot), fileName.constData()),
                        ListPath(slot, fileName.constData()));
        }
    // The set as this process last knew it, with its own changes: what the slot is about to load.
    for (const QByteArray& list : SharedListNames())
        LoadList(link.known[list], ListPath(slot, SharedListFileName(list).constData()));
    // Changes a previous run made that the database never confirmed.
    QFile journal(QDir(folder).filePath(QLatin1String(JournalFileName)));
    if (journal.open(QIODevice::ReadOnly)) {
        bool ok = false;
        link.waiting = ParseJournal(journal.readAll(), &ok);
        if (!ok) {
            // Kept aside for a person to read: the next change would write over it.
            const QString aside = journal.fileName() + QStringLiteral(".broken");
            journal.close();
            // An older ".broken" file is removed first, because QFile::rename does not write over
            // an existing file.
            QFile::remove(aside);
            QFile::rename(journal.fileName(), aside);
            m_host.LogLine(slot, LogColour::Red,
                           QStringLiteral("%1 cannot be read; it is kept as %2 and its changes are not sent.")
                               .arg(QLatin1String(JournalFileName), QFileInfo(aside).fileName()));
        }
        // Retagged with this run's origin, so the database's report of them is recognised as this
        // process's own and skipped.
        for (ListChange& change : link.waiting)
            change.origin = m_origin;
    }
    m_host.LogLine(slot, LogColour::Yellow, QStringLiteral("The lists are the set \"%1\" (%2).").arg(set->connection.listSet, set->connection.Where()));
    // Only when another slot already reached the set; otherwise Reached sends and loads later.
    if (set->reachable) {
        Send(*set, link.waiting);
        QMetaObject::invokeMethod(set->database.get(), &ListSetDatabase::Load, Qt::QueuedConnection);
    }
    emit m_host.SlotStateChanged(slot);
}

QString SharedLists::ListPath(int slot, const char* fileName) const {
    if (!m_slots.count(slot) || SharedListOf(fileName).isEmpty())
        return {};
    return QDir(ProfileFolder(m_host.ProgramFolder(), m_host.ProfileName(slot)))
        .filePath(QLatin1String(CacheFolderName) + QLatin1Char('/') + QLatin1String(fileName));
}

// The known copy is updated even when nothing differs. The journal is written before sending, so a
// change survives a restart until StoredIn removes it. Other slots of this process get it at once.
void SharedLists::ListSaved(int slot, const char* fileName, const TextList& lines) {
    const auto found = m_slots.find(slot);
    const QByteArray list = SharedListOf(fileName);
    if (found == m_slots.end() || list.isEmpty())
        return;
    SlotLink& link = found->second;
    const QList<ListChange> changes = ListDifference(list, link.known[list], lines, m_origin);
    link.known[list] = lines;
    if (changes.isEmpty())
        return;
    link.waiting += changes;
    WriteJournal(slot, link);
    // The other profiles of this process on the same set have it at once.
    ChangedInSet(link.set, changes, slot);
    Send(m_sets.at(link.set), changes);
}

void SharedLists::Send(Set& set, const QList<ListChange>& changes) {
    // While unreachable, changes simply stay in waiting; Reached sends them all.
    if (!set.reachable || changes.isEmpty())
        return;
    ListSetDatabase* database = set.database.get();
    QMetaObject::invokeMethod(database, [database, changes] { database->Store(changes); }, Qt::QueuedConnection);
}

std::vector<int> SharedLists::SlotsOn(const QString& key) const {
    std::vector<int> linked;
    for (const auto& [slot, link] : m_slots)
        if (link.set == key)
            linked.push_back(slot);
    return linked;
}

// Each slot's waiting changes are sent again, including ones that may already have been queued. A
// full Load follows because changes made elsewhere during the outage were not heard.
void SharedLists::Reached(const QString& key) {
    Set& set = m_sets.at(key);
    set.reachable = true;
    for (int slot : SlotsOn(key)) {
        if (set.toldUnreachable)
            m_host.LogLine(slot, LogColour::Green,
                           QStringLiteral("The list set \"%1\" is reachable again; %2 changes made meanwhile are sent.")
                               .arg(set.connection.listSet)
                               .arg(m_slots.at(slot).waiting.size()));
        Send(set, m_slots.at(slot).waiting);
        emit m_host.SlotStateChanged(slot);
    }
    set.toldUnreachable = false;
    QMetaObject::invokeMethod(set.database.get(), &ListSetDatabase::Load, Qt::QueuedConnection);
}

void SharedLists::LostSet(const QString& key, const QString& reason) {
    Set& set = m_sets.at(key);
    // Set to false on every report, but logged only the first time; unreachableSince keeps the
    // time of that first report for Describe.
    set.reachable = false;
    if (set.toldUnreachable)
        return;
    set.toldUnreachable = true;
    set.unreachableSince = QDateTime::currentDateTime();
    for (int slot : SlotsOn(key)) {
        m_host.LogLine(slot, LogColour::Red,
                       QStringLiteral("The list set \"%1\" is unreachable: %2. The bot goes on with the lists it has; "
                                      "its changes wait until the set is back.")
                           .arg(set.connection.listSet, reason));
        emit m_host.SlotStateChanged(slot);
    }
}

void SharedLists::StoredIn(const QString& key, const QList<QByteArray>& keys) {
    for (int slot : SlotsOn(key)) {
        SlotLink& link = m_slots.at(slot);
        const qsizetype before = link.waiting.size();
        // Stored keys can belong to any slot on the set, so every linked slot is trimmed. The
        // journal is rewritten only when something was removed, and it is deleted once waiting is
        // empty.
        link.waiting.removeIf([&](const ListChange& change) { return keys.contains(change.key); });
        if (link.waiting.size() != before)
            WriteJournal(slot, link);
    }
}

void SharedLists::LoadedSet(const QString& key, const ListSetLists& lists) {
    const std::vector<int> linked = SlotsOn(key);
    // What this process changed that the database does not have yet stays changed.
    QList<ListChange> waiting;
    for (int slot : linked)
        waiting += m_slots.at(slot).waiting;
    qsizetype entries = 0;
    for (const TextList& lines : lists)
        entries += lines.size();
    for (int slot : linked) {
        SlotLink& link = m_slots.at(slot);
        m_host.LogLine(slot, LogColour::Green,
                       QStringLiteral("The list set \"%1\" is read: %2 entries.").arg(m_sets.at(key).connection.listSet).arg(entries));
        for (const QByteArray& list : SharedListNames()) {
            TextList lines = lists.value(list);
            for (const ListChange& change : waiting)
                if (change.list == list)
                    ApplyChange(lines, change);
            // Only lists that differ from the known copy are reassigned, so unchanged lists raise
            // no ListChanged.
            if (lines != link.known[list])
                SetList(slot, link, list, lines);
        }
    }
}

void SharedLists::ChangedInSet(const QString& key, const QList<ListChange>& changes, int except) {
    for (int slot : SlotsOn(key)) {
        if (slot == except)
            continue;
        SlotLink& link = m_slots.at(slot);
        std::map<QByteArray, TextList> touched;
        for (const ListChange& change : changes) {
            // Told back by the database: this process has it already.
            if (except == 0 && change.origin == m_origin)
                continue;
            // Each list touched starts once from the known copy and takes all its changes in
            // order; SetList then runs once for each list.
            auto [at, fresh] = touched.try_emplace(change.list);
            if (fresh)
                at->second = link.known[change.list];
            ApplyChange(at->second, change);
        }
        for (const auto& [list, lines] : touched)
            SetList(slot, link, list, lines);
    }
}

void SharedLists::SetList(int slot, SlotLink& link, const QByteArray& list, const TextList& lines) {
    BotSlot* botSlot = m_host.Slot(slot);
    // Without a bot slot nothing is updated, not even the known copy.
    if (!botSlot)
        return;
    link.known[list] = lines;
    const QByteArray fileName = SharedListFileName(list);
    if (ModerationList* held = botSlot->ListOf(fileName.constData())) {
        held->Assign(lines);
    } else {
        // Any list not held as a ModerationList goes to tempBans, assigned with the current UTC
        // time, and its timers are scheduled again.
        botSlot->tempBans.Assign(lines, QDateTime::currentDateTimeUtc());
        m_host.Timers().ScheduleTempBans(*botSlot);
    }
    QString error;
    // A failed cache write is only logged; the slot's lists in memory already hold the lines.
    if (!::SaveList(ListPath(slot, fileName.constData()), lines, &error))
        m_host.LogLine(slot, LogColour::Red, error);
    emit ListChanged(slot, list);
}

void SharedLists::WriteJournal(int slot, const SlotLink& link) {
    const QString path =
        QDir(ProfileFolder(m_host.ProgramFolder(), m_host.ProfileName(slot))).filePath(QLatin1String(JournalFileName));
    // No waiting changes means no journal file, so the next Attach reads none.
    if (link.waiting.isEmpty()) {
        QFile::remove(path);
        return;
    }
    // QSaveFile writes to a temporary file and replaces the journal only on commit, so a failed
    // write leaves the previous journal whole.
    QSaveFile file(path);
    const QByteArray text = JournalText(link.waiting);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        m_host.LogLine(slot, LogColour::Red,
                       QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
}

QString SharedLists::SetOf(int slot) const {
    const auto found = m_slots.find(slot);
    // Empty for a slot that is not linked.
    return found == m_slots.end() ? QString() : m_sets.at(found->second.set).connection.listSet;
}

bool SharedLists::Reachable(int slot) const {
    const auto found = m_slots.find(slot);
    return found != m_slots.end() && m_sets.at(found->second.set).reachable;
}

QString SharedLists::Describe(int slot) const {
    const auto found = m_slots.find(slot);
    if (found == m_slots.end())
        return QStringLiteral("Lists: the profile's files.");
    const Set& set = m_sets.at(found->second.set);
    if (set.reachable)
        return QStringLiteral("Lists: the set \"%1\" (%2), reachable.").arg(set.connection.listSet, set.connection.Where());
    // The " since" time appears only once the outage has been logged by LostSet.
    return QStringLiteral("Lists: the set \"%1\" (%2), unreachable%3; %4 changes wait.")
        .arg(set.connection.listSet, set.connection.Where(),
             set.toldUnreachable ? QStringLiteral(" since ") + set.unreachableSince.toString(QStringLiteral("HH:mm:ss"))
                                 : QString())
        .arg(found->second.waiting.size());
}
