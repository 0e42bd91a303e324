/*
 * Normalizes and checks profile names and builds the paths that derive from them. A name is
 * normalized by lower-casing; IsValidProfileName then runs its checks in a fixed order and reports
 * the first one that fails. The path builders only join strings, so the caller must have checked
 * the name first.
 */
#include "profiles/ProfileName.h"

namespace {

// Same pattern as Fail elsewhere: an optional reason, then false.
bool Refuse(QString* reason, const QString& text) {
    if (reason)
        *reason = text;
    return false;
}

// C0 controls, DEL, C1 controls, and the Unicode line and paragraph separators.
bool IsControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029;
}

} // namespace

QString NormalizeProfileName(const QString& typed) { return typed.toLower(); }

bool IsValidProfileName(const QString& name, QString* reason) {
    if (name.isEmpty())
        return Refuse(reason, QStringLiteral("A profile name cannot be empty."));
    // Counts UTF-16 code units, so each character outside the Basic Multilingual Plane uses two of
    // the 64.
    if (name.size() > MaxProfileNameLength)
        return Refuse(
            reason,
            QStringLiteral("A profile name can be at most %1 characters long.").arg(MaxProfileNameLength));
    // Refuses unpaired surrogates, which would not convert to a file name.
    if (!QStringView(name).isValidUtf16())
        return Refuse(reason, QStringLiteral("A profile name must be valid text."));
    if (name.contains(u'/') || name.contains(u'\\'))
        return Refuse(reason, QStringLiteral("A profile name cannot contain \"/\" or \"\\\"."));
    if (std::any_of(name.begin(), name.end(), IsControl))
        return Refuse(reason, QStringLiteral("A profile name cannot contain control characters."));
    // ":" names a drive or an alternate data stream on Windows.
    if (name.contains(u':'))
        return Refuse(reason, QStringLiteral("A profile name cannot contain \":\"."));
    // Refused anywhere in the name, "a..b" included, not only as a whole path part.
    if (name.contains(QLatin1String("..")))
        return Refuse(reason, QStringLiteral("A profile name cannot contain \"..\"."));
    // The listing drops every ".txt" from a marker file's name, so such a name would list as another.
    if (name.contains(QLatin1String(".txt"), Qt::CaseInsensitive))
        return Refuse(reason, QStringLiteral("A profile name cannot contain \".txt\"."));
    // Windows drops leading and trailing spaces and dots, so "a." would be the folder "a";
    // this also refuses ".".
    const QChar first = name.front();
    // The name is not empty here, so front and back exist.
    const QChar last = name.back();
    if (first == u' ' || first == u'.' || last == u' ' || last == u'.')
        return Refuse(reason, QStringLiteral("A profile name cannot begin or end with a space or a dot."));
    return true;
}

// Joined with "/", which Qt takes as the separator on every platform.
QString ProfilesFolder(const QString& programFolder) { return programFolder + QStringLiteral("/Profiles"); }

QString ProfileFolder(const QString& programFolder, const QString& name) {
    return ProfilesFolder(programFolder) + u'/' + name;
}

QString ProfileMarker(const QString& programFolder, const QString& name) {
    return ProfileFolder(programFolder, name) + QStringLiteral(".txt");
}

QString ProfileFile(const QString& programFolder, const QString& name, const char* fileName) {
    return ProfileFolder(programFolder, name) + u'/' + QLatin1String(fileName);
}

QString ProfileLockFile(const QString& programFolder, const QString& name) {
    return ProfileFile(programFolder, name, "Halcyon.lock");
}

QString SettingsFile(const QString& programFolder, const QString& name) {
    return ProfileFile(programFolder, name, "Settings.ini");
}
