#pragma once

#include "network/OVAsynchronousOperation.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class OVResponse;

// Checks one server address: asks the first-generation management service for its version and,
// when that fails, the second-generation identity service of the same host and tenant for a
// token, without credentials (an identity service that refuses the empty request still counts as
// one). The completion hears the address, the version when the first generation answered, and
// an error when neither did; it runs on the thread of the last answer.
class OVCheckServerOperation : public OVAsynchronousOperation
{
    Q_OBJECT
public:
    using CheckServerCompletionBlock = std::function<void(const QUrl &url, const std::optional<QString> &version,
                                                          const std::optional<OVError> &error)>;

    OVCheckServerOperation(const QUrl &url, const QString &tenant, CheckServerCompletionBlock completion);

    const QUrl &url() const { return m_url; }
    const QString &tenant() const { return m_tenant; }
    // The address followed directly by the management service path.
    QUrl serviceURL() const;

    void main() override;

    // The version text of a GetServiceVersion reply: the text of its result element, the empty
    // text when the element is empty (an older service without tenant actions answers so, and
    // its user check is then the plain "CheckUser"); nothing when the reply has no such element.
    static std::optional<QString> serviceVersionInReply(const QByteArray &data);

private:
    void versionAnswered(const OVResponse &response);
    void requestToken();
    void tokenAnswered(const OVResponse &response);
    void complete(const std::optional<QString> &version);

    const QUrl m_url;
    const QString m_tenant;
    CheckServerCompletionBlock m_completion;
};
