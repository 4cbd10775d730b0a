#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QHostAddress;
class QNetworkProxy;
class QSocketNotifier;
class QSslSocket;
class QTcpServer;

// Accepts the TCP connections of peers and hands each over as a TLS socket not yet encrypted; the
// session configures and starts the encryption. Main thread (the thread it is made on).
//
// A Qt TCP server listens; the connections are accepted here, from its socket, so that each
// arrives as a TLS socket from the start. (Deriving from the server for that would bind the
// library to Qt Network's type information when it is loaded, and Qt Network loads on first use.)
class OVPeerStoreTlsServer : public QObject
{
    Q_OBJECT
public:
    explicit OVPeerStoreTlsServer(std::function<void(QSslSocket *)> accepted, QObject *parent = nullptr);
    ~OVPeerStoreTlsServer() override;

    void setProxy(const QNetworkProxy &proxy);
    bool listen(const QHostAddress &address, quint16 port);
    bool isListening() const;
    quint16 serverPort() const;
    QString errorString() const;

private:
    void acceptConnections();

    std::function<void(QSslSocket *)> m_accepted;
    QTcpServer *m_listener;
    std::unique_ptr<QSocketNotifier> m_incoming;
};
