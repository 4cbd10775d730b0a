/*
 * Runs a helper program found beside the test executable and reports how it ended. Each run builds
 * an environment that points the child's folders into the root, starts the child and, if asked,
 * kills it some time after it printed READY. No process is kept between runs, so only the files
 * under the root carry over.
 */
#include "support/KillChild.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThread>

KillChild::KillChild(const QString &programName, const QString &root)
    : m_program(QDir(QCoreApplication::applicationDirPath()).filePath(programName)), m_root(root)
{
}

QProcessEnvironment KillChild::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // mkpath also succeeds for a folder that exists, so a later run finds what an earlier one
    // left.
    for (const char *sub : {"data", "config", "cache"})
        QDir(m_root).mkpath(QString::fromLatin1(sub));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("ORVANTA_SECRET_BACKEND"), QStringLiteral("file"));
    environment.insert(QStringLiteral("ORVANTA_MANAGED_CONFIGURATION"), m_root + QStringLiteral("/managed.plist"));
    environment.insert(QStringLiteral("ORVANTA_LOG_QUIET"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

KillChild::Result KillChild::run(int killAfterMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(m_program, {});
    Result result;
    if (!process.waitForStarted(10000)) {
        result.output = QStringLiteral("did not start: ") + process.errorString();
        return result;
    }
    if (killAfterMs >= 0) {
        // READY may arrive split over two reads, so all output so far is searched. A child that
        // ends before printing it also leaves the loop.
        while (!result.output.contains(QStringLiteral("READY")) && process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            result.output += QString::fromUtf8(process.readAllStandardOutput());
        }
        QThread::msleep(static_cast<unsigned long>(killAfterMs));
        process.kill();
    }
    process.waitForFinished(60000);
    result.output += QString::fromUtf8(process.readAllStandardOutput());
    // A child ended by the kill counts as CrashExit too, so crashed is the expected result there.
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    return result;
}
