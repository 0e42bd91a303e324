// The scripted chat server on its own, for tests that drive the built programs from outside (the
// browser test): it prints "port <n>", then every line the bot says as "chat: <text>", and takes
// lines on standard input: "info <text>" (a server message), "join <name>" (a user joins),
// "talk <name> <text>" (a user speaks). It ends when its standard input ends.
#include "support/FakeBattleNet.h"
#include "support/ScriptedChatServer.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: scripted_chat_server ACCOUNT PASSWORD\n");
        return 2;
    }
    ScriptedChatServer server;
    FakeBattleNet net(&server);
    net.AddAccount(args[1].toUtf8(), args[2].toUtf8());
    std::printf("port %u\n", unsigned(server.Port()));
    std::fflush(stdout);

    // What the bot said, as it comes.
    qsizetype told = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (; told < net.chat.size(); ++told)
            std::printf("chat: %s\n", net.chat[told].constData());
        std::fflush(stdout);
    });
    poll.start(50);

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, count);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QByteArray line = pending.left(end);
            const qsizetype space = line.indexOf(' ');
            const QByteArray verb = line.left(space);
            const QByteArray rest = space < 0 ? QByteArray() : line.mid(space + 1);
            if (verb == "info") {
                server.Send(0x0F, FakeBattleNet::ChatEvent(0x12, 0, 0, {}, rest));
            } else if (verb == "join") {
                server.Send(0x0F, FakeBattleNet::ChatEvent(0x02, 0, 20, rest, "RATS 0 0 0 0 0 0 0 0 RATS"));
            } else if (verb == "talk") {
                const qsizetype split = rest.indexOf(' ');
                server.Send(0x0F,
                            FakeBattleNet::ChatEvent(0x05, 0, 0, rest.left(split), rest.mid(split + 1)));
            }
        }
    });
    return app.exec();
}
