// A list file: any contents loaded, saved and loaded again give the same entries, except that a
// line break inside an entry is saved as a space.
#include "FuzzSupport.h"

#include "profiles/ListFile.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = ScratchFolder() + QStringLiteral("/Banned.txt");
    {
        QFile out(path);
        REQUIRE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        REQUIRE(out.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    TextList first;
    LoadList(first, path);
    for (const QByteArray& entry : first)
        REQUIRE(!entry.isEmpty() && !entry.contains('\n'));
    REQUIRE(SaveList(path, first));
    TextList second;
    LoadList(second, path);
    for (QByteArray& entry : first)
        entry.replace('\r', ' ');
    REQUIRE(second == first);
    return 0;
}
