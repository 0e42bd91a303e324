#pragma once

#include <QAbstractScrollArea>

class ActivityLog;

// Shows one slot's activity log: one fixed-height line per model row, the time stamp in white and
// then the coloured runs, on black. It paints straight from the model and only the rows in sight,
// so a log of millions of lines stays as quick as a short one. While scrolled to the bottom it
// follows new lines; scrolled elsewhere, it stays put.
class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogView(ActivityLog* log, QWidget* parent = nullptr);

    ActivityLog* Log() const { return m_log; }
    int RowHeight() const;
    // The first row in sight.
    int FirstVisibleRow() const;
    bool IsAtBottom() const;
    // The whole log as plain text, a line per row.
    QString AllText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnRowsInserted();
    void UpdateScrollBars();
    int RowsInSight() const;

    ActivityLog* m_log;
    // Rows are as wide as their glyphs, which the log's count of characters only estimates: rows
    // found wider at the right edge widen the range here.
    qint64 m_measuredWidth = 0;
};
