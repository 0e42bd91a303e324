#include "profiles/ProfileStore.h"

#include "commands/ListFile.h"
#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"

#include <QDir>
#include <QFileInfo>

QList<QByteArray> ListProfiles(const QString& programFolder) {
    QDir folder(ProfilesFolder(programFolder));
    if (!folder.exists())
        QDir().mkpath(folder.path());
    const QFileInfoList markers = folder.entryInfoList({QStringLiteral("*.txt*")}, QDir::Files,
                                                        QDir::Name | QDir::IgnoreCase);
    QList<QByteArray> names;
    for (const QFileInfo& marker : markers)
        names.append(NormalizeProfileName(marker.fileName().toLatin1()).replace(".txt", ""));
    return names;
}

QByteArray CreateProfile(const QString& programFolder, const QByteArray& typedName, QString* error) {
    const QByteArray name = NormalizeProfileName(typedName);
    if (!IsValidProfileName(name, error))
        return {};
    const QString folder = ProfileFolder(programFolder, name);
    if (QFileInfo::exists(folder)) {
        if (error)
            *error = QStringLiteral("A profile named \"%1\" already exists.").arg(QString::fromLatin1(name));
        return {};
    }
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("The folder for \"%1\" could not be created.").arg(QString::fromLatin1(name));
        return {};
    }
    const QString marker = ProfilesFolder(programFolder) + QLatin1Char('/') + QString::fromLatin1(name) +
                           QStringLiteral(".txt");
    bool ok = SaveList(marker, {}, error);
    for (const char* file : {ListFileName::Database, ListFileName::Banned, ListFileName::Safelist,
                             ListFileName::TagBan, ListFileName::Binded})
        ok = ok && SaveList(ProfileFile(programFolder, name, file), {}, error);
    const QString settings = SettingsFile(programFolder, name);
    ok = ok && WriteIniValue("Login", "Product", "SEXP", settings) &&
         WriteIniValue("Settings", "Trigger", "!", settings) &&
         WriteIniValue("Login", "Server", RegionalServers[0], settings);
    if (!ok) {
        if (error && error->isEmpty())
            *error = QStringLiteral("The settings of \"%1\" could not be written.").arg(QString::fromLatin1(name));
        return {};
    }
    return name;
}
