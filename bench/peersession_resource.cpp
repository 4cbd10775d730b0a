// The radio session's resource transfer against socat: a 100 MB file sent from one session to
// another over TLS on loopback (the receiving session on a thread of its own, as a second device
// would be), until the receiver has it whole on disk; against one socat writing the same file to
// another socat over plain TCP on loopback.
//
// Ratio: BM_PeerSessionResource100MB / BM_SocatLoopback100MB (time per iteration). First run, a
// Debug build on a shared 8-core machine (load about 25): 982 ms against 829 ms, 1.18.
#include "platform/keychain/OVSecretStore.h"
#include "platform/peersession/OVPeerSession.h"
#include "platform/peersession/OVPeerSessionIdentity.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>

namespace {

// Also the size the socat copy is checked against. It is a whole multiple of the 1 MB block
// written below, so the file comes out at exactly 104,857,600 bytes.
constexpr qint64 kBytes = 100LL * 1024 * 1024;

QString writeSource(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("package.zip"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    // Fills the whole block, which was created uninitialized. The product repeats every 256 bytes
    // and the shifted part changes every 512: byte 0 is 0, while byte 512 is 0 ^ 1 = 1.
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) ^ (i >> 9));
    for (qint64 written = 0; written < kBytes; written += block.size())
        file.write(block);
    return path;
}

OVPeerSessionIdentity identityIn(const QString &folder)
{
    // Each folder has its own secret store, so sender and receiver get separate identities. The
    // store is lent to loadOrCreate as a bare pointer and is gone once this function returns.
    std::unique_ptr<OVSecretStore> secrets = OVSecretStore::createFileStore(QDir(folder).filePath(QStringLiteral("secrets")));
    QString why;
    return OVPeerSessionIdentity::loadOrCreate(folder, secrets.get(), &why);
}

OVPeerSession::Configuration configurationIn(const QString &folder)
{
    OVPeerSession::Configuration configuration;
    configuration.listenAddress = QHostAddress(QHostAddress::LocalHost);
    configuration.resourceFolder = QDir(folder).filePath(QStringLiteral("received"));
    return configuration;
}

void BM_PeerSessionResource100MB(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString source = writeSource(dir);
    const OVPeerSessionIdentity senderIdentity = identityIn(dir.filePath(QStringLiteral("sender")));
    const OVPeerSessionIdentity receiverIdentity = identityIn(dir.filePath(QStringLiteral("receiver")));

    // The receiving device on its own thread.
    QThread thread;
    // An object living on the receiver's thread, used as the target for calls that have to run
    // there.
    QObject context;
    context.moveToThread(&thread);
    thread.start();
    OVPeerSession *receiver = nullptr;
    std::atomic<quint16> port{0};
    std::atomic<int> arrived{0};
    // Creates the session on the thread that will serve it, so that the object belongs there. The
    // blocking call returns after the lambda has finished, which is why receiver and port can be
    // read straight afterwards. It would deadlock if the context lived on the calling thread, and
    // it needs the thread already running.
    QMetaObject::invokeMethod(
        &context,
        [&] {
            receiver = new OVPeerSession(receiverIdentity, QStringLiteral("receiver"), configurationIn(dir.filePath(QStringLiteral("receiver"))));
            QString why;
            receiver->listen(&why);
            receiver->setAcceptsInvitations(true);
            receiver->setInvitationHandler([](const OVPeerSessionPeerID &, std::function<void(bool)> answer) { answer(true); });
            QObject::connect(receiver, &OVPeerSession::didFinishReceivingResource,
                             [&](const QString &, const OVPeerSessionPeerID &, const QString &path, const QString &) {
                                 // The file is removed before the count goes up, so by the time
                                 // the sending side sees the arrival, the received copy has been
                                 // cleared for the next round. The count is atomic because it is
                                 // raised on the receiver's thread and read on this one.
                                 QFile::remove(path);
                                 ++arrived;
                             });
            port = receiver->listenPort();
        },
        Qt::BlockingQueuedConnection);

    OVPeerSession sender(senderIdentity, QStringLiteral("sender"), configurationIn(dir.filePath(QStringLiteral("sender"))));
    // The peer ID comes from the receiver's own identity and the same display name its session was
    // given, so the invitation names that session.
    const OVPeerSessionPeerID target = receiverIdentity.peerID(QStringLiteral("receiver"));
    int connectedState = 0;
    QObject::connect(&sender, &OVPeerSession::peerDidChangeState, [&](const OVPeerSessionPeerID &, int s) { connectedState = s; });
    sender.invitePeer(target, QHostAddress(QHostAddress::LocalHost), port.load(), 10000);
    if (!TestWait::until([&] { return connectedState == 2; }, 10000)) {
        state.SkipWithError("no connection");
        return;
    }

    for (auto _ : state) {
        // The arrival count keeps growing across iterations, so each one waits for a value above
        // the one it started with: from 3 it waits for 4. The sender's completion and the
        // receiver's arrival are reported on different threads, and the round needs both.
        const int before = arrived.load();
        bool done = false;
        sender.sendResource(source, QStringLiteral("package.zip"), target, [&](const QString &) { done = true; });
        TestWait::until([&] { return done && arrived.load() > before; }, 120000);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);

    sender.disconnect();
    // The session is deleted on its own thread while that thread still handles calls. Only then is
    // the thread told to quit and waited for, since a QThread must not be destroyed while running.
    QMetaObject::invokeMethod(
        &context, [&] { delete receiver; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

void BM_SocatLoopback100MB(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString source = writeSource(dir);
    const QString target = dir.filePath(QStringLiteral("received.zip"));
    for (auto _ : state) {
        quint16 port = 0;
        {
            // Port 0 asks the system for a free port. The probe closes at the end of this block,
            // which frees the number for socat to listen on.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        QProcess listener;
        // With -u data flows from the first address to the second: here from the socket to the
        // file, and in the talker from the file to the socket.
        listener.start(QStringLiteral("socat"), {QStringLiteral("-u"), QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
                                                 QStringLiteral("CREATE:%1").arg(target)});
        // Tells that the process has started, not that it is listening yet. A talker that connects
        // too early exits with an error and is started again after 10 ms, up to 100 times.
        listener.waitForStarted();
        QProcess talker;
        // Retry until the listener is up.
        for (int attempt = 0; attempt < 100; ++attempt) {
            talker.start(QStringLiteral("socat"), {QStringLiteral("-u"), QStringLiteral("OPEN:%1").arg(source),
                                                   QStringLiteral("TCP:127.0.0.1:%1").arg(port)});
            talker.waitForFinished(120000);
            if (talker.exitCode() == 0)
                break;
            QThread::msleep(10);
        }
        // The listener takes one connection and ends when it closes, so the size of the target is
        // final after this wait.
        listener.waitForFinished(120000);
        if (QFileInfo(target).size() != kBytes)
            state.SkipWithError("socat did not copy the file");
        QFile::remove(target);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}

}

BENCHMARK(BM_PeerSessionResource100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SocatLoopback100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
