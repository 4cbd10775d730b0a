#include "network/SOAPRequest.h"

#include "preferences/OVPreferences.h"

namespace {

// Element text as XML character data. Values are outside text (user names, XML documents the
// caller built): they are escaped as they stand, never read for entity references.
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        default: out += c;
        }
    }
    return out;
}

QString element(const QString &name, const QString &content)
{
    if (content.isEmpty())
        return QLatin1Char('<') + name + QLatin1String("/>");
    return QLatin1Char('<') + name + QLatin1Char('>') + content + QLatin1String("</") + name + QLatin1Char('>');
}

}

SOAPRequest::SOAPRequest(const QString &servicePath, const QString &actionHeader)
    : OVURLRequest(soapURLForServicePath(servicePath), CachePolicy::UseProtocolCachePolicy, soapTimeoutInterval)
{
    setHttpMethod(QStringLiteral("POST"));
    setValue(QStringLiteral("text/xml; charset=utf-8"), QStringLiteral("Content-Type"));
    setValue(actionHeader, QStringLiteral("Soapaction"));
}

SOAPRequest SOAPRequest::initWithServicePath(const QString &servicePath, const QString &contextPath,
                                             const QString &action)
{
    return SOAPRequest(servicePath, contextPath + action);
}

SOAPRequest SOAPRequest::initWithServicePath(const QString &servicePath, const QString &action)
{
    return SOAPRequest(servicePath, action);
}

void SOAPRequest::setSOAPBodyForFunction(const QString &function, const QStringList &arguments)
{
    setHttpBody(soapBodyDataForFunction(function, arguments));
}

QByteArray SOAPRequest::soapBodyDataForFunction(const QString &function, const QStringList &arguments, OVError *error)
{
    if (arguments.size() % 2 != 0) {
        OVError::fail(error, OVError(OVError::appDomain(), -1, QStringLiteral("Invalid number of array elements"),
                                     QStringLiteral("Number of array elements must be even (%1)").arg(arguments.size())));
        return {};
    }
    QString children;
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2)
        children += element(arguments.at(i + 1), escaped(arguments.at(i)));

    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    xml += QStringLiteral("<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns=\"");
    xml += escaped(serviceNamespaceURI()).replace(QLatin1Char('"'), QLatin1String("&quot;"));
    xml += QLatin1String("\"><soap:Body>");
    xml += element(function, children);
    xml += QLatin1String("</soap:Body></soap:Envelope>");
    return xml.toUtf8();
}

QByteArray SOAPRequest::soapBodyDataForFunction(const QString &function, const QVariantMap &dictionary)
{
    QStringList arguments;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        arguments << it.value().toString() << it.key();
    return soapBodyDataForFunction(function, arguments);
}

QUrl SOAPRequest::soapURLForServicePath(const QString &servicePath)
{
    return QUrl(OVPreferences::sharedInstance()->lastValidServerUrl() + servicePath);
}

QString SOAPRequest::serviceNamespaceURI()
{
    // The context paths are this URI followed by a fixed service word; the preferences hold the
    // one configured value.
    const QString context = OVPreferences::sharedInstance()->iPadManagementContextPath();
    const QString suffix = QStringLiteral("OrvantaServiceDomainServicesoap/");
    return context.endsWith(suffix) ? context.chopped(suffix.size()) : context;
}
