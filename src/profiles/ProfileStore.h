#pragma once

#include <QString>
#include <QStringList>

// The folder that holds Profiles/: the executable's own folder when a Profiles folder stands in it
// (the portable layout), else the user's data folder.
QString DataFolder(const QString& executableFolder, const QString& userDataFolder);

// The profiles found in the profiles folder (creating the folder when it is missing): one name per
// marker file, lower-cased with every ".txt" removed, sorted by file name without regard to case.
// Every name that CreateProfile accepts lists back as itself.
QStringList ListProfiles(const QString& programFolder);

// What a new settings file holds: the three keys that the profile windows start a profile with,
// or every key the program reads (SettingsKeys), for an operator who sets a profile up by editing it.
enum class NewSettings { StartingKeys, EveryKey };

// Creates a profile from the name as typed: its folder with empty list files and a settings file
// with its new settings, then its marker file, so that a listed profile is always whole.
// Refuses, creating nothing, a name that cannot be a profile and a profile that exists already (its
// lists are never replaced); a creation that fails part way removes what it made. Returns the
// stored name, or empty with a reason for the operator.
QString CreateProfile(const QString& programFolder, const QString& typedName, QString* error,
                      NewSettings settings = NewSettings::StartingKeys);

// The stored name of the profile that a typed name stands for, found as the listing finds it
// (without regard to case); empty when there is no such profile.
QString FindProfile(const QString& programFolder, const QString& typedName);
