#pragma once

#include "platform/foundation/OVError.h"

// Transport errors of the URL session, in their own domain with the codes callers test for
// (a cancelled task is -999, a host that cannot be found -1003). Errors that an HTTP status of
// 400 or more describes are not transport errors: the status reaches response validation instead.
// Everything else that goes wrong with a reply is one, whatever its status: a body that cannot be
// decoded or ends early, one past its size cap, a deadline or rate floor missed, an answer the
// request did not ask for (206 to a request without a range).
class OVURLError
{
public:
    enum Code {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        TooManyRedirects = -1007,
        BadServerResponse = -1011,
        CannotDecodeContentData = -1016,
        RedirectRefused = -1019,
        DataLengthExceedsMaximum = -1103,
        SecureConnectionFailed = -1200,
        ServerCertificateUntrusted = -1202,
        CannotCreateFile = -3000,
        CannotWriteToFile = -3003,
    };

    static QString domain();
    static OVError error(Code code, const QString &text = {});
    static OVError cancelledError();
};
