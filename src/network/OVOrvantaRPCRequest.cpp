/*
 * Turns the query of a URL into a call record, testing for the marker before anything else is
 * read.
 */
#include "network/OVOrvantaRPCRequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

OVOrvantaRPCRequest::OVOrvantaRPCRequest(const OVURLRequest &)
{
}

std::optional<OVOrvantaRPCRequest> OVOrvantaRPCRequest::requestFromURL(const QUrl &url)
{
    const QUrlQuery query(url);
    if (!query.hasQueryItem(QStringLiteral("orvarpc")))
        return std::nullopt;
    OVOrvantaRPCRequest request;
    request.setJsonMethod(query.queryItemValue(QStringLiteral("method"), QUrl::FullyDecoded));
    const QByteArray params = query.queryItemValue(QStringLiteral("params"), QUrl::FullyDecoded).toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(params, &error);
    // JSON that parses but is no object, such as [1,2], counts like a parse failure: the request
    // is still returned with its method, only without parameters.
    if (error.error == QJsonParseError::NoError && document.isObject())
        request.setParameterDictionary(document.object().toVariantMap());
    return request;
}
