#pragma once

#include <QString>

// Profile names are Unicode text; each becomes a folder under <program folder>/Profiles and a
// marker file "<name>.txt" beside it, stored as the platform's file names. A name is lower-cased
// when it is created, and must never lead outside the profiles folder.

// Characters, not bytes: 64 of them stay well inside every file system's limit on a name, also
// with the marker's ".txt".
constexpr qsizetype MaxProfileNameLength = 64;

// The name as stored: lower-cased.
QString NormalizeProfileName(const QString& typed);

// Whether a (normalized) name can be a profile. When it cannot, *reason (if given) gets a
// sentence for the operator saying why.
bool IsValidProfileName(const QString& name, QString* reason = nullptr);

// <programFolder>/Profiles
QString ProfilesFolder(const QString& programFolder);
// <programFolder>/Profiles/<name>; the name must be valid.
QString ProfileFolder(const QString& programFolder, const QString& name);
// <programFolder>/Profiles/<name>.txt, the file that makes the profile appear in the listing.
QString ProfileMarker(const QString& programFolder, const QString& name);
// <programFolder>/Profiles/<name>/<fileName>; the name must be valid.
QString ProfileFile(const QString& programFolder, const QString& name, const char* fileName);
// <programFolder>/Profiles/<name>/Halcyon.lock, held by the program that has the profile loaded.
QString ProfileLockFile(const QString& programFolder, const QString& name);
// <programFolder>/Profiles/<name>/Settings.ini; the name must be valid.
QString SettingsFile(const QString& programFolder, const QString& name);
