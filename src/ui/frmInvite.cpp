/*
 * Shows an invitation's text and passes the operator's Accept or Decline to the host.
 * ShowInvitation fills the label and brings the window forward. Each button calls Answer, which
 * hands the choice to BotHost::AnswerInvitation and then closes the window, so one click sends one
 * answer.
 */
#include "ui/frmInvite.h"

#include "bot/BotHost.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmInvite::frmInvite(BotHost& host, QWidget* parent) : QDialog(parent), m_host(host) {
    setWindowTitle(QStringLiteral("Invitation Received"));

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    // Plain text also keeps markup-like characters in those names from being rendered.
    lblInfo->setTextFormat(Qt::PlainText); // clan and inviter names come from the network
    lblInfo->setWordWrap(true);

    auto* group = new QGroupBox(QStringLiteral("Response:"), this);
    cmdAccept = new QPushButton(QStringLiteral("&Accept"), group);
    cmdAccept->setObjectName(QStringLiteral("cmdAccept"));
    cmdNope = new QPushButton(QStringLiteral("&Decline"), group);
    cmdNope->setObjectName(QStringLiteral("cmdNope"));
    auto* buttons = new QHBoxLayout(group);
    buttons->addWidget(cmdAccept);
    buttons->addWidget(cmdNope);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo);
    layout->addWidget(group);

    // Both buttons share Answer and differ only in the flag passed to the host.
    connect(cmdAccept, &QPushButton::clicked, this, [this] { Answer(true); });
    connect(cmdNope, &QPushButton::clicked, this, [this] { Answer(false); });
    // The width is fixed at 320 and the height comes from the layout's size hint, so the label and
    // the button row fit.
    resize(320, sizeHint().height());
}

void frmInvite::ShowInvitation(const QString& text) {
    lblInfo->setText(text);
    show();
    raise();
    activateWindow();
}

void frmInvite::Answer(bool accept) {
    m_host.AnswerInvitation(accept);
    close();
}
