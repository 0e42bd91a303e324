#pragma once

#include "bot/log/ActivityLog.h"

#include <QList>
#include <QObject>
#include <QTime>

#include <vector>

class BotHost;

// What the panel counts of each profile from its start: the roster's changes (the page reads the
// roster again when their count moves) and the log's lines, numbered so that a page joins the
// lines it was sent on opening and those pushed since without a gap or a line twice.
class SlotCounters : public QObject {
    Q_OBJECT
  public:
    explicit SlotCounters(BotHost& host);

    quint64 RosterChanges(int slot) const { return m_rosterChanges[size_t(slot)]; }
    quint64 LinesLogged(int slot) const { return m_lineNumbers[size_t(slot)]; }

  signals:
    // A line written to a profile's log (never the start-up log's), with its number.
    void LineLogged(int slot, quint64 number, QTime time, const QList<LogPiece>& pieces);

  private:
    void Watch(int slot);
    void OnPiecesLogged(int slot, QTime time, const QList<LogPiece>& pieces);

    BotHost& m_host;
    std::vector<quint64> m_rosterChanges; // by slot
    std::vector<quint64> m_lineNumbers;   // by slot
};
