/*
 * Runs the peer program as a child and talks to it in lines: commands go to its standard input,
 * events come back on its standard output. Output is gathered into a list that is never shortened,
 * and an index marks how far waitFor has consumed it.
 */
#include "support/TransferPeerProcess.h"

#include "support/TestWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>

TransferPeerProcess::TransferPeerProcess(const QStringList &arguments, const QStringList &prefix)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvanta_transfer_peer"));
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    // The peer's temporary files go into this object's own directory, when that could be created.
    if (m_temporary.isValid()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), m_temporary.path());
        m_process.setProcessEnvironment(environment);
    }
    // A prefix wraps the peer in another program: {"a", "b"} runs a with b, the peer's path and
    // then the arguments.
    if (prefix.isEmpty())
        m_process.start(program, arguments);
    else
        m_process.start(prefix.first(), prefix.mid(1) + QStringList{program} + arguments);
    m_ready = !waitFor(QStringLiteral("ready"), 20000).isEmpty();
}

TransferPeerProcess::~TransferPeerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        command(QStringLiteral("quit"));
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

void TransferPeerProcess::command(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten(1000);
}

void TransferPeerProcess::readLines()
{
    m_buffer += m_process.readAllStandardOutput();
    qsizetype end;
    // Only complete lines become events; "rea" stays in the buffer until "dy" and a newline
    // arrive.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        m_events << QString::fromUtf8(m_buffer.left(end));
        m_buffer.remove(0, end + 1);
    }
}

QString TransferPeerProcess::waitFor(const QString &start, int timeoutMs)
{
    QString found;
    TestWait::until(
        [&] {
            readLines();
            for (int i = m_consumed; i < m_events.size(); ++i) {
                if (m_events.at(i).startsWith(start)) {
                    found = m_events.at(i);
                    // Events before the match are consumed with it: if "b" is found in a, b, c,
                    // the next wait starts at c and no longer finds a.
                    m_consumed = i + 1;
                    return true;
                }
            }
            // A peer that has ended stops the wait early, and the result is then empty, as after a
            // timeout.
            return m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return found;
}

// Looks only past the last event waitFor matched, and consumes nothing.
bool TransferPeerProcess::hasSeen(const QString &start)
{
    readLines();
    for (int i = m_consumed; i < m_events.size(); ++i) {
        if (m_events.at(i).startsWith(start))
            return true;
    }
    return false;
}

QStringList TransferPeerProcess::events()
{
    readLines();
    return m_events;
}
