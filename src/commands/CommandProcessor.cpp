#include "commands/CommandProcessor.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "commands/Command.h"

namespace {

struct Entry {
    const char* name;
    int minimum;
    void (*run)(Command&);
};

// Names are tested in this order; the first equal one is run.
constexpr Entry Table[] = {
    {"kick", 60, Commands::Kick},
    {"ban", 70, Commands::Ban},
    {"ipban", 70, Commands::IpBan},
    {"setuser", 90, Commands::SetUser},
    {"deluser", 90, Commands::DelUser},
    {"ver", 10, Commands::Ver},
    {"quit", 100, Commands::Quit},
    {"date", 20, Commands::Date},
    {"time", 20, Commands::Time},
    {"unban", 70, Commands::Unban},
    {"lock", 90, Commands::Lock},
    {"dellock", 90, Commands::DelLock},
    {"tagban", 80, Commands::TagBan},
    {"tagdel", 80, Commands::TagDel},
    {"pingban", 80, Commands::PingBan},
    {"reload", 90, Commands::Reload},
    {"whoami", 5, Commands::WhoAmI},
    {"whois", 5, Commands::WhoIs},
    {"cq", 20, Commands::ClearQueue},
    {"load", 100, Commands::Load},
    {"connect", 100, Commands::Connect},
    {"hashban", 80, Commands::HashBan},
    {"phraseban", 80, Commands::PhraseBan},
    {"phrasedel", 80, Commands::PhraseDel},
    {"permban", 80, Commands::PermBan},
    {"permdel", 80, Commands::PermDel},
    {"settrigger", 90, Commands::SetTrigger},
    {"floodban", 80, Commands::FloodBan},
    {"loadban", 80, Commands::LoadBan},
    {"queue", 90, Commands::Queue},
    {"bind", 90, Commands::Bind},
    {"invite", 80, Commands::Invite},
    {"unipban", 70, Commands::UnIpBan},
    {"bancount", 60, Commands::BanCount},
    {"giveops", 90, Commands::GiveOps},
    {"resign", 90, Commands::Resign},
};

constexpr QByteArrayView Backslashes = "\\\\";

const Entry* Find(const QByteArray& word) {
    const QByteArray name = word.toLower();
    for (const Entry& entry : Table)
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

bool CommandProcessor::MayRun(int slotIndex, const QByteArray& speaker, const QByteArray& text) const {
    BotSlot* slot = slotIndex > 0 ? m_host.Slot(slotIndex) : nullptr;
    const std::optional<QByteArray> access = slot ? AccessText(*slot, speaker) : std::nullopt;
    const std::optional<int> level = access ? UserDatabase::LevelOfAccess(*access) : std::nullopt;
    if (!level)
        return false;
    const QByteArray command = WithoutPrefix(text, slot->moderation.trigger);
    const Entry* entry = Find(command.left(command.indexOf(' ')));
    return entry && *level >= entry->minimum;
}

void CommandProcessor::ExecuteCommand(int slotIndex, const QByteArray& speaker, const QByteArray& access,
                                      const QByteArray& text) {
    if (slotIndex <= 0 || !m_host.Slot(slotIndex))
        return;
    // The access is converted before the command word is looked at: a bad access text fails every
    // command of that user, unknown words included.
    const std::optional<int> level = UserDatabase::LevelOfAccess(access);
    if (!level) {
        m_host.QueueLine(slotIndex, ErrorReply);
        return;
    }
    // A line that is only the prefix has no command word at all, which is an error; a line with an
    // empty word (a space after the prefix) is merely unknown.
    if (text.isEmpty()) {
        m_host.QueueLine(slotIndex, ErrorReply);
        return;
    }
    Command command(m_host, slotIndex, speaker, *level, text);
    const Entry* entry = Find(command.word);
    if (!entry || *level < entry->minimum)
        return;
    command.minimum = entry->minimum;
    try {
        entry->run(command);
    } catch (const CommandFailed&) {
        m_host.QueueLine(slotIndex, ErrorReply);
    }
}
