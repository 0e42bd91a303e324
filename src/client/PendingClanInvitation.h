#pragma once

#include <QByteArray>
#include <QtGlobal>

// The latest clan invitation received by any bot: one record for the whole program, so that a second
// invitation replaces the first whichever bot it reached. The host owns it and lends it to each client.
struct PendingClanInvitation {
    qint32 Cookie = 0;
    qint32 ClanTag = 0;
    QByteArray ClanName;
    QByteArray Inviter;
};
