// A script of random text, loaded into a bot's profile and told random events: it never crashes
// the program, never runs past its budget or its memory cap, and leaves nothing in the program
// folder but its own file and its store. The text before the first line "--events" is the
// script; each line after it is an event (its first byte picks the kind, the rest is its text).
#include "FuzzSupport.h"

#include "bot/BotHost.h"
#include "bot/ProfileLoader.h"
#include "commands/AddedCommands.h"
#include "commands/CommandProcessor.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"
#include "scripting/Script.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf("\n--events\n");
    const QByteArray source = split < 0 ? input : input.left(split);
    const QList<QByteArray> events = split < 0 ? QList<QByteArray>{} : input.mid(split + 10).split('\n');

    const QDir root(ScratchFolder());
    const QString program = root.filePath(QStringLiteral("program"));
    QDir(program).removeRecursively();
    QString error;
    REQUIRE(CreateProfile(program, QStringLiteral("alpha"), &error) == QLatin1String("alpha"));
    const QString folder = ProfileFile(program, QStringLiteral("alpha"), "Scripts");
    REQUIRE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("fuzz.lua"));
    {
        QFile file(path);
        REQUIRE(file.open(QIODevice::WriteOnly) && file.write(source) == source.size());
    }
    {
        BotHost host(program);
        CommandProcessor commands(host);
        REQUIRE(LoadNewProfile(host, QStringLiteral("alpha")) == 1);
        Script script(ScriptPlace{host, 1, commands.Added()}, path);
        QElapsedTimer clock;
        clock.start();
        script.Start();
        for (qsizetype i = 0; i < events.size() && i < 8; ++i) {
            const QByteArray& line = events[i];
            const QByteArray text = line.mid(1);
            ScriptEventFields fields;
            fields.name = QByteArrayView(text).first(std::min<qsizetype>(text.size(), 16));
            fields.text = text;
            fields.product = "RATS";
            const auto kind = ScriptEvent(line.isEmpty() ? 0 : quint8(line[0]) % int(ScriptEvent::Count));
            script.Tell(kind, fields);
            // Its commands, run as a user of the database would.
            for (const AddedCommand* command : commands.Added().Of(1))
                commands.ExecuteCommand(1, "owner", "100", command->name + ' ' + text);
        }
        REQUIRE(script.MemoryUsed() <= 8u << 20);
        // Each call stops at its budget: nine calls, and commands, take well under the run's limit.
        REQUIRE(clock.elapsed() < 8000);
    }
    DeleteLeftovers();

    QDirIterator files(program, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString relative = QDir(program).relativeFilePath(files.next());
        const bool expected = relative == QLatin1String("Profiles/alpha/Scripts/fuzz.lua") ||
                              relative == QLatin1String("Profiles/alpha/Scripts/fuzz.store") ||
                              !relative.startsWith(QLatin1String("Profiles/alpha/Scripts/"));
        if (!expected || relative.contains(QLatin1String(".."))) {
            std::fprintf(stderr, "unexpected file: %s\n", qPrintable(relative));
            REQUIRE(false);
        }
    }
    return 0;
}
