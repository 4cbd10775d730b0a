// A 100 MB file of the transfer area sent to another device over a TCP session on loopback, two
// real processes of the app's library (the tests' peer program): the sender sends it as the
// file list's "send to another device" does (read from disk as the connection takes it), the
// receiver stores it in its transfer area and answers "received". Against socat copying the
// same file over TCP in the same run.
//
// Counters: ratio_to_socat (from the send to the sender hearing "received", over socat's copy),
// sender_peak_mb and receiver_peak_mb (each process's peak resident memory during the transfer
// above what it held just before: the kernel's high-water mark, reset before each round),
// intact (the stored file has the sent file's MD5).
#include "core/OVUtilities.h"
#include "support/BenchPeerDevice.h"
#include "support/BenchSocat.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QCryptographicHash>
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
#include <cstring>

namespace {

constexpr qint64 areaHandOverBytes = 100LL * 1024 * 1024;


struct AreaBenchSetup
{
    QTemporaryDir scratch;
    QString file;
    QString md5;
    AreaBenchSetup()
    {
        file = scratch.filePath(QStringLiteral("charts.bin"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) {
            file.clear();
            return;
        }
        QRandomGenerator generator(83);
        QCryptographicHash hash(QCryptographicHash::Md5);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 written = 0; written < areaHandOverBytes; written += block.size()) {
            generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            out.write(block);
            hash.addData(block);
        }
        md5 = QString::fromLatin1(hash.result().toHex());
    }
};

void BM_TransferAreaFileBetweenDevices(benchmark::State &state)
{
    static AreaBenchSetup setup;
    if (QStandardPaths::findExecutable("socat").isEmpty() || setup.file.isEmpty()) {
        state.SkipWithError("socat is not installed, or the file could not be made");
        return;
    }
    const quint16 udp = benchFreePort(true);
    const quint16 tcp = benchFreePort(false);
    auto arguments = [&](const char *address, const char *user) {
        return QStringList{"--local", address, "--broadcast", "127.255.255.255", "--udp-port", QString::number(udp),
                           "--tcp-port", QString::number(tcp), "--user", user};
    };
    BenchPeerDevice alpha(arguments("127.0.0.2", "alpha"));
    BenchPeerDevice bravo(arguments("127.0.0.3", "bravo"));
    if (!alpha.isReady() || !bravo.isReady()) {
        state.SkipWithError("the peer program did not start");
        return;
    }
    // The receiver's transfer area keeps what arrives.
    if (const QString failed = benchOpenSession(alpha, bravo, QStringLiteral("127.0.0.3")); !failed.isEmpty()) {
        state.SkipWithError(failed.toUtf8().constData());
        return;
    }
    int rounds = 0;
    double seconds = 0, socat = 0, senderPeakMB = 0, receiverPeakMB = 0;
    bool intact = true;
    for (auto _ : state) {
        const qint64 senderIdle = benchStatusKiB(alpha.pid(), "VmRSS:");
        const qint64 receiverIdle = benchStatusKiB(bravo.pid(), "VmRSS:");
        benchResetPeak(alpha.pid());
        benchResetPeak(bravo.pid());
        QElapsedTimer timer;
        timer.start();
        alpha.command(QStringLiteral("area-send ") + setup.file);
        const bool stored = !alpha.waitFor(QStringLiteral("status 8"), 300000).isEmpty();
        const double round = timer.nsecsElapsed() / 1e9;
        const qint64 senderPeak = benchStatusKiB(alpha.pid(), "VmHWM:");
        const qint64 receiverPeak = benchStatusKiB(bravo.pid(), "VmHWM:");
        const QString file = bravo.waitFor(QStringLiteral("file "), 5000);
        if (!stored) {
            state.SkipWithError("the file was not stored");
            return;
        }
        intact = intact && file == QStringLiteral("file %1 %2").arg(setup.md5).arg(areaHandOverBytes);
        state.SetIterationTime(round);
        ++rounds;
        seconds += round;
        senderPeakMB += double(senderPeak - senderIdle) / 1024;
        receiverPeakMB += double(receiverPeak - receiverIdle) / 1024;
        socat += benchSocatCopySeconds(setup.file, setup.scratch.filePath(QStringLiteral("socat-copy.bin")));
    }
    if (rounds == 0)
        return;
    state.counters["MB"] = double(areaHandOverBytes) / (1024 * 1024);
    state.counters["transfer_s"] = seconds / rounds;
    state.counters["socat_s"] = socat / rounds;
    state.counters["ratio_to_socat"] = seconds / socat;
    state.counters["sender_peak_mb"] = senderPeakMB / rounds;
    state.counters["receiver_peak_mb"] = receiverPeakMB / rounds;
    state.counters["intact"] = intact ? 1 : 0;
}
BENCHMARK(BM_TransferAreaFileBetweenDevices)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}
