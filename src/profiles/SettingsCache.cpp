#include "profiles/SettingsCache.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

SettingsCache::Stamp SettingsCache::StampOf(const QString& file) {
    Stamp stamp;
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changed = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
#else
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
    return IniValue(Values(file), section, key);
}

IniValues SettingsCache::Values(const QString& file) {
    const Stamp stamp = StampOf(file);
    if (!stamp.exists)
        return {};
    auto cached = m_files.find(file);
    if (cached == m_files.end() || !(cached->stamp == stamp)) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = f.readAll();
        if (f.error() != QFileDevice::NoError)
            return {};
        if (cached == m_files.end()) {
            if (m_files.size() >= MaxFiles)
                m_files.clear();
            cached = m_files.insert(file, {});
        }
        // The times of the file as read: a change while reading shows at the next read.
        cached->stamp = stamp;
        cached->values = ParseIniValues(data);
    }
    return cached->values;
}
