/*
 * Undoes the content coding of a reply that arrives in pieces. codingFor() maps the header to a
 * coding, decode() is called for each piece in order and appends what it can, and finish() tells
 * whether the body was complete. The zlib stream, the end mark and the byte counts live on between
 * calls, so a piece may break off anywhere. A failure is recorded with its text and releases zlib.
 */
#include "platform/network/OVContentDecoder.h"

#include <utility>
#include <zlib.h>

namespace {

constexpr int contentDecoderChunkSize = 64 * 1024;

// zlib's own header (RFC 1950) as opposed to a bare deflate stream: servers send either for
// "deflate", so the first two bytes decide.
bool contentDecoderLooksLikeZlibHeader(unsigned char first, unsigned char second)
{
    // The low four bits name the method and the two bytes together must divide by 31: 0x78 0x9c
    // has method 8, and 0x789c is 30876 = 31 * 996, so it is a zlib header.
    return (first & 0x0f) == Z_DEFLATED && ((unsigned(first) << 8) | second) % 31 == 0;
}

}

struct OVContentDecoder::Stream
{
    // Zeroed, because inflateInit2 reads the allocator and input fields; null allocators select
    // zlib's own.
    z_stream z{};
    // True between a successful inflateInit2 and its inflateEnd, which keeps the release to
    // exactly one.
    bool started = false;
    // The first bytes of a deflate body, held until it is known which form it takes.
    QByteArray head;

    ~Stream()
    {
        if (started)
            inflateEnd(&z);
    }
};

OVContentDecoder::Coding OVContentDecoder::codingFor(const QByteArray &contentEncoding)
{
    // Case and outer spaces do not matter. A list such as "gzip, deflate" matches no name and ends
    // as Unsupported.
    const QByteArray value = contentEncoding.trimmed().toLower();
    if (value.isEmpty() || value == "identity")
        return Coding::Identity;
    if (value == "gzip" || value == "x-gzip")
        return Coding::Gzip;
    if (value == "deflate")
        return Coding::Deflate;
    return Coding::Unsupported;
}

OVContentDecoder::OVContentDecoder(Coding coding)
    : m_coding(coding), m_stream(std::make_unique<Stream>())
{
}

OVContentDecoder::~OVContentDecoder() = default;

// Returns false so that callers can record the error and leave in one statement.
bool OVContentDecoder::fail(const QString &error)
{
    m_error = error;
    if (m_stream->started) {
        inflateEnd(&m_stream->z);
        m_stream->started = false;
    }
    return false;
}

bool OVContentDecoder::startStream(bool raw)
{
    // Gzip accepts a zlib-wrapped body too (15 + 32 detects either header).
    const int windowBits = m_coding == Coding::Gzip ? 15 + 32 : (raw ? -15 : 15);
    if (inflateInit2(&m_stream->z, windowBits) != Z_OK)
        return fail(QStringLiteral("The decompressor could not be started."));
    m_stream->started = true;
    return true;
}

bool OVContentDecoder::decode(const QByteArray &piece, QByteArray *decoded)
{
    if (hasFailed())
        return false;
    if (piece.isEmpty())
        return true;
    // Counted before the coding is looked at; finish() and the expansion limit depend on it,
    // held-back bytes included.
    m_codedBytes += piece.size();
    if (m_coding == Coding::Identity) {
        decoded->append(piece);
        m_decodedBytes += piece.size();
        return true;
    }
    if (m_coding == Coding::Unsupported)
        return fail(QStringLiteral("The reply uses a content coding that was not asked for."));

    QByteArray input = piece;
    if (!m_stream->started) {
        if (m_coding == Coding::Deflate) {
            // If 0x78 arrives alone it waits here and the call succeeds without output; when 0x9c
            // follows, both are examined and decoded together.
            m_stream->head += piece;
            if (m_stream->head.size() < 2)
                return true;
            input = std::exchange(m_stream->head, QByteArray());
            const bool zlib = contentDecoderLooksLikeZlibHeader(uchar(input.at(0)), uchar(input.at(1)));
            if (!startStream(!zlib))
                return false;
        } else if (!startStream(false)) {
            return false;
        }
    }

    z_stream &z = m_stream->z;
    // zlib reads straight from this local copy, so the loop uses up the input before the call
    // returns.
    z.next_in = reinterpret_cast<Bytef *>(input.data());
    z.avail_in = uInt(input.size());
    char chunk[contentDecoderChunkSize];
    for (;;) {
        if (m_streamEnded) {
            if (z.avail_in == 0)
                break;
            // Gzip allows several members one after another; anything else after the end is junk.
            if (m_coding != Coding::Gzip)
                return fail(QStringLiteral("The compressed reply has data after its end."));
            // Starts the next member with the same window settings and memory. As m_streamEnded
            // outlives the call, that member may also begin in a later piece.
            inflateReset(&z);
            m_streamEnded = false;
        }
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        const int result = inflate(&z, Z_NO_FLUSH);
        const qint64 produced = qint64(sizeof chunk) - z.avail_out;
        // Z_BUF_ERROR means that no progress was possible, not that data is bad. A request for a
        // preset dictionary does count as a failure.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            const QString reason = z.msg ? QString::fromLatin1(z.msg) : QStringLiteral("error %1").arg(result);
            return fail(QStringLiteral("The compressed reply is corrupt (%1).").arg(reason));
        }
        if (produced > 0) {
            decoded->append(chunk, produced);
            m_decodedBytes += produced;
            // Both limits must be passed, so a small reply may expand by any ratio. The test
            // follows each chunk, which bounds the excess to one chunk of 64 KiB.
            if (m_decodedBytes > maximumExpansionThreshold && m_decodedBytes > maximumExpansionRatio * m_codedBytes)
                return fail(QStringLiteral("The compressed reply expands far beyond its size."));
        }
        if (result == Z_STREAM_END) {
            m_streamEnded = true;
            continue;
        }
        // A full output chunk may leave more output inside zlib; otherwise the piece is used up.
        if ((z.avail_out > 0 && z.avail_in == 0) || (produced == 0 && result == Z_BUF_ERROR))
            break;
    }
    return true;
}

bool OVContentDecoder::finish()
{
    if (hasFailed())
        return false;
    // An empty body is complete under any coding, even an unsupported one.
    if (m_coding == Coding::Identity || m_codedBytes == 0)
        return true;
    if (m_coding == Coding::Unsupported)
        return fail(QStringLiteral("The reply uses a content coding that was not asked for."));
    // Also catches a deflate body of a single byte, which is still held in head and was not
    // decoded.
    if (!m_streamEnded)
        return fail(QStringLiteral("The compressed reply ended before it was complete."));
    return true;
}
