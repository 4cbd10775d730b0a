#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// What the server answered before the body: the URL that answered, and for HTTP the status code
// and the header fields. A value type.
class OVURLResponse
{
public:
    OVURLResponse() = default;
    OVURLResponse(const QUrl &url, int statusCode, const QList<QPair<QString, QString>> &headers);

    const QUrl &url() const { return m_url; }
    bool isHTTPResponse() const { return m_statusCode > 0; }
    int statusCode() const { return m_statusCode; }
    const QList<QPair<QString, QString>> &allHeaderFields() const { return m_headers; }
    QString valueForHTTPHeaderField(const QString &field) const;
    // The media type of Content-Type without its parameters, lower case; empty when none was sent.
    QString mimeType() const;
    // Content-Length, or -1 when the server sent none.
    qint64 expectedContentLength() const;

    // The verbose text of a response for log lines: URL, status code, MIME type and every header
    // field, with the values of cookie and credential fields replaced by a placeholder.
    QString description() const;
    static bool isSensitiveHeaderField(const QString &field);

private:
    QUrl m_url;
    int m_statusCode = 0;
    QList<QPair<QString, QString>> m_headers;
};
