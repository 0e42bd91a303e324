#pragma once

#include <QDialog>

class BotHost;
class QLabel;
class QPushButton;

// Shows a clan invitation and sends the operator's answer through the bot that received it.
// Closing the window without a button sends no answer.
class ClanInvitationDialog : public QDialog {
    Q_OBJECT
public:
    explicit ClanInvitationDialog(BotHost& host, QWidget* parent = nullptr);

    void ShowInvitation(const QString& text);

private:
    void Answer(bool accept);

    BotHost& m_host;
    QLabel* m_infoLabel;
    QPushButton* m_acceptButton;
    QPushButton* m_declineButton;
};
