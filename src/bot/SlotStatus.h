#pragma once

#include <QByteArray>
#include <QString>

// Where a slot's bot stands. Kept by the host from its client's events, so that every front end
// (the window's tabs, halcyon-cli, a web panel) shows the same thing.
enum class SlotState : quint8 {
    Offline,    // never connected, or disconnected by the operator
    Connecting, // connecting and logging on
    LoggedOn,   // logged on, not in a channel
    InChannel,
    Error,      // the connection ended, or the logon stopped, on an error
};

struct SlotStatus {
    SlotState state = SlotState::Offline;
    QString channel; // InChannel: the channel's name
    QString error;   // Error: what went wrong, as the log says it

    // For the operator, one line: "Offline", "Connecting...", "Logged on, not in a channel",
    // "In channel: <name>", "Error: <what>".
    QString Text() const;

    bool operator==(const SlotStatus&) const = default;
};

// The words for a closed account, as the log and the status say them.
QString AccountClosedText(const QByteArray& reason);
