// Bytes another device sends over a peer session's TLS connection, as the listening side reads
// them. The first byte chooses when they come: 0 before the greeting (only a greeting and the
// answers may come then), anything else once the connection was accepted (data packets and
// resources). The rest goes out as it is, so lengths, sequence numbers, types and the resource
// frames' JSON all come from the input. Whatever it was, the connection ends or stays usable, no
// received file is left half-written under its name, and nothing more than allowed is delivered.
#include "support/FuzzSupport.h"

#include "platform/keychain/OVSecretStore.h"
#include "platform/peersession/OVPeerSession.h"
#include "platform/peersession/OVPeerSessionIdentity.h"
#include "platform/peersession/OVPeerSessionLink.h"
#include "platform/peerstore/OVPeerStoreFrame.h"

#include <QCoreApplication>
#include <QDir>
#include <QSslConfiguration>
#include <QSslSocket>
#include <cstdlib>
#include <functional>

namespace {

struct PeerSessionFramesDevice
{
    std::unique_ptr<OVSecretStore> secrets;
    OVPeerSessionIdentity identity;
    std::unique_ptr<OVPeerSession> session;
};

PeerSessionFramesDevice *peerSessionFramesListener = nullptr;
PeerSessionFramesDevice *peerSessionFramesStranger = nullptr;
constexpr qint64 peerSessionFramesMaximumData = 64 * 1024;

std::unique_ptr<PeerSessionFramesDevice> makePeerSessionFramesDevice(const QString &name)
{
    auto device = std::make_unique<PeerSessionFramesDevice>();
    const QString folder = FuzzSupport::path(QStringLiteral("peersession/") + name);
    QDir().mkpath(folder);
    device->secrets = OVSecretStore::createFileStore(QDir(folder).filePath(QStringLiteral("secrets")));
    QString why;
    device->identity = OVPeerSessionIdentity::loadOrCreate(folder, device->secrets.get(), &why);
    OVPeerSession::Configuration configuration;
    configuration.listenAddress = QHostAddress(QHostAddress::LocalHost);
    configuration.maximumDataBytes = peerSessionFramesMaximumData;
    configuration.maximumResourceBytes = 1024 * 1024;
    configuration.resourceFolder = QDir(folder).filePath(QStringLiteral("received"));
    configuration.knownPeersPath = QDir(folder).filePath(QStringLiteral("known-peers.json"));
    configuration.greetingTimeoutMs = 3000;
    device->session = std::make_unique<OVPeerSession>(device->identity, name, configuration);
    return device;
}

void setUpPeerSessionFrames()
{
    static std::unique_ptr<PeerSessionFramesDevice> listener = makePeerSessionFramesDevice(QStringLiteral("listener"));
    static std::unique_ptr<PeerSessionFramesDevice> stranger = makePeerSessionFramesDevice(QStringLiteral("stranger"));
    peerSessionFramesListener = listener.get();
    peerSessionFramesStranger = stranger.get();
    QString why;
    if (!listener->session->listen(&why))
        std::abort();
    listener->session->setAcceptsInvitations(true);
    listener->session->setInvitationHandler([](const OVPeerSessionPeerID &, std::function<void(bool)> answer) { answer(true); });
    QObject::connect(listener->session.get(), &OVPeerSession::didReceiveData, [](const QByteArray &data, const OVPeerSessionPeerID &) {
        if (data.size() > peerSessionFramesMaximumData)
            std::abort();
    });
    QObject::connect(listener->session.get(), &OVPeerSession::didFinishReceivingResource,
                     [](const QString &, const OVPeerSessionPeerID &, const QString &path, const QString &error) {
                         // A resource that failed hands on no file.
                         if (!error.isEmpty() && !path.isEmpty())
                             std::abort();
                         if (!path.isEmpty())
                             QFile::remove(path);
                     });
    // The sessions go before the application does.
    std::atexit([] {
        if (QCoreApplication::instance())
            FuzzSupport::settle();
        peerSessionFramesListener->session.reset();
        peerSessionFramesStranger->session.reset();
    });
}

QByteArray peerSessionFramesFrame(quint64 sequence, quint8 type, const QByteArray &payload)
{
    OVPeerStoreFrame frame;
    frame.sequence = sequence;
    frame.type = type;
    frame.payload = payload;
    return frame.encode();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    static bool ready = false;
    if (!ready) {
        ready = true;
        setUpPeerSessionFrames();
    }
    if (size == 0)
        return 0;
    const bool accepted = data[0] != 0;
    const QByteArray bytes = FuzzSupport::bytes(data + 1, size - 1);

    QSslSocket socket;
    QSslConfiguration configuration = socket.sslConfiguration();
    configuration.setLocalCertificate(peerSessionFramesStranger->identity.certificate);
    configuration.setPrivateKey(peerSessionFramesStranger->identity.privateKey);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.setSslConfiguration(configuration);
    QObject::connect(&socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors),
                     [&socket](const QList<QSslError> &) { socket.ignoreSslErrors(); });
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), peerSessionFramesListener->session->listenPort());
    if (!FuzzSupport::waitFor([&] { return socket.isEncrypted(); }, 10000))
        std::abort();
    if (accepted) {
        socket.write(peerSessionFramesFrame(0, OVPeerSessionLink::Hello, R"({"name":"stranger"})"));
        OVPeerStoreFrameReader reader(1024 * 1024);
        bool acceptedByListener = false;
        FuzzSupport::waitFor([&] {
            reader.append(socket.readAll());
            OVPeerStoreFrame frame;
            while (reader.next(&frame) == OVPeerStoreFrameReader::Status::Frame)
                acceptedByListener = acceptedByListener || frame.type == OVPeerSessionLink::Accept;
            return acceptedByListener || socket.state() == QAbstractSocket::UnconnectedState;
        }, 10000);
        if (!acceptedByListener)
            std::abort();
        socket.write(peerSessionFramesFrame(1, OVPeerSessionLink::Ready, {}));
        if (!FuzzSupport::waitFor([] { return !peerSessionFramesListener->session->connectedPeers().isEmpty(); }, 10000))
            std::abort();
    }
    // The input's bytes, then the stream's end: the listener reads all it was sent, then hears
    // the close.
    socket.write(bytes);
    FuzzSupport::waitFor([&] { return socket.bytesToWrite() == 0 || socket.state() == QAbstractSocket::UnconnectedState; }, 10000);
    socket.disconnectFromHost();
    if (!FuzzSupport::waitFor([] { return peerSessionFramesListener->session->connectedPeers().isEmpty(); }, 10000))
        std::abort();
    FuzzSupport::waitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 10000);
    FuzzSupport::settle();
    return 0;
}
