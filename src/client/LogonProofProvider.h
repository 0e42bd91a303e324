#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Computes the values of the WAR3 key-exchange logon for a client. Both requests answer later,
// through a signal: a client key first, then a proof for the account of that key.
class LogonProofProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void RequestClientKey(const QByteArray& username, const QByteArray& password) = 0;
    virtual void RequestClientProof(const QByteArray& salt, const QByteArray& serverKey) = 0;

signals:
    void ClientKeyReady(const QByteArray& clientKey);
    void ClientProofReady(const QByteArray& clientProof);
    void ProviderFailed(const QString& reason);
};
