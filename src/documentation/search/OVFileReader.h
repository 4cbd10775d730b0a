#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class OVOperationQueue;

// What a line reader hands its delegate: the raw bytes of each line, line feed included.
class OVFileReaderDelegate
{
public:
    virtual ~OVFileReaderDelegate() = default;
    virtual void didReadLine(const QByteArray &line) = 0;
};

// Streams a file line by line: the file is read in 4096-byte pieces on the reader's serial queue,
// and each line (split at the line feed; the last line may lack it) goes, in order, to the
// delegate when one is set, or else to the line callback with its number from 0 (lines that are
// not empty, decoded as UTF-8). The completion gets the number of lines plus one. A read error is
// logged as "error"; no further line is read, and the error handler (when set) is called in place
// of the completion.
//
// Callbacks run on the reader's queue. The reader and the delegate must outlive the reading.
class OVFileReader
{
public:
    using LineCallback = std::function<void(qint64 lineIndex, const QString &line)>;
    using Completion = std::function<void(qint64 count)>;

    // Null for a URL that is not a file URL.
    static std::unique_ptr<OVFileReader> readerWithFileAtURL(const QUrl &fileURL);
    ~OVFileReader();

    QUrl fileURL() const { return m_fileURL; }
    void setDelegate(OVFileReaderDelegate *delegate) { m_delegate = delegate; }
    void setErrorHandler(std::function<void()> handler) { m_errorHandler = std::move(handler); }

    // Starts reading and returns at once.
    void enumerateLinesWithBlock(LineCallback callback, Completion completion);
    // Blocks until the reading has ended (tools and tests).
    void waitUntilDone();

    void processDataChunk(const QByteArray &chunk);
    void emitLineWithData(const QByteArray &line);

private:
    explicit OVFileReader(const QUrl &fileURL);
    void read();

    QUrl m_fileURL;
    OVFileReaderDelegate *m_delegate = nullptr;
    QByteArray m_delimiter{"\n"};
    QByteArray m_remainder;
    LineCallback m_callback;
    Completion m_completion;
    std::function<void()> m_errorHandler;
    qint64 m_lineNumber = 0;
    std::unique_ptr<OVOperationQueue> m_queue;
};
