#include "cli/SecretLine.h"

#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct termios echoing; // the terminal as it was, for a signal that ends the program mid-line

void RestoreAndEnd(int number) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &echoing);
    std::signal(number, SIG_DFL);
    std::raise(number);
}

std::optional<QByteArray> ReadLine() {
    QByteArray line;
    for (int c = std::getchar(); c != '\n'; c = std::getchar()) {
        if (c == EOF) {
            if (line.isEmpty())
                return std::nullopt;
            break;
        }
        if (line.size() < MaxSecret)
            line.append(char(c));
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

std::optional<QByteArray> ReadSecretLine(const QString& prompt) {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &echoing) != 0)
        return ReadLine();

    struct sigaction restore = {};
    restore.sa_handler = RestoreAndEnd;
    sigemptyset(&restore.sa_mask);
    struct sigaction before[std::size(EndingSignals)];
    for (size_t i = 0; i < std::size(EndingSignals); ++i)
        sigaction(EndingSignals[i], &restore, &before[i]);
    struct termios quiet = echoing;
    quiet.c_lflag &= tcflag_t(~(ECHO | ECHOE | ECHOK | ECHONL));
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);

    // After echo is off, so that nothing typed in answer to it can show.
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    std::optional<QByteArray> line = ReadLine();

    tcsetattr(STDIN_FILENO, TCSANOW, &echoing);
    for (size_t i = 0; i < std::size(EndingSignals); ++i)
        sigaction(EndingSignals[i], &before[i], nullptr);
    std::fputc('\n', stderr); // the Enter that was not echoed
    return line;
}
