/*
 * Probes a server in up to two steps and reports the result through one completion. main() asks
 * for the service version; an error in that exchange leads to a token request, while a good answer
 * completes at once. The operation's error is the state shared between the steps: the first answer
 * stores it, and the second one replaces, clears or keeps it. Each path ends in complete().
 */
#include "network/OVCheckServerOperation.h"

#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "network/OVBackendConnectivity.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "network/OVURLError.h"
#include "platform/xml/OVXMLDocument.h"
#include "preferences/OVPreferences.h"

namespace {

OVError parseError()
{
    return OVUtilities::errorWithTitle(OVLocalizedString("Error"),
                                       OVLocalizedString("Check Server version. Error while parsing server response"));
}

// Only an HTTP 200 is a service that answered: any other status is its error.
std::optional<OVError> exchangeError(const OVResponse &response)
{
    if (response.error())
        return response.error();
    if (response.response() && response.response()->isHTTPResponse() && response.response()->statusCode() != 200)
        return OVResponse::errorForCode(response.response()->statusCode());
    return std::nullopt;
}

}

OVCheckServerOperation::OVCheckServerOperation(const QUrl &url, const QString &tenant, CheckServerCompletionBlock completion)
    : m_url(url), m_tenant(tenant), m_completion(std::move(completion))
{
}

QUrl OVCheckServerOperation::serviceURL() const
{
    // Joined as plain text, not resolved as a relative link: a path already in the address is
    // kept, and no separator is inserted.
    return QUrl(m_url.toString() + OVPreferences::sharedInstance()->iPadManagementServicePathNew());
}

std::optional<QString> OVCheckServerOperation::serviceVersionInReply(const QByteArray &data)
{
    const OVXMLDocument document(data);
    if (document.isNull())
        return std::nullopt;
    // Matching on local-name() finds the element whatever namespace or prefix the reply uses.
    const QList<OVXMLNode> results = document.nodesForXPath(QStringLiteral("//*[local-name()='GetServiceVersionResult']"));
    if (results.isEmpty())
        return std::nullopt;
    const QString version = results.first().stringValue();
    return version.isNull() ? QString(QLatin1String("")) : version;
}

void OVCheckServerOperation::main()
{
    const QUrl service = serviceURL();
    // The address is checked on its own as well, since an empty one followed by the service path
    // could still form a valid URL.
    if (m_url.isEmpty() || !m_url.isValid() || m_url.host().isEmpty() || !service.isValid()) {
        setError(OVBackendConnectivity::invalidURLError(m_url.toString()));
        complete(std::nullopt);
        return;
    }
    SOAPRequest request = OVRequestBuilder().backendVersionRequest();
    request.setUrl(service);
    // The manager keeps itself alive until its request has ended; the operation is held weakly so
    // that one released by its owner ends silently.
    auto manager = std::make_shared<OVRequestManager>();
    // Needs an operation already owned by a shared_ptr when main() runs.
    std::weak_ptr<OVCheckServerOperation> weak = std::static_pointer_cast<OVCheckServerOperation>(shared_from_this());
    manager->addWithRequest(request, [weak](const OVResponse &response) {
        // The locked pointer also keeps the operation alive through the whole answer, even if the
        // completion drops the last other reference.
        if (std::shared_ptr<OVCheckServerOperation> self = weak.lock())
            self->versionAnswered(response);
    });
}

void OVCheckServerOperation::versionAnswered(const OVResponse &response)
{
    const std::optional<OVError> error = exchangeError(response);
    // Stored before the token request, because tokenAnswered() may have to fall back on this first
    // error.
    setError(error);
    if (error) {
        requestToken();
        return;
    }
    std::optional<QString> version;
    if (response.data() && !response.data()->isEmpty()) {
        version = serviceVersionInReply(*response.data());
        if (!version)
            setError(parseError());
    }
    complete(version);
}

void OVCheckServerOperation::requestToken()
{
    const std::optional<QUrl> tokens = OVRequestBuilder::tokenURL(m_url, m_tenant);
    // Without a token address the first error stands and is what the completion receives.
    if (!tokens) {
        complete(std::nullopt);
        return;
    }
    // A probe of which server generation answers: it carries no credentials. An identity service
    // that refuses the empty request (400, 401) has answered all the same.
    OVURLRequest request = OVRequestBuilder().getTokenRequest();
    request.setHttpBody(QByteArrayLiteral("{}"));
    request.setUrl(*tokens);
    auto manager = std::make_shared<OVRequestManager>();
    std::weak_ptr<OVCheckServerOperation> weak = std::static_pointer_cast<OVCheckServerOperation>(shared_from_this());
    manager->addWithRequest(request, [weak](const OVResponse &response) {
        if (std::shared_ptr<OVCheckServerOperation> self = weak.lock())
            self->tokenAnswered(response);
    });
}

void OVCheckServerOperation::tokenAnswered(const OVResponse &response)
{
    // 0 stands for no HTTP status and so never matches the two accepted refusals.
    const int status = response.response() && response.response()->isHTTPResponse() ? response.response()->statusCode() : 0;
    const std::optional<OVError> error = status == 400 || status == 401 ? std::nullopt : exchangeError(response);
    // A host that does not exist says less than the first answer did.
    const bool hostNotFound = error && error->domain() == OVURLError::domain() && error->code() == OVURLError::CannotFindHost;
    // After a first answer of 404, a token host that is not found leaves the 404 in place, a 500
    // replaces it, and a 401 clears it, so the completion then gets neither version nor error.
    if (!hostNotFound || !this->error())
        setError(error);
    complete(std::nullopt);
}

void OVCheckServerOperation::complete(const std::optional<QString> &version)
{
    if (m_completion) {
        // Taken out of the member before the call, so that a nested or later complete() cannot
        // report twice. The explicit nullptr is needed because a moved-from std::function has no
        // specified content.
        const CheckServerCompletionBlock completion = std::move(m_completion);
        m_completion = nullptr;
        completion(m_url, version, error());
    }
    if (isExecuting())
        finish();
}
