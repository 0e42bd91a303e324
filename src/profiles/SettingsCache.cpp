/*
 * Caches parsed settings files by path, and parses a file again only when its stamp differs from
 * the one its last parse was taken under. The stamp holds whether the file exists, its identity,
 * its size and its times. Values asks the file system on every call; Read is a lookup in its
 * result. A missing or unreadable file gives the shared empty m_missing.
 */
#include "profiles/SettingsCache.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

SettingsCache::Stamp SettingsCache::StampOf(const QString& file, const QByteArray& encodedName) {
    Stamp stamp;
#ifdef Q_OS_UNIX
    Q_UNUSED(file);
    struct stat info {};
    if (::stat(encodedName.constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changed = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
#else
    // Elsewhere the times are in milliseconds and device and inode stay 0.
    Q_UNUSED(encodedName);
    const QFileInfo info(file);
    if (!info.exists())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modified = info.lastModified().toMSecsSinceEpoch();
    stamp.changed = info.metadataChangeTime().toMSecsSinceEpoch();
#endif
    return stamp;
}

QByteArray SettingsCache::Read(const QByteArray& section, const QByteArray& key, const QString& file) {
    return IniValue(Values(file).values, section, key);
}

const SettingsCache::Parsed& SettingsCache::Values(const QString& file) {
    auto entry = m_files.find(file);
    if (entry == m_files.end()) {
        // When full, every entry is dropped at once rather than one at a time.
        if (m_files.size() >= MaxFiles)
            m_files.clear();
        entry = m_files.insert(file, {QFile::encodeName(file), {}, {}});
    }
    const Stamp stamp = StampOf(file, entry->encodedName);
    if (!stamp.exists) {
        // Storing the missing stamp means a file that comes back differs and is parsed again.
        entry->stamp = stamp;
        return m_missing;
    }
    if (!(entry->stamp == stamp)) {
        QFile f(file);
        // A failed open or read keeps the old stamp, so the next call tries again.
        if (!f.open(QIODevice::ReadOnly))
            return m_missing;
        const QByteArray data = f.readAll();
        if (f.error() != QFileDevice::NoError)
            return m_missing;
        // The times of the file as read: a change while reading shows at the next read.
        entry->stamp = stamp;
        // One counter serves every file, so no two parses share a version.
        entry->parsed = {ParseIniValues(data), ++m_parses};
    }
    return entry->parsed;
}
