#include "commands/CommandProcessor.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "commands/Command.h"
#include "commands/CommandTable.h"
#include "bot/text/TextCodec.h"

namespace {

constexpr QByteArrayView Backslashes = "\\\\";

const CommandEntry* Find(const QByteArray& word) {
    const QByteArray name = word.toLower();
    for (const CommandEntry& entry : CommandTable())
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// The access text of the speaker's first database entry; none for a speaker without one.
std::optional<QByteArray> AccessText(const BotSlot& slot, const QByteArray& speaker) {
    const std::optional<qsizetype> entry = slot.userDatabase.IndexOf(speaker);
    return entry ? UserDatabase::AccessOf(slot.userDatabase.at(*entry)) : std::nullopt;
}

// The line without its prefix: the first two pairs of backslashes wherever they stand, or the
// first occurrence of the trigger.
QByteArray WithoutPrefix(const QByteArray& text, const QByteArray& trigger) {
    QByteArray command = text;
    if (command.startsWith(Backslashes)) {
        qsizetype at = 0;
        for (int removed = 0; removed < 2; ++removed) {
            at = command.indexOf(Backslashes, at);
            if (at < 0)
                break;
            command.remove(at, Backslashes.size());
        }
    } else if (const qsizetype at = command.indexOf(trigger); at >= 0) {
        command.remove(at, trigger.size());
    }
    return command;
}

} // namespace

CommandProcessor::CommandProcessor(BotHost& host, QObject* parent) : QObject(parent), m_host(host) {
    connect(&m_host, &BotHost::CommandEntered, this, &CommandProcessor::HandleCommand);
    connect(&m_host, &BotHost::WhisperCommandEntered, this, &CommandProcessor::HandleWhisperCommand);
    connect(&m_host, &BotHost::LocalCommandEntered, this, &CommandProcessor::RunLocal);
    m_host.SetCommandCheck([this](int slot, const QByteArray& speaker, const QByteArray& text) {
        return MayRun(slot, speaker, text);
    });
}

CommandProcessor::~CommandProcessor() { m_host.SetCommandCheck({}); }

void CommandProcessor::HandleCommand(int slotIndex, const QByteArray& speaker, const QByteArray& text) {
    BotSlot* slot = slotIndex > 0 ? m_host.Slot(slotIndex) : nullptr;
    if (!slot)
        return;
    // A speaker without an entry, or with an entry without an access text, gets no answer at all.
    const std::optional<QByteArray> access = AccessText(*slot, speaker);
    if (!access)
        return;
    ExecuteCommand(slotIndex, speaker, *access, WithoutPrefix(text, slot->moderation.trigger));
}

void CommandProcessor::HandleWhisperCommand(int slotIndex, const QByteArray& speaker, const QByteArray& text) {
    BotSlot* slot = slotIndex > 0 ? m_host.Slot(slotIndex) : nullptr;
    const std::optional<QByteArray> access = slot ? AccessText(*slot, speaker) : std::nullopt;
    if (!access)
        return;
    // A Diablo II client names its users "character*account" and whispers to the account, which
    // the client itself marks with its "*".
    QByteArray to = speaker;
    const QByteArray product = slot->bncs.Product.toUpper();
    if (const qsizetype star = speaker.indexOf('*'); star >= 0 && (product == "D2DV" || product == "D2XP"))
        to = speaker.mid(star + 1);
    ExecuteCommand(slotIndex, speaker, *access, WithoutPrefix(text, slot->moderation.trigger), to);
}

bool CommandProcessor::MayRun(int slotIndex, const QByteArray& speaker, const QByteArray& text) const {
    BotSlot* slot = slotIndex > 0 ? m_host.Slot(slotIndex) : nullptr;
    const std::optional<QByteArray> access = slot ? AccessText(*slot, speaker) : std::nullopt;
    const std::optional<int> level = access ? UserDatabase::LevelOfAccess(*access) : std::nullopt;
    if (!level)
        return false;
    const QByteArray command = WithoutPrefix(text, slot->moderation.trigger);
    const QByteArray word = command.left(command.indexOf(' '));
    if (const CommandEntry* entry = Find(word))
        return *level >= entry->minimum;
    const AddedCommand* added = m_added.Find(slotIndex, word);
    return added && *level >= added->minimum;
}

void CommandProcessor::ExecuteCommand(int slotIndex, const QByteArray& speaker, const QByteArray& access,
                                      const QByteArray& text, const QByteArray& whisperTo) {
    if (slotIndex <= 0 || !m_host.Slot(slotIndex))
        return;
    // The access is converted before the command word is looked at: a bad access text fails every
    // command of that user, unknown words included.
    const std::optional<int> level = UserDatabase::LevelOfAccess(access);
    Command command(m_host, slotIndex, speaker, level.value_or(0), text);
    command.whisperTo = whisperTo;
    if (!level) {
        command.Reply(ErrorReply);
        return;
    }
    Run(command);
}

void CommandProcessor::RunLocal(int slotIndex, const QByteArray& line) {
    BotSlot* slot = slotIndex > 0 ? m_host.Slot(slotIndex) : nullptr;
    if (!slot)
        return;
    Command command(m_host, slotIndex, slot->bncs.Username, FullAccess, line, true);
    if (command.word.toLower() == "help") {
        auto say = [&](const QString& text) { m_host.WriteLog(slotIndex, {{LogColour::Cyan, text}}); };
        say(QStringLiteral("(%1) Commands, each with the level it needs (\"//\" runs one from here):").arg(slotIndex));
        for (const CommandEntry& entry : CommandTable())
            say(QStringLiteral("(%1)   %2 (%3): %4").arg(slotIndex).arg(QLatin1String(entry.syntax)).arg(entry.minimum)
                    .arg(QLatin1String(entry.description)));
        for (const AddedCommand* added : m_added.Of(slotIndex))
            say(QStringLiteral("(%1)   %2 (%3): %4 [script %5]")
                    .arg(slotIndex)
                    .arg(DecodeBytes(added->syntax))
                    .arg(added->minimum)
                    .arg(DecodeBytes(added->description), added->owner));
        return;
    }
    if (!line.isEmpty() && !Find(command.word) && !m_added.Find(slotIndex, command.word)) {
        m_host.WriteLog(slotIndex, {{LogColour::Red, QStringLiteral("(%1) There is no command \"%2\"; \"//help\" lists them.")
                                                         .arg(slotIndex)
                                                         .arg(DecodeBytes(command.word))}});
        return;
    }
    Run(command);
}

void CommandProcessor::Run(Command& command) {
    // A line that is only the prefix has no command word at all, which is an error; a line with an
    // empty word (a space after the prefix) is merely unknown.
    if (command.text.isEmpty()) {
        command.Reply(ErrorReply);
        return;
    }
    command.scripts = m_scripts;
    std::function<void(Command&)> run;
    if (const CommandEntry* entry = Find(command.word)) {
        command.minimum = entry->minimum;
        run = entry->run;
    } else if (const AddedCommand* added = m_added.Find(command.n, command.word)) {
        command.minimum = added->minimum;
        run = added->run; // a copy: the script may add its commands again while this one runs
    } else {
        return;
    }
    if (command.access < command.minimum)
        return;
    try {
        run(command);
    } catch (const CommandFailed&) {
        command.Reply(ErrorReply);
    }
}
