/*
 * Reads a file on a serial queue and cuts its bytes into lines. The read loop passes each piece to
 * the splitter, which emits the complete lines and keeps the unfinished tail in a buffer shared
 * across pieces; the end of the file flushes that tail before the completion runs.
 */
#include "documentation/search/OVFileReader.h"

#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"

#include <QFile>

std::unique_ptr<OVFileReader> OVFileReader::readerWithFileAtURL(const QUrl &fileURL)
{
    if (!fileURL.isLocalFile())
        return nullptr;
    return std::unique_ptr<OVFileReader>(new OVFileReader(fileURL));
}

OVFileReader::OVFileReader(const QUrl &fileURL) : m_fileURL(fileURL) {}

OVFileReader::~OVFileReader()
{
    // The queued block holds a bare pointer to this reader, so its members must stay alive until
    // the block has ended.
    if (m_queue)
        m_queue->waitUntilAllOperationsAreFinished();
}

void OVFileReader::enumerateLinesWithBlock(LineCallback callback, Completion completion)
{
    if (!m_queue) {
        m_queue = std::make_unique<OVOperationQueue>();
        m_queue->setMaxConcurrentOperationCount(1);
        m_queue->setName(QStringLiteral("FileReaderQueue"));
    }
    m_callback = std::move(callback);
    m_completion = std::move(completion);
    m_queue->addOperationWithBlock([this] { read(); });
}

void OVFileReader::waitUntilDone()
{
    if (m_queue)
        m_queue->waitUntilAllOperationsAreFinished();
}

void OVFileReader::read()
{
    QFile file(m_fileURL.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        OVLog::error(QStringLiteral("error"));
        if (m_errorHandler)
            m_errorHandler();
        return;
    }
    char buffer[4096];
    for (;;) {
        const qint64 read = file.read(buffer, sizeof buffer);
        if (read < 0) {
            OVLog::error(QStringLiteral("error"));
            if (m_errorHandler)
                m_errorHandler();
            return;
        }
        if (read == 0)
            break;
        processDataChunk(QByteArray(buffer, int(read)));
    }
    // What is left has no line feed after it; taking it out also leaves the buffer empty.
    const QByteArray last = std::exchange(m_remainder, QByteArray());
    emitLineWithData(last);
    if (m_completion)
        m_completion(m_lineNumber + 1);
}

// With "ab" left over and "c\nde" arriving, this emits "abc\n" and keeps "de". Bytes are joined
// before any decoding, so a UTF-8 character cut by a piece boundary is whole again when its line
// is emitted.
void OVFileReader::processDataChunk(const QByteArray &chunk)
{
    m_remainder.append(chunk);
    qsizetype start = 0;
    for (qsizetype at = m_remainder.indexOf(m_delimiter); at >= 0; at = m_remainder.indexOf(m_delimiter, start)) {
        emitLineWithData(m_remainder.mid(start, at + m_delimiter.size() - start));
        start = at + m_delimiter.size();
    }
    m_remainder.remove(0, start);
}

void OVFileReader::emitLineWithData(const QByteArray &line)
{
    if (m_delegate) {
        m_delegate->didReadLine(line);
        return;
    }
    const qint64 n = m_lineNumber++;
    if (!line.isEmpty() && m_callback)
        m_callback(n, QString::fromUtf8(line));
}
