#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <mutex>

// Random-access bytes of a PDF that is neither a plain file nor a byte array in memory (a
// decrypting reader, for one). The PDF object layer reads it as an input source and the
// rasteriser as a device, possibly from two threads at once: every read goes through one mutex
// per source, so an implementation may keep a file position or a cipher state of its own.
class OVPDFByteSource
{
public:
    virtual ~OVPDFByteSource() = default;

    // The number of bytes; fixed for the life of the source.
    virtual qint64 size() const = 0;
    // Copies up to length bytes from offset into buffer under the source's mutex; the number
    // copied, fewer at the end or on a read failure, 0 outside the source.
    qint64 readAt(qint64 offset, char *buffer, qint64 length);
    // The bytes from offset, for callers that want a copy.
    QByteArray readAt(qint64 offset, qint64 length);

protected:
    // Called under the mutex with 0 <= offset < size() and 0 < length <= size() - offset.
    virtual qint64 readBytes(qint64 offset, char *buffer, qint64 length) = 0;

private:
    std::mutex m_mutex;
};
