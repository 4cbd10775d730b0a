#pragma once

#include <QTcpServer>
#include <functional>

class QSslSocket;

// Accepts the TCP connections of peers and hands each over as a TLS socket not yet encrypted; the
// session configures and starts the encryption.
class OVPeerStoreTlsServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit OVPeerStoreTlsServer(std::function<void(QSslSocket *)> accepted, QObject *parent = nullptr)
        : QTcpServer(parent), m_accepted(std::move(accepted)) {}

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    std::function<void(QSslSocket *)> m_accepted;
};
