#pragma once

#include <QDialog>

class BotHost;
class QLabel;
class QPushButton;

// Shows a clan invitation and sends the operator's answer through the bot that received it.
// Closing the window without a button sends no answer.
class frmInvite : public QDialog {
    Q_OBJECT
public:
    explicit frmInvite(BotHost& host, QWidget* parent = nullptr);

    void ShowInvitation(const QString& text);

private:
    void Answer(bool accept);

    BotHost& m_host;
    QLabel* lblInfo;
    QPushButton* cmdAccept;
    QPushButton* cmdNope;
};
