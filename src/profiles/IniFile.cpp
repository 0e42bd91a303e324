#include "profiles/IniFile.h"

#include "profiles/AsciiFold.h"
#include "profiles/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QSet>

#include <optional>

namespace {

quint64 writeCount = 0;
constexpr char LineEnd[] = "\r\n";

struct Line {
    QByteArray text; // without its line end
    QByteArray end;  // "\r\n", "\n", or empty for a last line without one
};

constexpr char Bom[] = "\xEF\xBB\xBF";

// Lines end in CR LF, LF or a lone CR; each keeps its own end so that a rewrite changes no other
// line. A byte order mark is no part of the first line: it is kept apart and written back.
QList<Line> SplitLines(QByteArray data, QByteArray* bom) {
    if (data.startsWith(Bom)) {
        *bom = Bom;
        data.remove(0, 3);
    }
    QList<Line> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (c != '\r' && c != '\n')
            continue;
        const qsizetype endSize = (c == '\r' && i + 1 < data.size() && data.at(i + 1) == '\n') ? 2 : 1;
        lines.append({data.mid(start, i - start), data.mid(i, endSize)});
        i += endSize - 1;
        start = i + 1;
    }
    if (start < data.size())
        lines.append({data.mid(start), {}});
    return lines;
}

// Cuts a value to its first max bytes, but never inside a UTF-8 sequence: a character that would
// be cut in two is left out whole.
QByteArray CutValue(const QByteArray& value, qsizetype max) {
    if (value.size() <= max)
        return value;
    auto isContinuation = [&value](qsizetype i) { return (quint8(value.at(i)) & 0xC0) == 0x80; };
    qsizetype lead = max - 1;
    while (lead > 0 && lead > max - 4 && isContinuation(lead))
        --lead;
    const auto first = quint8(value.at(lead));
    const qsizetype length = first >= 0xF0 && first <= 0xF4 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 1;
    if (first < 0xC2 || first > 0xF4 || lead + length <= max || lead + length > value.size())
        return value.left(max);
    for (qsizetype i = lead + 1; i < lead + length; ++i)
        if (!isContinuation(i))
            return value.left(max); // not UTF-8 here: the bytes are cut as they are
    return value.left(lead);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray TrimBlanks(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin)))
        ++begin;
    while (end > begin && IsBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool SameName(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldAscii(a.at(i)) != FoldAscii(b.at(i)))
            return false;
    }
    return true;
}

std::optional<QByteArray> SectionName(const QByteArray& text) {
    const QByteArray trimmed = TrimBlanks(text);
    if (!trimmed.startsWith('['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return TrimBlanks(trimmed.mid(1, close - 1));
}

// Where a key lives, or would be added, in the lines of a file.
struct Location {
    qsizetype section = -1;    // the section's header line
    qsizetype lastFilled = -1; // the section's last non-blank line
    qsizetype key = -1;        // the key's line
};

Location Find(const QList<Line>& lines, const QByteArray& section, const QByteArray& key) {
    Location at;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& text = lines.at(i).text;
        if (const auto name = SectionName(text)) {
            if (at.section >= 0)
                break;
            if (SameName(*name, section))
                at.section = at.lastFilled = i;
            continue;
        }
        if (at.section < 0)
            continue;
        if (!TrimBlanks(text).isEmpty())
            at.lastFilled = i;
        const qsizetype eq = text.indexOf('=');
        if (at.key < 0 && eq >= 0 && SameName(TrimBlanks(text.left(eq)), key))
            at.key = i;
    }
    return at;
}

bool IsUsableName(const QByteArray& name) {
    if (name.isEmpty())
        return false;
    for (char c : name) {
        if (c == ']' || c == '=' || c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return true;
}

QByteArray ReadWhole(const QString& file, bool* ok) {
    QFile f(file);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    const QByteArray data = f.readAll();
    *ok = f.error() == QFileDevice::NoError;
    return data;
}

QByteArray Join(const QList<Line>& lines, const QByteArray& bom) {
    QByteArray data = bom;
    for (const Line& line : lines)
        data += line.text + line.end;
    return data;
}

} // namespace

IniValues ParseIniValues(const QByteArray& data) {
    QByteArray bom;
    IniValues values;
    QSet<QByteArray> seen;
    QHash<QByteArray, QByteArray>* section = nullptr; // none before the first section
    for (const Line& line : SplitLines(data, &bom)) {
        if (const auto name = SectionName(line.text)) {
            const QByteArray folded = name->toLower();
            // Only the first copy of a section counts.
            section = seen.contains(folded) ? nullptr : &values[folded];
            seen.insert(folded);
            continue;
        }
        const qsizetype eq = line.text.indexOf('=');
        if (!section || eq < 0)
            continue;
        const QByteArray key = TrimBlanks(line.text.left(eq)).toLower();
        if (!section->contains(key))
            section->insert(key, CutValue(TrimBlanks(line.text.mid(eq + 1)), MaxIniValueBytes));
    }
    return values;
}

QByteArray IniValue(const IniValues& values, const QByteArray& section, const QByteArray& key) {
    return values.value(TrimBlanks(section).toLower()).value(TrimBlanks(key).toLower());
}

QByteArray ReadIniValue(const QByteArray& section, const QByteArray& key, const QString& file) {
    bool ok = false;
    const QByteArray data = ReadWhole(file, &ok);
    return ok ? IniValue(ParseIniValues(data), section, key) : QByteArray();
}

bool WriteIniValue(const QByteArray& section, const QByteArray& key, const QByteArray& value,
                   const QString& file) {
    const QByteArray sectionName = TrimBlanks(section);
    const QByteArray keyName = TrimBlanks(key);
    // A key line starting with "[" would read back as a section header once the value holds a "]".
    if (!IsUsableName(sectionName) || !IsUsableName(keyName) || keyName.startsWith('['))
        return false;

    ++writeCount;
    // One line per value: line breaks and NULs become spaces rather than being refused, so a
    // pasted value with a stray line end is still stored.
    QByteArray flat = value;
    for (char& c : flat) {
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    }

    const QFileInfo info(file);
    if (!info.absoluteDir().exists())
        return false;
    const bool existed = info.exists();
    QList<Line> lines;
    QByteArray bom;
    if (existed) {
        bool ok = false;
        lines = SplitLines(ReadWhole(file, &ok), &bom);
        if (!ok)
            return false;
    }

    // A line we add after must be ended first, or the two would run together.
    auto endLine = [&lines](qsizetype i) {
        if (i >= 0 && lines[i].end.isEmpty())
            lines[i].end = LineEnd;
    };
    const Location at = Find(lines, sectionName, keyName);
    if (at.key >= 0) {
        Line& line = lines[at.key];
        line.text = TrimBlanks(line.text.left(line.text.indexOf('='))) + '=' + flat;
        line.end = LineEnd;
    } else if (at.section >= 0) {
        endLine(at.lastFilled);
        lines.insert(at.lastFilled + 1, {keyName + '=' + flat, LineEnd});
    } else {
        endLine(lines.size() - 1);
        lines.append({'[' + sectionName + ']', LineEnd});
        lines.append({keyName + '=' + flat, LineEnd});
    }

    // The file holds the account password. A new one is QSaveFile's temporary file made
    // owner-only as it is created, so that no other user can open it before the password is in
    // it, nor find it empty after a crash: it appears whole or not at all. QSaveFile carries an
    // existing file's permissions over.
    QSaveFile out(file);
    const QByteArray data = Join(lines, bom);
    bool opened = false;
    {
        const OwnerOnlyCreation ownerOnly;
        opened = out.open(QIODevice::WriteOnly);
    }
    return opened && (existed || out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) &&
           out.write(data) == data.size() && out.commit();
}

quint64 IniWriteCount() { return writeCount; }
