/*
 * Builds a SOAP call as an HTTP POST. The constructor fills in the URL, headers, timeout and
 * limits, and a setSOAPBodyForFunction call then supplies the body. Text lists and maps are first
 * turned into argument elements, so every body passes through the element-list form of
 * soapBodyDataForFunction and on to envelope. The server URL and the namespace come from the
 * preferences, read anew for each URL or body.
 */
#include "network/SOAPRequest.h"

#include "preferences/OVPreferences.h"

namespace {

QString escapedAttribute(const QString &text)
{
    QString out = text;
    // The ampersand goes first because the later replacements bring in ampersands of their own.
    // Done last, it would turn the "&lt;" made from a "<" into "&amp;lt;".
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out;
}

// The declaration and the envelope in their fixed form around the action element, which the
// XML layer writes (so argument texts are escaped exactly once).
QByteArray envelope(const OVXMLElement &action)
{
    // The encoding named here has to match the toUtf8 call at the end.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    xml += QStringLiteral("<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns=\"");
    // This becomes the default namespace, so elements inside the envelope that carry no prefix or
    // namespace of their own belong to the service. It is joined as raw text, hence the escaping
    // by hand.
    xml += escapedAttribute(SOAPRequest::serviceNamespaceURI());
    xml += QLatin1String("\"><soap:Body>");
    xml += action.XMLString();
    xml += QLatin1String("</soap:Body></soap:Envelope>");
    return xml.toUtf8();
}

}

SOAPRequest::SOAPRequest(const QString &servicePath, const QString &actionHeader)
    : OVURLRequest(soapURLForServicePath(servicePath), CachePolicy::UseProtocolCachePolicy, soapTimeoutInterval)
{
    setHttpMethod(QStringLiteral("POST"));
    setValue(QStringLiteral("text/xml; charset=utf-8"), QStringLiteral("Content-Type"));
    setValue(actionHeader, QStringLiteral("Soapaction"));
    setTransferLimits(OVTransferLimits::forSOAPRequests());
}

SOAPRequest SOAPRequest::initWithServicePath(const QString &servicePath, const QString &contextPath,
                                             const QString &action)
{
    // No separator is added, so the context path has to end with its own: "a/b/" and "Run" give
    // "a/b/Run".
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
    // Texts are read in pairs, so three of them would leave a value without a name. The call is
    // refused before any element is built.
    if (arguments.size() % 2 != 0) {
        OVError::fail(error, OVError(OVError::appDomain(), -1, QStringLiteral("Invalid number of array elements"),
                                     QStringLiteral("Number of array elements must be even (%1)").arg(arguments.size())));
        return {};
    }
    QList<OVXMLElement> elements;
    // The value comes first in the list but second in the call, hence the swapped indexes: "42",
    // "id" gives an element id with the text 42.
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2)
        elements << newElementForArgumentName(arguments.at(i + 1), arguments.at(i));
    return soapBodyDataForFunction(function, elements);
}

QByteArray SOAPRequest::soapBodyDataForFunction(const QString &function, const QList<OVXMLElement> &argumentElements)
{
    OVXMLElement action = OVXMLElement::elementWithName(function);
    for (const OVXMLElement &argument : argumentElements)
        action.addChild(argument);
    return envelope(action);
}

void SOAPRequest::setSOAPBodyForFunction(const QString &function, const QList<OVXMLElement> &argumentElements)
{
    setHttpBody(soapBodyDataForFunction(function, argumentElements));
}

OVXMLElement SOAPRequest::newElementForArgumentName(const QString &name, const QString &value)
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    // An empty or null value leaves the element without content, but the element itself is still
    // sent.
    if (!value.isEmpty())
        element.setStringValue(value);
    return element;
}

OVXMLElement SOAPRequest::newElementForArgumentName(const QString &name, const OVXMLElement &value)
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    element.addChild(value);
    return element;
}

QByteArray SOAPRequest::soapBodyDataForFunction(const QString &function, const QVariantMap &dictionary)
{
    QStringList arguments;
    // A QVariantMap is walked in key order, so the elements come out sorted by name and not in the
    // order of insertion: "b" and then "a" put in gives a, b. Each pair is added value first, as
    // the list form expects, so the count is even by construction.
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
    // A context path with another ending is used whole as the namespace.
    return context.endsWith(suffix) ? context.chopped(suffix.size()) : context;
}
