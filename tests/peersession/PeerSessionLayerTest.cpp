#include "platform/foundation/OVClock.h"
#include "platform/keychain/OVSecretStore.h"
#include "platform/peersession/OVPeerSession.h"
#include "platform/peersession/OVPeerSessionDiscovery.h"
#include "platform/peersession/OVPeerSessionIdentity.h"
#include "platform/peersession/OVPeerSessionLink.h"
#include "platform/peersession/OVPeerSessionProgress.h"
#include "platform/peerstore/OVPeerStoreFrame.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One device of these tests: its identity (kept in a folder of its own, the key in a file secret
// store there) and its session on 127.0.0.1.
struct PeerSessionTestDevice
{
    // The handlers below capture this, so a device must stay at the address where it was made; the
    // fixture holds each one through a unique_ptr.
    PeerSessionTestDevice(const QString &folder, const QString &name, qint64 maximumDataBytes = 1024 * 1024)
    {
        // The store has to exist before the identity is loaded, because loadOrCreate is handed it
        // for the private key.
        secrets = OVSecretStore::createFileStore(QDir(folder).filePath(QStringLiteral("secrets")));
        QString why;
        identity = OVPeerSessionIdentity::loadOrCreate(folder, secrets.get(), &why);
        OVPeerSession::Configuration configuration;
        configuration.listenAddress = QHostAddress(QHostAddress::LocalHost);
        // With the default of 1 MiB, the 2 MiB packet in the data test is refused by the sender.
        configuration.maximumDataBytes = maximumDataBytes;
        configuration.maximumResourceBytes = 64LL * 1024 * 1024;
        configuration.resourceFolder = QDir(folder).filePath(QStringLiteral("received"));
        configuration.knownPeersPath = QDir(folder).filePath(QStringLiteral("known-peers.json"));
        // The test of an unanswered invitation moves the clock 3001 ms, just past this limit;
        // change the two together.
        configuration.greetingTimeoutMs = 3000;
        session = std::make_unique<OVPeerSession>(identity, name, configuration);
        QObject::connect(session.get(), &OVPeerSession::peerDidChangeState, [this](const OVPeerSessionPeerID &, int state) { states << state; });
        QObject::connect(session.get(), &OVPeerSession::didReceiveData,
                         [this](const QByteArray &data, const OVPeerSessionPeerID &) { received << data; });
        QObject::connect(session.get(), &OVPeerSession::didFinishReceivingResource,
                         [this](const QString &resourceName, const OVPeerSessionPeerID &, const QString &path, const QString &error) {
                             resources << QStringList{resourceName, path, error};
                         });
        // The invitation is recorded before it is answered, so a test can see that alpha was asked
        // even when no answer follows.
        session->setInvitationHandler([this](const OVPeerSessionPeerID &peer, std::function<void(bool)> answer) {
            invitations << peer.displayName();
            if (autoAnswer)
                answer(*autoAnswer);
        });
    }
    // A failed ASSERT leaves only this helper, not the test that called it; the reason is printed
    // with the failure.
    void listen()
    {
        QString why;
        ASSERT_TRUE(session->listen(&why)) << why.toStdString();
        session->setAcceptsInvitations(true);
    }
    // Walks the resource folder and its subfolders, so a partly received file left behind is
    // listed as well as a finished one. A folder that was never made gives an empty list.
    QStringList receivedFiles() const
    {
        QStringList files;
        QDirIterator it(session->configuration().resourceFolder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    std::unique_ptr<OVSecretStore> secrets;
    OVPeerSessionIdentity identity;
    std::unique_ptr<OVPeerSession> session;
    // States in the order they were reported: 1 on the way to a connection, 2 once connected, 0
    // when the connection ended or was refused.
    QList<int> states;
    QList<QByteArray> received;
    // One entry per finished resource, holding name, path and error in that order; an empty error
    // means it arrived whole.
    QList<QStringList> resources;
    QStringList invitations;
    // True accepts, false refuses, and no value leaves the invitation recorded but without an
    // answer.
    std::optional<bool> autoAnswer = true;
};

// Gives each test two fresh devices with separate folders and therefore separate identities. Only
// alpha listens, so connections between the two start from bravo.
class PeerSessionLayerTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        alpha = std::make_unique<PeerSessionTestDevice>(folder.filePath(QStringLiteral("alpha")), QStringLiteral("alpha"));
        bravo = std::make_unique<PeerSessionTestDevice>(folder.filePath(QStringLiteral("bravo")), QStringLiteral("bravo"));
        alpha->listen();
    }
    void TearDown() override
    {
        // Both sessions are destroyed while the test's home and the temporary folder still exist;
        // the folder goes later, with the fixture itself.
        bravo.reset();
        alpha.reset();
        TestAppHomeFixture::TearDown();
    }
    // Bravo invites alpha, which answers as told.
    void bravoInvitesAlpha()
    {
        // The port is asked of the running session, since the configuration sets none, so alpha
        // must be listening before this is called.
        bravo->session->invitePeer(alpha->session->myPeerID(), QHostAddress(QHostAddress::LocalHost),
                                   alpha->session->listenPort(), 10000);
    }

    QTemporaryDir folder;
    std::unique_ptr<PeerSessionTestDevice> alpha;
    std::unique_ptr<PeerSessionTestDevice> bravo;
};

// A device by hand on a TLS socket: shows a certificate of its own choice (or none) and writes
// whatever frames a test likes.
class PeerSessionRawClient
{
public:
    // A null identity leaves the socket without a certificate, which is how a test plays a peer
    // that shows none.
    explicit PeerSessionRawClient(const OVPeerSessionIdentity *identity) : m_reader(64 * 1024 * 1024)
    {
        QSslConfiguration configuration = m_socket.sslConfiguration();
        if (identity) {
            configuration.setLocalCertificate(identity->certificate);
            configuration.setPrivateKey(identity->privateKey);
        }
        // The client does not judge alpha's certificate, so whether a connection lasts is decided
        // on alpha's side.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_socket.setSslConfiguration(configuration);
        // Qt wants ignoreSslErrors called while the signal is being delivered; called later, the
        // handshake would already have been aborted.
        QObject::connect(&m_socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors),
                         [this](const QList<QSslError> &) { m_socket.ignoreSslErrors(); });
    }
    // True means this end counts the connection as encrypted. The other end may still close it
    // afterwards, for instance over the certificate.
    bool connectTo(quint16 port)
    {
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        return TestWait::until([&] { return m_socket.isEncrypted(); }, 5000);
    }
    void frame(quint8 type, const QByteArray &payload)
    {
        OVPeerStoreFrame frame;
        // Numbers start at 0 and rise by one per frame: hello takes 0 and Ready takes 1, so the
        // next frame due after acceptance is number 2. The cases that build their own frames rely
        // on this count.
        frame.sequence = m_sequence++;
        frame.type = type;
        frame.payload = payload;
        m_socket.write(frame.encode());
        m_socket.flush();
    }
    // Sends bytes as they are and leaves m_sequence alone, so a frame passed this way must carry
    // its own number.
    void raw(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    void hello() { frame(OVPeerSessionLink::Hello, R"({"name":"stranger"})"); }
    // Waits for a frame of the type, skipping others; false when none came.
    bool waitForFrame(quint8 type)
    {
        bool found = false;
        TestWait::until([&] {
            // The reader keeps bytes between polls, so a frame that arrives in pieces is completed
            // on a later one. Reading before checking the socket state means a frame that came
            // just before the close still counts.
            m_reader.append(m_socket.readAll());
            OVPeerStoreFrame frame;
            // Takes out each complete frame, even after a match, so frames of other types read
            // here are gone for a later call.
            while (m_reader.next(&frame) == OVPeerStoreFrameReader::Status::Frame) {
                if (frame.type == type)
                    found = true;
            }
            return found || m_socket.state() == QAbstractSocket::UnconnectedState;
        });
        return found;
    }
    bool waitForClose(int timeoutMs = 5000)
    {
        // Also true at once for a socket that never connected, which suits the case without a
        // certificate, where the handshake itself may fail.
        return TestWait::until([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }
    QSslSocket &socket() { return m_socket; }

private:
    QSslSocket m_socket;
    OVPeerStoreFrameReader m_reader;
    quint64 m_sequence = 0;
};

TEST_F(PeerSessionLayerTest, IdentityIsMadeOnceAndItsKeyStaysInTheSecretStore)
{
    const QString home = folder.filePath(QStringLiteral("alpha"));
    const quint64 first = alpha->identity.hashValue();
    ASSERT_NE(first, 0u);
    // The peer key is the identity's hash value written as a decimal number.
    EXPECT_EQ(alpha->session->myPeerID().peerKey(), QString::number(first));

    // A restart finds the same identity, so a stored peer key still names this device.
    std::unique_ptr<OVSecretStore> secrets = OVSecretStore::createFileStore(QDir(home).filePath(QStringLiteral("secrets")));
    QString why;
    // Read through a second store object on the same folder, so the key has to come from disk and
    // not from what alpha's store holds in memory.
    EXPECT_EQ(OVPeerSessionIdentity::loadOrCreate(home, secrets.get(), &why).hashValue(), first);

    // The key is never written beside the certificate.
    QFile certificate(QDir(home).filePath(OVPeerSessionIdentity::certificateFileName()));
    ASSERT_TRUE(certificate.open(QIODevice::ReadOnly));
    EXPECT_FALSE(certificate.readAll().contains("PRIVATE KEY"));

    // Without its key the certificate is worth nothing: a new identity is made.
    secrets->removeSecret(OVPeerSessionIdentity::secretService(), OVPeerSessionIdentity::secretAccount());
    // The certificate file is still in the folder at this point; only the secret was removed.
    const OVPeerSessionIdentity renewed = OVPeerSessionIdentity::loadOrCreate(home, secrets.get(), &why);
    EXPECT_TRUE(renewed.isValid());
    EXPECT_NE(renewed.hashValue(), first);
}

TEST_F(PeerSessionLayerTest, AcceptedInvitationCarriesDataAndResourcesBothWays)
{
    bravoInvitesAlpha();
    // Each side reaches state 2 in its own time, so both are awaited before anything is compared.
    ASSERT_TRUE(TestWait::until([&] { return alpha->states.contains(2) && bravo->states.contains(2); }));
    // The whole list is compared, so a state reported twice or out of order fails too.
    EXPECT_EQ(alpha->states, (QList<int>{1, 2}));
    EXPECT_EQ(bravo->states, (QList<int>{1, 2}));
    EXPECT_EQ(alpha->invitations, QStringList{QStringLiteral("bravo")});
    ASSERT_EQ(alpha->session->connectedPeers().size(), 1);
    EXPECT_EQ(alpha->session->connectedPeers().first(), bravo->session->myPeerID());
    EXPECT_EQ(alpha->session->connectedPeers().first().displayName(), QStringLiteral("bravo"));

    QString why;
    ASSERT_TRUE(bravo->session->sendData("first", {alpha->session->myPeerID()}, &why));
    // An empty packet is a message of its own: it must arrive, after "first", and not be
    // swallowed.
    ASSERT_TRUE(bravo->session->sendData(QByteArray(), {alpha->session->myPeerID()}, &why));
    ASSERT_TRUE(alpha->session->sendData("back", {bravo->session->myPeerID()}, &why));
    ASSERT_TRUE(TestWait::until([&] { return alpha->received.size() == 2 && bravo->received.size() == 1; }));
    EXPECT_EQ(alpha->received, (QList<QByteArray>{"first", QByteArray()}));
    EXPECT_EQ(bravo->received.first(), QByteArray("back"));

    // A packet over the limit is not sent at all.
    EXPECT_FALSE(bravo->session->sendData(QByteArray(2 * 1024 * 1024, 'x'), {alpha->session->myPeerID()}, &why));

    // A resource of several chunks, with progress on both sides.
    QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 31);
    const QString path = folder.filePath(QStringLiteral("package 1.zip"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing writes out what QFile still buffers; otherwise sendResource could read a file
    // shorter than the content.
    file.close();
    QList<double> receiving;
    // The progress object is handed over when receiving starts, so connecting inside this handler
    // catches its changes from the beginning.
    QObject::connect(alpha->session.get(), &OVPeerSession::didStartReceivingResource,
                     [&](const QString &, const OVPeerSessionPeerID &, OVPeerSessionProgress *progress) {
                         QObject::connect(progress, &OVPeerSessionProgress::changed, [&](double f) { receiving << f; });
                     });
    // No value means the completion has not run; a value holding an empty string means the
    // resource was sent without error.
    std::optional<QString> sent;
    OVPeerSessionProgress *sending =
        bravo->session->sendResource(path, QStringLiteral("package 1.zip"), alpha->session->myPeerID(),
                                     [&](const QString &error) { sent = error; });
    ASSERT_NE(sending, nullptr);
    ASSERT_TRUE(TestWait::until([&] { return sent.has_value(); }, 20000));
    EXPECT_EQ(*sent, QString());
    // There is no second wait here, so the sender's completion must not run before alpha has
    // reported the resource.
    ASSERT_EQ(alpha->resources.size(), 1);
    EXPECT_EQ(alpha->resources.first().at(0), QStringLiteral("package 1.zip"));
    EXPECT_EQ(alpha->resources.first().at(2), QString());
    QFile arrived(alpha->resources.first().at(1));
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_EQ(arrived.readAll(), content);
    // At least two reports are needed to show progress along the way and not just a single jump to
    // 1.0.
    ASSERT_GE(receiving.size(), 2);
    EXPECT_DOUBLE_EQ(receiving.last(), 1.0);

    // Disconnecting reports the end on both sides.
    bravo->session->disconnect();
    ASSERT_TRUE(TestWait::until([&] { return alpha->states.endsWith(0) && bravo->states.endsWith(0); }));
    EXPECT_TRUE(alpha->session->connectedPeers().isEmpty());
}

TEST_F(PeerSessionLayerTest, RefusedInvitationReportsNotConnected)
{
    alpha->autoAnswer = false;
    bravoInvitesAlpha();
    ASSERT_TRUE(TestWait::until([&] { return !bravo->states.isEmpty(); }));
    // A refusal goes straight to 0, without a 1 before it, and the refusing side reports no state
    // at all.
    EXPECT_EQ(bravo->states, QList<int>{0});
    EXPECT_TRUE(alpha->states.isEmpty());
    EXPECT_TRUE(bravo->session->connectedPeers().isEmpty());
}

TEST_F(PeerSessionLayerTest, AnInvitationLeftUnansweredEndsOnTheInvitedSide)
{
    std::atomic<qint64> now{QDateTime::currentMSecsSinceEpoch()};
    // The session's clock now follows a variable, so the test can pass the time limit by adding to
    // it.
    OVClock::setTimeSource([&] { return QDateTime::fromMSecsSinceEpoch(now.load(), Qt::UTC); });
    std::function<void(bool)> late;
    // Replaces the device's own handler: the answer is kept for later and nothing is added to
    // invitations.
    alpha->session->setInvitationHandler([&](const OVPeerSessionPeerID &, std::function<void(bool)> answer) { late = answer; });
    // An inviter that never gives up by itself.
    PeerSessionRawClient client(&bravo->identity);
    ASSERT_TRUE(client.connectTo(alpha->session->listenPort()));
    client.hello();
    ASSERT_TRUE(TestWait::until([&] { return bool(late); }));
    // One millisecond past the 3000 ms greeting limit set in the device's configuration.
    now += 3001;
    OVClock::timeDidChange();
    EXPECT_TRUE(client.waitForClose());
    late(true); // too late: nothing connects
    TestWait::processEventsFor(100);
    EXPECT_TRUE(alpha->states.isEmpty());
    EXPECT_TRUE(alpha->session->connectedPeers().isEmpty());
    // The time source refers to a local variable, so the real clock has to be back in place before
    // that variable goes.
    OVClock::setTimeSource({});
}

TEST_F(PeerSessionLayerTest, NobodyIsAskedWhileInvitationsAreNotTaken)
{
    // Alpha still listens on its port; only the asking is turned off.
    alpha->session->setAcceptsInvitations(false);
    bravoInvitesAlpha();
    // Something that must not happen cannot be awaited, so events run for a fixed time before the
    // lists are checked.
    TestWait::processEventsFor(300);
    EXPECT_TRUE(alpha->invitations.isEmpty());
    EXPECT_TRUE(bravo->session->connectedPeers().isEmpty());
}

// Strangers and broken peers: each case ends the connection and hands nothing on.
struct PeerSessionHostileCase
{
    // Printed with failures and also turned into the test's name, so it must be unique within the
    // table.
    const char *name;
    // When false, the client gets no identity and the test does not insist that the encryption
    // came about.
    bool showsCertificate;
    bool accepted; // the stranger waits for acceptance before it misbehaves
    // Runs on the connected client, after acceptance if the case asks for it, and must lead to the
    // connection being closed.
    std::function<void(PeerSessionRawClient &)> misbehave;
};

// Takes the devices and their setup from the layer fixture and adds only the case as a parameter.
class PeerSessionHostileTest : public PeerSessionLayerTest, public ::testing::WithParamInterface<PeerSessionHostileCase>
{
};

TEST_P(PeerSessionHostileTest, ConnectionEndsAndNothingIsDelivered)
{
    const PeerSessionHostileCase &c = GetParam();
    // Without a value alpha never answers, so the stranger stays unaccepted for the whole case.
    if (!c.accepted)
        alpha->autoAnswer.reset();
    // The stranger shows bravo's certificate, while bravo's own session takes no part.
    PeerSessionRawClient client(c.showsCertificate ? &bravo->identity : nullptr);
    // Without a certificate the handshake may end before the stranger counts it as done.
    const bool encrypted = client.connectTo(alpha->session->listenPort());
    if (c.showsCertificate) {
        ASSERT_TRUE(encrypted) << c.name;
    }
    if (c.accepted) {
        // The greeting runs in a fixed order: hello from the client, Accept from alpha, then Ready
        // from the client, after which alpha reports state 2.
        client.hello();
        ASSERT_TRUE(client.waitForFrame(OVPeerSessionLink::Accept));
        client.frame(OVPeerSessionLink::Ready, {});
        ASSERT_TRUE(TestWait::until([&] { return alpha->states.contains(2); }));
    }
    c.misbehave(client);
    EXPECT_TRUE(client.waitForClose()) << c.name;
    // Gives a late delivery the chance to show up before the lists are expected to be empty.
    TestWait::processEventsFor(100);
    EXPECT_TRUE(alpha->received.isEmpty()) << c.name;
    EXPECT_TRUE(alpha->receivedFiles().isEmpty()) << c.name;
    // Alpha need not have reported a resource; if it did, the entry must carry an error.
    for (const QStringList &resource : std::as_const(alpha->resources))
        EXPECT_FALSE(resource.at(2).isEmpty()) << c.name << ": a broken resource ends with an error";
    EXPECT_TRUE(alpha->session->connectedPeers().isEmpty()) << c.name;
    if (c.accepted)
        EXPECT_EQ(alpha->states.last(), 0) << c.name;
    else
        EXPECT_TRUE(alpha->states.isEmpty()) << c.name;
}

// Chunk and end frames begin with the resource's id as four big-endian bytes, so id 1 becomes 00
// 00 00 01. The start frame gives the same id as a JSON number.
QByteArray PeerSessionHostileId(quint32 id)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(id, bytes.data());
    return bytes;
}

// The flags after each name are showsCertificate and accepted. In the accepted cases the client
// has already used numbers 0 and 1 when misbehave runs.
const PeerSessionHostileCase PeerSessionHostileCases[] = {
    {"no certificate", false, false, [](PeerSessionRawClient &c) { c.hello(); }},
    {"data before acceptance", true, false,
     [](PeerSessionRawClient &c) {
         // Hello and the data take numbers 0 and 1 as due, so the missing acceptance is the only
         // thing wrong with the data.
         c.hello();
         c.frame(OVPeerSessionLink::Data, "sneaked in");
     }},
    {"resource before acceptance", true, false,
     [](PeerSessionRawClient &c) { c.frame(OVPeerSessionLink::ResourceStart, R"({"id":1,"name":"x","size":1})"); }},
    {"frame larger than allowed", true, true,
     [](PeerSessionRawClient &c) {
         // The header is 13 bytes: four of length, eight of sequence, one of type. The length
         // counts the nine bytes after it plus the payload, here 9 + 8388608 = 8388617. Only 1024
         // bytes of payload follow, so the session has to refuse on the announced length without
         // waiting for the rest.
         QByteArray header(13, '\0');
         qToBigEndian<quint32>(quint32(9 + 8 * 1024 * 1024), header.data());
         qToBigEndian<quint64>(2, header.data() + 4);
         header[12] = char(OVPeerSessionLink::Data);
         c.raw(header + QByteArray(1024, 'x'));
     }},
    {"frame cut off", true, true,
     [](PeerSessionRawClient &c) {
         OVPeerStoreFrame frame;
         // The number is the one due, so the frame is wrong only in being incomplete: 2000 bytes
         // are sent of a frame whose payload alone is 4000.
         frame.sequence = 2;
         frame.type = OVPeerSessionLink::Data;
         frame.payload = QByteArray(4000, 'y');
         c.raw(frame.encode().left(2000));
         // Qt sends what is still waiting to be written before it closes, so the half frame does
         // go out.
         c.socket().disconnectFromHost();
     }},
    {"frame out of sequence", true, true,
     [](PeerSessionRawClient &c) {
         OVPeerStoreFrame frame;
         // Number 2 is due here, so 7 breaks the sequence although the frame is otherwise well
         // formed.
         frame.sequence = 7;
         frame.type = OVPeerSessionLink::Data;
         frame.payload = "replayed";
         c.raw(frame.encode());
     }},
    {"resource larger than announced", true, true,
     [](PeerSessionRawClient &c) {
         c.frame(OVPeerSessionLink::ResourceStart, R"({"id":1,"name":"a.zip","size":10})");
         // Twenty bytes arrive where ten were announced, so the first chunk already goes over.
         c.frame(OVPeerSessionLink::ResourceChunk, PeerSessionHostileId(1) + QByteArray(20, 'z'));
     }},
    {"resource shorter than announced", true, true,
     [](PeerSessionRawClient &c) {
         c.frame(OVPeerSessionLink::ResourceStart, R"({"id":1,"name":"a.zip","size":10})");
         c.frame(OVPeerSessionLink::ResourceChunk, PeerSessionHostileId(1) + QByteArray(5, 'z'));
         // The end comes after 5 of 10 bytes; an end frame alone must not make the resource count
         // as complete.
         c.frame(OVPeerSessionLink::ResourceEnd, PeerSessionHostileId(1));
     }},
    {"resource larger than allowed", true, true,
     [](PeerSessionRawClient &c) {
         // The limit in these devices is 64 MiB. No chunk follows, so the announced size alone
         // must end the connection.
         c.frame(OVPeerSessionLink::ResourceStart, R"({"id":1,"name":"a.zip","size":999999999999})");
     }},
    {"resource cut off", true, true,
     [](PeerSessionRawClient &c) {
         c.frame(OVPeerSessionLink::ResourceStart, R"({"id":1,"name":"a.zip","size":100})");
         // Half of the 100 bytes arrive before the close, and the test then expects no file left
         // in the resource folder.
         c.frame(OVPeerSessionLink::ResourceChunk, PeerSessionHostileId(1) + QByteArray(50, 'z'));
         c.socket().disconnectFromHost();
     }},
};

INSTANTIATE_TEST_SUITE_P(Strangers, PeerSessionHostileTest, ::testing::ValuesIn(PeerSessionHostileCases),
                         [](const ::testing::TestParamInfo<PeerSessionHostileCase> &param) {
                             QString name = QString::fromLatin1(param.param.name);
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "frame cut off" becomes "frame_cut_off".
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

TEST_F(PeerSessionLayerTest, PlainBytesInsteadOfTlsAreDropped)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, alpha->session->listenPort());
    ASSERT_TRUE(socket.waitForConnected(3000));
    // These bytes form no TLS handshake. The test never closes the socket itself, so the wait
    // below ends only when the other side does.
    socket.write(QByteArray(4096, '\x16'));
    ASSERT_TRUE(TestWait::until([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(alpha->invitations.isEmpty());
}

TEST_F(PeerSessionLayerTest, AnotherCertificateUnderAKnownPeerKeyIsRefused)
{
    // Alpha saw bravo's key with another certificate before.
    QJsonObject known{{bravo->session->myPeerID().peerKey(), QString::fromLatin1(QByteArray(32, 'a').toHex())}};
    // Written after alpha's session was made, so the test also depends on the session reading this
    // file no earlier than the connection.
    QFile file(alpha->session->configuration().knownPeersPath);
    // QFile::open does not create missing folders.
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(known).toJson());
    file.close();

    bravoInvitesAlpha();
    // Covers the time in which an invitation would have reached alpha, since a refusal gives alpha
    // nothing to report.
    TestWait::processEventsFor(500);
    EXPECT_TRUE(alpha->invitations.isEmpty());
    EXPECT_TRUE(alpha->states.isEmpty());
    EXPECT_TRUE(bravo->session->connectedPeers().isEmpty());
}

TEST_F(PeerSessionLayerTest, TheFirstCertificateSeenIsKeptForThePeerKey)
{
    bravoInvitesAlpha();
    // The record must already be on disk when state 2 is reported, as the file is opened straight
    // after.
    ASSERT_TRUE(TestWait::until([&] { return alpha->states.contains(2); }));
    QFile file(alpha->session->configuration().knownPeersPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject known = QJsonDocument::fromJson(file.readAll()).object();
    // The file maps the decimal peer key to the certificate's digest in hex, the same form the
    // test above writes by hand.
    EXPECT_EQ(known.value(bravo->session->myPeerID().peerKey()).toString(),
              QString::fromLatin1(OVPeerSessionPeerID::digestOfCertificate(bravo->identity.certificate).toHex()));
}

TEST_F(PeerSessionLayerTest, AnnouncementsAreReadOnlyWhole)
{
    OVPeerSessionAnnouncement announcement;
    announcement.serviceType = QStringLiteral("OVFileTransfer");
    announcement.peer = OVPeerSessionPeerID(QStringLiteral("iPad\n<b>7</b>\t"), 1234567890123ULL);
    announcement.port = 4242;
    const std::optional<OVPeerSessionAnnouncement> read = OVPeerSessionAnnouncement::parse(announcement.encode());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->peer.peerKey(), QStringLiteral("1234567890123"));
    // Names are plain text: control characters go, markup stays as the text it is.
    EXPECT_EQ(read->peer.displayName(), QStringLiteral("iPad <b>7</b>"));
    EXPECT_EQ(read->port, 4242);

    // In order: no bytes, an unclosed object, a key of 0, a port above 65535, a key that is no
    // number, a missing name, and 2000 opening braces.
    const QByteArray broken[] = {"", "{", R"({"service":"OVFileTransfer","key":"0","name":"a","port":1})",
                                 R"({"service":"OVFileTransfer","key":"12","name":"a","port":70000})",
                                 R"({"service":"OVFileTransfer","key":"x","name":"a","port":1})",
                                 R"({"service":"OVFileTransfer","key":"12","port":1})", QByteArray(2000, '{')};
    for (const QByteArray &datagram : broken)
        EXPECT_FALSE(OVPeerSessionAnnouncement::parse(datagram).has_value()) << datagram.left(60).constData();
    // An overlong name is cut to the limit, not rejected: 200 letters come back as exactly the
    // maximum length.
    EXPECT_EQ(OVPeerSessionPeerID::plainDisplayName(QString(200, QLatin1Char('n'))).size(),
              OVPeerSessionPeerID::maximumDisplayNameLength);
}

TEST_F(PeerSessionLayerTest, BrowserFindsAndLosesAnAdvertisedPeer)
{
    // Multicast on the loopback interface, as two instances on one machine use it.
    OVPeerSessionDiscoveryConfiguration discovery;
    // A random group, with a last part from 1 to 249, and a random port from 20000 to 49999 make
    // it unlikely that two runs on one machine hear each other.
    discovery.multicastGroup = QHostAddress(QStringLiteral("239.255.42.%1").arg(QRandomGenerator::global()->bounded(1, 250)));
    discovery.port = quint16(20000 + QRandomGenerator::global()->bounded(30000));
    discovery.interfaceAddress = QHostAddress(QHostAddress::LocalHost);
    discovery.intervalMs = 100;
    OVPeerSessionAdvertiser advertiser(alpha->session.get(), QStringLiteral("OVFileTransfer"), discovery);
    // Announces on the same group and port under another service type, which the browser must pass
    // over.
    OVPeerSessionAdvertiser otherService(bravo->session.get(), QStringLiteral("Other"), discovery);
    OVPeerSessionBrowser browser(bravo->session->myPeerID(), QStringLiteral("OVFileTransfer"), discovery);
    QList<OVPeerSessionPeerID> found;
    QList<OVPeerSessionPeerID> lost;
    QObject::connect(&browser, &OVPeerSessionBrowser::foundPeer, [&](const OVPeerSessionPeerID &p) { found << p; });
    QObject::connect(&browser, &OVPeerSessionBrowser::lostPeer, [&](const OVPeerSessionPeerID &p) { lost << p; });
    QString error;
    // Connected before browsing starts, so that a failure to start leaves its reason for the
    // assertion below.
    QObject::connect(&browser, &OVPeerSessionBrowser::didNotStartBrowsingForPeers, [&](const QString &e) { error = e; });
    browser.startBrowsingForPeers();
    ASSERT_TRUE(browser.isBrowsing()) << error.toStdString();
    advertiser.startAdvertisingPeer();
    otherService.startAdvertisingPeer();
    ASSERT_TRUE(TestWait::until([&] { return !found.isEmpty(); }, 3000));
    // At one announcement every 100 ms, alpha is heard about three more times here, and none of
    // them may report it as found again.
    TestWait::processEventsFor(300);
    ASSERT_EQ(found.size(), 1) << "found once, and only under its own service type";
    EXPECT_EQ(found.first(), alpha->session->myPeerID());
    EXPECT_EQ(found.first().displayName(), QStringLiteral("alpha"));

    // The browser invites through the address it heard the peer on.
    EXPECT_TRUE(browser.invitePeer(found.first(), bravo->session.get(), 10000));
    // The test passed the browser neither address nor port, so this state shows that both were
    // taken from what it heard.
    ASSERT_TRUE(TestWait::until([&] { return bravo->states.contains(2); }));

    // Three missed announcements and the peer is lost.
    advertiser.stopAdvertisingPeer();
    ASSERT_TRUE(TestWait::until([&] { return !lost.isEmpty(); }, 3000));
    EXPECT_EQ(lost.first(), alpha->session->myPeerID());
}

}
