#include "pdf/Helper/PVData.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

std::optional<QByteArray> PVData::pv_zlibInflate(const QByteArray &data, qsizetype maxOutputSize)
{
    if (data.isEmpty())
        return data;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    // Start at one and a half times the input and grow by half of it, as the stream needs.
    const qsizetype step = std::max<qsizetype>(data.size() / 2, 4096);
    QByteArray output;
    output.resize(std::min(maxOutputSize, data.size() + step));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    qsizetype inputLeft = data.size();
    int status = Z_OK;
    while (status == Z_OK) {
        if (qsizetype(stream.total_out) == output.size()) {
            if (output.size() >= maxOutputSize) {
                status = Z_MEM_ERROR;
                break;
            }
            output.resize(std::min(maxOutputSize, output.size() + step));
        }
        stream.next_out = reinterpret_cast<Bytef *>(output.data()) + stream.total_out;
        stream.avail_out = uInt(std::min<qsizetype>(output.size() - qsizetype(stream.total_out), UINT_MAX));
        const uInt inputChunk = uInt(std::min<qsizetype>(inputLeft, UINT_MAX));
        stream.avail_in = inputChunk;
        status = inflate(&stream, Z_SYNC_FLUSH);
        inputLeft -= qsizetype(inputChunk - stream.avail_in);
        if (status == Z_BUF_ERROR && stream.avail_out == 0)
            status = Z_OK; // the output was full: grow and go on
        else if (status == Z_OK && stream.avail_in == 0 && inputLeft == 0 && stream.avail_out != 0)
            status = Z_BUF_ERROR; // all input used without an end of stream: truncated
    }
    const int ended = inflateEnd(&stream);
    if (status != Z_STREAM_END || ended != Z_OK)
        return std::nullopt;
    output.truncate(qsizetype(stream.total_out));
    return output;
}

std::optional<QByteArray> PVData::pv_zlibDeflateWithCompressionLevel(const QByteArray &data, int level)
{
    if (data.isEmpty())
        return data;
    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK)
        return std::nullopt;
    constexpr qsizetype kStep = 16384;
    QByteArray output;
    output.resize(kStep);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        if (qsizetype(stream.total_out) == output.size())
            output.resize(output.size() + kStep);
        stream.next_out = reinterpret_cast<Bytef *>(output.data()) + stream.total_out;
        stream.avail_out = uInt(output.size() - qsizetype(stream.total_out));
        status = deflate(&stream, Z_FINISH);
        if (status == Z_BUF_ERROR)
            status = Z_OK;
    }
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    output.truncate(qsizetype(stream.total_out));
    return output;
}

void PVData::pv_appendDataString(QByteArray &data, const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(c.unicode() < 128 ? char(c.unicode()) : '?');
    data.append(bytes);
}
