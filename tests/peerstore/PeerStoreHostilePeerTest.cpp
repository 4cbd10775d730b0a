// A peer that knows the shared key but misbehaves on the wire: truncated, oversized, replayed or
// malformed frames end its session, and nothing it sent reaches the store.
#include "PeerStoreTestSupport.h"

#include "platform/crypto/OVCrypto.h"
#include "platform/peerstore/OVPeerStoreAnnouncement.h"
#include "platform/peerstore/OVPeerStoreFrame.h"
#include "platform/peerstore/OVPeerStoreHybridClock.h"
#include "platform/peerstore/OVPeerStoreRecordCodec.h"
#include "platform/peerstore/OVPeerStoreSession.h"
#include "platform/peerstore/OVPeerStoreSyncMessage.h"
#include "platform/peerstore/OVPeerStoreTlsIdentity.h"
#include "support/TestWait.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Connects a hand-driven TLS client to a syncing store and checks how the store answers what the
// client sends. A RawPeer must complete connectTo before a test sends its frames, because that
// call runs the TLS, Hello and Proof steps and uses up sequence numbers 0 and 1. The payloads come
// from changes, which writes to the notes collection that the fixture subscribes to before sync
// starts. Results arrive asynchronously, so the tests poll the store or the socket through
// TestWait.
const QString kAppID = QStringLiteral("orvanta-test-app");
const QByteArray kKey = QByteArrayLiteral("crew-shared-key");

// Speaks the session's greeting and proof by hand, then sends whatever a test asks for.
class RawPeer
{
public:
    // Returns true once a frame of type Proof has come back from the store. The key enters nothing
    // but the proof payload, so with a wrong key TLS and the greeting still go through and the
    // call fails at the last read.
    bool connectTo(quint16 port, const QByteArray &key = kKey)
    {
        m_identity = OVPeerStoreTlsIdentity::generate();
        QSslConfiguration configuration = m_socket.sslConfiguration();
        configuration.setLocalCertificate(m_identity.certificate);
        configuration.setPrivateKey(m_identity.privateKey);
        // QueryPeer asks for the store's certificate without ending the handshake when it does not
        // verify. The certificate is needed below, where its digest goes into the proof.
        configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
        m_socket.setSslConfiguration(configuration);
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        if (!TestWait::until([&] { return m_socket.isEncrypted(); }))
            return false;
        const QByteArray nonce = OVCrypto::randomBytes(32);
        const QByteArray app = OVPeerStoreAnnouncement::appDigestFor(kAppID);
        sendFrame(OVPeerStoreFrame::Hello,
                  OVPeerStoreSyncMessage::hello(app, nonce, QStringLiteral("RAW-PEER"), QStringLiteral("Raw")).payload());
        OVPeerStoreFrame hello;
        if (!readFrame(&hello))
            return false;
        const auto serverHello = OVPeerStoreSyncMessage::parse(hello, 1 << 20);
        if (!serverHello)
            return false;
        // The proof covers both nonces and the digests of both TLS certificates, this side's
        // first. It can therefore be built only after the store's Hello has been read, and it fits
        // this one connection.
        sendFrame(OVPeerStoreFrame::Proof,
                  OVPeerStoreSession::proof(key, OVPeerStoreSession::Role::Client, app, nonce, serverHello->nonce,
                                            OVCrypto::sha256(m_identity.certificate.toDer()),
                                            OVCrypto::sha256(m_socket.peerCertificate().toDer())));
        OVPeerStoreFrame proof;
        return readFrame(&proof) && proof.type == OVPeerStoreFrame::Proof;
    }

    // Without an explicit sequence the frame takes the running number and advances it; with one
    // the counter stays where it is, so a test can repeat or skip numbers. After connectTo the
    // next number is 2.
    void sendFrame(quint8 type, const QByteArray &payload, std::optional<quint64> sequence = std::nullopt)
    {
        OVPeerStoreFrame frame;
        frame.sequence = sequence.value_or(m_sequence);
        if (!sequence)
            ++m_sequence;
        frame.type = type;
        frame.payload = payload;
        sendBytes(frame.encode());
    }
    // Writes bytes as they are, so a test can send a header or a partial frame that encode would
    // not produce. The flush starts sending at once instead of waiting for the event loop.
    void sendBytes(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // Bytes gather in m_reader over several polls, so a frame that arrives in pieces is still
    // completed. Returns false when no whole frame turns up before the wait ends.
    bool readFrame(OVPeerStoreFrame *frame)
    {
        return TestWait::until([&] {
            if (m_socket.bytesAvailable())
                m_reader.append(m_socket.readAll());
            return m_reader.next(frame) == OVPeerStoreFrameReader::Status::Frame;
        });
    }
    // Whatever the store still sends is read and dropped here, so no frame can be read afterwards.
    bool waitUntilClosed()
    {
        return TestWait::until([&] {
            m_socket.readAll();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        });
    }
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QSslSocket &socket() { return m_socket; }

private:
    OVPeerStoreTlsIdentity m_identity;
    QSslSocket m_socket;
    OVPeerStoreFrameReader m_reader{1 << 24};
    quint64 m_sequence = 0;
};

// Builds a payload with one record whose _id and v share one clock. The clock is the time in
// milliseconds shifted left by 16 bits, which leaves the low 16 bits zero; msFromNow moves it into
// the future or the past.
QByteArray changes(const QString &id, const QVariant &value, qint64 msFromNow = 0)
{
    OVPeerStoreRecord record;
    record.collection = QStringLiteral("notes");
    record.documentID = id;
    const QString clock = OVPeerStoreHybridClock::format(
        quint64(QDateTime::currentMSecsSinceEpoch() + msFromNow) << 16, QStringLiteral("RAW-PEER"));
    record.setField(QStringLiteral("_id"), id, clock);
    record.setField(QStringLiteral("v"), value, clock);
    OVPeerStoreSyncMessage message;
    message.type = OVPeerStoreFrame::Changes;
    message.records.append(record);
    return message.payload();
}

class PeerStoreHostilePeerTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVError error;
        OVPeerStore::Configuration c = PeerStoreTestSupport::configuration(
            appHome().path(QStringLiteral("store")), QStringLiteral("Victim"), 0, {}, kKey, kAppID);
        // 16384 bytes, so the 20000 characters of the documentTooLarge case go over the limit
        // while the small records stay well below it.
        c.maximumDocumentBytes = 16 * 1024;
        store = OVPeerStore::open(c, &error);
        ASSERT_TRUE(store) << error.description().toStdString();
        subscription = store->registerSubscription(QStringLiteral("SELECT * FROM notes"));
        ASSERT_TRUE(store->startSync(&error)) << error.description().toStdString();
    }
    int rows() { return int(store->execute(QStringLiteral("SELECT * FROM notes"))->items.size()); }
    // A missing row gives an invalid QVariant, which is how the tests tell that a document never
    // arrived.
    QVariant valueOf(const QString &id)
    {
        const auto result = store->execute(QStringLiteral("SELECT * FROM notes WHERE _id = :id"), {{QStringLiteral("id"), id}});
        return result->items.isEmpty() ? QVariant() : result->items.first().value().value(QStringLiteral("v"));
    }

    std::unique_ptr<OVPeerStore> store;
    // Declared after the store, so this reference is released while the store still exists.
    std::shared_ptr<OVPeerStoreHandle> subscription;
};

// The counterpart to the misbehaving cases: it shows that the handshake and the payload of changes
// are accepted as they are, so a closed session there comes from what the case altered.
TEST_F(PeerStoreHostilePeerTest, aWellBehavedRawPeerIsHeard)
{
    RawPeer peer;
    ASSERT_TRUE(peer.connectTo(store->syncPort()));
    peer.sendFrame(OVPeerStoreFrame::Changes, changes(QStringLiteral("good"), 1));
    ASSERT_TRUE(TestWait::until([&] { return valueOf(QStringLiteral("good")) == 1; }));
    EXPECT_TRUE(peer.isConnected());
    EXPECT_EQ(store->presenceGraph().remotePeers.size(), 1);
}

TEST_F(PeerStoreHostilePeerTest, misbehavingFramesEndTheSessionAndChangeNothing)
{
    // Each case gets a freshly connected peer. The id "bad" marks what must not be stored.
    struct Case
    {
        const char *name;
        std::function<void(RawPeer &)> send;
    };
    const Case cases[] = {
        {"oversized", [](RawPeer &p) {
             // The 13 header bytes are a 4-byte length, an 8-byte sequence and a 1-byte type, both
             // numbers big-endian. The length claims 200 MiB while 1000 bytes follow. Sequence 2
             // is the one expected next, so the length is what has to end the session.
             QByteArray header(13, '\0');
             qToBigEndian<quint32>(200u * 1024 * 1024, header.data());
             qToBigEndian<quint64>(2, header.data() + 4);
             header[12] = char(OVPeerStoreFrame::Changes);
             p.sendBytes(header + QByteArray(1000, 'x'));
         }},
        {"truncatedThenCut", [](RawPeer &p) {
             // The frame bypasses sendFrame, so the expected sequence 2 is set by hand. Half of it
             // is sent before this side disconnects.
             OVPeerStoreFrame frame{2, OVPeerStoreFrame::Changes, changes(QStringLiteral("bad"), 1)};
             const QByteArray bytes = frame.encode();
             p.sendBytes(bytes.left(bytes.size() / 2));
             p.socket().disconnectFromHost();
         }},
        {"truncatedJson", [](RawPeer &p) {
             // The frame around the payload is well formed; only the JSON inside lacks its end.
             const QByteArray payload = changes(QStringLiteral("bad"), 1);
             p.sendFrame(OVPeerStoreFrame::Changes, payload.left(payload.size() - 3));
         }},
        {"replayedSequence", [](RawPeer &p) {
             // Number 2 is expected, so this frame is accepted. The next one repeats 2 with an
             // otherwise valid payload.
             p.sendFrame(OVPeerStoreFrame::Changes, changes(QStringLiteral("first"), 1), 2);
             p.sendFrame(OVPeerStoreFrame::Changes, changes(QStringLiteral("bad"), 2, 10), 2);
         }},
        {"skippedSequence", [](RawPeer &p) { p.sendFrame(OVPeerStoreFrame::Changes, changes(QStringLiteral("bad"), 1), 7); }},
        {"greetingAgain", [](RawPeer &p) {
             // The greeting is valid in itself, with the right app digest and a 32-byte nonce, but
             // the handshake is already over.
             p.sendFrame(OVPeerStoreFrame::Hello, OVPeerStoreSyncMessage::hello(OVPeerStoreAnnouncement::appDigestFor(kAppID),
                                                                                QByteArray(32, 'n'), "RAW-PEER", "Raw").payload());
         }},
        {"unknownType", [](RawPeer &p) { p.sendFrame(99, QByteArray("{}")); }},
        {"oneBadRecordSpoilsTheFrame", [](RawPeer &p) {
             // The first record stays valid and the altered copy follows it. Since "bad" must
             // still be absent afterwards, the records of a frame are taken together or not at
             // all.
             QJsonObject good = QJsonDocument::fromJson(changes(QStringLiteral("bad"), 1)).object();
             QJsonArray records = good.value("records").toArray();
             QJsonObject broken = records.first().toObject();
             broken.insert("id", "other-id"); // "_id" field no longer matches
             records.append(broken);
             good.insert("records", records);
             p.sendFrame(OVPeerStoreFrame::Changes, QJsonDocument(good).toJson());
         }},
        {"documentTooLarge", [](RawPeer &p) { p.sendFrame(OVPeerStoreFrame::Changes, changes(QStringLiteral("bad"), QString(20000, 'x'))); }},
        {"clockFarAhead", [](RawPeer &p) {
             // 10 days are 864000000 ms ahead of the current time.
             p.sendFrame(OVPeerStoreFrame::Changes, changes(QStringLiteral("bad"), 1, 10LL * 24 * 3600 * 1000));
         }},
        {"attachmentBytesNobodyAskedForBeyondSize", [](RawPeer &p) {
             // One byte more than the largest chunk.
             OVPeerStoreSyncMessage data;
             data.type = OVPeerStoreFrame::AttachmentData;
             data.hash = QByteArray(64, 'b');
             data.data = QByteArray(OVPeerStoreSyncMessage::maximumAttachmentChunk + 1, 'x');
             p.sendFrame(OVPeerStoreFrame::AttachmentData, data.payload());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = rows();
        RawPeer peer;
        ASSERT_TRUE(peer.connectTo(store->syncPort()));
        c.send(peer);
        EXPECT_TRUE(peer.waitUntilClosed());
        // The next case starts only when the store no longer lists this peer, so a session that is
        // still closing cannot blur its result.
        ASSERT_TRUE(TestWait::until([&] { return store->presenceGraph().remotePeers.isEmpty(); }));
        EXPECT_FALSE(valueOf(QStringLiteral("bad")).isValid());
        EXPECT_LE(rows(), before + 1); // "first" of the replay case is a legitimate frame
    }
    // Ending the session over the repeated number does not undo the frame accepted before it.
    EXPECT_EQ(valueOf(QStringLiteral("first")), 1);
}

TEST_F(PeerStoreHostilePeerTest, aPeerWithoutTheKeyIsClosedBeforeItCounts)
{
    // Adds up the peers in each delivered graph rather than counting calls, so a delivery with an
    // empty graph leaves it at 0.
    int presenceDeliveries = 0;
    auto observer = store->observePresence(nullptr, [&](const OVPeerStorePresenceGraph &graph) {
        presenceDeliveries += int(graph.remotePeers.size());
    });
    // The store proves nothing to a peer whose own proof failed: the session just ends.
    RawPeer peer;
    EXPECT_FALSE(peer.connectTo(store->syncPort(), QByteArrayLiteral("guessed-key")));
    EXPECT_TRUE(peer.waitUntilClosed());
    // Gives a late presence delivery time to arrive before the count is checked.
    TestWait::processEventsFor(100);
    EXPECT_EQ(presenceDeliveries, 0);
    EXPECT_EQ(rows(), 0);
}

}
