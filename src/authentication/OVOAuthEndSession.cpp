/*
 * Signs out at the identity provider with one form POST and reduces its answer to an optional
 * error, where an empty one means signed out. An unusable endpoint and an answered request both
 * report through OVDispatch::async, so the callback does not run inside perform.
 */
#include "authentication/OVOAuthEndSession.h"

#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "network/OVRequestManager.h"
#include "network/OVResponse.h"
#include "network/OVURLRequest.h"
#include "platform/foundation/OVDispatch.h"

void OVOAuthEndSession::perform(const OVOAuthEndSessionRequest &request, OVAuthorizationFlowPresenter::EndSessionCallback callback)
{
    // An empty std::function would throw when called, so it is replaced by one that does nothing.
    if (!callback)
        callback = [](const std::optional<OVError> &) {};
    const QUrl &endpoint = request.endSessionEndpoint;
    const QString scheme = endpoint.scheme().toLower();
    if (!endpoint.isValid() || endpoint.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        OVDispatch::async([callback] {
            callback(OVUtilities::errorWithTitle(QString(), OVLocalizedString("The identity provider's sign-out address is not configured.")));
        });
        return;
    }
    OVURLRequest urlRequest(endpoint);
    urlRequest.setHttpMethod(QStringLiteral("POST"));
    urlRequest.setValue(QStringLiteral("application/x-www-form-urlencoded"), QStringLiteral("Content-Type"));
    urlRequest.setHttpBody("id_token_hint=" + QUrl::toPercentEncoding(request.idTokenHint) + "&client_id="
                           + QUrl::toPercentEncoding(request.clientID));
    auto manager = std::make_shared<OVRequestManager>();
    manager->addWithRequest(urlRequest, [callback](const OVResponse &response) {
        const bool httpAnswer = response.response() && response.response()->isHTTPResponse();
        // Status 0 stands for no HTTP answer. A 204 leaves the error empty, while a 400 produces
        // the refusal text.
        const int status = httpAnswer ? response.response()->statusCode() : 0;
        std::optional<OVError> error;
        if (!httpAnswer)
            error = response.error().value_or(OVUtilities::errorWithTitle(QString(), OVLocalizedString("Unknown error")));
        else if (status < 200 || status > 299)
            error = OVUtilities::errorWithTitle(QString(), OVLocalizedString("The identity provider refused the sign-out (%1).")
                                                               .arg(OVResponse::errorForCode(status).text()));
        OVDispatch::async([callback, error] { callback(error); });
    });
}
