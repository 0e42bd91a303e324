#pragma once

// What the fuzz targets share. Each target is a program of one source file that includes this.

#include <QCoreApplication>
#include <QDir>
#include <QNetworkProxy>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

// What every target needs before its first input: an application object for the core's QObjects,
// and no way out to the network. A message can make the client connect where it says (the realm
// reply names an address and port); every connection goes to a proxy that is not there instead.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 1));
    return 0;
}

// Frees what a run left to be deleted by the event loop, which fuzzing never runs: sockets of
// connections that the run opened and closed.
inline void DeleteLeftovers() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A folder for files that a target writes and reads at every run: in memory where the system
// has such a folder, as a disk would make saves, which wait for the disk, the whole cost.
inline QString ScratchFolder() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/halcyon-fuzz-XXXXXX")
                                                                        : QDir::tempPath() + QStringLiteral("/halcyon-fuzz-XXXXXX"));
    return dir.path();
}

// A property that must hold for every input; a failure is a finding, like a crash.
#define REQUIRE(condition)                                                                                   \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
