#include "client/BNCS.h"

#include "packet/clsPacketDebuffer.h"

void BNCS::ClanInvite(const QByteArray& strUsername) {
    m_out.InsertDWORD(0);
    m_out.InsertNTString(strUsername);
    m_out.SendPacket(0x77);
}

void BNCS::InviteResponse(bool boolResponse) {
    m_out.InsertDWORD(m_invitation->Cookie);
    m_out.InsertDWORD(m_invitation->ClanTag);
    m_out.InsertNTString(m_invitation->Inviter);
    m_out.InsertBYTE(boolResponse ? 6 : 4);
    m_out.SendPacket(0x79);
}

void BNCS::Handle0x77(const QByteArray& message) {
    clsPacketDebuffer reader;
    reader.DebuffPacket(message);
    reader.Advance(4);
    if (!reader.HasBytes(5))
        return;
    reader.DebuffDWORD();
    const char* text = nullptr;
    switch (reader.DebuffBYTE()) {
    case 0: text = "Invitation accepted!"; break;
    case 4: text = "Invitation declined!"; break;
    case 5: text = "Failed to invite user!"; break;
    case 9: text = "Clan is full!"; break;
    default: return;
    }
    emit ClanSendInvite(QByteArray(text));
}

void BNCS::Handle0x79(const QByteArray& message) {
    clsPacketDebuffer reader;
    reader.DebuffPacket(message);
    reader.Advance(4);
    reader.DropIfShort(4);
    m_invitation->Cookie = reader.DebuffDWORD();
    reader.DropIfShort(4);
    m_invitation->ClanTag = reader.DebuffDWORD();
    m_invitation->ClanName = reader.DebuffNTString();
    m_invitation->Inviter = reader.DebuffNTString();
    emit ClanRecvInvite(m_invitation->Inviter, m_invitation->ClanName);
}
