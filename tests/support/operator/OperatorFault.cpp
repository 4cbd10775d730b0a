#include "support/operator/OperatorFault.h"

#include "support/operator/OperatorServer.h"

namespace OperatorFault {

LocalHttpResponse status(int code, const QByteArray &body)
{
    return LocalHttpResponse::withStatus(code, body);
}

LocalHttpResponse soapFault(int errorCode)
{
    QByteArray body = OperatorServer::fixture(QStringLiteral("soap/Fault.xml"));
    body.replace("%CODE%", QByteArray::number(errorCode));
    LocalHttpResponse response = LocalHttpResponse::xml(body);
    response.status = 500;
    return response;
}

LocalHttpResponse htmlErrorPage(int code)
{
    LocalHttpResponse response = LocalHttpResponse::text(
        "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head>"
        "<body><h1>Bad Gateway</h1><p>The upstream server did not answer.</p></body></html>",
        "text/html; charset=utf-8");
    response.status = code;
    return response;
}

LocalHttpResponse truncatedJson()
{
    return LocalHttpResponse::json(QByteArray(R"({"value": "tok-half", "name": "Jo)"));
}

LocalHttpResponse emptyBody()
{
    LocalHttpResponse response = LocalHttpResponse::json(QByteArray());
    return response;
}

LocalHttpResponse hugeBody(qint64 bytes)
{
    QByteArray body = R"({"value": "tok-huge", "padding": ")";
    body.append(QByteArray(qMax<qint64>(0, bytes - body.size() - 2), 'x'));
    body.append("\"}");
    return LocalHttpResponse::json(body);
}

LocalHttpResponse slow(LocalHttpResponse response, int delayMs)
{
    response.delayMs = delayMs;
    return response;
}

LocalHttpResponse cut(LocalHttpResponse response, qint64 afterBytes)
{
    response.closeAfterBodyBytes = afterBytes;
    return response;
}

}
