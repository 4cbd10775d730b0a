#include "transfer/devices/OVTCPConnection.h"

#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVNetworkSignals.h"
#include "platform/logging/OVLog.h"
#include "transfer/devices/OVTCPConnectionDelegate.h"

#include <QFile>
#include <QPointer>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> OVTCPConnectionCounter{0};
// One read takes at most this much, as the peer's writes arrive; the framer collects the rest.
constexpr qint64 OVTCPConnectionReadChunk = 9999999;
// A file is read on while the socket holds less than this; so much is held for it at most.
constexpr qint64 OVTCPConnectionSendHighWater = 4 * 1024 * 1024;
// Pieces read from a file: a multiple of 3, so that each piece's Base64 text ends unpadded.
constexpr qint64 OVTCPConnectionFilePiece = 3 * 512 * 1024;
}

int OVTCPConnection::takeID()
{
    return OVTCPConnectionCounter.fetch_add(1);
}

OVTCPConnection::OVTCPConnection(QTcpSocket *socket, OVTCPConnectionDelegate *delegate, OVTCPFramer::Limits limits,
                                 QObject *parent)
    : QObject(parent), m_id(takeID()), m_socket(socket), m_delegate(delegate), m_framer(limits)
{
    m_socket->setParent(this);
    m_framer.onMessage = [this](const QByteArray &message, std::optional<OVTCPPayload> data) {
        if (m_delegate)
            m_delegate->connectionDidReceiveMessage(this, message, std::move(data));
        else if (data)
            data->discard();
    };
    m_framer.onFile = [this](const QString &requestID, const OVTCPPayload &payload) {
        if (m_delegate)
            m_delegate->connectionDidReceiveFile(this, requestID, payload);
        else
            payload.discard();
    };
    connect(m_socket, &QIODevice::bytesWritten, this, [this] {
        // A peer that takes a large file as fast as it can is alive, though it says nothing meanwhile.
        if (m_sendFile && m_delegate)
            m_delegate->restartPingListener();
        pumpSend();
    });
    m_messageDeadline = new OVClockTimer(this);
    connect(m_messageDeadline, &OVClockTimer::timeout, this, [this] {
        if (m_cancelled)
            return;
        OVLog::error(QStringLiteral("connection %1: nothing more for %2 ms in the middle of a message; closing it")
                         .arg(m_id)
                         .arg(m_framer.limits().messageDeadlineMs));
        cancel(QStringLiteral("message deadline passed"));
    });
    m_acceptanceDeadline = new OVClockTimer(this);
    connect(m_acceptanceDeadline, &OVClockTimer::timeout, this, [this] {
        if (m_cancelled || m_framer.isSessionAccepted())
            return;
        OVLog::error(QStringLiteral("connection %1: not accepted within %2 ms of its start; closing it")
                         .arg(m_id)
                         .arg(m_framer.limits().messageDeadlineMs));
        cancel(QStringLiteral("not accepted in time"));
    });
    m_framer.onFailure = [this](const QString &reason) {
        OVLog::error(QStringLiteral("connection %1: %2; closing it").arg(m_id).arg(reason));
        QTimer::singleShot(0, this, [this, reason] { cancel(reason); });
    };
}

OVTCPConnection::~OVTCPConnection()
{
    // The socket is a child: its signals must not reach a half-destroyed connection.
    OVNetworkSignals::disconnect(m_socket, this);
}

void OVTCPConnection::start()
{
    OVLog::info(QStringLiteral("connection %1 will start").arg(m_id));
    connect(m_socket, &QIODevice::readyRead, this, &OVTCPConnection::readAvailable);
    OVNetworkSignals::connect(m_socket, "disconnected()", this, [this] { cancel(QStringLiteral("closed by the peer")); });
    OVNetworkSignals::connect(m_socket, "errorOccurred(QAbstractSocket::SocketError)", this, [this] { socketError(); });
    // One deadline for the whole way to an accepted session, counted from here.
    if (m_framer.limits().messageDeadlineMs > 0 && !m_framer.isSessionAccepted() && !m_acceptanceDeadline->isActive())
        m_acceptanceDeadline->start(m_framer.limits().messageDeadlineMs);
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        QTimer::singleShot(0, this, [this] {
            if (m_cancelled)
                return;
            if (m_delegate)
                m_delegate->didStartConnection(this);
            readAvailable();
        });
    }
}

void OVTCPConnection::restartAcceptanceDeadline()
{
    if (m_cancelled || m_framer.isSessionAccepted() || m_framer.limits().messageDeadlineMs <= 0)
        return;
    m_acceptanceDeadline->start(m_framer.limits().messageDeadlineMs);
}

void OVTCPConnection::startConnecting(const QHostAddress &host, quint16 port, const QHostAddress &localAddress)
{
    OVNetworkSignals::connect(m_socket, "connected()", this, [this] {
        if (m_delegate)
            m_delegate->didStartConnection(this);
    });
    start();
    // The local network is reached directly: an HTTP proxy the application sets is for the servers.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    if (!localAddress.isNull())
        m_socket->bind(localAddress, 0);
    m_socket->connectToHost(host, port);
}

void OVTCPConnection::cancel(const QString &reason)
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_messageDeadline->stop();
    m_acceptanceDeadline->stop();
    OVLog::info(QStringLiteral("connection %1 will end (%2)").arg(m_id).arg(reason));
    OVNetworkSignals::disconnect(m_socket, this);
    m_outgoing.clear();
    m_sendFile.reset();
    // The last word (a refusal, a close) is handed to the system before the socket goes.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->flush();
    m_socket->abort();
    if (OVTCPConnectionDelegate *delegate = m_delegate) {
        m_delegate = nullptr;
        delegate->connectionDidEnd(this, reason);
    }
}

void OVTCPConnection::send(const QByteArray &data)
{
    if (m_cancelled || data.isEmpty())
        return;
    m_outgoing.push_back(Outgoing{data, nullptr, false});
    pumpSend();
}

void OVTCPConnection::sendFile(std::shared_ptr<const OVTCPOutgoingFile> file, bool base64)
{
    if (m_cancelled || !file)
        return;
    m_outgoing.push_back(Outgoing{QByteArray(), std::move(file), base64});
    pumpSend();
}

void OVTCPConnection::pumpSend()
{
    if (m_pumping || m_cancelled)
        return;
    m_pumping = true;
    QString failure;
    while (failure.isEmpty() && !m_outgoing.empty() && m_socket->bytesToWrite() < OVTCPConnectionSendHighWater) {
        Outgoing &next = m_outgoing.front();
        if (!next.file) {
            if (m_socket->write(next.bytes) != next.bytes.size()) {
                failure = QStringLiteral("did fail to send %1 bytes: %2").arg(next.bytes.size()).arg(m_socket->errorString());
                break;
            }
            OVLog::debug(QStringLiteral("connection %1 did send, data: %2 bytes").arg(m_id).arg(next.bytes.size()));
            m_outgoing.pop_front();
            continue;
        }
        if (!m_sendFile) {
            // Raw bytes start on their own, once what went before has left.
            if (!next.base64 && m_socket->bytesToWrite() > 0)
                break;
            m_sendFile = std::make_unique<QFile>(next.file->path());
            if (!m_sendFile->open(QIODevice::ReadOnly)) {
                failure = QStringLiteral("cannot read the file to send: %1").arg(m_sendFile->errorString());
                break;
            }
        }
        const QByteArray piece = m_sendFile->read(OVTCPConnectionFilePiece);
        if (piece.isEmpty()) {
            if (m_sendFile->error() != QFileDevice::NoError || m_sendFile->pos() != next.file->size()) {
                failure = QStringLiteral("the file to send changed or cannot be read");
                break;
            }
            OVLog::debug(QStringLiteral("connection %1 did send, file: %2 bytes%3")
                             .arg(m_id)
                             .arg(next.file->size())
                             .arg(next.base64 ? QStringLiteral(" as Base64") : QString()));
            m_sendFile.reset();
            m_outgoing.pop_front();
            continue;
        }
        const QByteArray bytes = next.base64 ? piece.toBase64() : piece;
        if (m_socket->write(bytes) != bytes.size()) {
            failure = QStringLiteral("did fail to send %1 bytes: %2").arg(bytes.size()).arg(m_socket->errorString());
            break;
        }
    }
    m_pumping = false;
    if (!failure.isEmpty()) {
        OVLog::error(QStringLiteral("connection %1 %2").arg(m_id).arg(failure));
        QTimer::singleShot(0, this, [this] { cancel(QStringLiteral("send failed")); });
    }
}

void OVTCPConnection::setSessionAccepted(bool accepted)
{
    m_framer.setSessionAccepted(accepted);
    if (accepted)
        m_acceptanceDeadline->stop();
}

void OVTCPConnection::setReceivingRawTransferData(bool raw, qint64 size)
{
    m_framer.setReceivingRawTransferData(raw, size);
    // Outside a read a complete empty payload has no read to deliver it.
    if (!m_feeding)
        m_framer.feed(QByteArray());
}

QHostAddress OVTCPConnection::peerAddress() const
{
    return m_socket->peerAddress();
}

void OVTCPConnection::readAvailable()
{
    QPointer<OVTCPConnection> guard(this);
    // Any bytes from the peer are a sign of life: a large file's JSON copy can take longer to
    // arrive than the watchdog waits, and it carries no pings meanwhile.
    if (m_delegate && m_socket->bytesAvailable() > 0)
        m_delegate->restartPingListener();
    bool progressed = false;
    while (guard && !m_cancelled && m_socket->bytesAvailable() > 0) {
        const QByteArray bytes = m_socket->read(std::min(m_socket->bytesAvailable(), OVTCPConnectionReadChunk));
        if (bytes.isEmpty())
            break;
        progressed = true;
        m_feeding = true;
        const bool fine = m_framer.feed(bytes);
        if (!guard)
            return;
        m_feeding = false;
        if (!fine)
            return;
    }
    if (guard && !m_cancelled)
        updateMessageDeadline(progressed);
}

void OVTCPConnection::updateMessageDeadline(bool progressed)
{
    const qint64 deadline = m_framer.limits().messageDeadlineMs;
    // Before acceptance the overall deadline runs instead; more bytes do not extend it.
    if (deadline <= 0 || !m_framer.isSessionAccepted())
        return;
    if (m_framer.isInsideMessage()) {
        // Every read that brings more of the message gives it the full deadline again.
        if (progressed || !m_messageDeadline->isActive())
            m_messageDeadline->start(deadline);
    } else if (progressed) {
        m_messageDeadline->stop();
    }
}

void OVTCPConnection::socketError()
{
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
        // What is still buffered is read before the end is reported (disconnected follows).
        readAvailable();
        return;
    }
    const QString reason = m_socket->errorString();
    OVLog::error(QStringLiteral("connection %1 did fail, error: %2").arg(m_id).arg(reason));
    cancel(reason);
}
