// halcyon-cli: the bots without a window, for a machine nobody watches.
#include "bot/BotHost.h"
#include "bot/ProfileLoader.h"
#include "bot/SettingValues.h"
#include "bot/Version.h"
#include "cli/QuitSignals.h"
#include "cli/SecretLine.h"
#include "cli/StdinConsole.h"
#include "cli/StdoutLog.h"
#include "commands/CommandProcessor.h"
#include "scripting/ScriptHost.h"
#include "sharing/ListSetTransfer.h"
#include "sharing/SharedLists.h"
#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"
#include "profiles/SettingsKeys.h"
#include "web/WebAccess.h"
#include "web/WebPanel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

#include <csignal>
#include <memory>

namespace {

// The --help text: main replaces %1 with the user's data folder and %2 with KnownKeys() before the
// parser shows it.
const char Description[] =
    "Runs Halcyon's chat bots without a window: loads each profile named, connects it, and keeps it\n"
    "in its channel as the windowed program does.\n"
    "\n"
    "Every line of every profile's log goes to standard output as \"[profile] (time) text\", and to\n"
    "the profile's Logs/YYYY-MM-DD.txt as always. Lines of the program itself start with\n"
    "\"[Halcyon]\".\n"
    "\n"
    "Standard input is the operator's input line:\n"
    "  text              said in the channel by the current profile (the first one named, at first)\n"
    "  //command         runs a bot command with full access (//help lists them); its replies\n"
    "                    are written to the log\n"
    "  /trigger X        sets the current profile's trigger\n"
    "  /master NAME      gives NAME full access on the current profile\n"
    "  @name text        the same, for the profile called name, this line only\n"
    "  @name             makes that profile the current one\n"
    "\n"
    "Profiles are read from the Profiles folder next to this program when there is one, else from\n"
    "the user's data folder:\n"
    "  %1/Profiles\n"
    "--create makes a new profile there with every setting written out at its default; fill it in\n"
    "with --set, or by editing its Settings.ini (or copy a profile folder and its marker file from\n"
    "another machine).\n"
    "\n"
    "--set NAME KEY=VALUE... writes settings of the profile NAME. KEY is a setting's name, in any\n"
    "case, or Section/Name:\n"
    "%2\n"
    "Each value is checked as the program will read it (a switch is True or False, a number within\n"
    "its range, a product one of the codes, at most 127 bytes); a wrong one is refused, with exit\n"
    "status 2, before anything is written. \"Password=\" (and \"Realm Password=\") with nothing\n"
    "after it reads the password from standard input, without echo on a terminal, so that it shows\n"
    "neither on the screen nor in the list of processes:\n"
    "  halcyon-cli --set alpha Username=MyBot Password=\n"
    "\n"
    "--export-lists NAME writes the lists of the set that the profile's \"Shared Lists\" names into\n"
    "its list files; --import-lists NAME puts its list files into the set, and refuses a set that\n"
    "holds entries unless --replace is given.\n"
    "\n"
    "A profile whose \"Reconnect\" setting is True connects again after a lost connection.\n"
    "SIGINT, SIGTERM or SIGHUP ends the program cleanly: logs are written out and connections\n"
    "closed, and the exit status is 0. It is 1 when a profile cannot be loaded, created or written,\n"
    "2 when the command line is wrong.\n"
    "\n"
    "--web [ADDRESS:]PORT serves the web panel, on 127.0.0.1 unless another address is given.\n"
    "Signing in takes the token kept in\n"
    "  %1/web-token\n"
    "(or in the file --web-token-file names), made at first use. With --web-cert and --web-key\n"
    "(PEM files) the panel is served over TLS. From another machine, use TLS or an SSH tunnel:\n"
    "  ssh -L 8080:127.0.0.1:8080 host\n"
    "The panel answers only to its own address, localhost, 127.0.0.1 and [::1] in the Host of a\n"
    "request (anything else gets 421 Misdirected Request); --web-host NAME (repeatable) adds a name,\n"
    "for a reverse proxy or the machine's real host name: NAME for any port, NAME:PORT for one.\n"
    "\n"
    "As a service of the user's session: systemctl --user enable --now halcyon-cli@<profile>\n"
    "(the unit halcyon-cli@.service is installed with the program).\n"
    "\n"
    "More in README.txt: next to this program in the portable layout, in share/doc/halcyon/ when\n"
    "installed.";

// All errors go to standard error with the program's name in front; the caller chooses the exit
// status.
void Fail(const QString& message) { QTextStream(stderr) << "halcyon-cli: " << message << '\n'; }

// The settings --set knows, by section, in lines that fit a terminal.
QString KnownKeys() {
    QStringList lines;
    const char* section = "";
    // The keys are taken in table order, and a new line starts only when the section text changes,
    // so a section that comes back later gets another line.
    for (const SettingsKey& key : SettingsKeys) {
        const QString name = QLatin1String(key.name);
        if (qstrcmp(section, key.section) != 0) {
            section = key.section;
            lines.append(QStringLiteral("  %1: %2").arg(QLatin1String(section), name));
        } else if (lines.last().size() + 2 + name.size() > 96) {
            lines.last() += QLatin1Char(',');
            lines.append(QStringLiteral("    ") + name);
        } else {
            lines.last() += QStringLiteral(", ") + name;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// --set: every KEY=VALUE is checked, and every password read, before the first is written.
int SetKeys(const QString& folder, const QString& typedProfile, const QStringList& assignments) {
    // Without any KEY=VALUE this is a command-line error, status 2.
    if (assignments.isEmpty()) {
        Fail(QStringLiteral("--set needs KEY=VALUE after the profile's name (see --help)."));
        return 2;
    }
    struct Assignment {
        const SettingsKey* key;
        QByteArray value;
    };
    QList<Assignment> writes;
    for (const QString& assignment : assignments) {
        // Only the first '=' splits, so a value may contain '=': "Password=a=b" gives the key
        // Password and the value "a=b".
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        if (equals < 0) {
            Fail(QStringLiteral("\"%1\" is not KEY=VALUE.").arg(assignment));
            return 2;
        }
        const QString typedKey = assignment.left(equals);
        const SettingsKey* key = FindSettingsKey(typedKey.toUtf8());
        if (!key) {
            Fail(QStringLiteral("there is no setting \"%1\". The settings are:\n%2")
                     .arg(typedKey, KnownKeys()));
            return 2;
        }
        // The value is stored as UTF-8, the bytes that WriteIniValue gets below.
        const QByteArray value = assignment.mid(equals + 1).toUtf8();
        // Checked as the program will read it: a value that would stop the profile is never written.
        // A password left empty is read below, and checked then.
        const bool readLater = key->kind == SettingsKey::Kind::Password && value.isEmpty();
        if (const QString problem = SettingValueProblem(*key, value); !readLater && !problem.isEmpty()) {
            Fail(problem);
            return 2;
        }
        writes.append({key, value});
    }
    // The profile is looked up only after every assignment has parsed, so a wrong key ends with 2
    // even when the profile does not exist.
    const QString profile = FindProfile(folder, typedProfile);
    if (profile.isEmpty()) {
        Fail(QStringLiteral("there is no profile \"%1\" in %2.").arg(typedProfile, ProfilesFolder(folder)));
        return 1;
    }
    // Passwords are read in the order given, and only once the profile is known, so no prompt
    // appears for a missing profile.
    for (Assignment& write : writes) {
        if (write.key->kind != SettingsKey::Kind::Password || !write.value.isEmpty())
            continue;
        // The prompt names the key and the profile as found, and goes to standard error, so
        // standard output keeps only the result line.
        const std::optional<QByteArray> secret = ReadSecretLine(
            QStringLiteral("%1 of the profile \"%2\": ").arg(QLatin1String(write.key->name), profile));
        if (!secret) {
            Fail(QStringLiteral("standard input ended before a line for %1; nothing was written.")
                     .arg(SettingName(*write.key)));
            return 1;
        }
        // A password read here gets the same check as a typed value; if it fails, the settings
        // file has not been touched yet.
        if (const QString problem = SettingValueProblem(*write.key, *secret); !problem.isEmpty()) {
            Fail(problem + QStringLiteral(" Nothing was written."));
            return 2;
        }
        write.value = *secret;
    }
    const QString settings = SettingsFile(folder, profile);
    QStringList written;
    for (const Assignment& write : writes) {
        // Keys are written one at a time; a failure stops at that key, and the keys before it stay
        // written.
        if (!WriteIniValue(write.key->section, write.key->name, write.value, settings)) {
            Fail(QStringLiteral("%1 could not be written to %2.").arg(SettingName(*write.key), settings));
            return 1;
        }
        // A key given twice is named only once in the report.
        if (!written.contains(SettingName(*write.key)))
            written.append(SettingName(*write.key));
    }
    // Names only: a value may be a password.
    QTextStream(stdout) << "Wrote " << written.join(QStringLiteral(", ")) << " to " << settings << '\n';
    return 0;
}

// "8080", "0.0.0.0:8080", "[::1]:8080", "localhost:8080": the address (127.0.0.1 when none is given)
// and the port.
bool ParseWebAddress(const QString& text, QHostAddress* address, quint16* port) {
    // The port comes after the last colon, so "[::1]:8080" splits into "[::1]" and "8080". With no
    // colon, colon is -1 and mid(0) is the whole text, so "8080" gives an empty host.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    QString host = colon < 0 ? QString() : text.left(colon);
    // The brackets come off because QHostAddress takes an IPv6 address without them.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    // toUInt fails on an empty or non-numeric port, so "host:" and "host:http" are refused.
    const uint number = text.mid(colon + 1).toUInt(&ok);
    // 0: a port the system picks, which the start-up log then names.
    if (!ok || number > 65535)
        return false;
    *port = quint16(number);
    *address = host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                   ? QHostAddress(QHostAddress::LocalHost)
                   : QHostAddress(host);
    // A host that is neither empty, nor localhost, nor a literal address gives a null
    // QHostAddress, and the text is refused.
    return !address->isNull();
}

} // namespace

// Runs at most one of the one-shot modes (list transfer, --set, --create), each ending with its
// own status. Otherwise it checks the web options, loads every profile named, starts the panel,
// console and signal handling, connects the slots and runs until a quit.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The windowed program's name, so that both find the same profiles.
    QCoreApplication::setApplicationName(QStringLiteral("Halcyon"));
    QCoreApplication::setApplicationVersion(QLatin1String(VersionText));
    std::signal(SIGPIPE, SIG_IGN); // a reader that went away is noticed by the write

    // This must come after setApplicationName, because AppDataLocation is built from the
    // application name.
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCommandLineParser parser;
    // The description is filled in before process() can print --help.
    parser.setApplicationDescription(QString::fromLatin1(Description).arg(userData, KnownKeys()));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption folderOption(
        QStringLiteral("folder"), QStringLiteral("Reads the profiles from <folder>/Profiles instead."),
        QStringLiteral("folder"));
    parser.addOption(folderOption);
    const QCommandLineOption createOption(QStringLiteral("create"),
                                          QStringLiteral("Creates the profile <name>, then ends."),
                                          QStringLiteral("name"));
    parser.addOption(createOption);
    const QCommandLineOption setOption(
        QStringLiteral("set"),
        QStringLiteral("Writes the settings KEY=VALUE that follow into the profile <name>, then ends."),
        QStringLiteral("name"));
    parser.addOption(setOption);
    const QCommandLineOption exportOption(QStringLiteral("export-lists"),
                                          QStringLiteral("Writes the shared set's lists into the profile's list files, then ends."),
                                          QStringLiteral("name"));
    parser.addOption(exportOption);
    const QCommandLineOption importOption(QStringLiteral("import-lists"),
                                          QStringLiteral("Puts the profile's list files into its shared set, then ends."),
                                          QStringLiteral("name"));
    parser.addOption(importOption);
    const QCommandLineOption replaceOption(QStringLiteral("replace"),
                                           QStringLiteral("With --import-lists: replaces a set that holds entries."));
    parser.addOption(replaceOption);
    const QCommandLineOption webOption(QStringLiteral("web"),
                                       QStringLiteral("Serves the web panel on [ADDRESS:]PORT (address 127.0.0.1 by default)."),
                                       QStringLiteral("[ADDRESS:]PORT"));
    parser.addOption(webOption);
    const QCommandLineOption webCertOption(QStringLiteral("web-cert"),
                                           QStringLiteral("Serves the web panel over TLS with this PEM certificate (chain)."),
                                           QStringLiteral("file"));
    parser.addOption(webCertOption);
    const QCommandLineOption webKeyOption(QStringLiteral("web-key"),
                                          QStringLiteral("The PEM private key of --web-cert."), QStringLiteral("file"));
    parser.addOption(webKeyOption);
    const QCommandLineOption webTokenOption(
        QStringLiteral("web-token-file"),
        QStringLiteral("Keeps the web panel's sign-in token in this file instead (made when missing)."),
        QStringLiteral("file"));
    parser.addOption(webTokenOption);
    const QCommandLineOption webHostOption(
        QStringLiteral("web-host"),
        QStringLiteral("Lets the web panel answer to this host name too (NAME or NAME:PORT; repeatable)."),
        QStringLiteral("name"));
    parser.addOption(webHostOption);
    parser.addPositionalArgument(QStringLiteral("profile"), QStringLiteral("A profile to run; one or more."),
                                 QStringLiteral("profile..."));
    // Every mistake on the command line is told the same way, and ends with 2.
    if (!parser.parse(QCoreApplication::arguments())) {
        // Errors are caught here so that they end with status 2 rather than with process()'s own
        // handling.
        Fail(parser.errorText() + QStringLiteral(" (see --help)"));
        return 2;
    }
    // At this point process() only answers --help and --version, which end the program.
    parser.process(app); // --help and --version
    // Without --folder, DataFolder chooses between the program's own folder and userData.
    const QString folder = parser.isSet(folderOption)
                               ? parser.value(folderOption)
                               : DataFolder(QCoreApplication::applicationDirPath(), userData);
    // Each isSet counts as 0 or 1, so any two one-shot modes together come to more than 1.
    if (int(parser.isSet(createOption)) + int(parser.isSet(setOption)) + int(parser.isSet(exportOption)) +
            int(parser.isSet(importOption)) >
        1) {
        Fail(QStringLiteral("--create, --set, --export-lists and --import-lists go one at a time."));
        return 2;
    }
    if (parser.isSet(replaceOption) && !parser.isSet(importOption)) {
        Fail(QStringLiteral("--replace goes with --import-lists."));
        return 2;
    }
    if (parser.isSet(exportOption) || parser.isSet(importOption)) {
        // Export and import take the profile name from whichever of the two options is set.
        const QString typed = parser.value(parser.isSet(exportOption) ? exportOption : importOption);
        const QString name = FindProfile(folder, typed);
        if (name.isEmpty()) {
            Fail(QStringLiteral("there is no profile \"%1\" in %2.").arg(typed, ProfilesFolder(folder)));
            return 1;
        }
        // --replace matters only on import, which the check above already ensures.
        ListSetTransfer transfer(folder, name,
                                 parser.isSet(exportOption)   ? ListSetTransfer::Way::Export
                                 : parser.isSet(replaceOption) ? ListSetTransfer::Way::ImportReplacing
                                                               : ListSetTransfer::Way::Import);
        // The transfer reports once: status 0 prints its message to standard output, any other
        // status prints it as an error, and the loop ends with that status.
        QObject::connect(&transfer, &ListSetTransfer::Finished, &app, [&](int status, const QString& message) {
            if (status == 0)
                QTextStream(stdout) << message << '\n';
            else
                Fail(message);
            app.exit(status);
        });
        transfer.Start();
        // The loop runs only until Finished arrives, so the program's exit status is the
        // transfer's.
        return app.exec();
    }
    // In this mode the positional arguments are the KEY=VALUE list, not profiles to run.
    if (parser.isSet(setOption))
        return SetKeys(folder, parser.value(setOption), parser.positionalArguments());
    if (parser.isSet(createOption)) {
        QString error;
        // EveryKey writes every setting at its default, so that the file shows what can be set.
        const QString created =
            CreateProfile(folder, parser.value(createOption), &error, NewSettings::EveryKey);
        if (created.isEmpty()) {
            Fail(error);
            return 1;
        }
        QTextStream(stdout) << "Created the profile \"" << created << "\"; its settings are in "
                            << SettingsFile(folder, created) << '\n';
        return 0;
    }
    // Running bots needs at least one profile; the one-shot modes above have already returned.
    if (parser.positionalArguments().isEmpty()) {
        Fail(QStringLiteral("name at least one profile (see --help)."));
        return 2;
    }
    WebPanel::Options webOptions;
    const bool web = parser.isSet(webOption);
    // Only the address syntax is checked here; whether the address can be listened on shows at
    // Listen below.
    if (web && !ParseWebAddress(parser.value(webOption), &webOptions.address, &webOptions.port)) {
        Fail(QStringLiteral("--web takes [ADDRESS:]PORT, for example 8080 or 0.0.0.0:8080, not \"%1\".")
                 .arg(parser.value(webOption)));
        return 2;
    }
    // Status 2 for a certificate without a key, a key without a certificate, or a certificate or
    // token file without --web.
    if (parser.isSet(webCertOption) != parser.isSet(webKeyOption) ||
        (!web && (parser.isSet(webCertOption) || parser.isSet(webTokenOption)))) {
        Fail(QStringLiteral("--web-cert and --web-key go together, and with --web."));
        return 2;
    }
    if (parser.isSet(webCertOption)) {
        QSslConfiguration tls;
        // A certificate or key that cannot be loaded is a command-line error, status 2, before any
        // profile loads.
        const QString error = LoadTlsIdentity(parser.value(webCertOption), parser.value(webKeyOption), &tls);
        if (!error.isEmpty()) {
            Fail(error);
            return 2;
        }
        webOptions.tls = tls;
    }
    // Each --web-host is checked on its own, and the first bad one ends the program.
    for (const QString& name : parser.values(webHostOption)) {
        if (!web || !WebPanel::ValidHostName(name)) {
            Fail(QStringLiteral("--web-host takes a host name or address, with :PORT or without, and goes "
                                "with --web; not \"%1\".")
                     .arg(name));
            return 2;
        }
    }
    webOptions.hosts = parser.values(webHostOption);
    // Without --web-token-file the token lives in the user's data folder, whatever --folder says.
    const QString tokenFile = parser.isSet(webTokenOption) ? parser.value(webTokenOption)
                                                            : userData + QStringLiteral("/web-token");

    // Before the host, so that it outlives the lines the host writes as it closes down.
    StdoutLog out;
    // Locals are destroyed in reverse order: the console, signals and panel go first, then the
    // shared lists, scripts and commands that use the host, then the host, and the log last.
    BotHost host(folder);
    CommandProcessor commands(host);
    ScriptHost scripts(host, commands);
    SharedLists sharedLists(host);
    // The host is given the shared lists before any profile loads.
    host.SetListSharing(&sharedLists);
    webOptions.scripts = &scripts;
    // Slot 0 lines are the program's own and are tagged "[Halcyon]"; other lines carry the
    // profile's name.
    QObject::connect(&host, &BotHost::LineLogged, &out, [&](int slot, const QString& line) {
        out.Write(QLatin1Char('[') + (slot > 0 ? host.ProfileName(slot) : QStringLiteral("Halcyon")) +
                  QLatin1String("] ") + line);
    });

    QString loadFailure;
    // A load failure the host reports by signal is kept here and checked after each
    // LoadNewProfile.
    QObject::connect(&host, &BotHost::ProfileLoadFailed,
                     [&](int, const QString& reason) { loadFailure = reason; });
    const QStringList existing = ListProfiles(folder);
    QSet<QString> loaded;
    for (const QString& typed : parser.positionalArguments()) {
        // Names are compared after normalising, so two spellings of one profile count as one.
        const QString name = NormalizeProfileName(typed);
        QString error;
        if (!existing.contains(name)) {
            Fail(QStringLiteral("there is no profile \"%1\" in %2.").arg(typed, ProfilesFolder(folder)));
            return 1;
        }
        // One bot per profile: two on one account would push each other off the server.
        if (loaded.contains(name))
            continue;
        loaded.insert(name);
        // A zero slot or a failure signal during the call counts as a failure; the message is
        // error when it is set, else the signal's reason.
        if (LoadNewProfile(host, name, &error) == 0 || !loadFailure.isEmpty()) {
            Fail(QStringLiteral("the profile \"%1\" could not be loaded: %2")
                     .arg(typed, error.isEmpty() ? loadFailure : error));
            return 1;
        }
    }

    WebAccess webAccess;
    std::unique_ptr<WebPanel> webPanel;
    if (web) {
        QString error;
        // The token file is prepared, and made when missing, before the panel listens.
        if (!webAccess.UseTokenFile(tokenFile, &error)) {
            Fail(QStringLiteral("the web panel's token: ") + error);
            return 1;
        }
        // The panel serves the host's slots with the access checks of webAccess and the options
        // gathered above.
        webPanel = std::make_unique<WebPanel>(host, webAccess, webOptions);
        if (!webPanel->Listen(&error)) {
            Fail(error);
            return 1;
        }
        // Where the token is, never the token itself.
        host.WriteLog(0, {{LogColour::Green, QStringLiteral("(BOT) The web panel is at %1; its sign-in token is in %2.")
                                                 .arg(webPanel->Url(), tokenFile)}});
    }

    // Lines from standard input go to the slots loaded above; the default slot is the first
    // profile.
    StdinConsole console(host);
    QuitSignals quit;
    // The signal is logged and the loop quits, so app.exec() returns 0 and the objects above close
    // down in order.
    QObject::connect(&quit, &QuitSignals::Received, &app, [&](int signalNumber) {
        host.WriteLog(0, {{LogColour::Yellow, QStringLiteral("(BOT) Ending on signal %1.").arg(signalNumber)}});
        QCoreApplication::quit();
    });
    // Queued, so the quit runs only after the code that asked for it has returned.
    QObject::connect(&host, &BotHost::QuitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    // Profiles connect only after the log, console, signal handling and panel are in place.
    for (int slot = 1; slot <= host.SlotCount(); ++slot)
        host.ConnectSlot(slot, false);
    // The event loop runs until a signal or a quit request.
    return app.exec();
}
