// Lines of chat from users of the database, through the command processor, against a program
// folder of its own: nothing is written outside the profiles folder, every file stays where a
// profile's files belong, and the settings file keeps its sections and its logon values.
#include "FuzzSupport.h"

#include "bot/BotHost.h"
#include "bot/ProfileLoader.h"
#include "commands/CommandProcessor.h"
#include "profiles/IniFile.h"
#include "profiles/ListFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"

#include <QDirIterator>

namespace {

const QByteArray Logon[][2] = {{"Server", "127.0.0.1:1"}, {"Username", "HalcyonBot"}, {"Password", "Secret1"}};

void MakeProfiles(const QString& program) {
    QString error;
    for (const char* name : {"alpha", "beta"}) {
        REQUIRE(CreateProfile(program, QString::fromLatin1(name), &error) == QLatin1String(name));
        const QString settings = SettingsFile(program, QString::fromLatin1(name));
        for (const auto& [key, value] : Logon)
            REQUIRE(WriteIniValue("Login", key, value, settings));
        REQUIRE(SaveList(ProfileFile(program, QString::fromLatin1(name), ListFileName::Database),
                         {"owner 100", "helper 50", "guest 1"}));
    }
}

// Whether a path below the program folder is one of a profile's files or folders, its logs included.
bool BelongsToAProfile(const QString& relative) {
    const QStringList parts = relative.split(u'/');
    if (parts == QStringList{QStringLiteral("Profiles")})
        return true;
    if (parts.size() < 2 || parts[0] != QLatin1String("Profiles") || parts.size() > 4)
        return false;
    // Deeper than a profile's own files, only its logs.
    if (parts.size() == 4 && parts[2] != QLatin1String("Logs"))
        return false;
    QString name = parts[1];
    if (parts.size() == 2 && name.endsWith(QLatin1String(".txt")) && !QFileInfo(relative).isDir())
        name.chop(4);
    return IsValidProfileName(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QDir root(ScratchFolder());
    const QString program = root.filePath(QStringLiteral("program"));
    QDir(program).removeRecursively();
    REQUIRE(QDir().mkpath(program));
    MakeProfiles(program);
    {
        BotHost host(program);
        CommandProcessor commands(host);
        REQUIRE(LoadNewProfile(host, QStringLiteral("alpha")) == 1);
        const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
        const char* speakers[] = {"owner", "helper", "guest"};
        for (qsizetype i = 0; i < lines.size() && i < 16; ++i)
            host.EnterCommand(1, speakers[i % 3], lines[i]);
    }
    DeleteLeftovers();

    REQUIRE(root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) ==
            QStringList{QStringLiteral("program")});
    QDirIterator files(program, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString relative = QDir(program).relativeFilePath(files.next());
        if (!BelongsToAProfile(relative)) {
            std::fprintf(stderr, "outside a profile: %s\n", qPrintable(relative));
            REQUIRE(false);
        }
    }
    for (const char* name : {"alpha", "beta"}) {
        QFile file(SettingsFile(program, QString::fromLatin1(name)));
        REQUIRE(file.open(QIODevice::ReadOnly));
        const IniValues values = ParseIniValues(file.readAll());
        for (auto section = values.cbegin(); section != values.cend(); ++section)
            REQUIRE(section.key() == "login" || section.key() == "settings");
        for (const auto& [key, value] : Logon)
            REQUIRE(IniValue(values, "Login", key) == value);
    }
    return 0;
}
