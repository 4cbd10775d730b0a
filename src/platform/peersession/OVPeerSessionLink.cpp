/*
 * Runs one TLS connection of the session, from handshake to close, as a small state machine over
 * numbered frames. Once the handshake is done and the certificate passes, both sides send a
 * greeting; the invited side then answers, the inviter confirms an acceptance with a Ready frame,
 * and only then do data and resource frames count. Outgoing files are pumped in chunks as the
 * socket drains, incoming ones are written to a temporary name and renamed when complete. Signals
 * and callbacks can destroy the link, so code that goes on after one checks a QPointer to itself.
 * Every failure ends in close(), which settles whatever was under way.
 */
#include "OVPeerSessionLink.h"

#include "OVPeerSession.h"
#include "OVPeerSessionProgress.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVNetworkSignals.h"
#include "platform/logging/OVLog.h"
#include "platform/peerstore/OVPeerStoreWire.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUuid>
#include <QtEndian>

namespace {

// pumpResources() stops queueing file chunks once this much is waiting in the socket, so a large
// file is not loaded into memory as a whole.
constexpr qint64 OVPeerSessionLink_writeHighWater = 2 * 1024 * 1024;
constexpr int OVPeerSessionLink_maximumHelloBytes = 4096;
constexpr int OVPeerSessionLink_maximumResourceStartBytes = 4096;
constexpr int OVPeerSessionLink_maximumResourceNameLength = 255;

// Resource frames begin with the id as four bytes, highest first: 258 becomes 00 00 01 02.
QByteArray OVPeerSessionLink_id(quint32 id)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(id, bytes.data());
    return bytes;
}

// Bounds on what one connection can make this side remember and log through refused names.
constexpr int OVPeerSessionLink_maximumRefusedResources = 16;
constexpr int OVPeerSessionLink_maximumRefusalLogLines = 8;

// A received resource name is stored as a file of its own only when it already is one plain
// name: nothing that reads as a folder ("../x", "/x", "a/b"), no "." or "..", no control
// characters, not longer than a file name may be. Anything else is refused as sent, never
// rewritten into some other name.
bool OVPeerSessionLink_isPlainName(const QString &name)
{
    // The length is checked twice because the second limit counts bytes: 200 letters "ü" are 200
    // characters but 400 bytes in UTF-8, and are refused.
    if (name.isEmpty() || name.size() > OVPeerSessionLink_maximumResourceNameLength || name.toUtf8().size() > 255)
        return false;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Format characters are invisible and include those that reverse the reading direction, with
    // which a name could be displayed as something it is not.
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        if (c == u'/' || c == QChar::Null || category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

}

// The reader's frame limit must fit both kinds of bulk frame: a data packet of the allowed size,
// and a resource chunk with its 4-byte id in front. With a small data limit the chunk size
// decides.
OVPeerSessionLink::OVPeerSessionLink(OVPeerSession *session, Role role, QSslSocket *socket)
    : QObject(session),
      m_session(session),
      m_role(role),
      m_socket(socket),
      m_reader(qMax(session->configuration().maximumDataBytes, resourceChunkBytes + 4)),
      m_deadline(new OVClockTimer(this))
{
    socket->setParent(this);
    connect(m_deadline, &OVClockTimer::timeout, this, [this] { close(QStringLiteral("no answer in time")); });
    configureSocket();
}

OVPeerSessionLink::~OVPeerSessionLink()
{
    // Covers a link destroyed without close(), which empties m_incoming itself. Each partial file
    // lies in a folder made just for it, so the folder goes too.
    for (auto it = m_incoming.begin(); it != m_incoming.end(); ++it) {
        if (it->file) {
            const QString folder = QFileInfo(it->file->fileName()).absolutePath();
            it->file->remove();
            QDir().rmdir(folder);
        }
    }
}

void OVPeerSessionLink::configureSocket()
{
    // The peer's certificate is checked against the one first seen for its key once the
    // handshake is done.
    OVPeerStoreWire::configureSocket(m_socket, m_session->m_identity.certificate, m_session->m_identity.privateKey);
    OVNetworkSignals::connect(m_socket, "encrypted()", this, [this] { onEncrypted(); });
    connect(m_socket, &QIODevice::readyRead, this, &OVPeerSessionLink::onReadyRead);
    // Each time encrypted bytes leave, there may be room for more chunks; this is what keeps a
    // transfer moving after its first burst.
    OVNetworkSignals::connect(m_socket, "encryptedBytesWritten(qint64)", this, [this] { pumpResources(); });
    OVPeerStoreWire::onLinkEnd(m_socket, this, [this](const QString &reason) { close(reason); });
}

void OVPeerSessionLink::startInviting(const OVPeerSessionPeerID &expected, const QHostAddress &address, quint16 port, int timeoutMs)
{
    m_expected = expected;
    m_peer = expected;
    // One deadline spans connecting, the handshake, the greeting and the wait for the answer; it
    // is stopped when Accept or Refuse arrives, or by close().
    m_deadline->start(timeoutMs);
    OVNetworkSignals::connect(m_socket, "connected()", this, [this] {
        if (m_socket)
            m_socket->startClientEncryption();
    });
    m_socket->connectToHost(address, port);
}

void OVPeerSessionLink::startInvited(int greetingTimeoutMs)
{
    // Covers the handshake and the peer's greeting; handleFrame() starts it afresh for the user's
    // answer.
    m_deadline->start(greetingTimeoutMs);
    m_socket->startServerEncryption();
}

void OVPeerSessionLink::onEncrypted()
{
    if (!m_socket || m_closed)
        return;
    const QSslCertificate certificate = m_socket->peerCertificate();
    if (certificate.isNull()) {
        close(QStringLiteral("the peer showed no certificate"));
        return;
    }
    // The peer key is computed from the certificate shown, not from anything the peer says, and
    // the digest is kept so it can be remembered once the invitation is accepted.
    const quint64 hashValue = OVPeerSessionPeerID::hashValueOfCertificate(certificate);
    m_peerDigest = OVPeerSessionPeerID::digestOfCertificate(certificate);
    // Ends a connection of the device to itself, for example through its own announced address.
    if (hashValue == m_session->myPeerID().hashValue()) {
        close(QStringLiteral("the peer shows this device's certificate"));
        return;
    }
    if (!m_session->isKnownCertificate(hashValue, m_peerDigest)) {
        close(QStringLiteral("the peer shows another certificate than before"));
        return;
    }
    // Only the inviter knows whom to expect; the invited side learns the key from the certificate.
    if (m_role == Role::Inviter && hashValue != m_expected.hashValue()) {
        close(QStringLiteral("the peer is not the invited one"));
        return;
    }
    // The key is settled here, while the name stays provisional until the greeting brings the
    // peer's own.
    m_peer = OVPeerSessionPeerID(m_peer.displayName(), hashValue);
    m_encrypted = true;
    const QJsonObject hello{{QStringLiteral("name"), m_session->myPeerID().displayName()}};
    sendFrame(Hello, QJsonDocument(hello).toJson(QJsonDocument::Compact));
    // Bytes that came before m_encrypted was set were left in the socket, and readyRead need not
    // fire again for them, so they are read now.
    onReadyRead();
}

void OVPeerSessionLink::onReadyRead()
{
    if (!m_socket || m_closed || !m_encrypted)
        return;
    // A frame can run slots or handlers that delete the session and this link with it; self tells
    // whether members may still be touched.
    QPointer<OVPeerSessionLink> self = this;
    // Takes at most 1 MiB per round and handles all complete frames before reading on, so the
    // reader does not pile up everything the socket holds.
    while (self && !m_closed && m_socket && m_socket->bytesAvailable() > 0) {
        if (m_reader.append(m_socket->read(qMin<qint64>(m_socket->bytesAvailable(), 1024 * 1024)))
            == OVPeerStoreFrameReader::Status::Failed) {
            close(m_reader.failure());
            return;
        }
        OVPeerStoreFrame frame;
        OVPeerStoreFrameReader::Status status = OVPeerStoreFrameReader::Status::NeedMore;
        while (self && !m_closed && (status = m_reader.next(&frame)) == OVPeerStoreFrameReader::Status::Frame)
            handleFrame(frame);
        if (self && !m_closed && status == OVPeerStoreFrameReader::Status::Failed) {
            close(m_reader.failure());
            return;
        }
    }
}

void OVPeerSessionLink::handleFrame(const OVPeerStoreFrame &frame)
{
    if (m_state != OVPeerSession::Connected) {
        // Before the invitation is accepted: the greeting and the answers, each once, in order.
        if (frame.type == Hello && !m_helloReceived && frame.payload.size() <= OVPeerSessionLink_maximumHelloBytes) {
            const QJsonObject hello = QJsonDocument::fromJson(frame.payload).object();
            const QJsonValue name = hello.value(QStringLiteral("name"));
            if (!name.isString()) {
                close(QStringLiteral("malformed greeting"));
                return;
            }
            m_helloReceived = true;
            // Only the name comes from the greeting; the key stays the one taken from the
            // certificate.
            m_peer = OVPeerSessionPeerID(name.toString(), m_peer.hashValue());
            if (m_role == Role::Invited) {
                // The answer is due within the same time; a connection left waiting longer goes.
                m_deadline->start(m_session->configuration().greetingTimeoutMs);
                if (!m_session->m_acceptsInvitations || !m_session->m_invitationHandler) {
                    answerInvitation(false);
                    return;
                }
                // A peer that already has a link in the session is refused, so the new connection
                // does not compete with the old one.
                OVPeerSessionLink *existing = m_session->linkFor(m_peer);
                if (existing && existing != this) {
                    answerInvitation(false);
                    return;
                }
                QPointer<OVPeerSessionLink> self = this;
                // The answer may come much later, when the link has timed out or is gone; the call
                // then does nothing.
                m_session->m_invitationHandler(m_peer, [self](bool accept) {
                    if (self)
                        self->answerInvitation(accept);
                });
            }
            return;
        }
        // The inviter takes one answer, after the greeting and with an empty payload. A second one
        // no longer finds the state NotConnected and does not match here.
        if (m_role == Role::Inviter && m_helloReceived && m_state == OVPeerSession::NotConnected
            && (frame.type == Accept || frame.type == Refuse) && frame.payload.isEmpty()) {
            m_deadline->stop();
            if (frame.type == Refuse) {
                QPointer<OVPeerSessionLink> self = this;
                // The state has not left NotConnected, so setState() would stay silent; the
                // refusal is signalled directly. close() sees the same state and does not report
                // it again.
                Q_EMIT m_session->peerDidChangeState(m_peer, OVPeerSession::NotConnected);
                if (self)
                    close(QStringLiteral("invitation refused"));
                return;
            }
            QPointer<OVPeerSessionLink> self = this;
            setState(OVPeerSession::Connecting);
            if (!self || m_closed)
                return;
            // Ready must go out before the Connected signal: a slot that sends data at once would
            // otherwise put a data frame ahead of it, and the invited side closes on that.
            sendFrame(Ready, {});
            // The certificate is remembered only after acceptance, so a refused invitation leaves
            // nothing stored for the peer.
            m_session->rememberCertificate(m_peer.hashValue(), m_peerDigest);
            setState(OVPeerSession::Connected);
            return;
        }
        // Ready counts only after this side has said yes. Sent earlier it falls through to the
        // close below, so a peer cannot connect itself without an answer.
        if (m_role == Role::Invited && m_answered && m_state == OVPeerSession::Connecting && frame.type == Ready
            && frame.payload.isEmpty()) {
            m_session->rememberCertificate(m_peer.hashValue(), m_peerDigest);
            setState(OVPeerSession::Connected);
            return;
        }
        close(QStringLiteral("unexpected frame before the connection was accepted"));
        return;
    }

    switch (frame.type) {
    case Data:
        // The reader may let larger frames through, since its limit also has to fit a resource
        // chunk; the data limit is therefore checked on its own.
        if (frame.payload.size() > m_session->configuration().maximumDataBytes) {
            close(QStringLiteral("data packet larger than allowed"));
            return;
        }
        Q_EMIT m_session->didReceiveData(frame.payload, m_peer);
        return;
    case ResourceStart:
    case ResourceChunk:
    case ResourceEnd:
    case ResourceAck:
        handleResourceFrame(frame);
        return;
    default:
        close(QStringLiteral("unknown frame"));
    }
}

void OVPeerSessionLink::handleResourceFrame(const OVPeerStoreFrame &frame)
{
    if (frame.type == ResourceStart) {
        if (frame.payload.size() > OVPeerSessionLink_maximumResourceStartBytes) {
            close(QStringLiteral("malformed resource"));
            return;
        }
        const QJsonObject start = QJsonDocument::fromJson(frame.payload).object();
        // A missing or non-numeric value becomes -1 and fails the check below. The id must also
        // fit the 32 bits that later frames carry; 0 is not valid, and an id still in use,
        // accepted or refused, ends the connection.
        const qint64 id = start.value(QStringLiteral("id")).toInteger(-1);
        const qint64 size = start.value(QStringLiteral("size")).toInteger(-1);
        const QString name = start.value(QStringLiteral("name")).toString();
        if (id <= 0 || id > 0xffffffffLL || m_incoming.contains(quint32(id)) || m_refused.contains(quint32(id)) || size < 0) {
            close(QStringLiteral("malformed resource"));
            return;
        }
        if (size > m_session->configuration().maximumResourceBytes) {
            close(QStringLiteral("resource larger than allowed"));
            return;
        }
        if (!OVPeerSessionLink_isPlainName(name)) {
            refuseResource(quint32(id), size, name);
            return;
        }
        // A fresh folder per resource lets two resources of the same name arrive without
        // overwriting each other.
        const QString folder = QDir(m_session->configuration().resourceFolder)
                                   .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        Incoming incoming;
        incoming.name = name;
        incoming.size = size;
        // The ".part" ending marks the file as incomplete until the final rename.
        incoming.file = std::make_shared<QFile>(QDir(folder).filePath(name + QStringLiteral(".part")));
        if (!QDir().mkpath(folder) || !incoming.file->open(QIODevice::WriteOnly)) {
            close(QStringLiteral("cannot store the resource"));
            return;
        }
        incoming.progress = new OVPeerSessionProgress(size, this);
        OVPeerSessionProgress *progress = incoming.progress;
        // Stored before the signal, so the resource is already known to close() if a slot ends the
        // connection.
        m_incoming.insert(quint32(id), std::move(incoming));
        Q_EMIT m_session->didStartReceivingResource(name, m_peer, progress);
        return;
    }
    if (frame.payload.size() < 4) {
        close(QStringLiteral("malformed resource frame"));
        return;
    }
    const quint32 id = qFromBigEndian<quint32>(frame.payload.constData());
    if (frame.type == ResourceAck) {
        // What follows the id is the error text; an acknowledgement of just four bytes therefore
        // means the peer has the whole file.
        finishOutgoing(id, QString::fromUtf8(frame.payload.mid(4)));
        return;
    }
    // The stored number is how many announced bytes may still come. With 100 announced, two chunks
    // of 60 leave 40 and then -20, which closes the connection. The end frame frees the id.
    if (auto refused = m_refused.find(id); refused != m_refused.end()) {
        // What was already on its way when the refusal went out is read and dropped.
        if (frame.type == ResourceEnd) {
            m_refused.erase(refused);
        } else if ((*refused -= frame.payload.size() - 4) < 0) {
            close(QStringLiteral("resource larger than announced"));
        }
        return;
    }
    auto it = m_incoming.find(id);
    if (it == m_incoming.end()) {
        close(QStringLiteral("frame of an unknown resource"));
        return;
    }
    if (frame.type == ResourceChunk) {
        const qint64 length = frame.payload.size() - 4;
        // Checked before writing, so the file does not grow past its announced size: with 80 of
        // 100 received, a chunk of 30 would make 110 and closes the connection.
        if (it->received + length > it->size) {
            close(QStringLiteral("resource larger than announced"));
            return;
        }
        if (it->file->write(frame.payload.constData() + 4, length) != length) {
            close(QStringLiteral("cannot store the resource"));
            return;
        }
        it->received += length;
        if (it->progress)
            it->progress->setCompletedUnitCount(it->received);
        return;
    }
    // ResourceEnd
    if (it->received != it->size) {
        close(QStringLiteral("resource shorter than announced"));
        return;
    }
    // Taken out of the table before anything is signalled, so that a close() from a slot neither
    // deletes the finished file nor reports it a second time.
    Incoming incoming = std::move(*it);
    m_incoming.erase(it);
    const QString partPath = incoming.file->fileName();
    // Drops the five characters of ".part".
    const QString finalPath = partPath.chopped(5);
    incoming.file->close();
    QString error;
    // A failed rename does not end the connection: the file and its folder are removed, and the
    // reason goes to the sender and to the signal.
    if (!incoming.file->rename(finalPath)) {
        error = QStringLiteral("cannot store the resource");
        incoming.file->remove();
        QDir().rmdir(QFileInfo(partPath).absolutePath());
    }
    incoming.file.reset();
    if (incoming.progress)
        incoming.progress->finish();
    // The acknowledgement is sent before the signal, since a slot may end the connection and the
    // sender would then count the file as lost.
    sendFrame(ResourceAck, OVPeerSessionLink_id(id) + error.toUtf8());
    QPointer<OVPeerSessionLink> self = this;
    Q_EMIT m_session->didFinishReceivingResource(incoming.name, m_peer, error.isEmpty() ? finalPath : QString(), error);
    if (self && incoming.progress)
        incoming.progress->deleteLater();
}

// Turns down a single resource and keeps the connection. Chunks already on their way still arrive,
// so the id is remembered with its announced size until the end frame.
void OVPeerSessionLink::refuseResource(quint32 id, qint64 size, const QString &name)
{
    // Counts refusals whose end frame is still due, not all refusals of the connection; each end
    // frame makes room again.
    if (m_refused.size() >= OVPeerSessionLink_maximumRefusedResources) {
        close(QStringLiteral("too many refused resources"));
        return;
    }
    m_refused.insert(id, size);
    // After eight lines the log stays quiet for this connection, and the eighth says so.
    if (m_refusalsLogged < OVPeerSessionLink_maximumRefusalLogLines) {
        ++m_refusalsLogged;
        OVLog::warning(QStringLiteral("Refused a resource from %1 whose name is not a plain file name: \"%2\"%3")
                           .arg(m_peer.displayName(),
                                OVPeerSessionPeerID::plainDisplayName(name.left(OVPeerSessionLink_maximumResourceNameLength)),
                                m_refusalsLogged == OVPeerSessionLink_maximumRefusalLogLines
                                    ? QStringLiteral(" (further refusals on this connection are not logged)")
                                    : QString()));
    }
    // A non-empty text makes the sender's finishOutgoing() stop the transfer and send the end
    // frame that clears the entry here.
    sendFrame(ResourceAck, OVPeerSessionLink_id(id) + QByteArrayLiteral("refused: the name is not a plain file name"));
}

void OVPeerSessionLink::answerInvitation(bool accept)
{
    // The first answer counts; later ones, and answers after the link has closed, are ignored.
    if (m_closed || m_answered || m_role != Role::Invited)
        return;
    m_answered = true;
    m_deadline->stop();
    if (!accept) {
        sendFrame(Refuse, {});
        // Disconnecting lets the socket write out what is queued, so the Refuse frame still
        // reaches the peer.
        if (m_socket)
            m_socket->disconnectFromHost();
        return;
    }
    QPointer<OVPeerSessionLink> self = this;
    // The peer's Ready is accepted only in the state Connecting. A slot may close or delete the
    // link during this signal, hence the check before Accept goes out.
    setState(OVPeerSession::Connecting);
    if (self && !m_closed)
        sendFrame(Accept, {});
}

void OVPeerSessionLink::sendFrame(quint8 type, const QByteArray &payload)
{
    // Frames are dropped silently before the handshake is done and after close(). No sequence
    // number is used up for them, so the receiver sees no gap.
    if (!m_socket || m_closed || !m_encrypted)
        return;
    OVPeerStoreFrame frame;
    frame.sequence = m_nextSequence++;
    frame.type = type;
    frame.payload = payload;
    m_socket->write(frame.encode());
}

void OVPeerSessionLink::setState(int state)
{
    if (m_state == state)
        return;
    m_state = state;
    // The slot may delete this link, so nothing here follows the signal, and callers that go on
    // must hold a QPointer.
    Q_EMIT m_session->peerDidChangeState(m_peer, state);
}

void OVPeerSessionLink::sendData(const QByteArray &data)
{
    sendFrame(Data, data);
}

OVPeerSessionProgress *OVPeerSessionLink::sendResource(const QString &path, const QString &name,
                                                       std::function<void(const QString &)> completion)
{
    auto outgoing = std::make_shared<Outgoing>();
    outgoing->file = std::make_unique<QFile>(path);
    // The name goes as the caller gives it (callers sending one of their files give its file
    // name); the receiver judges it and refuses what is not a plain file name.
    if (name.isEmpty() || name.size() > OVPeerSessionLink_maximumResourceNameLength) {
        if (completion)
            completion(QStringLiteral("cannot send %1 under the name \"%2\"").arg(path, name));
        return nullptr;
    }
    if (!outgoing->file->open(QIODevice::ReadOnly)) {
        if (completion)
            completion(QStringLiteral("cannot read %1").arg(path));
        return nullptr;
    }
    outgoing->id = m_nextResourceId++;
    outgoing->name = name;
    // The size is fixed at this point. A file that grows later is sent only up to it; one that
    // shrinks runs out of bytes, and pumpResources() closes the connection.
    outgoing->size = outgoing->file->size();
    outgoing->completion = std::move(completion);
    outgoing->progress = new OVPeerSessionProgress(outgoing->size, this);
    const QJsonObject start{{QStringLiteral("id"), qint64(outgoing->id)},
                            {QStringLiteral("name"), name},
                            {QStringLiteral("size"), outgoing->size}};
    // The start frame goes out before the resource joins the queue, so that no chunk can precede
    // it.
    sendFrame(ResourceStart, QJsonDocument(start).toJson(QJsonDocument::Compact));
    m_outgoing << outgoing;
    OVPeerSessionProgress *progress = outgoing->progress;
    pumpResources();
    return progress;
}

void OVPeerSessionLink::pumpResources()
{
    if (!m_socket || m_closed)
        return;
    for (const std::shared_ptr<Outgoing> &outgoing : std::as_const(m_outgoing)) {
        if (outgoing->ended)
            continue;
        // Counts both plain bytes not yet encrypted and encrypted ones not yet sent. The test
        // comes before each chunk, so the total can pass the mark by about one chunk.
        while (m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < OVPeerSessionLink_writeHighWater) {
            // Also true at once for an empty file, which is sent as a start and an end frame
            // without chunks.
            if (outgoing->sent >= outgoing->size) {
                sendFrame(ResourceEnd, OVPeerSessionLink_id(outgoing->id));
                // An ended resource stays in the list, skipped by the pump, until the peer's
                // acknowledgement runs its completion.
                outgoing->ended = true;
                outgoing->file->close();
                break;
            }
            const QByteArray chunk = outgoing->file->read(qMin(resourceChunkBytes, outgoing->size - outgoing->sent));
            if (chunk.isEmpty()) {
                close(QStringLiteral("cannot read the resource"));
                return;
            }
            sendFrame(ResourceChunk, OVPeerSessionLink_id(outgoing->id) + chunk);
            outgoing->sent += chunk.size();
            if (outgoing->progress)
                outgoing->progress->setCompletedUnitCount(outgoing->sent);
        }
        if (!outgoing->ended)
            return; // one resource at a time, in order
    }
}

void OVPeerSessionLink::finishOutgoing(quint32 id, const QString &error)
{
    // An id that is not in the list, such as one acknowledged twice, is ignored.
    for (int i = 0; i < m_outgoing.size(); ++i) {
        if (m_outgoing.at(i)->id != id)
            continue;
        // Removed from the list before the completion runs, so a close() from inside it cannot
        // call it a second time; the local pointer keeps the resource alive meanwhile.
        const std::shared_ptr<Outgoing> outgoing = m_outgoing.takeAt(i);
        if (!outgoing->ended) {
            // Refused before the end: stop sending it, and end it so the receiver forgets it.
            outgoing->ended = true;
            outgoing->file->close();
            sendFrame(ResourceEnd, OVPeerSessionLink_id(outgoing->id));
        }
        if (outgoing->progress) {
            outgoing->progress->finish();
            outgoing->progress->deleteLater();
        }
        if (outgoing->completion)
            outgoing->completion(error);
        return;
    }
}

void OVPeerSessionLink::close(const QString &reason)
{
    if (m_closed)
        return;
    // Set first: callbacks below may call close() again, which then returns at once, and
    // sendFrame() sends nothing more.
    m_closed = true;
    m_deadline->stop();
    Q_UNUSED(reason);
    QPointer<OVPeerSessionLink> self = this;
    // What was under way ends with the connection.
    const QList<std::shared_ptr<Outgoing>> outgoing = std::exchange(m_outgoing, {});
    for (const std::shared_ptr<Outgoing> &resource : outgoing) {
        if (resource->completion)
            resource->completion(QStringLiteral("connection lost: ") + reason);
    }
    QHash<quint32, Incoming> incoming = std::exchange(m_incoming, {});
    for (auto it = incoming.begin(); it != incoming.end(); ++it) {
        const QString folder = QFileInfo(it->file->fileName()).absolutePath();
        // Partial files are removed even when the link is already gone; only the signal needs it
        // alive.
        it->file->remove();
        QDir().rmdir(folder);
        if (self)
            Q_EMIT m_session->didFinishReceivingResource(it->name, m_peer, QString(), QStringLiteral("connection lost: ") + reason);
    }
    if (!self)
        return;
    if (m_socket) {
        // Cut before disconnecting, so that the socket's own end signals do not come back into
        // this link.
        OVNetworkSignals::disconnect(m_socket, this);
        m_socket->disconnectFromHost();
        // An encrypted socket may still write out what is queued; one that is still connecting or
        // in the handshake has nothing worth waiting for and is dropped.
        if (m_socket->state() != QAbstractSocket::UnconnectedState && !m_encrypted)
            m_socket->abort();
    }
    // Comes after the completions and resource signals, so listeners hear of failed transfers
    // before they hear that the peer is gone.
    if (m_state != OVPeerSession::NotConnected) {
        m_state = OVPeerSession::NotConnected;
        Q_EMIT m_session->peerDidChangeState(m_peer, OVPeerSession::NotConnected);
    }
    // Deletion is deferred because close() is often called from this link's own socket handlers
    // and frame loop, which still have to return.
    if (self)
        deleteLater();
}
