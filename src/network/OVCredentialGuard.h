#pragma once

#include "network/OVURLRequest.h"

#include <QUrl>

// Keeps credentials with the configured server. A request to any other host (a CDN address from
// the server's data, a redirect elsewhere) loses its credential headers before it is sent; a
// server reached over plain http is the operator's choice and works, but the log says once that
// credentials travel unencrypted.
class OVCredentialGuard
{
public:
    // The configured server's host (last valid, else default server address) or one of its
    // per-service hosts "service.tenant.<host>".
    static bool isServerHost(const QUrl &url);
    static bool isCredentialHeader(const QString &field);
    static bool carriesCredentials(const OVURLRequest &request);
    // Removes what must not leave the server and warns about plain http; returns the request to send.
    static OVURLRequest requestForSending(const OVURLRequest &request);
    // Forget that the plain-http warning was given (tests).
    static void resetWarnings();
};
