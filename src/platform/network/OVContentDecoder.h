#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// Undoes the content coding of an HTTP reply body (gzip or deflate, RFC 9110) piece by piece as
// the body arrives, on zlib. Unlike a decoder that only stops at bytes it cannot read, it also
// tells whether the coded stream ended where it must (finish()), so a body cut short in transit
// is caught even when the server's Content-Length matched the cut body.
//
// A body that would decode to far more than was sent (past maximumExpansionThreshold decoded
// bytes and more than maximumExpansionRatio times the coded size) is refused as a decompression
// bomb. One decoder serves one body on one thread.
class OVContentDecoder
{
public:
    enum class Coding { Identity, Gzip, Deflate, Unsupported };

    static constexpr qint64 maximumExpansionThreshold = 10 * 1024 * 1024;
    static constexpr qint64 maximumExpansionRatio = 40;

    // The coding that a Content-Encoding field value names; an empty value is Identity, several
    // codings or an unknown one are Unsupported.
    static Coding codingFor(const QByteArray &contentEncoding);

    explicit OVContentDecoder(Coding coding);
    ~OVContentDecoder();
    OVContentDecoder(const OVContentDecoder &) = delete;
    OVContentDecoder &operator=(const OVContentDecoder &) = delete;

    Coding coding() const { return m_coding; }
    // Decodes one piece of the coded body and appends what it yields to decoded. False when the
    // piece cannot be decoded; the decoder is then failed and errorString() says why.
    bool decode(const QByteArray &piece, QByteArray *decoded);
    // The body has ended: false when the coded stream was incomplete (a body of no bytes at all
    // is a complete empty body).
    bool finish();
    bool hasFailed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    qint64 codedBytes() const { return m_codedBytes; }
    qint64 decodedBytes() const { return m_decodedBytes; }

private:
    struct Stream;
    bool fail(const QString &error);
    bool startStream(bool raw);

    Coding m_coding;
    std::unique_ptr<Stream> m_stream;
    QString m_error;
    qint64 m_codedBytes = 0;
    qint64 m_decodedBytes = 0;
    bool m_streamEnded = false;
    bool m_triedRawDeflate = false;
};
