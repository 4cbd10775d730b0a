#pragma once

#include "network/OVURLRequest.h"
#include "platform/foundation/OVError.h"
#include "platform/xml/OVXMLElement.h"

#include <QStringList>
#include <QVariantMap>

// A first-generation SOAP 1.1 request: POST to the server's SOAP URL for a service path, with the
// SOAP action header and an envelope body whose action element holds one child per argument.
// Arguments are a flat list read in pairs: value, element name, value, element name, ...
class SOAPRequest : public OVURLRequest
{
public:
    static constexpr double soapTimeoutInterval = 180.0;

    // URL from the service path, 180 s, POST, "text/xml; charset=utf-8", Soapaction = actionHeader,
    // and the SOAP reply cap and deadline.
    SOAPRequest(const QString &servicePath, const QString &actionHeader);

    // The action header is the context path followed directly by the action name.
    static SOAPRequest initWithServicePath(const QString &servicePath, const QString &contextPath,
                                           const QString &action);
    static SOAPRequest initWithServicePath(const QString &servicePath, const QString &action);

    void setSOAPBodyForFunction(const QString &function, const QStringList &arguments);

    // The envelope bytes; an odd number of argument texts is refused (empty result, error).
    static QByteArray soapBodyDataForFunction(const QString &function, const QStringList &arguments,
                                              OVError *error = nullptr);
    static QByteArray soapBodyDataForFunction(const QString &function, const QVariantMap &dictionary);
    // The envelope around argument elements (made by newElementForArgumentName), in order.
    static QByteArray soapBodyDataForFunction(const QString &function, const QList<OVXMLElement> &argumentElements);
    void setSOAPBodyForFunction(const QString &function, const QList<OVXMLElement> &argumentElements);
    // An argument element: text is its literal content (escaped once when written); an element
    // value is nested as its one child, not written as text.
    static OVXMLElement newElementForArgumentName(const QString &name, const QString &value);
    static OVXMLElement newElementForArgumentName(const QString &name, const OVXMLElement &value);
    // The last valid server URL followed directly by the service path.
    static QUrl soapURLForServicePath(const QString &servicePath);
    // The SOAP service's namespace URI: the default namespace of every envelope and the start of
    // every context path.
    static QString serviceNamespaceURI();
};
