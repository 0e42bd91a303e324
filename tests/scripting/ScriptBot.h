#pragma once

#include "support/ChannelBot.h"
#include "support/LogTexts.h"

#include "scripting/ScriptHost.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <memory>

// The channel bot with the program's script host; scripts go into the profile's "Scripts" folder
// as an operator puts them there, and are picked up by the folder's watcher.
class ScriptBot : public ChannelBot {
protected:
    QString Folder() const { return ProfileFile(dir.path(), "alpha", "Scripts"); }

    // Writes the file and waits until the bot has read it, the log line that says so included.
    void Install(const QString& name, const QByteArray& source, const QString& expect = QStringLiteral("loaded")) {
        QDir().mkpath(Folder());
        QSaveFile file(QDir(Folder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(source);
        ASSERT_TRUE(file.commit());
        const qsizetype before = Log().size();
        ASSERT_TRUE(WaitUntil([&] {
            const QStringList lines = Log().mid(before);
            return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
                return line.contains(name) && line.contains(expect);
            });
        })) << Log().mid(before).join('\n').toStdString();
    }

    QStringList Log() const { return LogTexts(slot->activityLog); }
    bool Logged(const QString& text) const { return Log().join('\n').contains(text); }

    void AddUser(const QByteArray& name, int level) {
        slot->userDatabase.Append(name + ' ' + QByteArray::number(level));
    }

    std::unique_ptr<ScriptHost> scripts = std::make_unique<ScriptHost>(host, commands);
};
