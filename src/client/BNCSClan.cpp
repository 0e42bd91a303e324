/*
 * Sends clan invitations, answers the ones received, and reports the service's results as text
 * signals. HandleClanInvitation stores a received invitation in *m_invitation. InviteResponse,
 * called later, echoes that invitation's cookie, tag and inviter, so it relies on an invitation
 * having been received first.
 */
#include "client/BNCS.h"

#include "client/ChatMessages.h"

void BNCS::ClanInvite(const QByteArray& username) {
    m_out.InsertDWORD(0);
    m_out.InsertNTString(username);
    m_out.SendPacket(ChatId::ClanInvite);
}

void BNCS::InviteResponse(bool response) {
    m_out.InsertDWORD(m_invitation->Cookie);
    m_out.InsertDWORD(m_invitation->ClanTag);
    m_out.InsertNTString(m_invitation->Inviter);
    // 6 accepts the invitation and 4 declines it.
    m_out.InsertBYTE(response ? 6 : 4);
    m_out.SendPacket(ChatId::ClanInvitation);
}

void BNCS::HandleClanInviteResult(const QByteArray& message) {
    const std::optional<quint8> result = ReadClanInviteResult(message);
    // A result byte that is missing or not listed below gives no signal.
    if (!result)
        return;
    const char* text = nullptr;
    switch (*result) {
    case 0: text = "Invitation accepted!"; break;
    case 4: text = "Invitation declined!"; break;
    case 5: text = "Failed to invite user!"; break;
    case 7: text = "You are not authorized to invite users to the clan!"; break;
    case 8: text = "That user does not exist or is already in a clan!"; break;
    case 9: text = "Clan is full!"; break;
    default: return;
    }
    emit ClanSendInvite(QByteArray(text));
}

void BNCS::HandleClanInvitation(const QByteArray& message) {
    const ClanInvitation invitation = ReadClanInvitation(message);
    m_invitation->Cookie = invitation.cookie;
    m_invitation->ClanTag = invitation.clanTag;
    m_invitation->ClanName = invitation.clanName;
    m_invitation->Inviter = invitation.inviter;
    emit ClanRecvInvite(m_invitation->Inviter, m_invitation->ClanName);
}
