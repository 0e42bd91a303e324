// The settings file: any contents read, then a key written and read back. The key reads back as
// written, every other value of the file reads as before, and a refused write changes no byte.
#include "FuzzSupport.h"

#include "profiles/IniFile.h"

#include <QFile>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A name as the file's reader takes it: without the spaces and tabs around it.
QByteArray Trimmed(const QByteArray& name) {
    qsizetype first = 0, last = name.size();
    while (first < last && (name[first] == ' ' || name[first] == '\t'))
        ++first;
    while (last > first && (name[last - 1] == ' ' || name[last - 1] == '\t'))
        --last;
    return name.mid(first, last - first);
}

// Every value but those of one key, by folded section and key name; sections without values left
// out, as a section that the write added holds only the key.
IniValues Without(IniValues values, const QByteArray& section, const QByteArray& key) {
    const QByteArray s = Trimmed(section).toLower();
    if (values.contains(s))
        values[s].remove(Trimmed(key).toLower());
    values.removeIf([](const auto& each) { return each.value().isEmpty(); });
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = ScratchFolder() + QStringLiteral("/Settings.ini");
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRandomLengthString(24);
    const std::string value = input.ConsumeRandomLengthString(300);
    const std::string file = input.ConsumeRemainingBytesAsString();
    const QByteArray s(section.data(), qsizetype(section.size()));
    const QByteArray k(key.data(), qsizetype(key.size()));
    const QByteArray v(value.data(), qsizetype(value.size()));
    const QByteArray before(file.data(), qsizetype(file.size()));

    QFile::remove(path);
    {
        QFile out(path);
        REQUIRE(out.open(QIODevice::WriteOnly));
        REQUIRE(out.write(before) == before.size());
    }
    const IniValues old = ParseIniValues(before);
    REQUIRE(ReadIniValue(s, k, path) == IniValue(old, s, k));

    if (!WriteIniValue(s, k, v, path)) {
        REQUIRE(Contents(path) == before);
        return 0;
    }
    const QByteArray after = Contents(path);
    // What was written reads back as a file holding only that line would read.
    QByteArray flat = v;
    for (char& c : flat)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    const IniValues alone = ParseIniValues("[" + Trimmed(s) + "]\r\n" + Trimmed(k) + "=" + flat + "\r\n");
    REQUIRE(IniValue(ParseIniValues(after), s, k) == IniValue(alone, s, k));
    REQUIRE(Without(ParseIniValues(after), s, k) == Without(old, s, k));
    return 0;
}
