#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The second device as a process (orvanta_transfer_peer beside the tests): commands go to its
// stdin, its events come back as lines. A prefix (such as "ip netns exec NAME") runs it
// somewhere else.
class TransferPeerProcess
{
public:
    explicit TransferPeerProcess(const QStringList &arguments, const QStringList &prefix = {});
    ~TransferPeerProcess();

    bool isReady() const { return m_ready; }
    void command(const QString &line);
    // Waits for an event line starting with the text; returns the whole line, or an empty text.
    QString waitFor(const QString &start, int timeoutMs = 5000);
    // Whether such an event arrived so far (without waiting).
    bool hasSeen(const QString &start);
    QStringList events();
    qint64 processId() const { return m_process.processId(); }

private:
    void readLines();

    // The peer's temporary folder (its TMPDIR), removed here even when the peer had to be killed
    // and could not remove its own; declared first, so it goes after the process.
    QTemporaryDir m_temporary;
    QProcess m_process;
    QStringList m_events;
    QByteArray m_buffer;
    int m_consumed = 0;
    bool m_ready = false;
};
