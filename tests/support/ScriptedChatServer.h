#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QTcpServer;
class QTcpSocket;

// One frame as the client sent it.
struct ReceivedFrame {
    quint8 id = 0;
    QByteArray body;
    QByteArray raw; // header included
};

// A chat-service (or realm) server on 127.0.0.1 that a test scripts: it records every frame the
// client sends and sends whatever the test tells it to. One client at a time; a new connection
// replaces the old one. A behaviour (onFrame) may answer frames as a real server would.
class ScriptedChatServer : public QObject {
    Q_OBJECT
public:
    enum class Framing { Chat, Realm };

    explicit ScriptedChatServer(Framing framing = Framing::Chat, QObject* parent = nullptr);
    ~ScriptedChatServer() override;

    quint16 Port() const;
    // "127.0.0.1:port", what a client's Server property takes.
    QByteArray Address() const;

    // Everything the current client sent, and its frames after the leading selector byte.
    QByteArray received;
    QList<ReceivedFrame> frames;
    int connections = 0;
    int closes = 0; // connections the client ended

    bool HasClient() const;
    // Waits for the next frame with this id after the ones already taken, and takes it.
    bool WaitForFrame(quint8 id, ReceivedFrame* frame = nullptr, int timeoutMs = 5000);
    // Frames with this id received so far.
    QList<ReceivedFrame> FramesWithId(quint8 id) const;
    bool WaitForClient(int timeoutMs = 5000);
    bool WaitForClose(int timeoutMs = 5000);

    void Send(quint8 id, const QByteArray& body);
    void SendRaw(const QByteArray& bytes);
    void CloseClient();
    // Stops taking what the client sends, as a stalled server would: its bytes stay in the sockets.
    void StopReading();

    // Called for every complete frame the client sends.
    std::function<void(const ReceivedFrame&)> onFrame;
    // Called when a client connects.
    std::function<void()> onConnect;

private:
    void OnNewConnection();
    void OnReadyRead();

    Framing m_framing;
    QTcpServer* m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_pending;
    bool m_selectorSeen = false;
    bool m_reading = true;
    qsizetype m_taken = 0; // frames already handed out by WaitForFrame
};
