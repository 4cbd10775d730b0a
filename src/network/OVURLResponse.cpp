#include "network/OVURLResponse.h"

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
    return valueForHTTPHeaderField(QStringLiteral("Content-Type")).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

qint64 OVURLResponse::expectedContentLength() const
{
    bool ok = false;
    const qint64 length = valueForHTTPHeaderField(QStringLiteral("Content-Length")).trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}
