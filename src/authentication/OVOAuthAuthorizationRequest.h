#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

// One authorisation-code request of single sign-on, as the session forms it from the settings:
// the identity provider's endpoints, the client, the scopes and the redirect, plus the values the
// client adds itself and checks on the way back: a fresh state, nonce and PKCE code verifier
// (RFC 7636, method S256) for every request. A plain value; any thread.
struct OVOAuthAuthorizationRequest
{
    QUrl authorizationEndpoint;
    QUrl tokenEndpoint;
    QString clientID;
    QStringList scopes;
    // The configured redirect ("orvanta://keycloak" when the setting is not a URL). The browser
    // flow answers on a loopback address instead unless this already is one.
    QUrl redirectURL;
    QString responseType = QStringLiteral("code");
    QList<QPair<QString, QString>> additionalParameters;
    QString state;
    QString nonce;
    QString codeVerifier;

    // The request of the current settings (oAuthAuthorizationURL, oAuthTokenURL, oAuthClientID,
    // oAuthRedirectURL, oAuthPrompt) with a fresh state, nonce and verifier.
    static OVOAuthAuthorizationRequest fromPreferences();
    // "orvanta://keycloak": the redirect when the setting does not form a URL.
    static QUrl defaultRedirectURL() { return QUrl(QStringLiteral("orvanta://keycloak")); }
    // The configured redirect text as a URL, or the default.
    static QUrl redirectURLFromText(const QString &text);
    // 32 random bytes in Base64URL without padding (43 characters).
    static QString randomToken();

    // BASE64URL(SHA-256(verifier)).
    QString codeChallenge() const;
    // The endpoint with every parameter of the request, the redirect given.
    QUrl authorizationURL(const QUrl &redirectURI) const;
};

// The end-session request (OpenID Connect RP-initiated logout) of the stored identity token.
struct OVOAuthEndSessionRequest
{
    QUrl endSessionEndpoint;
    QString clientID;
    QString idTokenHint;
    QUrl postLogoutRedirectURL;

    static OVOAuthEndSessionRequest fromPreferences(const QString &idTokenHint);
};
