// A first-generation server's reply body: the SOAP fault and error code a connection reads, the
// version of a server check, and the error an exchange's validation finds in an XML or text body.
#include "support/FuzzSupport.h"

#include "network/OVCheckServerOperation.h"
#include "network/OVResponse.h"
#include "network/OVSOAPConnection.h"
#include "network/OVURLResponse.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray body = FuzzSupport::bytes(data, size);

    OVSOAPConnection connection;
    connection.setConnectionStatus(200);
    connection.setConnectionData(body);
    connection.extractErrorCodeFromResponseData();
    connection.checkSoapResponse();

    OVCheckServerOperation::serviceVersionInReply(body);

    const QUrl url(QStringLiteral("https://server.invalid/iPadManagement/Service.svc"));
    for (const int status : {200, 500}) {
        OVResponse response(std::nullopt, OVURLResponse(url, status, {{QStringLiteral("Content-Type"), QStringLiteral("text/xml")}}),
                            body, std::nullopt);
        response.validate();
    }
    OVResponse::errorInBodyText(body);
    return 0;
}
