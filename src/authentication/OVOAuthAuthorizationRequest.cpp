/*
 * Turns the OAuth settings into the two request values of single sign-on and builds the address
 * the browser is sent to. fromPreferences draws the one-time values once per request.
 * authorizationURL then sends the state and the nonce as they are, but the verifier only as its
 * hash, so the same object has to be kept until the code has been exchanged.
 */
#include "authentication/OVOAuthAuthorizationRequest.h"

#include "platform/crypto/OVCrypto.h"
#include "preferences/OVPreferences.h"


namespace {

QString oauthRequestBase64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}

QString OVOAuthAuthorizationRequest::randomToken()
{
    // 32 bytes give 43 characters, the shortest code verifier RFC 7636 accepts, so fewer bytes
    // would break the exchange.
    return oauthRequestBase64Url(OVCrypto::randomBytes(32));
}

QUrl OVOAuthAuthorizationRequest::redirectURLFromText(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // A bare word such as "keycloak" parses as a relative URL without a scheme, so it too falls
    // back to the default.
    if (text.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return defaultRedirectURL();
    return url;
}

OVOAuthAuthorizationRequest OVOAuthAuthorizationRequest::fromPreferences()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    OVOAuthAuthorizationRequest request;
    request.authorizationEndpoint = QUrl(preferences->oAuthAuthorizationURL());
    request.tokenEndpoint = QUrl(preferences->oAuthTokenURL());
    request.clientID = preferences->oAuthClientID();
    request.scopes = {QStringLiteral("openid"), QStringLiteral("profile"), QStringLiteral("email")};
    request.redirectURL = redirectURLFromText(preferences->oAuthRedirectURL());
    const QString prompt = preferences->oAuthPrompt();
    if (!prompt.isEmpty())
        request.additionalParameters.append({QStringLiteral("prompt"), prompt});
    // Three separate draws: state and nonce travel through the browser and must not give away the
    // verifier.
    request.state = randomToken();
    request.nonce = randomToken();
    request.codeVerifier = randomToken();
    return request;
}

QString OVOAuthAuthorizationRequest::codeChallenge() const
{
    // The hash covers the verifier's characters, not the 32 bytes behind them, because the
    // provider hashes the text it receives.
    return oauthRequestBase64Url(OVCrypto::sha256(codeVerifier.toLatin1()));
}

QUrl OVOAuthAuthorizationRequest::authorizationURL(const QUrl &redirectURI) const
{
    QUrl url = authorizationEndpoint;
    // Built by hand with full encoding of every value: "+", "&" and "=" must reach the provider
    // as themselves. Parameters already on the endpoint stay in front.
    QByteArrayList pairs;
    // An endpoint ending in "?a=b" yields "a=b&response_type=code&..."; an empty query is skipped
    // so that no leading "&" appears.
    const QByteArray existing = url.query(QUrl::FullyEncoded).toLatin1();
    if (!existing.isEmpty())
        pairs << existing;
    const auto add = [&pairs](const QString &key, const QString &value) {
        pairs << QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    };
    add(QStringLiteral("response_type"), responseType);
    add(QStringLiteral("client_id"), clientID);
    add(QStringLiteral("redirect_uri"), redirectURI.toString(QUrl::FullyEncoded));
    add(QStringLiteral("scope"), scopes.join(QLatin1Char(' ')));
    add(QStringLiteral("state"), state);
    add(QStringLiteral("nonce"), nonce);
    add(QStringLiteral("code_challenge"), codeChallenge());
    add(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    for (const auto &parameter : additionalParameters)
        add(parameter.first, parameter.second);
    url.setQuery(QString::fromLatin1(pairs.join('&')), QUrl::StrictMode);
    return url;
}

OVOAuthEndSessionRequest OVOAuthEndSessionRequest::fromPreferences(const QString &idTokenHint)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    OVOAuthEndSessionRequest request;
    request.endSessionEndpoint = QUrl(preferences->oAuthLogoutURL());
    request.clientID = preferences->oAuthClientID();
    request.idTokenHint = idTokenHint;
    request.postLogoutRedirectURL = OVOAuthAuthorizationRequest::redirectURLFromText(preferences->oAuthRedirectURL());
    return request;
}
