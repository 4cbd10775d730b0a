#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>

// What a LocalHttpServer route answers. Build one with the static helpers and the `with...`
// setters: LocalHttpResponse::text("ok").withHeader("ETag", "1").withDelay(200).
struct LocalHttpResponse
{
    int status = 200;
    // Reason phrase; a standard one (or "Status") when empty, so any code, 906 included, works.
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // When set, the body is streamed from this file (it is opened when the answer starts;
    // a missing file gives 500).
    QString filePath;
    // When not negative, the body is this many bytes of generatedBytes(), made piece by piece as
    // they go out: a body of gigabytes that takes neither memory nor disk.
    qint64 generatedSize = -1;
    // Wait this long before the status line is sent.
    int delayMs = 0;
    // Send the body with chunked transfer encoding, in pieces of pieceSize bytes.
    bool chunked = false;
    // The body goes out in pieces of this size; pieceDelayMs between pieces slows a transfer
    // down so that a test can watch progress or cancel half-way.
    int pieceSize = 64 * 1024;
    int pieceDelayMs = 0;
    // When not negative, the connection is closed after this many body bytes although the
    // headers announced the whole body (a broken download).
    qint64 closeAfterBodyBytes = -1;
    // Close the connection after this answer (also "Connection: close" in the headers).
    bool closeConnection = false;

    static LocalHttpResponse withStatus(int status, const QByteArray &body = {});
    static LocalHttpResponse text(const QByteArray &body, const QByteArray &contentType = "text/plain; charset=utf-8");
    static LocalHttpResponse bytes(const QByteArray &body, const QByteArray &contentType = "application/octet-stream");
    static LocalHttpResponse json(const QJsonDocument &document, int status = 200);
    static LocalHttpResponse json(const QByteArray &jsonText, int status = 200);
    static LocalHttpResponse xml(const QByteArray &body, const QByteArray &contentType = "text/xml; charset=utf-8");
    static LocalHttpResponse file(const QString &path, const QByteArray &contentType = "application/octet-stream");
    static LocalHttpResponse generated(qint64 size, const QByteArray &contentType = "application/octet-stream");
    // The body sent with "Content-Encoding: gzip" (a test mangles body afterwards to send a
    // corrupt or cut stream).
    static LocalHttpResponse gzipped(const QByteArray &plain, const QByteArray &contentType = "application/octet-stream");
    static LocalHttpResponse notFound();

    LocalHttpResponse &withHeader(const QByteArray &name, const QByteArray &value);
    LocalHttpResponse &withDelay(int milliseconds);
    LocalHttpResponse &withChunkedEncoding(int pieceBytes = 16 * 1024);
    LocalHttpResponse &withPieces(int pieceBytes, int delayBetweenMs);
    LocalHttpResponse &withCloseAfterBodyBytes(qint64 count);
    LocalHttpResponse &withConnectionClose();

    // The bytes of a generated body from this offset on.
    static QByteArray generatedBytes(qint64 offset, qint64 count);
    // Content codings: a gzip member, a zlib stream, a bare deflate stream.
    static QByteArray gzip(const QByteArray &plain);
    static QByteArray zlibDeflate(const QByteArray &plain);
    static QByteArray rawDeflate(const QByteArray &plain);

    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    static QByteArray standardReason(int status);
};
