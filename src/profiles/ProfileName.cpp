#include "profiles/ProfileName.h"

namespace {

bool Refuse(QString* reason, const QString& text) {
    if (reason)
        *reason = text;
    return false;
}

} // namespace

QByteArray NormalizeProfileName(const QByteArray& typed) {
    QByteArray name = typed;
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return name;
}

bool IsValidProfileName(const QByteArray& name, QString* reason) {
    if (name.isEmpty())
        return Refuse(reason, QStringLiteral("A profile name cannot be empty."));
    if (name.size() > MaxProfileNameLength)
        return Refuse(
            reason,
            QStringLiteral("A profile name can be at most %1 characters long.").arg(MaxProfileNameLength));
    if (name.contains('/') || name.contains('\\'))
        return Refuse(reason, QStringLiteral("A profile name cannot contain \"/\" or \"\\\"."));
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return Refuse(reason, QStringLiteral("A profile name cannot contain control characters."));
    }
    // ":" names a drive or an alternate data stream on Windows.
    if (name.contains(':'))
        return Refuse(reason, QStringLiteral("A profile name cannot contain \":\"."));
    if (name.contains(".."))
        return Refuse(reason, QStringLiteral("A profile name cannot contain \"..\"."));
    // Windows drops leading and trailing spaces and dots, so "a." would be the folder "a";
    // this also refuses ".".
    const char first = name.front();
    const char last = name.back();
    if (first == ' ' || first == '.' || last == ' ' || last == '.')
        return Refuse(reason, QStringLiteral("A profile name cannot begin or end with a space or a dot."));
    return true;
}

QString ProfilesFolder(const QString& programFolder) {
    return programFolder + QStringLiteral("/Profiles");
}

QString ProfileFolder(const QString& programFolder, const QByteArray& name) {
    return ProfilesFolder(programFolder) + u'/' + QString::fromLatin1(name);
}

QString ProfileFile(const QString& programFolder, const QByteArray& name, const QByteArray& fileName) {
    return ProfileFolder(programFolder, name) + u'/' + QString::fromLatin1(fileName);
}

QString SettingsFile(const QString& programFolder, const QByteArray& name) {
    return ProfileFile(programFolder, name, "Settings.ini");
}
