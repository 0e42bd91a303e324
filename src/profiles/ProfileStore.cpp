/*
 * Picks the data folder, and lists, finds and creates profiles. A profile is listed when its
 * marker "<name>.txt" stands in the Profiles folder. CreateProfile makes the folder with
 * owner-only rights, then the empty list files and the settings, and writes the marker last. If
 * any step fails it removes the folder. FindProfile tests the marker path directly and falls back
 * to a full listing.
 */
#include "profiles/ProfileStore.h"

#include "profiles/ChatServers.h"
#include "profiles/IniFile.h"
#include "profiles/ListFile.h"
#include "profiles/OwnerOnly.h"
#include "profiles/Products.h"
#include "profiles/ProfileName.h"
#include "profiles/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>

QString DataFolder(const QString& executableFolder, const QString& userDataFolder) {
    // The portable layout wins whenever a Profiles folder stands beside the executable.
    return QFileInfo(ProfilesFolder(executableFolder)).isDir() ? executableFolder : userDataFolder;
}

QStringList ListProfiles(const QString& programFolder) {
    QDir folder(ProfilesFolder(programFolder));
    // Listing has a side effect: it creates the Profiles folder when missing.
    if (!folder.exists())
        QDir().mkpath(folder.path());
    // The "*.txt*" pattern matches names holding ".txt" anywhere after some text, e.g. "bob.txt"
    // and "bob.txt.bak"; sorted without regard to case.
    const QFileInfoList markers = folder.entryInfoList({QStringLiteral("*.txt*")}, QDir::Files,
                                                        QDir::Name | QDir::IgnoreCase);
    QStringList names;
    for (const QFileInfo& marker : markers)
        names.append(NormalizeProfileName(marker.fileName()).remove(QLatin1String(".txt")));
    return names;
}

QString FindProfile(const QString& programFolder, const QString& typedName) {
    const QString name = NormalizeProfileName(typedName);
    // A marker under the name as the program writes it is found without listing every profile:
    // a thousand loaded at a start would list the folder a thousand times.
    if (IsValidProfileName(name, nullptr) && QFileInfo(ProfileMarker(programFolder, name)).isFile())
        return name;
    // The listing also finds a marker whose file name differs in case, e.g. "Bob.txt" for "bob".
    return ListProfiles(programFolder).contains(name) ? name : QString();
}

QString CreateProfile(const QString& programFolder, const QString& typedName, QString* error,
                      NewSettings settings) {
    const QString name = NormalizeProfileName(typedName);
    if (!IsValidProfileName(name, error))
        return {};
    // Keeps the first reason: a message that SaveList already put in *error is not overwritten.
    auto fail = [error](const QString& text) {
        if (error && error->isEmpty())
            *error = text;
        return QString();
    };
    const QString folder = ProfileFolder(programFolder, name);
    const QString marker = ProfileMarker(programFolder, name);
    // Either the folder or the marker existing refuses, so an existing profile's lists are never
    // overwritten.
    if (QFileInfo::exists(folder) || QFileInfo::exists(marker))
        return fail(QStringLiteral("A profile named \"%1\" already exists.").arg(name));
    bool made = false;
    {
        // The folder will hold the account's password: no other user may even look into it.
        const OwnerOnlyCreation ownerOnly;
        // mkdir fails if the folder appeared since the check above, so two creations cannot share
        // one folder.
        made = QDir().mkpath(ProfilesFolder(programFolder)) && QDir().mkdir(folder);
    }
    if (!made)
        return fail(QStringLiteral("The folder for \"%1\" could not be created.").arg(name));

    bool ok = true;
    for (const char* file : {ListFileName::Database, ListFileName::Banned, ListFileName::Safelist,
                             ListFileName::TagBan, ListFileName::Binded})
        ok = ok && SaveList(ProfileFile(programFolder, name, file), {}, error);
    const QString settingsFile = SettingsFile(programFolder, name);
    if (settings == NewSettings::EveryKey) {
        for (const SettingsKey& key : SettingsKeys)
            ok = ok && WriteIniValue(key.section, key.name, key.newValue, settingsFile);
    } else {
        // The three starting keys: product, trigger and the first regional server.
        ok = ok && WriteIniValue("Login", "Product", NewProfileProduct, settingsFile) &&
             WriteIniValue("Settings", "Trigger", "!", settingsFile) &&
             WriteIniValue("Login", "Server", RegionalServers[0], settingsFile);
    }
    // Last, so that the profile is listed only once it is whole.
    ok = ok && SaveList(marker, {}, error);
    if (!ok) {
        // The marker is written only when everything else succeeded, so removing the folder is
        // enough to leave nothing listed.
        QDir(folder).removeRecursively();
        return fail(QStringLiteral("The profile \"%1\" could not be written.").arg(name));
    }
    return name;
}
