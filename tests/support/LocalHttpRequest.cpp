/*
 * Looks up headers, query items, bearer tokens and multipart parts in a request that has already
 * been read. Requests and parts share one case-insensitive header join, and a multipart body is
 * cut up again on each call, since nothing is cached. Parsing is all or nothing: a malformed part
 * makes the whole list empty.
 */
#include "support/LocalHttpRequest.h"

#include <QRegularExpression>

namespace {

// Fields keep the order in which they arrived: "a" and "b" under one name give "a, b", and a name
// that is absent gives an empty array.
QByteArray joinedHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    QList<QByteArray> values;
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            values.append(h.second);
    }
    return values.join(", ");
}

// A parameter of a header value such as `form-data; name="file"; filename="a b.pdf"`.
QString headerParameter(const QByteArray &value, const QByteArray &parameter)
{
    // The name must follow the start or a semicolon, so looking for "name" does not stop inside
    // "filename". Inside the quotes a backslash takes the next character with it, which lets a
    // value hold an escaped quote.
    const QRegularExpression quoted(QStringLiteral("(?:^|;)\\s*%1\\s*=\\s*\"((?:[^\"\\\\]|\\\\.)*)\"")
                                        .arg(QRegularExpression::escape(QString::fromLatin1(parameter))),
                                    QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(value);
    QRegularExpressionMatch m = quoted.match(text);
    if (m.hasMatch()) {
        QString v = m.captured(1);
        v.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        v.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        return v;
    }
    // Without quotes the value runs to the next semicolon or space: for "boundary=abc; x=1" it is
    // "abc".
    const QRegularExpression bare(QStringLiteral("(?:^|;)\\s*%1\\s*=\\s*([^;\\s]*)")
                                      .arg(QRegularExpression::escape(QString::fromLatin1(parameter))),
                                  QRegularExpression::CaseInsensitiveOption);
    m = bare.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

}

QByteArray LocalHttpRequest::header(const QByteArray &name) const { return joinedHeader(headers, name); }

bool LocalHttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString LocalHttpRequest::queryItem(const QString &key) const
{
    return queryItems().queryItemValue(key, QUrl::FullyDecoded);
}

QByteArray LocalHttpRequest::bearerToken() const
{
    const QByteArray value = header("Authorization").trimmed();
    // "Bearer " is 7 characters long, and a value of just that length has no token.
    if (value.size() > 7 && value.left(7).compare("Bearer ", Qt::CaseInsensitive) == 0)
        return value.mid(7).trimmed();
    return {};
}

QByteArray LocalHttpRequest::Part::header(const QByteArray &headerName) const
{
    return joinedHeader(headers, headerName);
}

QList<LocalHttpRequest::Part> LocalHttpRequest::multipartParts() const
{
    const QByteArray contentType = header("Content-Type");
    if (!contentType.trimmed().toLower().startsWith("multipart/"))
        return {};
    const QByteArray boundary = headerParameter(contentType, "boundary").toUtf8();
    if (boundary.isEmpty())
        return {};

    const QByteArray delimiter = "--" + boundary;
    QList<Part> parts;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return {};
    while (true) {
        // Here pos stands on a delimiter. What follows it decides: "--" ends the body, a line
        // break starts a part, and anything else makes the body malformed.
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return parts; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return {};
        pos += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        if (headEnd < 0)
            return {};
        Part part;
        const QList<QByteArray> lines = body.mid(pos, headEnd - pos).split('\n');
        for (QByteArray line : lines) {
            line = line.trimmed();
            if (line.isEmpty())
                continue;
            const qsizetype colon = line.indexOf(':');
            // A header line needs a name before its colon.
            if (colon <= 0)
                return {};
            part.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // The line break before a delimiter belongs to the delimiter, so it is not part of the
        // body. Line breaks within the body are kept.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
        if (next < 0)
            return {};
        part.body = body.mid(headEnd + 4, next - headEnd - 4);
        const QByteArray disposition = part.header("Content-Disposition");
        part.name = headerParameter(disposition, "name");
        part.fileName = headerParameter(disposition, "filename");
        part.contentType = part.header("Content-Type");
        parts.append(part);
        // Skips that line break, so the next round starts on the delimiter again.
        pos = next + 2;
    }
}

std::optional<LocalHttpRequest::Part> LocalHttpRequest::multipartPart(const QString &name) const
{
    for (const Part &p : multipartParts()) {
        if (p.name == name)
            return p;
    }
    return std::nullopt;
}
