/*
 * Builds scripted HTTP answers and makes the bytes of their bodies. The static helpers fill in a
 * body source (bytes, a file or a generated size) and a content type, and the chained setters
 * change the same object and return it. Nothing is sent or opened here: delays, pieces and early
 * closing are just recorded as fields for the sender. The codings share one zlib routine and
 * differ in its window argument.
 */
#include "support/LocalHttpResponse.h"

#include <cstring>
#include <zlib.h>

namespace {

// Compresses in one call. The sign and size of windowBits choose the wrapper around the deflate
// data; an empty result means that zlib could not be set up.
QByteArray compressed(const QByteArray &plain, int windowBits)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the largest size the output can reach, so a single deflate call with
    // Z_FINISH has room for the whole stream.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(plain.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // The buffer was sized for the worst case, so it is cut to what was really written.
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

}

LocalHttpResponse LocalHttpResponse::withStatus(int status, const QByteArray &body)
{
    LocalHttpResponse r;
    r.status = status;
    r.body = body;
    // An empty body gets no content type, which suits answers such as 204 or 304.
    if (!body.isEmpty())
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
    return r;
}

LocalHttpResponse LocalHttpResponse::text(const QByteArray &body, const QByteArray &contentType)
{
    LocalHttpResponse r;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(contentType)));
    return r;
}

LocalHttpResponse LocalHttpResponse::bytes(const QByteArray &body, const QByteArray &contentType)
{
    return text(body, contentType);
}

LocalHttpResponse LocalHttpResponse::json(const QJsonDocument &document, int status)
{
    return json(document.toJson(QJsonDocument::Compact), status);
}

LocalHttpResponse LocalHttpResponse::json(const QByteArray &jsonText, int status)
{
    // The text is sent as given and not parsed, so a test can also answer with broken JSON.
    LocalHttpResponse r = text(jsonText, "application/json");
    r.status = status;
    return r;
}

LocalHttpResponse LocalHttpResponse::xml(const QByteArray &body, const QByteArray &contentType)
{
    return text(body, contentType);
}

LocalHttpResponse LocalHttpResponse::file(const QString &path, const QByteArray &contentType)
{
    LocalHttpResponse r;
    r.filePath = path;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(contentType)));
    return r;
}

LocalHttpResponse LocalHttpResponse::generated(qint64 size, const QByteArray &contentType)
{
    LocalHttpResponse r;
    r.generatedSize = size;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(contentType)));
    return r;
}

LocalHttpResponse LocalHttpResponse::gzipped(const QByteArray &plain, const QByteArray &contentType)
{
    // The body is compressed before it is stored, so a length taken from it is the compressed one.
    return text(gzip(plain), contentType).withHeader("Content-Encoding", "gzip");
}

// Each byte depends on its offset alone, so a body made in pieces equals one made in a single
// call, and a test can work out any range by itself. Offset and count must not be negative.
QByteArray LocalHttpResponse::generatedBytes(qint64 offset, qint64 count)
{
    // The pattern repeats every 251 bytes: copied from a table, a large body costs little time.
    constexpr qint64 period = 251;
    static const QByteArray table = [] {
        // The extra period leaves at least 64 KB to copy from any start between 0 and 250.
        QByteArray t(qsizetype(64 * 1024 + period), Qt::Uninitialized);
        // 31 and 251 share no factor, so each value from 0 to 250 appears once per period: index 1
        // holds 31, and index 9 holds 279 % 251 = 28.
        for (qsizetype i = 0; i < t.size(); ++i)
            t[i] = char(i * 31 % period);
        return t;
    }();
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    qint64 done = 0;
    while (done < count) {
        // Offset 300 starts at table index 49, which holds 49 * 31 % 251 = 13, the same byte as at
        // offset 49.
        const qint64 start = (offset + done) % period;
        const qint64 take = qMin<qint64>(count - done, table.size() - start);
        memcpy(bytes.data() + done, table.constData() + start, size_t(take));
        done += take;
    }
    return bytes;
}

// Adding 16 to the window bits makes zlib write a gzip header and trailer.
QByteArray LocalHttpResponse::gzip(const QByteArray &plain) { return compressed(plain, 15 + 16); }
QByteArray LocalHttpResponse::zlibDeflate(const QByteArray &plain) { return compressed(plain, 15); }
// Negative window bits leave out header and checksum.
QByteArray LocalHttpResponse::rawDeflate(const QByteArray &plain) { return compressed(plain, -15); }

LocalHttpResponse LocalHttpResponse::notFound()
{
    return withStatus(404, "Not Found");
}

LocalHttpResponse &LocalHttpResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    // Appends without replacing, so a second call with the same name sends the field twice.
    headers.append({name, value});
    return *this;
}

LocalHttpResponse &LocalHttpResponse::withDelay(int milliseconds)
{
    delayMs = milliseconds;
    return *this;
}

LocalHttpResponse &LocalHttpResponse::withChunkedEncoding(int pieceBytes)
{
    // Sets the piece size as well, so of this setter and withPieces() the later call decides it.
    chunked = true;
    pieceSize = pieceBytes;
    return *this;
}

LocalHttpResponse &LocalHttpResponse::withPieces(int pieceBytes, int delayBetweenMs)
{
    pieceSize = pieceBytes;
    pieceDelayMs = delayBetweenMs;
    return *this;
}

LocalHttpResponse &LocalHttpResponse::withCloseAfterBodyBytes(qint64 count)
{
    closeAfterBodyBytes = count;
    return *this;
}

LocalHttpResponse &LocalHttpResponse::withConnectionClose()
{
    closeConnection = true;
    return *this;
}

QByteArray LocalHttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        // The first field of that name wins; unlike in a request, repeated fields are not joined.
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool LocalHttpResponse::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray LocalHttpResponse::standardReason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // Codes outside the table still need some text for the status line.
    default: return "Status";
    }
}
