#pragma once

#include "support/LocalHttpResponse.h"

// Scripted misbehaviour of the fake operator server: answers a real server may give when it is
// wrong, overloaded or cut off. Each returns a LocalHttpResponse for any route of any service.
namespace OperatorFault {

// A bare HTTP status with an optional body.
LocalHttpResponse status(int code, const QByteArray &body = {});
// A first-generation SOAP fault whose detail carries the service's ErrorCode (HTTP 500).
LocalHttpResponse soapFault(int errorCode);
// A proxy's or web server's HTML error page, sent with the given status.
LocalHttpResponse htmlErrorPage(int code = 200);
// A JSON answer that stops in the middle.
LocalHttpResponse truncatedJson();
// A success without a body.
LocalHttpResponse emptyBody();
// A success whose body is this many bytes of JSON-looking text.
LocalHttpResponse hugeBody(qint64 bytes);
// The answer, sent only after a delay.
LocalHttpResponse slow(LocalHttpResponse response, int delayMs);
// The answer announced whole but cut off after this many body bytes.
LocalHttpResponse cut(LocalHttpResponse response, qint64 afterBytes);

}
