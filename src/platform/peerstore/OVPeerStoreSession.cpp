/*
 * Runs one peer connection from the TLS handshake through greeting and proof to the exchange of
 * messages and files. Incoming bytes pass from onReadyRead through the frame reader to
 * handleFrame, whose flags decide which frame may come next; messages reach the owner by signal
 * only after the peer's proof matched. Outgoing frames go through sendFrame, which numbers them,
 * and files are fed in by pumpFiles as the socket drains. Failures end in close, after which
 * nothing more is sent or read.
 */
#include "OVPeerStoreSession.h"

#include "OVPeerStoreWire.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVNetworkSignals.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>

namespace {
// Above this many waiting bytes pumpFiles stops reading, so a large file isn't pulled into memory
// whole.
constexpr qint64 OVPeerStoreSession_writeHighWater = 2 * 1024 * 1024;

// Hashes the DER form, so both ends get the same digest for the same certificate.
QByteArray OVPeerStoreSession_certificateDigest(const QSslCertificate &certificate)
{
    return OVCrypto::sha256(certificate.toDer());
}
}

// The frame limit is computed from m_identity, which must therefore stay declared before m_reader.
// For documents of up to 100 KiB the floor applies and the limit is 1 MiB + 64 KiB; for 4 MiB it
// is 8 MiB + 64 KiB.
OVPeerStoreSession::OVPeerStoreSession(Role role, QSslSocket *socket, Identity identity, QObject *parent)
    : QObject(parent)
    , m_role(role)
    , m_socket(socket)
    , m_identity(std::move(identity))
    // A frame holds at most a batch of documents; a document may be as large as allowed.
    , m_reader(std::max<qint64>(m_identity.maximumDocumentBytes * 2, 1024 * 1024) + 64 * 1024)
    , m_localNonce(OVCrypto::randomBytes(OVPeerStoreSyncMessage::nonceBytes))
{
    socket->setParent(this);
    // The peer is checked by its proof of the shared key, which covers both certificates.
    OVPeerStoreWire::configureSocket(socket, m_identity.tls.certificate, m_identity.tls.privateKey);
    OVNetworkSignals::connect(socket, "encrypted()", this, [this] { onEncrypted(); });
    connect(socket, &QIODevice::readyRead, this, &OVPeerStoreSession::onReadyRead);
    // Bytes leaving the socket make room, so each such signal lets the queued files go on.
    OVNetworkSignals::connect(socket, "encryptedBytesWritten(qint64)", this, [this] { pumpFiles(); });
    OVPeerStoreWire::onLinkEnd(socket, this, [this](const QString &reason) { close(reason); });
    m_handshakeTimer.setSingleShot(true);
    connect(&m_handshakeTimer, &QTimer::timeout, this, [this] { close(QStringLiteral("handshake timed out")); });
}

OVPeerStoreSession::~OVPeerStoreSession()
{
    // The socket is a child and is destroyed only after this object's own members, so its signals
    // must be cut off first.
    if (m_socket)
        OVNetworkSignals::disconnect(m_socket, this);
}

QHostAddress OVPeerStoreSession::remoteAddress() const
{
    return m_socket ? m_socket->peerAddress() : QHostAddress();
}

void OVPeerStoreSession::startClient(const QHostAddress &address, quint16 port)
{
    // Started before connecting, so the time limit covers the connection, the TLS handshake and
    // the proofs together.
    m_handshakeTimer.start(handshakeTimeoutMs);
    m_socket->connectToHostEncrypted(address.toString(), port);
}

void OVPeerStoreSession::startServer()
{
    m_handshakeTimer.start(handshakeTimeoutMs);
    m_socket->startServerEncryption();
}

// Both ends must build exactly the same bytes, so the arguments are ordered by client and server,
// not by local and remote. The role line makes the two sides' proofs differ even though all other
// parts are equal.
QByteArray OVPeerStoreSession::proof(const QByteArray &sharedKey, Role senderRole, const QByteArray &appDigest,
                                     const QByteArray &clientNonce, const QByteArray &serverNonce,
                                     const QByteArray &clientCertificateDigest,
                                     const QByteArray &serverCertificateDigest)
{
    QByteArray data = QByteArrayLiteral("orvanta-peerstore-proof-v1\n");
    data += senderRole == Role::Client ? QByteArrayLiteral("client\n") : QByteArrayLiteral("server\n");
    data += appDigest + clientNonce + serverNonce + clientCertificateDigest + serverCertificateDigest;
    return OVCrypto::hmacSha256(sharedKey, data);
}

void OVPeerStoreSession::sendFrame(quint8 type, const QByteArray &payload)
{
    if (m_closed || !m_socket)
        return;
    OVPeerStoreFrame frame;
    // A number is used up only when a frame is really written, so the sequence runs 0, 1, 2
    // without gaps.
    frame.sequence = m_nextSequence++;
    frame.type = type;
    frame.payload = payload;
    m_socket->write(frame.encode());
}

void OVPeerStoreSession::onEncrypted()
{
    // Set first, because sendProofIfReady and onReadyRead both return at once while it is false.
    m_encrypted = true;
    // The greeting goes out before any input is handled, since the peer accepts no other frame
    // first.
    sendFrame(OVPeerStoreFrame::Hello,
              OVPeerStoreSyncMessage::hello(m_identity.appDigest, m_localNonce, m_identity.peerKey, m_identity.deviceName)
                  .payload());
    sendProofIfReady();
    onReadyRead(); // bytes may have come with the handshake
}

void OVPeerStoreSession::sendProofIfReady()
{
    // The server proves the key only to a client that proved it first: a stranger that merely
    // connects learns nothing it could test guesses of the key against.
    if (!m_encrypted || !m_helloReceived || m_proofSent || m_closed)
        return;
    if (m_role == Role::Server && !m_authenticated)
        return;
    const QSslCertificate peerCertificate = m_socket->peerCertificate();
    if (peerCertificate.isNull()) {
        close(QStringLiteral("peer showed no certificate"));
        return;
    }
    const QByteArray localDigest = OVPeerStoreSession_certificateDigest(m_identity.tls.certificate);
    const QByteArray remoteDigest = OVPeerStoreSession_certificateDigest(peerCertificate);
    const bool client = m_role == Role::Client;
    // On the server the client's nonce is the remote one and the server's nonce the local one; on
    // the client it is the other way round.
    const QByteArray clientNonce = client ? m_localNonce : m_remote.nonce;
    const QByteArray serverNonce = client ? m_remote.nonce : m_localNonce;
    const QByteArray clientDigest = client ? localDigest : remoteDigest;
    const QByteArray serverDigest = client ? remoteDigest : localDigest;
    // The client comes here a second time once the server's proof has matched; this flag keeps it
    // from sending another proof.
    m_proofSent = true;
    sendFrame(OVPeerStoreFrame::Proof, proof(m_identity.sharedKey, m_role, m_identity.appDigest, clientNonce,
                                             serverNonce, clientDigest, serverDigest));
}

void OVPeerStoreSession::onReadyRead()
{
    if (!m_socket || m_closed || !m_encrypted)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (m_reader.append(bytes) == OVPeerStoreFrameReader::Status::Failed) {
        close(m_reader.failure());
        return;
    }
    OVPeerStoreFrame frame;
    OVPeerStoreFrameReader::Status status;
    // A handled frame may close the session, and the frames still buffered are then left alone.
    while (!m_closed && (status = m_reader.next(&frame)) == OVPeerStoreFrameReader::Status::Frame)
        handleFrame(frame);
    if (!m_closed && status == OVPeerStoreFrameReader::Status::Failed)
        close(m_reader.failure());
}

// Works in three stages: the greeting, the proof, then ordinary messages. A frame out of its stage
// closes the session.
void OVPeerStoreSession::handleFrame(const OVPeerStoreFrame &frame)
{
    QString why;
    const std::optional<OVPeerStoreSyncMessage> message =
        OVPeerStoreSyncMessage::parse(frame, m_identity.maximumDocumentBytes, &why);
    if (!message) {
        close(why);
        return;
    }
    if (!m_helloReceived) {
        if (message->type != OVPeerStoreFrame::Hello) {
            close(QStringLiteral("expected a greeting"));
            return;
        }
        if (!OVCrypto::constantTimeEquals(message->appDigest, m_identity.appDigest)) {
            close(QStringLiteral("peer of another app"));
            return;
        }
        if (message->peerKey == m_identity.peerKey) {
            close(QStringLiteral("connected to itself"));
            return;
        }
        // The greeting must be stored before sendProofIfReady runs, as the proof includes the
        // peer's nonce.
        m_remote = *message;
        m_helloReceived = true;
        sendProofIfReady();
        return;
    }
    if (!m_authenticated) {
        // The client proves first, so it takes the server's proof only after sending its own. The
        // server has sent none at this point and isn't held to that.
        if (message->type != OVPeerStoreFrame::Proof || (m_role == Role::Client && !m_proofSent)) {
            close(QStringLiteral("expected a proof"));
            return;
        }
        const QByteArray localDigest = OVPeerStoreSession_certificateDigest(m_identity.tls.certificate);
        const QByteArray remoteDigest = OVPeerStoreSession_certificateDigest(m_socket->peerCertificate());
        const bool client = m_role == Role::Client;
        // Computes what the other side should have sent, hence the opposite role: a client expects
        // a proof made as the server.
        const QByteArray expected = proof(m_identity.sharedKey, client ? Role::Server : Role::Client,
                                          m_identity.appDigest, client ? m_localNonce : m_remote.nonce,
                                          client ? m_remote.nonce : m_localNonce, client ? localDigest : remoteDigest,
                                          client ? remoteDigest : localDigest);
        if (!OVCrypto::constantTimeEquals(expected, message->proof)) {
            close(QStringLiteral("peer does not know the shared key"));
            return;
        }
        // The order matters: the server's own proof waits for this flag, and it must leave before
        // authenticated() is emitted. A listener that sends at once would otherwise get its
        // message ahead of the proof, and the client would close the session.
        m_authenticated = true;
        m_handshakeTimer.stop();
        sendProofIfReady();
        Q_EMIT authenticated();
        return;
    }
    if (message->type == OVPeerStoreFrame::Hello || message->type == OVPeerStoreFrame::Proof) {
        close(QStringLiteral("greeting repeated"));
        return;
    }
    Q_EMIT messageReceived(*message);
}

void OVPeerStoreSession::send(const OVPeerStoreSyncMessage &message)
{
    // Messages sent too early or after closing are dropped silently, not queued.
    if (!m_authenticated || m_closed)
        return;
    sendFrame(message.type, message.payload());
}

void OVPeerStoreSession::sendFile(const QByteArray &hash, const QString &path)
{
    auto file = std::make_shared<QFile>(path);
    // A file that can't be opened is answered at once, ahead of files still queued.
    if (!file->open(QIODevice::ReadOnly)) {
        OVPeerStoreSyncMessage missing;
        missing.type = OVPeerStoreFrame::AttachmentMissing;
        missing.hash = hash;
        send(missing);
        return;
    }
    m_outgoingFiles.append({hash, file, 0});
    pumpFiles();
}

void OVPeerStoreSession::pumpFiles()
{
    // Files go one after another. The limit is checked before each chunk, over both encrypted and
    // still unencrypted bytes, so the last chunk may pass it a little.
    while (!m_closed && m_socket && !m_outgoingFiles.isEmpty()
           && m_socket->encryptedBytesToWrite() + m_socket->bytesToWrite() < OVPeerStoreSession_writeHighWater) {
        OutgoingFile &outgoing = m_outgoingFiles.first();
        const QByteArray chunk = outgoing.file->read(OVPeerStoreSyncMessage::maximumAttachmentChunk);
        if (!chunk.isEmpty()) {
            OVPeerStoreSyncMessage data;
            data.type = OVPeerStoreFrame::AttachmentData;
            data.hash = outgoing.hash;
            data.offset = outgoing.offset;
            data.data = chunk;
            // Offsets count the bytes already sent: chunks of 1000, 1000 and 500 bytes carry 0,
            // 1000 and 2000. An empty file sends just the end frame.
            outgoing.offset += quint64(chunk.size());
            send(data);
            continue;
        }
        OVPeerStoreSyncMessage end;
        end.type = OVPeerStoreFrame::AttachmentEnd;
        end.hash = outgoing.hash;
        // The hash was copied above because this ends the life of the outgoing reference.
        m_outgoingFiles.removeFirst();
        send(end);
    }
}

void OVPeerStoreSession::close(const QString &reason)
{
    if (m_closed)
        return;
    // Set before anything else, so a nested call returns early and closed() is emitted once.
    m_closed = true;
    m_handshakeTimer.stop();
    m_outgoingFiles.clear();
    if (m_socket) {
        // abort() makes the socket signal its end; without disconnecting first, that would come
        // back into this session. Unsent bytes are discarded.
        OVNetworkSignals::disconnect(m_socket, this);
        m_socket->abort();
    }
    Q_EMIT closed(reason);
}
