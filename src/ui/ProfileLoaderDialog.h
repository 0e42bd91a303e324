#pragma once

#include <QDialog>

class BotHost;
class QListWidget;
class QPushButton;

// The profile loader: lists the profiles of the program folder and loads one into a new tab.
// It stays open after loading, so several profiles can be loaded in a row.
class ProfileLoaderDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProfileLoaderDialog(BotHost& host, QWidget* parent = nullptr);

    // Refreshes the list and shows the window.
    void Open();
    void RefreshList();

signals:
    void CreateRequested();

private:
    void LoadSelected();

    BotHost& m_host;
    QListWidget* m_profileList;
    QPushButton* m_createButton;
    QPushButton* m_loadButton;
};
