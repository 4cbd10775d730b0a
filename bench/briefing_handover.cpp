// A 100 MB active briefing handed from one device to another on loopback, two real processes of
// the app's library (the tests' peer program): over a TCP session (packed, offered, streamed from
// disk as the raw payload the receiver asks for, written to disk as it arrives, imported) and through the peer-to-peer store (packed, copied into the
// store, its row announced, fetched over TLS, imported), each against socat copying the package
// over TCP in the same run.
//
// Counters: ratio_to_socat (hand-over seconds / socat seconds), sender_peak_mb and
// receiver_peak_mb (the process's peak resident memory during the hand-over above what it held
// just before; the kernel's high-water mark, reset before each round), sender_main_gap_ms and
// receiver_main_gap_ms (the longest turn of each device's main event loop during the hand-over:
// what its window would have waited at worst).
#include "briefings/model/BriefingPackage.h"
#include "platform/files/OVZipArchive.h"
#include "support/BenchAppHome.h"
#include "support/BenchFlightFolder.h"
#include "support/BenchPeerDevice.h"
#include "support/BenchSocat.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr qint64 kHandOverBytes = 100LL * 1024 * 1024;


// A briefing package of the flight folder's eff.xml and one document of size bytes (random, so
// that nothing on the way compresses it), packed as the app packs one. Empty on failure.
QString benchBriefingPackage(const QString &folder, qint64 size)
{
    const QString eff = folder + QStringLiteral("/eff");
    QDir().mkpath(eff);
    const QByteArray xml = benchFlightFolderXML("<Document id=\"D1\" type=\"application/octet-stream\" file=\"charts.bin\" "
                                                "title=\"Charts\" updateDateTime=\"2024-03-05T05:30:00+0000\" "
                                                "originalDateTime=\"2024-03-05T05:00:00+0000\"><Topic name=\"MET\"/></Document>");
    if (!benchWriteFile(eff + QStringLiteral("/eff.xml"), xml))
        return {};
    QFile charts(eff + QStringLiteral("/charts.bin"));
    if (!charts.open(QIODevice::WriteOnly))
        return {};
    QRandomGenerator generator(79);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += block.size()) {
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        charts.write(block.left(qsizetype(std::min<qint64>(block.size(), size - written))));
    }
    charts.close();
    const QString dat = folder + QStringLiteral("/eff.dat");
    const QString lst = folder + QStringLiteral("/eff.lst");
    if (!OVZipArchive::zipFolder(eff, dat))
        return {};
    const QByteArray hashList = BriefingPackage::hashListForFolder(eff, dat);
    QFile list(lst);
    if (hashList.isEmpty() || !list.open(QIODevice::WriteOnly) || list.write(hashList) != hashList.size())
        return {};
    list.close();
    const QString package = folder + QStringLiteral("/DAXYZ_XY1_F240305.zip");
    return OVZipArchive::zipFiles({lst, dat}, package) ? package : QString();
}

struct BenchHandOverSetup
{
    QTemporaryDir scratch;
    QString package;
    BenchHandOverSetup() { package = benchBriefingPackage(scratch.filePath(QStringLiteral("package")), kHandOverBytes); }
};

BenchHandOverSetup &benchSetup()
{
    static BenchHandOverSetup setup;
    return setup;
}

// The sender holds the active briefing (its master), the receiver none.
bool benchHoldActiveBriefing(BenchPeerDevice &sender)
{
    sender.command(QStringLiteral("briefing-import %1 OV-BENCH 2").arg(benchSetup().package));
    return !sender.waitFor(QStringLiteral("briefing-imported"), 120000).isEmpty();
}

// What the rounds of one benchmark measured, summed; written as the rounds' means.
struct BenchHandOverTotals
{
    int rounds = 0;
    double seconds = 0, socat = 0, senderPeakMB = 0, receiverPeakMB = 0, longestGapMs = 0, receiverLongestGapMs = 0;

    void write(benchmark::State &state) const
    {
        if (rounds == 0)
            return;
        state.counters["MB"] = double(QFileInfo(benchSetup().package).size()) / (1024 * 1024);
        state.counters["handover_s"] = seconds / rounds;
        state.counters["socat_s"] = socat / rounds;
        state.counters["ratio_to_socat"] = seconds / socat;
        state.counters["sender_peak_mb"] = senderPeakMB / rounds;
        state.counters["receiver_peak_mb"] = receiverPeakMB / rounds;
        state.counters["sender_main_gap_ms"] = longestGapMs;
        state.counters["receiver_main_gap_ms"] = receiverLongestGapMs;
    }
};

// Times one hand-over that start begins and the receiver's event done ends, with both devices'
// memory and the sender's main loop watched; then socat over the same bytes.
bool benchMeasure(benchmark::State &state, BenchHandOverTotals &totals, BenchPeerDevice &sender, BenchPeerDevice &receiver,
                  const std::function<void()> &start, const QString &done)
{
    const qint64 senderIdle = benchStatusKiB(sender.pid(), "VmRSS:");
    const qint64 receiverIdle = benchStatusKiB(receiver.pid(), "VmRSS:");
    benchResetPeak(sender.pid());
    benchResetPeak(receiver.pid());
    for (BenchPeerDevice *device : {&sender, &receiver}) {
        device->command(QStringLiteral("main-watch"));
        device->waitFor(QStringLiteral("main-watch"));
    }
    QElapsedTimer timer;
    timer.start();
    start();
    const bool arrived = !receiver.waitFor(done, 300000).isEmpty();
    const double seconds = timer.nsecsElapsed() / 1e9;
    sender.command(QStringLiteral("main-watch-report"));
    const QString watch = sender.waitFor(QStringLiteral("main-watch"));
    receiver.command(QStringLiteral("main-watch-report"));
    const QString receiverWatch = receiver.waitFor(QStringLiteral("main-watch"));
    const qint64 senderPeak = benchStatusKiB(sender.pid(), "VmHWM:");
    const qint64 receiverPeak = benchStatusKiB(receiver.pid(), "VmHWM:");
    if (!arrived) {
        state.SkipWithError("the hand-over did not arrive");
        return false;
    }
    state.SetIterationTime(seconds);
    ++totals.rounds;
    totals.seconds += seconds;
    totals.socat += benchSocatCopySeconds(benchSetup().package, benchSetup().scratch.filePath(QStringLiteral("socat-copy.zip")));
    totals.senderPeakMB += double(senderPeak - senderIdle) / 1024;
    totals.receiverPeakMB += double(receiverPeak - receiverIdle) / 1024;
    totals.longestGapMs = std::max(totals.longestGapMs, watch.section(QLatin1Char(' '), 1, 1).toDouble());
    totals.receiverLongestGapMs = std::max(totals.receiverLongestGapMs, receiverWatch.section(QLatin1Char(' '), 1, 1).toDouble());
    return true;
}

bool benchCanRun(benchmark::State &state)
{
    if (QStandardPaths::findExecutable("socat").isEmpty()) {
        state.SkipWithError("socat is not installed (scripts/setup.sh installs it)");
        return false;
    }
    if (benchSetup().package.isEmpty()) {
        state.SkipWithError("the briefing package could not be made");
        return false;
    }
    return true;
}

void BM_BriefingHandOverTcp(benchmark::State &state)
{
    if (!benchCanRun(state))
        return;
    BenchHandOverTotals totals;
    for (auto _ : state) {
        // New devices each round: a briefing handed over is the sender's no more.
        const QString udp = QString::number(benchFreePort(true));
        const QString tcp = QString::number(benchFreePort(false));
        const QStringList common{"--broadcast", "127.255.255.255", "--udp-port", udp, "--tcp-port", tcp};
        BenchPeerDevice alpha(QStringList{"--local", "127.0.0.2", "--user", "alpha"} + common);
        BenchPeerDevice bravo(QStringList{"--local", "127.0.0.3", "--user", "bravo"} + common);
        if (!alpha.isReady() || !bravo.isReady() || !benchHoldActiveBriefing(alpha)) {
            state.SkipWithError("the devices did not start");
            return;
        }
        alpha.command(QStringLiteral("briefing-handler"));
        if (const QString failed = benchOpenSession(alpha, bravo, QStringLiteral("127.0.0.3")); !failed.isEmpty()) {
            state.SkipWithError(failed.toUtf8().constData());
            return;
        }
        if (!benchMeasure(state, totals, alpha, bravo, [&] { alpha.command(QStringLiteral("briefing-send")); },
                          QStringLiteral("briefing-receipt")))
            return;
    }
    totals.write(state);
}
BENCHMARK(BM_BriefingHandOverTcp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_BriefingHandOverStore(benchmark::State &state)
{
    if (!benchCanRun(state))
        return;
    BenchHandOverTotals totals;
    for (auto _ : state) {
        const quint16 portA = benchFreePort(true);
        const quint16 portB = benchFreePort(true);
        const QString targets = QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(portA).arg(portB);
        BenchPeerDevice alpha({"--user", "alpha"});
        BenchPeerDevice bravo({"--user", "bravo"});
        if (!alpha.isReady() || !bravo.isReady() || !benchHoldActiveBriefing(alpha)) {
            state.SkipWithError("the devices did not start");
            return;
        }
        alpha.command(QStringLiteral("transfers-start %1 %2").arg(portA).arg(targets));
        bravo.command(QStringLiteral("transfers-start %1 %2").arg(portB).arg(targets));
        if (alpha.waitFor(QStringLiteral("transfers-started")).isEmpty() || bravo.waitFor(QStringLiteral("transfers-started")).isEmpty()) {
            state.SkipWithError("the stores did not start");
            return;
        }
        const bool met = TestWait::until([&] {
            alpha.command(QStringLiteral("transfers-peers"));
            return alpha.waitFor(QStringLiteral("transfers-peers"), 5000) == QLatin1String("transfers-peers 1");
        }, 30000);
        if (!met) {
            state.SkipWithError("the stores did not meet");
            return;
        }
        // The hand-over ends when the receiver has imported the package and completed its row.
        if (!benchMeasure(state, totals, alpha, bravo, [&] { alpha.command(QStringLiteral("transfers-send")); },
                          QStringLiteral("transfers-status OV-BENCH-DAXYZ_XY1_F240305.zip completed")))
            return;
    }
    totals.write(state);
}
BENCHMARK(BM_BriefingHandOverStore)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchRunSpecified(argc, argv);
}
