#pragma once

#include "transfer/devices/OVTCPFramer.h"
#include "transfer/devices/OVTCPOutgoingFile.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <deque>
#include <memory>

class OVClockTimer;
class OVTCPConnectionDelegate;
class QFile;
class QTcpSocket;

// One TCP connection between this device and a peer: starts it, reports its state to the
// delegate, sends bytes as given, and cuts what arrives into protocol messages and raw payloads
// (OVTCPFramer). The server makes one for every accepted socket, the client one for its
// outgoing socket.
//
// Until its session is accepted a connection has one overall deadline (the framer's, 15 s), from
// its start: whatever it sends meanwhile, trickled or whole, it is closed when that passes, so no
// peer that was not let in keeps a socket, the session slot or the device's silence. Once
// accepted, a message or payload that stops arriving for that long ends the connection (the
// device connection manager's watchdog ends a session that goes quiet between messages).
//
// Lives on the device connection manager's queue and is used only there; the delegate is
// called there. Ids come from one process-wide counter that starts at 0.
class OVTCPConnection : public QObject
{
    Q_OBJECT
public:
    // Takes the socket (an accepted one, or an unconnected one the client connects).
    OVTCPConnection(QTcpSocket *socket, OVTCPConnectionDelegate *delegate, OVTCPFramer::Limits limits,
                    QObject *parent = nullptr);
    ~OVTCPConnection() override;

    int id() const { return m_id; }
    OVTCPConnectionDelegate *delegate() const { return m_delegate; }
    // Cleared before a teardown, so the end of the socket reports nothing.
    void setDelegate(OVTCPConnectionDelegate *delegate) { m_delegate = delegate; }

    // For an accepted socket: reports it as started on the next turn and reads. For the client:
    // connects to the host and port first.
    void start();
    void startConnecting(const QHostAddress &host, quint16 port, const QHostAddress &localAddress = QHostAddress());
    // Closes the socket; the delegate (when still set) hears connectionDidEnd once.
    void cancel(const QString &reason = QStringLiteral("closed"));
    bool isCancelled() const { return m_cancelled; }
    // Queues the bytes on the socket; a write error ends the connection. Everything sent goes out
    // in the order given, files included.
    void send(const QByteArray &data);
    // Queues a file, read as the socket takes it: its Base64 text (inside a JSON message sent
    // around it) or its raw bytes. A raw file waits until what was queued before has left this
    // process, so that it starts a read of its own at the peer. A file that cannot be read ends
    // the connection.
    void sendFile(std::shared_ptr<const OVTCPOutgoingFile> file, bool base64);

    void setReceivingRawTransferData(bool raw, qint64 size);
    void setRequestID(const QString &requestID) { m_framer.setRequestID(requestID); }
    // The session on this connection was accepted: large messages and files may come now.
    // The overall deadline ends with it.
    void setSessionAccepted(bool accepted);
    bool isSessionAccepted() const { return m_framer.isSessionAccepted(); }
    // Counts the overall deadline from now: a request kept waiting behind another one gets the
    // whole time once it is shown.
    void restartAcceptanceDeadline();
    const OVTCPFramer &framer() const { return m_framer; }

    QHostAddress peerAddress() const;

private:
    struct Outgoing
    {
        QByteArray bytes;
        std::shared_ptr<const OVTCPOutgoingFile> file;
        bool base64 = false;
    };

    void pumpSend();
    void readAvailable();
    void socketError();
    // Runs the message deadline while a message is unfinished, stops it otherwise.
    void updateMessageDeadline(bool progressed);

    static int takeID();

    int m_id;
    QTcpSocket *m_socket;
    OVTCPConnectionDelegate *m_delegate;
    OVTCPFramer m_framer;
    bool m_cancelled = false;
    bool m_feeding = false;
    OVClockTimer *m_messageDeadline = nullptr;
    OVClockTimer *m_acceptanceDeadline = nullptr;
    std::deque<Outgoing> m_outgoing;
    std::unique_ptr<QFile> m_sendFile;
    bool m_pumping = false;
};
