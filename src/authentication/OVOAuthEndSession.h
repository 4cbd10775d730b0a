#pragma once

#include "authentication/OVAuthorizationFlowPresenter.h"
#include "authentication/OVOAuthAuthorizationRequest.h"

// The sign-out at the identity provider (OpenID Connect RP-initiated logout) as a request over
// the app's URL session: a form POST of the identity token hint and the client to the end-session
// endpoint, no browser involved. Any 2xx answer counts as signed out; any other answer, a
// transport failure or an end-session endpoint that is no http(s) URL is an error. The post-logout
// redirect is not sent: with no browser to follow it, the provider's own confirmation page is the
// answer. The callback runs once, on the main thread.
class OVOAuthEndSession
{
public:
    static void perform(const OVOAuthEndSessionRequest &request, OVAuthorizationFlowPresenter::EndSessionCallback callback);
};
