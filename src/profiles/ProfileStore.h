#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The four regional chat servers, US East first (the default of a new profile).
inline constexpr const char* RegionalServers[] = {"useast.battle.net", "uswest.battle.net",
                                                   "europe.battle.net", "asia.battle.net"};
inline constexpr const char* Products[] = {"STAR", "SEXP", "D2DV", "W2BN", "WAR3"};

// The profiles found in the profiles folder (creating the folder when it is missing): one name per
// marker file, lower-cased with every ".txt" removed, sorted by file name without regard to case.
QList<QByteArray> ListProfiles(const QString& programFolder);

// Creates a profile from the name as typed: its folder, marker file, empty list files and a settings
// file with its three starting keys. Refuses, creating nothing, a name that cannot be a folder and a
// profile that exists already (its lists are never replaced). Returns the stored name, or empty with
// a reason for the operator.
QByteArray CreateProfile(const QString& programFolder, const QByteArray& typedName, QString* error);
