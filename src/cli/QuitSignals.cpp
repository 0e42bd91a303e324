/*
 * Carries SIGINT, SIGTERM and SIGHUP from a handler into the event loop through a pipe: the
 * handler writes the signal number as one byte, and a notifier on the read end emits Received once
 * for each byte read. The destructor restores the default actions and closes both ends.
 */
#include "cli/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};
constexpr int Watched[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int number) {
    // write may change errno, and the interrupted code may be reading it.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND leaves the default action in place for a second signal.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int number : Watched)
        sigaction(number, &action, nullptr);
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::OnReadable);
}

QuitSignals::~QuitSignals() {
    for (int number : Watched)
        std::signal(number, SIG_DFL);
    for (int& end : pipeEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void QuitSignals::OnReadable() {
    char bytes[16];
    const ssize_t count = ::read(pipeEnds[0], bytes, sizeof bytes);
    for (ssize_t i = 0; i < count; ++i)
        emit Received(int(bytes[i]));
}
