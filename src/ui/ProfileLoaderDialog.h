#pragma once

#include <QDialog>
#include <QString>

class BotHost;
class QListWidget;
class QPushButton;

// The profile loader: lists the profiles of the program folder, marks those loaded, and loads one
// into a new tab. It stays open after loading, so several profiles can be loaded in a row.
class ProfileLoaderDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProfileLoaderDialog(BotHost& host, QWidget* parent = nullptr);

    // Refreshes the list and shows the window.
    void Open();
    // Lists the profiles again, keeping the selection; a name given (a profile just created) is
    // selected instead, in a window brought to the front, so that Load loads it.
    void RefreshList(const QString& select = QString());

signals:
    void CreateRequested();

private:
    void MarkLoaded();
    bool IsLoaded(const QString& name) const;
    void LoadSelected();

    BotHost& m_host;
    QListWidget* m_profileList;
    QPushButton* m_createButton;
    QPushButton* m_loadButton;
};
