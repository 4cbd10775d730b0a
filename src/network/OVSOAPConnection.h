#pragma once

#include "network/OVConnection.h"

// A connection for SOAP replies: a server error code inside a SOAP fault becomes the connection's
// status and, for the codes the app knows, its error. An exchange succeeds only with HTTP 200 and
// no fault; a fault or an HTTP error without a code of its own keeps the HTTP status.
class OVSOAPConnection : public OVConnection
{
    Q_OBJECT
public:
    OVSOAPConnection() = default;
    OVSOAPConnection(const OVURLRequest &request, OVConnectionDelegate *delegate);

    static std::unique_ptr<OVSOAPConnection> connectionWithRequest(const OVURLRequest &request,
                                                                   OVConnectionDelegate *delegate);
    // See OVConnection::synchronousConnectionWithRequest: refused on the GUI thread.
    static std::unique_ptr<OVSOAPConnection> synchronousConnectionWithRequest(const OVURLRequest &request);

    // A second reference for the owner's use; the connection never calls it.
    OVConnectionDelegate *delegate() const { return m_secondDelegate; }
    void setDelegate(OVConnectionDelegate *delegate) { m_secondDelegate = delegate; }

    // The first ErrorCode of a reply that holds a SOAP fault; 200 when there is none.
    int extractErrorCodeFromResponseData() const;
    void checkSoapResponse();

protected:
    void connectionDidFinishLoading() override;

private:
    OVConnectionDelegate *m_secondDelegate = nullptr;
};
