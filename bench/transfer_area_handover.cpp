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

// One device: the peer program in its own process, one command a line in, one event a line out.
class AreaBenchDevice
{
public:
    explicit AreaBenchDevice(const QStringList &arguments)
    {
        QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvanta_transfer_peer"));
        if (!QFileInfo::exists(program))
            program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tests/orvanta_transfer_peer"));
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(program, arguments);
        m_ready = !waitFor(QStringLiteral("ready"), 30000).isEmpty();
    }
    ~AreaBenchDevice()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        command(QStringLiteral("quit"));
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool isReady() const { return m_ready; }
    qint64 pid() const { return m_process.processId(); }
    void command(const QString &line)
    {
        m_process.write(line.toUtf8() + '\n');
        m_process.waitForBytesWritten(1000);
    }
    QString waitFor(const QString &start, int timeoutMs = 20000)
    {
        QString found;
        TestWait::until([&] {
            m_buffer += m_process.readAllStandardOutput();
            qsizetype end;
            while (found.isEmpty() && (end = m_buffer.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(m_buffer.left(end));
                m_buffer.remove(0, end + 1);
                if (line.startsWith(start))
                    found = line;
            }
            return !found.isEmpty() || m_process.state() == QProcess::NotRunning;
        }, timeoutMs);
        return found;
    }

private:
    QProcess m_process;
    QByteArray m_buffer;
    bool m_ready = false;
};

qint64 areaBenchStatusKiB(qint64 pid, const char *field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void areaBenchResetPeak(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

quint16 areaBenchFreePort(bool udp)
{
    if (udp) {
        QUdpSocket socket;
        socket.bind(QHostAddress::LocalHost, 0);
        return socket.localPort();
    }
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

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
    const quint16 udp = areaBenchFreePort(true);
    const quint16 tcp = areaBenchFreePort(false);
    auto arguments = [&](const char *address, const char *user) {
        return QStringList{"--local", address, "--broadcast", "127.255.255.255", "--udp-port", QString::number(udp),
                           "--tcp-port", QString::number(tcp), "--user", user};
    };
    AreaBenchDevice alpha(arguments("127.0.0.2", "alpha"));
    AreaBenchDevice bravo(arguments("127.0.0.3", "bravo"));
    if (!alpha.isReady() || !bravo.isReady()) {
        state.SkipWithError("the peer program did not start");
        return;
    }
    // The receiver starts as the app does (its transfer area keeps what arrives); the sender connects.
    bravo.command(QStringLiteral("app-start"));
    alpha.command(QStringLiteral("look"));
    if (bravo.waitFor(QStringLiteral("app-started")).isEmpty() || alpha.waitFor(QStringLiteral("looking")).isEmpty()) {
        state.SkipWithError("the devices did not start");
        return;
    }
    alpha.command(QStringLiteral("connect 127.0.0.3"));
    if (bravo.waitFor(QStringLiteral("request alpha")).isEmpty()) {
        state.SkipWithError("no connection request");
        return;
    }
    bravo.command(QStringLiteral("accept"));
    if (alpha.waitFor(QStringLiteral("connected")).isEmpty()) {
        state.SkipWithError("not connected");
        return;
    }
    int rounds = 0;
    double seconds = 0, socat = 0, senderPeakMB = 0, receiverPeakMB = 0;
    bool intact = true;
    for (auto _ : state) {
        const qint64 senderIdle = areaBenchStatusKiB(alpha.pid(), "VmRSS:");
        const qint64 receiverIdle = areaBenchStatusKiB(bravo.pid(), "VmRSS:");
        areaBenchResetPeak(alpha.pid());
        areaBenchResetPeak(bravo.pid());
        QElapsedTimer timer;
        timer.start();
        alpha.command(QStringLiteral("area-send ") + setup.file);
        const bool stored = !alpha.waitFor(QStringLiteral("status 8"), 300000).isEmpty();
        const double round = timer.nsecsElapsed() / 1e9;
        const qint64 senderPeak = areaBenchStatusKiB(alpha.pid(), "VmHWM:");
        const qint64 receiverPeak = areaBenchStatusKiB(bravo.pid(), "VmHWM:");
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
