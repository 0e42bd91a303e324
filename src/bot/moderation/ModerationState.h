#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>

// What a slot's moderation remembers between events.
struct ModerationState {
    // The command trigger, as the profile's "Trigger" setting holds it.
    QByteArray trigger;

    // The open mass-join window: joins counted, and their names, each followed by CR LF.
    qint16 massJoinCount = 0;
    QByteArray massJoinNames;
    bool massJoinFull = false; // its names reached their cap; said once a window

    // The flood check: the last user let in, the last speaker, and the mark that the flood timer
    // sets and the next leave only clears.
    QByteArray lastJoined;
    QByteArray lastSpeaker;
    bool floodMarked = false;

    // Bans by command since the profile was loaded.
    qint32 banCount = 0;

    // A mass join was banned, and joins have followed each other within a second since: every
    // further such join is banned too. lastJoinAt is in ms of clock.
    bool raidGoesOn = false;
    qint64 lastJoinAt = -1;
    int raidBansUntold = 0; // banned since the log last said how many

    // The last greeting, in ms of clock, and one that waits for the counting window of its join to
    // close without a mass join.
    qint64 lastGreetingAt = -1;
    QByteArray heldGreeting;

    // When each speaker's "?trigger" was last answered (folded name, ms of clock).
    QHash<QByteArray, qint64> triggerAnswers;

    // Started with the slot: the time of the pacing and the raid rule.
    QElapsedTimer clock;
};
