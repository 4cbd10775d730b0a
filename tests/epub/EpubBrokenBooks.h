/*
 * Makes EPUB files with chosen defects, from a chapter that is not in the archive to an entry that
 * unpacks to a gigabyte. Small books are put together as a list of entries from brokenPackage,
 * brokenChapter and brokenBookEntries, and the caller writes them out. The gigabyte book goes its
 * own way and writes straight to a file, because its body is deflated beforehand and its sizes and
 * checksums are worked out without unpacking it.
 */
#pragma once

// Broken and hostile books for the reader's tests, written on the fly.

#include "platform/files/OVZipArchive.h"
#include "support/FixtureBuilders.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <zlib.h>

// The path named here has to match the entry under which the package is stored, OEBPS/content.opf.
inline const QByteArray kBrokenContainer = R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>)";

// A package of the chapters given (id and href) in that spine order.
inline QByteArray brokenPackage(const QList<std::pair<QByteArray, QByteArray>> &chapters)
{
    // Ids and hrefs go in unescaped, so they must be valid inside an XML attribute. An empty list
    // gives an empty manifest and an empty spine, which is how a book without chapters is made.
    QByteArray manifest;
    QByteArray spine;
    for (const auto &[id, href] : chapters) {
        manifest += "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
    }
    return R"(<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="uid">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Broken</dc:title><dc:identifier id="uid">b</dc:identifier></metadata>
  <manifest>)" + manifest + "</manifest><spine>" + spine + "</spine></package>";
}

inline QByteArray brokenChapter(const QByteArray &text)
{
    return "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>c</title></head><body><p id=\"p1\">" + text + "</p></body></html>";
}

inline QList<FixtureBuilders::ZipEntry> brokenBookEntries(const QByteArray &package, const QMap<QByteArray, QByteArray> &files)
{
    // The keys of files are full paths in the archive, such as OEBPS/c1.xhtml, while the package
    // names the same chapter c1.xhtml. The order matters: mimetype comes first, as EPUB asks, and
    // a test drops the package by keeping the first two entries.
    QList<FixtureBuilders::ZipEntry> entries{FixtureBuilders::ZipEntry::file("mimetype", "application/epub+zip"),
                                             FixtureBuilders::ZipEntry::file("META-INF/container.xml", kBrokenContainer),
                                             FixtureBuilders::ZipEntry::file("OEBPS/content.opf", package)};
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        entries << FixtureBuilders::ZipEntry::file(it.key(), it.value());
    return entries;
}

// A book of about 1 MB whose one extra entry unpacks to 1 GiB of zeros, deflated as a real one
// is: a 1 MiB block flushed on its own deflates to the same bytes every time, so the body is
// those bytes 1024 times and never takes a gigabyte of memory to make.
inline bool writeGigabyteBook(const QString &path)
{
    const qint64 chunk = 1 << 20;
    const int chunks = 1024;
    const QByteArray zeros(chunk, '\0');
    z_stream stream{};
    // Negative window bits give a raw deflate stream without the zlib header and trailer, which is
    // the form a zip entry holds.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const auto deflateSome = [&](const QByteArray &input, int flush) {
        // One call has to take the whole input, so the buffer gets zlib's upper bound and some
        // room for the flush marker; what stays unused is cut off afterwards.
        QByteArray out(int(compressBound(uLong(input.size())) + 64), Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
        stream.avail_in = uInt(input.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, flush);
        out.truncate(out.size() - int(stream.avail_out));
        return out;
    };
    // A full flush ends on a whole byte and forgets the earlier data, so a block can be repeated
    // without referring back to the one before. The second block is made only to prove that on the
    // zlib in use.
    const QByteArray block = deflateSome(zeros, Z_FULL_FLUSH);
    const QByteArray again = deflateSome(zeros, Z_FULL_FLUSH);
    const QByteArray tail = deflateSome(QByteArray(), Z_FINISH);
    deflateEnd(&stream);
    if (block != again)
        return false;
    QByteArray body;
    body.reserve(block.size() * chunks + tail.size());
    for (int i = 0; i < chunks; ++i)
        body += block;
    body += tail;
    const uLong zerosCrc = crc32(0, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(chunk));
    uLong crc = zerosCrc;
    // Combining checksums replaces a pass over the gigabyte. The first chunk is already in crc, so
    // the loop starts at 1 and joins the other 1023.
    for (int i = 1; i < chunks; ++i)
        crc = crc32_combine(crc, zerosCrc, chunk);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    OVZipRecordWriter writer([&](QByteArrayView bytes) { return file.write(bytes.data(), bytes.size()) == bytes.size(); });
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray package = brokenPackage({{"c1", "c1.xhtml"}});
    bool ok = writer.addBytes(QStringLiteral("mimetype"), "application/epub+zip", false, now, 0100644)
              && writer.addBytes(QStringLiteral("META-INF/container.xml"), kBrokenContainer, true, now, 0100644)
              && writer.addBytes(QStringLiteral("OEBPS/content.opf"), package, true, now, 0100644)
              && writer.addBytes(QStringLiteral("OEBPS/c1.xhtml"), brokenChapter("one"), true, now, 0100644);
    // The header goes out before the body, so both sizes and both checksums are known here:
    // 1048576 times 1024 is 1073741824 bytes unpacked. This entry stays the last, as a test reads
    // the size of the last one.
    ok = ok
         && writer.beginEntry(QStringLiteral("OEBPS/zeros.bin"), quint32(crc), qint64(chunk) * chunks, body.size(),
                              OVZipArchive::crc32(0, body), true, now, 0100644)
         && writer.writeBody(body) && writer.finish();
    // The flush brings a late write error, such as a full disk, into the result.
    return ok && file.flush();
}
