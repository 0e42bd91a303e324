// Profile names: a name that passes the check leads to a folder right inside the profiles folder,
// and normalizing it again changes nothing.
#include "FuzzSupport.h"

#include "profiles/ProfileName.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = NormalizeProfileName(typed);
    QString reason;
    if (!IsValidProfileName(name, &reason)) {
        REQUIRE(!reason.isEmpty());
        return 0;
    }
    REQUIRE(NormalizeProfileName(name) == name);
    const QString program = QStringLiteral("/program");
    const QString profiles = QDir::cleanPath(ProfilesFolder(program));
    for (const QString& path : {ProfileFolder(program, name), ProfileMarker(program, name)}) {
        const QString clean = QDir::cleanPath(path);
        REQUIRE(clean.startsWith(profiles + u'/'));
        REQUIRE(!clean.mid(profiles.size() + 1).contains(u'/'));
        REQUIRE(!clean.mid(profiles.size() + 1).contains(u'\\'));
    }
    return 0;
}
