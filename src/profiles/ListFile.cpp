/*
 * Saves and loads the per-profile list files as CR LF lines of raw bytes, and copies one list to
 * several bound profiles. SaveList builds the whole file in memory and hands it to QSaveFile, so
 * an old file is replaced only when the commit succeeds. LoadList splits on LF, drops one CR
 * before it and skips empty lines. SaveToBinded checks the file name against the shared lists,
 * then checks each bound name before saving to its path. It stops at the first failure, so
 * profiles earlier in the list already hold the new list.
 */
#include "profiles/ListFile.h"

#include "profiles/ProfileName.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

// Sets the error text when one is wanted and returns false, so that a caller can end with "return
// Fail(...)".
bool Fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

// A refused name may hold line breaks; they must not reach a chat reply or a log line.
QString Printable(const QString& name) {
    // Each code unit below 0x20, and DEL, becomes "?": "a\nb" prints as "a?b".
    QString text = name;
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'?';
    }
    return text;
}

} // namespace

bool SaveList(const QString& path, const TextList& list, QString* error) {
    QByteArray data;
    for (const QByteArray& entry : list) {
        QByteArray line = entry;
        // Without this an entry holding a line break would load back as two entries.
        line.replace('\r', ' ').replace('\n', ' ');
        data += line + "\r\n";
    }
    QSaveFile file(path);
    // An open, a short write or a failed commit each report here. Without a commit, QSaveFile
    // discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return Fail(error, QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString());
    return true;
}

void LoadList(TextList& list, const QString& path) {
    list.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    qsizetype start = 0;
    while (start < data.size()) {
        // Trace of "ab\r\n\r\ncd": "ab" keeps its CR LF out; the next line is a lone CR, which
        // leaves no bytes and is skipped; "cd" has no LF, so it runs to the end.
        qsizetype lf = data.indexOf('\n', start);
        qsizetype next = lf + 1;
        if (lf < 0)
            lf = next = data.size();
        else if (lf > start && data.at(lf - 1) == '\r')
            --lf;
        if (lf > start)
            list.append(data.mid(start, lf - start));
        start = next;
    }
}

bool IsBindableList(const char* fileName) {
    for (const char* shared : {ListFileName::Database, ListFileName::Locked, ListFileName::TagBan,
                               ListFileName::Phraseban, ListFileName::Banned}) {
        if (qstrcmp(fileName, shared) == 0)
            return true;
    }
    return false;
}

bool SaveToBinded(const QString& programFolder, const QStringList& bound, const char* fileName,
                  const TextList& list, QString* error) {
    if (!IsBindableList(fileName)) {
        return Fail(error, QStringLiteral("\"%1\" is not a list that bound profiles share.")
                               .arg(Printable(QString::fromUtf8(fileName))));
    }
    const qsizetype count = bound.size();
    for (qsizetype i = 0; i < count; ++i) {
        // Normalized and checked before ProfileFile joins the name into a path, so "../x" or a
        // name holding "/" never becomes a path.
        const QString name = NormalizeProfileName(bound.at(i));
        QString reason;
        if (!IsValidProfileName(name, &reason)) {
            return Fail(error, QStringLiteral("The bound profile \"%1\" was refused: %2")
                                   .arg(Printable(name), reason));
        }
        // SaveList has already filled in *error.
        if (!SaveList(ProfileFile(programFolder, name, fileName), list, error))
            return false;
    }
    return true;
}
