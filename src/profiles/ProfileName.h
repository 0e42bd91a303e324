#pragma once

#include <QByteArray>
#include <QString>

// Profile names become folder names under <program folder>/Profiles. They are 8-bit, compared
// in lower case, and must never lead outside the profiles folder.

constexpr qsizetype MaxProfileNameLength = 64;

// The name as stored: ASCII letters lower-cased, every other byte unchanged.
QByteArray NormalizeProfileName(const QByteArray& typed);

// Whether a (normalized) name can be a profile folder. When it cannot, *reason (if given)
// gets a sentence for the operator saying why.
bool IsValidProfileName(const QByteArray& name, QString* reason = nullptr);

// <programFolder>/Profiles
QString ProfilesFolder(const QString& programFolder);
// <programFolder>/Profiles/<name>; the name must be valid.
QString ProfileFolder(const QString& programFolder, const QByteArray& name);
// <programFolder>/Profiles/<name>/<fileName>; the name must be valid.
QString ProfileFile(const QString& programFolder, const QByteArray& name, const QByteArray& fileName);

// <programFolder>/Profiles/<name>/Settings.ini; the name must be valid.
QString SettingsFile(const QString& programFolder, const QByteArray& name);
