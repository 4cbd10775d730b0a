// A 100 MB briefing package from one TCP-mode instance to another on the loopback network,
// against socat copying the same file over TCP. The protocol sends the file twice (a Base64 copy
// inside the JSON message, then the raw bytes after its fixed 1.0 s pause), so the counter
// protocol_pause_s says how much of the time is that pause; ratio_to_socat compares the whole
// hand-over with the plain copy.
#include "platform/foundation/OVDispatchQueue.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "support/BenchSocat.h"
#include "support/TestWait.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferPresenter.h"
#include "transfer/devices/OVProtocolMessageHandlerDelegate.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"
#include "transfer/devices/OVProtocolMessageManager.h"
#include "transfer/devices/OVTCPClient.h"
#include "transfer/devices/OVTCPConnection.h"
#include "transfer/devices/OVTCPConnectionDelegate.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <atomic>

namespace {

// This is 104,857,600 bytes. It divides by four, so the generator's 32-bit words fill the package
// with no bytes left over.
constexpr qint64 packageSize = 100LL * 1024 * 1024;

class BenchAcceptingPresenter : public OVDeviceTransferPresenter
{
public:
    // Answers inside the call itself, so the connection is accepted without a dialog and no
    // waiting for a person enters the run.
    void showConnectionRequest(const QString &, std::function<void(bool)> answer) override { answer(true); }
    void showAlert(const QString &, const QString &) override {}
    void showSnackbar(const QString &, const QString &) override {}
    void setActivityIndicatorVisible(bool) override {}
};

// The sending instance: the same handler, connection and framing as the app's, on a queue of
// its own, without pings (a benchmark run is short).
class BenchSender : public OVProtocolMessageHandlerDelegate, public OVTCPConnectionDelegate
{
public:
    // The members exist before this body runs, so the handler has its delegate before any
    // connection can call into it.
    BenchSender() : queue(QStringLiteral("bench.sender")) { handler.setDelegate(this); }
    ~BenchSender() override
    {
        // The delegate is cleared first so that the handler stops calling an object under
        // destruction. The client is then deleted on the queue it was created on, and sync holds
        // the destructor until that is done. If connectTo() never ran, the delete meets a null
        // pointer and does nothing.
        handler.setDelegate(nullptr);
        queue.sync([this] { delete client; });
    }
    void connectTo(quint16 port)
    {
        // Run with sync so that client is set when connectTo() returns. The protocol's handshake
        // is still to come, which is why the benchmark then waits for connectionAccepted().
        queue.sync([this, port] {
            client = new OVTCPClient(QHostAddress::LocalHost, port, this, OVTCPFramer::Limits());
            client->start();
        });
    }

    // Messages get the end marker here; sendRawData() passes its bytes on unchanged, since a
    // marker there would add bytes to the file's own.
    void sendData(const QByteArray &data) override { client->connection()->send(OVProtocolMessageManager::appendingEndOfMessage(data)); }
    void sendRawData(const QByteArray &data) override { client->connection()->send(data); }
    void setReceivingRawTransferData(bool raw, qint64 size) override { client->connection()->setReceivingRawTransferData(raw, size); }
    void setRequestID(const QString &id) override { client->connection()->setRequestID(id); }
    void startPingTimer() override {}
    void restartPingListener() override {}
    void stopPingSendingTimer() override {}
    // Reports the handler's accepted state, not the socket's, so an open connection that has not
    // been answered yet counts as not connected.
    bool isTCPConnected() const override { return handler.connectionAccepted(); }
    bool hasTCPSession() const override { return true; }
    void disconnect() override {}
    void setConnectedDeviceName(const QString &) override {}
    bool isOnConnectionQueue() const override { return queue.isCurrent(); }
    void runOnConnectionQueue(std::function<void()> work) override { queue.async(std::move(work)); }
    void runOnConnectionQueueAfter(int ms, std::function<void()> work) override { queue.after(ms, std::move(work)); }

    // The client's side of the protocol begins here, once the connection has started, and the
    // acceptance the benchmark waits for follows from it.
    void didStartConnection(OVTCPConnection *) override { handler.startClientWorkflow(); }
    void connectionDidReceiveMessage(OVTCPConnection *, const QByteArray &message, std::optional<OVTCPPayload> data) override
    {
        handler.didReceiveMessageData(message, std::move(data));
    }
    void connectionDidReceiveFile(OVTCPConnection *, const QString &id, const OVTCPPayload &payload) override
    {
        handler.didReceiveFileData(id, payload);
    }
    void connectionDidEnd(OVTCPConnection *, const QString &) override {}

    // Mutable because the const isOnConnectionQueue() asks it. It is declared before the handler
    // and so destroyed after it, which keeps it alive for as long as the handler exists.
    mutable OVDispatchQueue queue;
    OVProtocolMessageHandlerImpl handler;
    OVTCPClient *client = nullptr;
};

struct BenchTransferSetup
{
    QTemporaryDir home;
    QString packagePath;
    QByteArray package;

    BenchTransferSetup()
    {
        // These variables have to be in place before the app's shared objects are first used, so
        // the benchmark builds this setup before it asks for the receiver.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        qputenv("ORVANTA_MANAGED_CONFIGURATION", QFile::encodeName(home.filePath("none.plist")));
        qputenv("ORVANTA_SECRET_BACKEND", "file");
        qputenv("ORVANTA_LOG_QUIET", "1");
        qputenv("ORVANTA_TRANSFER_LOOPBACK", "1");
        package.resize(packageSize);
        // The fixed seed gives the same bytes in every run, so runs stay comparable. The count
        // passed below is in words, not bytes: 26,214,400 of them.
        QRandomGenerator generator(35);
        generator.fillRange(reinterpret_cast<quint32 *>(package.data()), package.size() / 4);
        packagePath = home.filePath("package.zip");
        QFile file(packagePath);
        file.open(QIODevice::WriteOnly);
        file.write(package);
    }
};

void BM_PackageBetweenInstances(benchmark::State &state)
{
    static BenchTransferSetup setup;
    if (QStandardPaths::findExecutable("socat").isEmpty()) {
        state.SkipWithError("socat is not installed (scripts/setup.sh installs it)");
        return;
    }
    BenchAcceptingPresenter presenter;
    OVDeviceTransferPresenter::setCurrent(&presenter);
    OVDeviceConnectionManager *receiver = OVDeviceConnectionManager::shared();
    receiver->startSendingBroadcastMessagesAndCreateTCPServer();
    // Lets the work queued by the start call finish before serverPort() is read below.
    receiver->waitForQueue();

    std::atomic<int> received{0};
    QByteArray receivedData;
    QObject owner;
    OVNotificationCenter::defaultCenter()->addObserver(&owner, QStringLiteral("DidReceiveProtocolMessageFileNotification"),
                                                       [&](const OVNotification &n) {
                                                           // The bytes are stored before the atomic counter
                                                           // goes up, so a waiter that sees the new count also
                                                           // finds the data that belongs to it.
                                                           receivedData = n.userInfo.value("protocolMessage").toMap().value("Data").toByteArray();
                                                           ++received;
                                                       });
    BenchSender sender;
    sender.connectTo(receiver->serverPort());
    if (!TestWait::until([&sender] { return sender.handler.connectionAccepted(); }, 10000)) {
        state.SkipWithError("the receiving instance did not accept");
        return;
    }

    double ours = 0;
    int rounds = 0;
    for (auto _ : state) {
        // Read before sending, so that even a very fast arrival counts. In the second round it is
        // 1, and the wait ends when the counter reaches 2.
        const int before = received;
        QElapsedTimer timer;
        timer.start();
        sender.handler.sendFile(setup.package, QStringLiteral("package.zip"), QStringLiteral("briefing"));
        TestWait::until([&] { return received > before; }, 120000);
        ours += timer.nsecsElapsed() / 1e9;
        ++rounds;
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    // Each arrival replaces the one before, so this compares the last round's package only.
    const bool intact = receivedData == setup.package;
    double copy = 0;
    // As many copies as there were rounds, so both averages rest on the same count. Each goes to a
    // new name, so no copy overwrites an earlier one, and all run after the timed loop.
    for (int i = 0; i < rounds; ++i)
        copy += benchSocatCopySeconds(setup.packagePath, setup.home.filePath(QStringLiteral("copy-%1.zip").arg(i)));
    state.counters["MB"] = double(packageSize) / (1024 * 1024);
    state.counters["instances_s"] = ours / rounds;
    state.counters["socat_s"] = copy / rounds;
    state.counters["ratio_to_socat"] = (ours / rounds) / (copy / rounds);
    // Takes the fixed pause out of the app's side only. With 1.8 s for the hand-over and 0.2 s for
    // socat, ratio_to_socat is 9 and this one is 4.
    state.counters["ratio_without_pause"] = (ours / rounds - 1.0) / (copy / rounds);
    state.counters["protocol_pause_s"] = 1.0;
    state.counters["intact"] = intact ? 1 : 0;
    OVDeviceTransferPresenter::setCurrent(nullptr);
}
BENCHMARK(BM_PackageBetweenInstances)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}
