/*
 * Builds the window that shows one clan invitation and answers it. ShowInvitation replaces the
 * text and brings the window to the front. Either button passes the choice to the BotHost given at
 * construction, which must outlive the window, and then closes it. Because the text is replaced
 * each time, the same window can serve a later invitation.
 */
#include "ui/ClanInvitationDialog.h"

#include "bot/BotHost.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ClanInvitationDialog::ClanInvitationDialog(BotHost& host, QWidget* parent) : QDialog(parent), m_host(host) {
    setWindowTitle(QStringLiteral("Invitation Received"));

    m_infoLabel = new QLabel(this);
    m_infoLabel->setObjectName(QStringLiteral("infoLabel"));
    m_infoLabel->setTextFormat(Qt::PlainText); // clan and inviter names come from the network
    m_infoLabel->setWordWrap(true);

    auto* group = new QGroupBox(QStringLiteral("Response:"), this);
    m_acceptButton = new QPushButton(QStringLiteral("&Accept"), group);
    m_acceptButton->setObjectName(QStringLiteral("acceptButton"));
    m_declineButton = new QPushButton(QStringLiteral("&Decline"), group);
    m_declineButton->setObjectName(QStringLiteral("declineButton"));
    auto* buttons = new QHBoxLayout(group);
    buttons->addWidget(m_acceptButton);
    buttons->addWidget(m_declineButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_infoLabel);
    layout->addWidget(group);

    connect(m_acceptButton, &QPushButton::clicked, this, [this] { Answer(true); });
    connect(m_declineButton, &QPushButton::clicked, this, [this] { Answer(false); });
    resize(320, sizeHint().height());
}

// Raised and activated as well as shown, so an invitation that arrives while the window sits
// behind others still reaches the operator.
void ClanInvitationDialog::ShowInvitation(const QString& text) {
    m_infoLabel->setText(text);
    show();
    raise();
    activateWindow();
}

// Sends the choice first and then closes, so each button press gives the host exactly one answer.
void ClanInvitationDialog::Answer(bool accept) {
    m_host.AnswerInvitation(accept);
    close();
}
