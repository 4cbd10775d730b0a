#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// zlib compression of PDF stream data and small byte helpers. Stream data comes from outside
// files, so inflation stops at a size cap instead of following a small stream that unpacks to
// gigabytes.
namespace PVData {

constexpr qsizetype kDefaultInflateLimit = qsizetype(256) * 1024 * 1024;

// The inflated bytes of zlib-container data; empty data comes back unchanged. None when the data
// is not a complete zlib stream (truncated, corrupt, trailing garbage is ignored as zlib does) or
// when the output would grow past maxOutputSize.
std::optional<QByteArray> pv_zlibInflate(const QByteArray &data, qsizetype maxOutputSize = kDefaultInflateLimit);
// The deflated bytes (zlib container) at a level from 0 to 9, or -1 for zlib's default; empty data
// comes back unchanged; none when zlib refuses the level.
std::optional<QByteArray> pv_zlibDeflateWithCompressionLevel(const QByteArray &data, int level);
// Appends the text as ASCII; other characters become "?".
void pv_appendDataString(QByteArray &data, const QString &text);

}
