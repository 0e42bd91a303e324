#include "bot/SlotTimers.h"

#include "bot/BotSlot.h"
#include "bot/SettingValues.h"
#include "bot/SettingsLook.h"

#include <QDateTime>

#include <algorithm>

namespace {

// An unban acts on the channel the bot is in: only its home channel will do.
bool InHomeChannel(const BNCS& client) {
    return client.IsLoggedOn() && client.CurrentChannel.compare(client.Channel, Qt::CaseInsensitive) == 0;
}

} // namespace

SlotTimers::SlotTimers(SettingsLook& settings, SaveTempBans save) : m_settings(settings), m_save(std::move(save)) {}

void SlotTimers::AddSlot(BotSlot& slot) {
    BotSlot* s = &slot;
    connect(&slot.tempBanTimer, &QTimer::timeout, this, [this, s] { LiftEndedTempBans(*s); });
    connect(&slot.announceTimer, &QTimer::timeout, this, [this, s] {
        const QByteArray text = m_settings.Read(s->Index, "Settings", "Announce");
        if (s->bncs.IsLoggedOn() && !text.isEmpty())
            s->outputQueue.QueueLine(text);
        ScheduleAnnouncement(*s);
    });
}

void SlotTimers::ScheduleTempBans(BotSlot& slot) {
    const std::optional<QDateTime> next = slot.tempBans.NextEnd();
    // Away from home nothing can be lifted: arriving there lifts every ban that ended meanwhile.
    if (!next || !InHomeChannel(slot.bncs)) {
        slot.tempBanTimer.stop();
        return;
    }
    // Looked at again at least hourly: a timer's range is short of a year, and clocks get set.
    const qint64 wait = QDateTime::currentDateTimeUtc().msecsTo(*next);
    slot.tempBanTimer.start(int(std::clamp<qint64>(wait, 0, 3600 * 1000)));
}

void SlotTimers::LiftEndedTempBans(BotSlot& slot) {
    if (InHomeChannel(slot.bncs)) {
        const QList<TempBan> ended = slot.tempBans.TakeEnded(QDateTime::currentDateTimeUtc());
        for (const TempBan& ban : ended) {
            slot.outputQueue.QueueLine("/unban " + ban.name);
            emit TempBanEnded(slot.Index, ban.name);
        }
        if (!ended.isEmpty())
            m_save(slot);
    }
    ScheduleTempBans(slot);
}

void SlotTimers::ScheduleAnnouncement(BotSlot& slot) {
    bool ok = false;
    const qint64 minutes = m_settings.Read(slot.Index, "Settings", "Announce Every").trimmed().toLongLong(&ok);
    if (!ok || minutes <= 0 || !slot.bncs.IsLoggedOn() || m_settings.Read(slot.Index, "Settings", "Announce").isEmpty()) {
        slot.announceTimer.stop();
        return;
    }
    slot.announceTimer.start(int(std::min<qint64>(minutes, MaxAnnounceMinutes) * 60 * 1000));
}

void SlotTimers::ChannelEntered(BotSlot& slot, const QByteArray&) {
    LiftEndedTempBans(slot);
    if (!slot.announceTimer.isActive())
        ScheduleAnnouncement(slot);
}

void SlotTimers::Stop(BotSlot& slot) {
    slot.announceTimer.stop();
    slot.tempBanTimer.stop();
}
