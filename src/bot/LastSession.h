#pragma once

#include <QSettings>
#include <QString>

class BotHost;

// The profiles that the window had loaded when it last closed, in tab order, and which of them were
// connected, so that the next start opens them again: a list for each profiles folder, kept in the
// user's configuration (written whole and replaced, as QSettings does), apart from the profiles:
// their folders stay the only home of profile data.
class LastSession {
public:
    // A hand-edited list reopens no more than this many.
    static constexpr int MaxProfiles = 1000;

    explicit LastSession(const QString& configFile);
    // The windowed program's file in the user's configuration folder.
    static QString DefaultFile();

    // "Reopen profiles at start": on unless the operator turned it off.
    bool ReopenAtStart() const;
    void SetReopenAtStart(bool on);

    // At close: the loaded profiles and whether each is connected, or on its way to be. A window
    // that loaded nothing leaves the list as it was.
    void Remember(const BotHost& host);
    // At start, when the setting is on: loads the remembered profiles in their order and connects
    // those that were connected. One that cannot be loaded (gone, or held by another program) is
    // skipped with a red line in the start-up log.
    void Reopen(BotHost& host);

private:
    mutable QSettings m_settings;
};
