/*
 * Keeps a request's header fields as an ordered list searched from the front, comparing names
 * without regard to case. Setting a field goes through that search first, so a name is held once
 * and keeps its position.
 */
#include "network/OVURLRequest.h"

OVURLRequest::OVURLRequest(const QUrl &url, CachePolicy cachePolicy, double timeoutInterval)
    : m_url(url), m_timeout(timeoutInterval), m_cachePolicy(cachePolicy)
{
}

QString OVURLRequest::valueForHTTPHeaderField(const QString &field) const
{
    for (const auto &header : m_headers) {
        if (header.first.compare(field, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

void OVURLRequest::setValue(const QString &value, const QString &field)
{
    // Only a null value removes the field; an empty but non-null one is stored.
    if (value.isNull()) {
        removeHeaderField(field);
        return;
    }
    for (auto &header : m_headers) {
        if (header.first.compare(field, Qt::CaseInsensitive) == 0) {
            // The first spelling of the name stays: setting "Accept" and then "accept" leaves one
            // field, "Accept", with the second value.
            header.second = value;
            return;
        }
    }
    m_headers.append({field, value});
}

bool OVURLRequest::hasHeaderField(const QString &field) const
{
    for (const auto &header : m_headers) {
        if (header.first.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void OVURLRequest::removeHeaderField(const QString &field)
{
    m_headers.removeIf([&](const QPair<QString, QString> &header) {
        return header.first.compare(field, Qt::CaseInsensitive) == 0;
    });
}
