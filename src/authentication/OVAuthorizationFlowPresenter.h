#pragma once

#include "authentication/OVOAuthAuthorizationRequest.h"
#include "platform/foundation/OVError.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// A single sign-on exchange being shown to the user (a browser view over the window); the session
// may cancel it, as logout does with a login in progress.
class OVAuthorizationFlowSession
{
public:
    virtual ~OVAuthorizationFlowSession() = default;
    virtual void cancel() = 0;
};

// The tokens of an interactive authorisation (the OAuth client's auth state as the session keeps
// it in memory; the stored copies live in the secret store).
struct OVOAuthAuthState
{
    QString accessToken;
    QString refreshToken;
    QString idToken;
};

// The screens of single sign-on: the authorisation-code flow (the session forms the request, with
// its state, nonce and PKCE verifier; the presenter runs it and shows that it waits) and the
// identity provider's sign-out, both over the app's window. The sign-in screens install one when
// the shell has a window; without one the session reports "No root view controller available."
// for a login and drops the identity token at once for a sign-out. Callbacks may come on any thread.
class OVAuthorizationFlowPresenter
{
public:
    using AuthorizationCallback = std::function<void(const std::optional<OVOAuthAuthState> &authState,
                                                     const std::optional<OVError> &error)>;
    using EndSessionCallback = std::function<void(const std::optional<OVError> &error)>;

    virtual ~OVAuthorizationFlowPresenter() = default;
    virtual std::shared_ptr<OVAuthorizationFlowSession> presentAuthorizationRequest(const OVOAuthAuthorizationRequest &request,
                                                                                   AuthorizationCallback callback) = 0;
    virtual std::shared_ptr<OVAuthorizationFlowSession> presentEndSessionRequest(const OVOAuthEndSessionRequest &request,
                                                                                 EndSessionCallback callback) = 0;
};
