// Saves a list file and a settings file in the folder given, over and over, each time as a new
// whole version, until it is killed; says "saving" on standard output once the first version of
// both is in place. The crash-safety test kills it at random moments after that.
#include "profiles/IniFile.h"
#include "profiles/ListFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QString list = folder.filePath(QStringLiteral("Safelist.txt"));
    const QString settings = folder.filePath(QStringLiteral("Settings.ini"));
    for (qint64 version = 0;; ++version) {
        const QByteArray v = QByteArray::number(version);
        TextList entries;
        for (int line = 0; line < 500; ++line)
            entries.append("version " + v + " line " + QByteArray::number(line));
        if (!SaveList(list, entries))
            return 1;
        // Every other version starts a new settings file, as a new profile does.
        if (version % 2 == 0)
            QFile::remove(settings);
        // A long value that grows the file past one block, and the version it belongs to.
        if (!WriteIniValue("Settings", "Filler", QByteArray(100, 'f') + v, settings) ||
            !WriteIniValue("Settings", "Version", v, settings))
            return 1;
        if (version == 0) {
            std::fputs("saving\n", stdout);
            std::fflush(stdout);
        }
    }
}
