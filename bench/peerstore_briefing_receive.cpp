// A 100 MB briefing package that another device activated, taken by this device's briefings
// collection manager: the row re-read, the attachment fetched from the other store instance over
// TLS on loopback, written beside its place and renamed into it, and the receipt announced;
// against socat copying the same file over TCP.
//
// Ratio: counter ratio_to_socat (receive time / socat time, per round).
#include "model/OVPersistency.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/peerstore/OVPeerStore.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "store/briefings/OVPeerStoreBriefingReceiver.h"
#include "support/TestWait.h"

#include "support/BenchAppHome.h"
#include "support/BenchSocat.h"

#include "support/BenchPeerStore.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

// Must stay a multiple of 4, because the package is filled as 32-bit words: 104,857,600 / 4 =
// 26,214,400 of them.
constexpr qint64 kPackageBytes = 100LL * 1024 * 1024;

void BM_PeerStoreBriefingPackageReceive(benchmark::State &state)
{
    if (QStandardPaths::findExecutable("socat").isEmpty()) {
        state.SkipWithError("socat is not installed");
        return;
    }
    QTemporaryDir home;
    // Set before the stores and shared objects below are used, so that data and configuration
    // paths looked up from here on lie in the temporary folder and not in the user's own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    qputenv("ORVANTA_MANAGED_CONFIGURATION", QFile::encodeName(home.filePath("none.plist")));
    qputenv("ORVANTA_SECRET_BACKEND", "file");
    qputenv("ORVANTA_LOG_QUIET", "1");
    // Each instance takes one port as its own and is given the whole list, which is how the two
    // can find each other.
    const QList<quint16> ports = benchFreeDiscoveryPorts();
    auto a = benchOpenPeerStore(home.filePath(QStringLiteral("a")), ports.at(0), ports);
    auto b = benchOpenPeerStore(home.filePath(QStringLiteral("b")), ports.at(1), ports);
    const QString all = QStringLiteral("SELECT * FROM OrvantaBriefings");
    auto subscriptionA = a->registerSubscription(all);
    auto subscriptionB = b->registerSubscription(all);
    a->startSync();
    b->startSync();
    if (!TestWait::until([&] { return !b->presenceGraph().remotePeers.isEmpty(); }, 20000)) {
        state.SkipWithError("the instances did not meet");
        return;
    }
    OVPersistency::sharedPersistency()->managedObjectContext();
    // This count belongs to a shared object that outlives the benchmark, so it is put back to 0 at
    // the end.
    OVPeerStoreManager::shared()->setConnectedPeersCount(1);
    OVPeerStoreBriefingManager manager(b.get());
    QString received;
    QObject owner;
    // The announcement marks the end of a round: the wait below runs until this handler has stored
    // the path of the received package.
    OVNotificationCenter::defaultCenter()->addObserver(&owner, OVPeerStoreManager::peerStoreReceiveBriefingPackageNotification(),
                                                       [&](const OVNotification &n) {
                                                           received = n.userInfo.value(QStringLiteral("localURL")).toString();
                                                       });
    QByteArray package(kPackageBytes, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, and random content leaves nothing for
    // compression to gain.
    QRandomGenerator generator(41);
    generator.fillRange(reinterpret_cast<quint32 *>(package.data()), package.size() / 4);
    const QString packagePath = home.filePath(QStringLiteral("package.eff"));

    double ours = 0;
    int rounds = 0;
    bool intact = true;
    for (auto _ : state) {
        // Each round a new package (new content, new row), replicated to B before the clock runs.
        package[0] = char(rounds);
        QFile file(packagePath);
        // Opening for writing empties the last round's file. It is closed before the attachment is
        // made, so that the buffered bytes are on disk when it is read.
        file.open(QIODevice::WriteOnly);
        file.write(package);
        file.close();
        const std::optional<QVariantMap> token = a->newAttachment(packagePath, {{QStringLiteral("receivedFrom"), QStringLiteral("crew1")}});
        // The round number makes a new row id, OVBENCH-ROUND0.eff and then OVBENCH-ROUND1.eff, so
        // the insert does not merge into an earlier round's row.
        const QString id = QStringLiteral("OVBENCH-ROUND%1.eff").arg(rounds);
        const QVariantMap row{{"_id", id},    {"ovID", "OVBENCH"},       {"serverPath", QStringLiteral("ROUND%1.eff").arg(rounds)},
                              {"state", "2"}, {"isCurrentBriefing", true}, {"attachment", token.value_or(QVariantMap())}};
        a->execute(QStringLiteral("INSERT INTO OrvantaBriefings DOCUMENTS (:doc) ON ID CONFLICT DO MERGE"), {{"doc", row}});
        // The receive works from B's own copy of the row, so the row has to be there before the
        // clock starts. Its replication is therefore not part of the measured time.
        TestWait::until([&] {
            const auto result = b->execute(QStringLiteral("SELECT * FROM OrvantaBriefings WHERE _id = :id"), {{"id", id}});
            return result && !result->items.isEmpty();
        }, 20000);
        // Without this the path from the previous round would end the wait at once.
        received.clear();
        QElapsedTimer timer;
        timer.start();
        manager.receiver().receiveBriefingPackageUsingLatestPeerStoreRow(id, row);
        TestWait::until([&] { return !received.isEmpty(); }, 120000);
        const double seconds = timer.nsecsElapsed() / 1e9;
        // Compares the size, not the content. One round with a wrong size keeps the flag false for
        // the rest of the run.
        intact = intact && QFileInfo(received).size() == kPackageBytes;
        ours += seconds;
        ++rounds;
        // Hands over the measured seconds, so that making the package and replicating its row stay
        // out of the reported time.
        state.SetIterationTime(seconds);
    }
    double copy = 0;
    // Makes as many copies as there were rounds, each to a new file, from the package left by the
    // last round. Both sums are then divided by the same count: 3.0 s and 2.4 s over 3 rounds give
    // 1.0 / 0.8 = 1.25.
    for (int i = 0; i < rounds; ++i)
        copy += benchSocatCopySeconds(packagePath, home.filePath(QStringLiteral("copy-%1.eff").arg(i)));
    state.counters["MB"] = double(kPackageBytes) / (1024 * 1024);
    state.counters["receive_s"] = ours / rounds;
    state.counters["socat_s"] = copy / rounds;
    state.counters["ratio_to_socat"] = (ours / rounds) / (copy / rounds);
    state.counters["intact"] = intact ? 1 : 0;
    OVPeerStoreManager::shared()->setConnectedPeersCount(0);
}
BENCHMARK(BM_PeerStoreBriefingPackageReceive)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

// The receive shows its progress overlay, a widget: a widget application, offscreen.
int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this has to be
    // set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchRunSpecified(argc, argv);
}
