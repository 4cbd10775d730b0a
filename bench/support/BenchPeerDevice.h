#pragma once

// The benchmarks' second device: the test suite's peer program in a process of its own, driven by
// one command a line on its input and read by one event a line on its output; and the figures a
// benchmark reads of such a process (/proc/PID/status) and the loopback ports it gives it.

#include "support/TestWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUdpSocket>
#include <cstring>

// One device: the peer program in its own process, one command a line in, one event a line out.
class BenchPeerDevice
{
public:
    explicit BenchPeerDevice(const QStringList &arguments)
    {
        QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvanta_transfer_peer"));
        if (!QFileInfo::exists(program))
            program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tests/orvanta_transfer_peer"));
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(program, arguments);
        m_ready = !waitFor(QStringLiteral("ready"), 30000).isEmpty();
    }
    ~BenchPeerDevice()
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
    // The first event since the last one found that starts so; empty when none came in time.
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

// A field of /proc/PID/status in KiB (VmRSS, VmHWM); -1 when unreadable.
inline qint64 benchStatusKiB(qint64 pid, const char *field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Sets the process's peak resident memory back to what it holds now.
inline void benchResetPeak(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

inline quint16 benchFreePort(bool udp)
{
    if (udp) {
        QUdpSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.bind(QHostAddress::LocalHost, 0);
        return socket.localPort();
    }
    QTcpServer server;
    server.setProxy(QNetworkProxy::NoProxy);
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The receiver starts as the app does (it keeps what arrives), the sender looks for it, connects
// to the receiver's address and is accepted; what failed, empty when the session is open.
inline QString benchOpenSession(BenchPeerDevice &sender, BenchPeerDevice &receiver, const QString &receiverAddress)
{
    receiver.command(QStringLiteral("app-start"));
    sender.command(QStringLiteral("look"));
    if (receiver.waitFor(QStringLiteral("app-started")).isEmpty() || sender.waitFor(QStringLiteral("looking")).isEmpty())
        return QStringLiteral("the devices did not start");
    sender.command(QStringLiteral("connect ") + receiverAddress);
    if (receiver.waitFor(QStringLiteral("request alpha")).isEmpty())
        return QStringLiteral("no connection request");
    receiver.command(QStringLiteral("accept"));
    if (sender.waitFor(QStringLiteral("connected")).isEmpty())
        return QStringLiteral("the session did not open");
    return QString();
}
