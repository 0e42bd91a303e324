/*
 * Reads the console descriptor from the event loop, cuts the bytes into lines and enters each line
 * for a slot. OnReadable collects bytes in m_line; a newline or the end of input calls EndLine,
 * which drops an overlong line and clears the skip state. Enter turns an "@name" prefix into a
 * slot and passes the rest to ConsoleEnter. Complaints go to the program's own log, slot 0.
 */
#include "cli/StdinConsole.h"

#include "bot/BotHost.h"
#include "bot/ConsoleInput.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

StdinConsole::StdinConsole(BotHost& host, int fd, QObject* parent)
    : QObject(parent), m_host(host), m_fd(fd) {
    // Started without standard input (closed, not even /dev/null), there is nothing to read.
    if (::fcntl(fd, F_GETFD) == -1)
        return;
    m_readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, &StdinConsole::OnReadable);
}

int StdinConsole::DefaultSlot() const {
    if (m_defaultSlot > 0 && m_defaultSlot <= m_host.SlotCount())
        return m_defaultSlot;
    // A remembered slot that no longer exists falls back to the first profile, or to 0 when none
    // is loaded.
    return m_host.SlotCount() > 0 ? 1 : 0;
}

void StdinConsole::OnReadable() {
    char buffer[16384];
    const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
    // An interrupted read, or one with nothing to read, waits for the next notification; any other
    // error ends the input just as end of file does.
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) {
        // A last line without a line end is a line all the same.
        EndLine();
        m_readable->setEnabled(false);
        emit Ended();
        return;
    }
    for (ssize_t i = 0; i < count; ++i) {
        const char byte = buffer[i];
        if (byte == '\n') {
            EndLine();
        } else if (!m_skipping) {
            m_line += byte;
            // m_skipping stays set until the next newline, so the rest of the line is thrown away
            // too: 5000 bytes before a newline enter nothing.
            if (m_line.size() > MaxLine) {
                m_line.clear();
                m_skipping = true;
                Complain(QStringLiteral("(BOT) A console line longer than %1 bytes was left out.").arg(MaxLine));
            }
        }
    }
}

void StdinConsole::EndLine() {
    if (!m_skipping) {
        if (m_line.endsWith('\r'))
            m_line.chop(1);
        // Console lines are read as UTF-8.
        Enter(QString::fromUtf8(m_line));
    }
    m_line.clear();
    m_skipping = false;
}

void StdinConsole::Enter(const QString& line) {
    // An empty line, including one that was only "\r", enters nothing.
    if (line.isEmpty())
        return;
    int slot = DefaultSlot();
    QString text = line;
    if (line.startsWith(QLatin1Char('@'))) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        // "@alpha say hi" gives the name "alpha" and the text "say hi"; "@alpha" alone takes the
        // rest of the line as the name (length -1).
        const QString name = line.mid(1, space < 0 ? -1 : space - 1);
        slot = 0;
        // Names are compared without case, and a later match replaces an earlier one.
        for (int n = 1; n <= m_host.SlotCount(); ++n) {
            if (m_host.ProfileName(n).compare(name, Qt::CaseInsensitive) == 0)
                slot = n;
        }
        if (slot == 0) {
            Complain(QStringLiteral("(BOT) No profile named \"%1\" is loaded.").arg(name));
            return;
        }
        // "@name" alone only changes the default slot and sends nothing.
        if (space < 0) {
            m_defaultSlot = slot;
            return;
        }
        text = line.mid(space + 1);
    }
    if (!ConsoleEnter(m_host, slot, text))
        Complain(QStringLiteral("(BOT) Load a profile before you attempt to send text!"));
}

void StdinConsole::Complain(const QString& text) { m_host.WriteLog(0, {{LogColour::Red, text}}); }
