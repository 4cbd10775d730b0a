#pragma once

#include "network/OVURLRequest.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// One remote call that a web page makes through a URL: the method's name and its parameters.
class OVOrvantaRPCRequest
{
public:
    OVOrvantaRPCRequest() = default;
    // An empty record; the request is not read.
    explicit OVOrvantaRPCRequest(const OVURLRequest &request);

    // The call a URL's query describes ("orvarpc" marks it, "method" names it, "params" is UTF-8
    // JSON); nothing when the URL is no remote call. Parameters that do not parse stay unset.
    static std::optional<OVOrvantaRPCRequest> requestFromURL(const QUrl &url);

    const QString &jsonMethod() const { return m_jsonMethod; }
    void setJsonMethod(const QString &method) { m_jsonMethod = method; }
    const std::optional<QVariantMap> &parameterDictionary() const { return m_parameters; }
    void setParameterDictionary(const std::optional<QVariantMap> &parameters) { m_parameters = parameters; }

private:
    QString m_jsonMethod;
    std::optional<QVariantMap> m_parameters;
};
