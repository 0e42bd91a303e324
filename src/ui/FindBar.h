#pragma once

#include <QWidget>

#include <functional>

class LogView;
class QLabel;
class QLineEdit;

// The find bar under the log: Enter marks the next row of the shown log that holds the text (going
// down from the mark, or from the top of the view, and around), Shift+Enter the one before, Escape
// closes the bar and clears the mark. Case is ignored.
class FindBar : public QWidget {
    Q_OBJECT
public:
    // shownLog gives the log view on show at the moment of the search.
    explicit FindBar(std::function<LogView*()> shownLog, QWidget* parent = nullptr);

    // Shows the bar with its text selected, ready to type.
    void Open();
    void Close();

signals:
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Find(bool forward);

    std::function<LogView*()> m_shownLog;
    QLineEdit* m_findText;
    QLabel* m_foundLabel;
};
