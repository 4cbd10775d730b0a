#pragma once

#include "network/OVTransferLimits.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

// A request as the transfer layer sends it: method, URL, header fields in the order they were
// first set, an optional body, a time-out (idle: how long the transfer may stall), a cache
// policy and, optionally, limits of its own (otherwise the session's for the task's kind). A value type, copied freely between
// the builder, the operations and the session's thread.
class OVURLRequest
{
public:
    enum class CachePolicy { UseProtocolCachePolicy, ReloadIgnoringLocalCacheData };

    // What the platform uses when a caller sets no time-out of its own.
    static constexpr double defaultTimeoutInterval = 60.0;

    OVURLRequest() = default;
    explicit OVURLRequest(const QUrl &url, CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy,
                          double timeoutInterval = defaultTimeoutInterval);
    virtual ~OVURLRequest() = default;

    const QUrl &url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }

    const QString &httpMethod() const { return m_method; }
    void setHttpMethod(const QString &method) { m_method = method.toUpper(); }

    // Header names compare without regard to case; setting an existing field replaces its value in
    // place, a null value removes it.
    QString valueForHTTPHeaderField(const QString &field) const;
    void setValue(const QString &value, const QString &field);
    bool hasHeaderField(const QString &field) const;
    void removeHeaderField(const QString &field);
    const QList<QPair<QString, QString>> &allHTTPHeaderFields() const { return m_headers; }

    const QByteArray &httpBody() const { return m_body; }
    void setHttpBody(const QByteArray &body) { m_body = body; }

    double timeoutInterval() const { return m_timeout; }
    void setTimeoutInterval(double seconds) { m_timeout = seconds; }

    CachePolicy cachePolicy() const { return m_cachePolicy; }
    void setCachePolicy(CachePolicy policy) { m_cachePolicy = policy; }

    const std::optional<OVTransferLimits> &transferLimits() const { return m_limits; }
    void setTransferLimits(const std::optional<OVTransferLimits> &limits) { m_limits = limits; }

private:
    QUrl m_url;
    QString m_method = QStringLiteral("GET");
    QList<QPair<QString, QString>> m_headers;
    QByteArray m_body;
    double m_timeout = defaultTimeoutInterval;
    CachePolicy m_cachePolicy = CachePolicy::UseProtocolCachePolicy;
    std::optional<OVTransferLimits> m_limits;
};
