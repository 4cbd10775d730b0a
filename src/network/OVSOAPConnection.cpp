/*
 * Turns the body of a SOAP reply into the connection's status and error once loading ends. The
 * body is parsed for a fault and its code, the findings are written over the HTTP result, and then
 * the inherited completion handler runs. No parse result is kept, so asking for the code later
 * reads the body again.
 */
#include "network/OVSOAPConnection.h"

#include "platform/xml/OVXMLDocument.h"

namespace {

// Fault and ErrorCode elements of a reply, in any namespace; nothing when it is no XML.
struct FaultInfo
{
    bool fault = false;
    std::optional<int> errorCode;
};

FaultInfo faultInfo(const std::optional<QByteArray> &data)
{
    FaultInfo info;
    if (!data || data->isEmpty())
        return info;
    const OVXMLDocument document(*data);
    if (document.isNull())
        return info;
    info.fault = !document.nodesForXPath(QStringLiteral("//*[local-name()='Fault']")).isEmpty();
    if (!info.fault)
        return info;
    const QList<OVXMLNode> codes = document.nodesForXPath(QStringLiteral("//*[local-name()='ErrorCode']"));
    if (!codes.isEmpty()) {
        bool ok = false;
        // Text that is no integer leaves the code unset, and the fault is then handled like one
        // without a code.
        const int code = codes.first().stringValue().trimmed().toInt(&ok);
        if (ok)
            info.errorCode = code;
    }
    return info;
}

}

OVSOAPConnection::OVSOAPConnection(const OVURLRequest &request, OVConnectionDelegate *delegate)
{
    // The delegate is set before the request starts, so it is in place for whatever the start
    // reports.
    setOvConnectionDelegate(delegate);
    startWithRequest(request);
}

std::unique_ptr<OVSOAPConnection> OVSOAPConnection::connectionWithRequest(const OVURLRequest &request,
                                                                          OVConnectionDelegate *delegate)
{
    return std::make_unique<OVSOAPConnection>(request, delegate);
}

std::unique_ptr<OVSOAPConnection> OVSOAPConnection::synchronousConnectionWithRequest(const OVURLRequest &request)
{
    auto connection = std::make_unique<OVSOAPConnection>();
    connection->runSynchronously(request);
    return connection;
}

int OVSOAPConnection::extractErrorCodeFromResponseData() const
{
    // A fault without a readable code also gives 200, so this value alone does not prove success.
    return faultInfo(connectionData()).errorCode.value_or(200);
}

void OVSOAPConnection::checkSoapResponse()
{
    const FaultInfo info = faultInfo(connectionData());
    if (info.errorCode) {
        const int code = *info.errorCode;
        setConnectionStatus(code);
        // Code 905 replaces an error already set. Code 700 would change the status too, but would
        // leave an earlier error standing and only fill an empty one.
        const bool known = code == 905 || code == 906 || code == 908 || code == 951;
        if (known || !connectionError())
            setConnectionError(errorForStatus(code));
        return;
    }
    // Without a code of its own the HTTP status stands; a fault sent with HTTP 200 is still a
    // failure, reported as SOAP 1.1 reports faults.
    if (info.fault && connectionStatus() == 200) {
        setConnectionStatus(500);
        setConnectionError(errorForStatus(500));
    }
}

void OVSOAPConnection::connectionDidFinishLoading()
{
    // The check comes first so that the base handler already finds the status and error taken from
    // the fault.
    checkSoapResponse();
    OVConnection::connectionDidFinishLoading();
}
