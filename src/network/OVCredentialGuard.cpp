/*
 * Decides whether a request keeps its credential headers, by comparing its host with the
 * configured server addresses. requestForSending is the way in: it looks for such headers, checks
 * the host, and returns the request as it came or a reduced copy. The one piece of shared state is
 * the flag that limits the plain-http warning.
 */
#include "network/OVCredentialGuard.h"

#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

#include <atomic>

namespace {
std::atomic_bool plainHttpWarned{false};

// Detection and removal both read this list, so a name added here is covered by both.
const char *const credentialHeaders[] = {"Authorization", "Proxy-Authorization", "Cookie", "user", "password", "tenant"};

QString hostOf(const QString &address)
{
    if (address.isEmpty())
        return {};
    QUrl url(address);
    if (url.host().isEmpty())
        url = QUrl(QStringLiteral("https://") + address);
    return url.host().toLower();
}
}

bool OVCredentialGuard::isServerHost(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    for (const QString &address : {preferences->lastValidServerUrl(), preferences->defaultServerUrl()}) {
        const QString server = hostOf(address);
        if (server.isEmpty())
            continue;
        // The added dot ties the match to a whole label: for server "erp.local", "files.erp.local"
        // passes and "myerp.local" does not.
        if (host == server || host.endsWith(QLatin1Char('.') + server))
            return true;
    }
    return false;
}

bool OVCredentialGuard::isCredentialHeader(const QString &field)
{
    for (const char *name : credentialHeaders) {
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool OVCredentialGuard::carriesCredentials(const OVURLRequest &request)
{
    for (const auto &header : request.allHTTPHeaderFields()) {
        if (isCredentialHeader(header.first))
            return true;
    }
    return false;
}

OVURLRequest OVCredentialGuard::requestForSending(const OVURLRequest &request)
{
    if (!carriesCredentials(request))
        return request;
    if (!isServerHost(request.url())) {
        OVURLRequest stripped = request;
        for (const char *name : credentialHeaders)
            stripped.removeHeaderField(QLatin1String(name));
        OVLog::info(QStringLiteral("Credentials withheld from %1: not the configured server").arg(request.url().host()));
        return stripped;
    }
    // The scheme is tested first, so an https request does not use up the warning; the atomic
    // exchange lets one of several threads log it.
    if (request.url().scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        && !plainHttpWarned.exchange(true)) {
        OVLog::warning(QStringLiteral("The server %1 is reached over plain http: credentials travel unencrypted")
                           .arg(request.url().host()));
    }
    return request;
}

void OVCredentialGuard::resetWarnings()
{
    plainHttpWarned = false;
}
