#pragma once

#include "profiles/IniFile.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// Reads settings as ReadIniValue does, for the reads made at every join and leave: a file is
// parsed again only when it changed. Each read asks the file system for the file's identity, size
// and times, so a hand edit takes effect at the next read as before.
class SettingsCache {
public:
    struct Parsed {
        IniValues values;
        // Different for every parse of any file, so a holder of values drawn from one parse can
        // tell that they are still current.
        quint64 version = 0;
    };

    QByteArray Read(const QByteArray& section, const QByteArray& key, const QString& file);
    // Every value of the file, for a handler that needs several: one look at the file for all.
    const Parsed& Values(const QString& file);

private:
    struct Stamp {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modified = 0; // nanoseconds where the system has them
        qint64 changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        QByteArray encodedName; // the name as the file system takes it, made once
        Stamp stamp;
        Parsed parsed;
    };
    static Stamp StampOf(const QString& file, const QByteArray& encodedName);

    // One file for each loaded profile, which the operator chooses: a thousand bots are a thousand
    // entries. Emptied only past what no program loads, so the cost of a read never depends on how
    // many bots run.
    static constexpr qsizetype MaxFiles = 65536;
    QHash<QString, Entry> m_files;
    quint64 m_parses = 0;
    const Parsed m_missing{};
};
