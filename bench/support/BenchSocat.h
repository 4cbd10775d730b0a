#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QThread>

// The outside tool the transfer benchmarks measure against: socat copying a file over TCP on
// loopback, from the sender's start to the receiver's end, in seconds (the listener is started
// first and given a moment to listen, outside the time).
inline double benchSocatCopySeconds(const QString &source, const QString &target)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess receiver;
    receiver.start("socat", {"-u", QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
                             QStringLiteral("CREATE:%1").arg(target)});
    receiver.waitForStarted();
    QThread::msleep(200);
    QElapsedTimer timer;
    timer.start();
    QProcess sender;
    sender.start("socat", {"-u", QStringLiteral("OPEN:%1").arg(source), QStringLiteral("TCP:127.0.0.1:%1").arg(port)});
    sender.waitForFinished(120000);
    receiver.waitForFinished(120000);
    return timer.nsecsElapsed() / 1e9;
}
