/*
 * Holds the status, URL and headers of a reply and derives the media type, the length and a log
 * text from them. The derived values are worked out from the header list at each call, through the
 * same case-insensitive lookup, which returns the first match.
 */
#include "network/OVURLResponse.h"

#include "platform/logging/OVLog.h"

#include <QStringList>

OVURLResponse::OVURLResponse(const QUrl &url, int statusCode, const QList<QPair<QString, QString>> &headers)
    : m_url(url), m_statusCode(statusCode), m_headers(headers)
{
}

QString OVURLResponse::valueForHTTPHeaderField(const QString &field) const
{
    for (const auto &header : m_headers) {
        if (header.first.compare(field, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

QString OVURLResponse::mimeType() const
{
    // Parameters are cut off: "Text/XML; charset=utf-8" becomes "text/xml". Without the header the
    // result is empty.
    return valueForHTTPHeaderField(QStringLiteral("Content-Type")).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

qint64 OVURLResponse::expectedContentLength() const
{
    bool ok = false;
    const qint64 length = valueForHTTPHeaderField(QStringLiteral("Content-Length")).trimmed().toLongLong(&ok);
    // A missing, unreadable or negative length gives -1, which keeps it apart from a stated length
    // of 0.
    return ok && length >= 0 ? length : -1;
}

bool OVURLResponse::isSensitiveHeaderField(const QString &field)
{
    static const QStringList sensitive = {
        QStringLiteral("set-cookie"), QStringLiteral("set-cookie2"), QStringLiteral("cookie"),
        QStringLiteral("authorization"), QStringLiteral("proxy-authorization"), QStringLiteral("www-authenticate"),
        QStringLiteral("password"), QStringLiteral("user"), QStringLiteral("tenant"),
    };
    const QString lower = field.trimmed().toLower();
    // The substring test catches names that are not listed, for example "X-Auth-Token".
    return sensitive.contains(lower) || lower.contains(QLatin1String("token"));
}

QString OVURLResponse::description() const
{
    QStringList fields;
    for (const auto &header : m_headers) {
        // The field name stays visible while its value is replaced, so the text still shows that
        // the header was present.
        const QString value = isSensitiveHeaderField(header.first) ? OVLog::redacted() : header.second;
        fields << QStringLiteral("    \"%1\" = \"%2\";").arg(header.first, value);
    }
    // User info and query are dropped because either can carry credentials.
    const QString own = QStringLiteral("<OVURLResponse> { URL: %1 }")
                            .arg(m_url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    return QStringLiteral("%1\nstatusCode:%2\nMIMEType:%3\nallHeaderFields:{\n%4\n}")
        .arg(own, QString::number(m_statusCode), mimeType(), fields.join(QLatin1Char('\n')));
}
