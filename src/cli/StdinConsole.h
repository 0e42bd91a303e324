#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class BotHost;
class QSocketNotifier;

// The operator's console without a window: each line read from a descriptor (standard input) is
// what the input line of one profile takes ("/trigger ", "/master " or text to say). "@name text"
// enters the text for that profile; "@name" alone makes it the profile of the lines that follow,
// which is the first profile loaded until then. A line longer than MaxLine bytes is dropped whole.
// At the end of the input the console stops reading; the bots go on.
class StdinConsole : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype MaxLine = 4096;

    explicit StdinConsole(BotHost& host, int fd = 0, QObject* parent = nullptr);

    // The slot that lines without "@name" go to; 0 before any profile is loaded.
    int DefaultSlot() const;

signals:
    void Ended();

private:
    void OnReadable();
    // The line read so far is whole: it is entered, unless it grew too long.
    void EndLine();
    void Enter(const QString& line);
    void Complain(const QString& text);

    BotHost& m_host;
    int m_fd;
    QSocketNotifier* m_readable = nullptr;
    QByteArray m_line;
    bool m_skipping = false; // inside a line that grew too long
    int m_defaultSlot = 0;
};
