/*
 * Runs one browser sign-in from the local listener to the checked tokens. start listens first,
 * because the redirect address needs the real port, and then opens the browser. Connections pass
 * through acceptConnections and readRequest to handleRedirect, which closes the listener once the
 * state matches and hands the code to exchangeCode; tokenAnswered judges the reply. Success,
 * failure and cancel all end in finish, whose m_finished flag lets only the first outcome through.
 * The flow holds itself through m_self until then, so queued work reaches it by weak pointer.
 */
#include "authentication/OVOAuthLoopbackFlow.h"

#include "authentication/OVAuthenticationController.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "network/OVRequestManager.h"
#include "network/OVResponse.h"
#include "network/OVURLRequest.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNetworkSignals.h"
#include "platform/logging/OVLog.h"

#include <QNetworkProxy>
#include <QDesktopServices>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <utility>

namespace {

// Guards loopbackFlowOpener, which is shared by all flows of the process.
QMutex loopbackFlowOpenerMutex;
OVOAuthLoopbackFlow::BrowserOpener loopbackFlowOpener;

// The default code -1 keeps ordinary failures apart from a cancel, which passes cancelledErrorCode
// (-3).
OVError loopbackFlowError(const QString &text, int code = -1)
{
    return OVUtilities::errorWithTitle(QString(), text, code);
}

// Compares names only, without a lookup. Another spelling such as "::1" does not count, so the
// flow then uses its own port and path.
bool loopbackFlowIsLoopbackHost(const QString &host)
{
    const QString lower = host.toLower();
    return lower == QLatin1String("127.0.0.1") || lower == QLatin1String("localhost");
}

QString loopbackFlowHtml(const QString &text)
{
    return text.toHtmlEscaped();
}

// Only the values are encoded, so the field names must be plain ASCII without reserved characters.
// A value "a+b c" becomes "a%2Bb%20c"; a raw "+" would be read as a space in a form.
QByteArray loopbackFlowForm(const QList<QPair<QString, QString>> &fields)
{
    QByteArrayList pairs;
    for (const auto &field : fields)
        pairs << field.first.toUtf8() + '=' + QUrl::toPercentEncoding(field.second);
    return pairs.join('&');
}

}

void OVOAuthLoopbackFlow::setBrowserOpener(BrowserOpener opener)
{
    QMutexLocker locker(&loopbackFlowOpenerMutex);
    loopbackFlowOpener = std::move(opener);
}

QUrl OVOAuthLoopbackFlow::loopbackRedirectFor(const QUrl &configured, quint16 port)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    const bool configuredLoopback = configured.scheme() == QLatin1String("http") && loopbackFlowIsLoopbackHost(configured.host());
    url.setPath(configuredLoopback && !configured.path().isEmpty() ? configured.path() : QStringLiteral("/callback"));
    return url;
}

OVOAuthLoopbackFlow::OVOAuthLoopbackFlow(const OVOAuthAuthorizationRequest &request,
                                         OVAuthorizationFlowPresenter::AuthorizationCallback callback)
    : m_request(request), m_callback(std::move(callback))
{
}

// Covers a flow destroyed without finish having run; after finish the server pointer is already
// null and this does nothing.
OVOAuthLoopbackFlow::~OVOAuthLoopbackFlow()
{
    stopListening();
}

std::shared_ptr<OVOAuthLoopbackFlow> OVOAuthLoopbackFlow::start(const OVOAuthAuthorizationRequest &request,
                                                                OVAuthorizationFlowPresenter::AuthorizationCallback callback)
{
    OV_ASSERT_MAIN_THREAD();
    std::shared_ptr<OVOAuthLoopbackFlow> flow(new OVOAuthLoopbackFlow(request, std::move(callback)));
    // A deliberate reference cycle: the flow survives even if the caller drops the returned
    // pointer. finish breaks it, so each way out has to go through finish.
    flow->m_self = flow;
    OVError error;
    if (!flow->listen(&error)) {
        OVLog::info(QStringLiteral("Single sign-on cannot listen for the redirect: ") + error.description());
        std::weak_ptr<OVOAuthLoopbackFlow> weak = flow;
        // Queued so that the caller holds the returned flow before its callback runs. If a cancel
        // comes first, finish ignores this later error.
        OVDispatch::async([weak, error] {
            if (auto self = weak.lock())
                self->finish(std::nullopt, error);
        });
        return flow;
    }
    // The first opening uses the same path as a later reopening. On failure the listener stays up
    // until the queued finish closes it.
    if (!flow->reopenBrowser()) {
        std::weak_ptr<OVOAuthLoopbackFlow> weak = flow;
        OVDispatch::async([weak] {
            if (auto self = weak.lock())
                self->finish(std::nullopt, loopbackFlowError(OVLocalizedString("The browser could not be opened.")));
        });
    }
    return flow;
}

bool OVOAuthLoopbackFlow::listen(OVError *error)
{
    const QUrl &configured = m_request.redirectURL;
    const bool configuredLoopback = configured.scheme() == QLatin1String("http") && loopbackFlowIsLoopbackHost(configured.host());
    const quint16 wantedPort = configuredLoopback && configured.port() > 0 ? quint16(configured.port()) : 0;
    m_server = new QTcpServer(this);
    // Only the loopback interface: nothing on the network can reach the listener.
    m_server->setProxy(QNetworkProxy::NoProxy);
    if (!m_server->listen(QHostAddress::LocalHost, wantedPort)) {
        OVError::fail(error, loopbackFlowError(OVLocalizedString("Authentication failed") + m_server->errorString()));
        return false;
    }
    // Only after listen succeeds does serverPort() hold the chosen port. The resulting address
    // goes into both the authorisation and the token request, which the provider requires to be
    // identical.
    m_redirectURI = loopbackRedirectFor(configured, m_server->serverPort());
    OVNetworkSignals::connect(m_server, "newConnection()", this, [this] { acceptConnections(); });
    return true;
}

QUrl OVOAuthLoopbackFlow::authorizationURL() const
{
    return m_request.authorizationURL(m_redirectURI);
}

bool OVOAuthLoopbackFlow::reopenBrowser()
{
    // After the end nobody listens any more, so another browser page could not deliver its answer.
    if (m_finished)
        return false;
    BrowserOpener opener;
    {
        // The opener is copied under the lock and called outside it: the mutex is not recursive,
        // and an opener that calls setBrowserOpener would otherwise deadlock.
        QMutexLocker locker(&loopbackFlowOpenerMutex);
        opener = loopbackFlowOpener;
    }
    const QUrl url = authorizationURL();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void OVOAuthLoopbackFlow::acceptConnections()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        // Sockets start as children of the server. Without the new parent, stopListening would
        // delete them with it, including the one still waiting for its page.
        socket->setParent(this);
        // An entry in m_buffers means the connection is still being read; answer and
        // handleRedirect remove it, and readRequest ignores sockets without one.
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QIODevice::readyRead, this, [this, socket] { readRequest(socket); });
        OVNetworkSignals::connect(socket, "disconnected()", this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // A connection that never sends its request does not stay open.
        QPointer<QTcpSocket> guarded(socket);
        // The browser's page of the answer waits for the code's exchange instead.
        OVDispatch::after(10000, [this, guarded] {
            if (guarded && guarded != m_pagePending)
                guarded->abort();
        }, socket);
    }
}

void OVOAuthLoopbackFlow::readRequest(QTcpSocket *socket)
{
    if (!m_buffers.contains(socket))
        return;
    QByteArray &buffer = m_buffers[socket];
    // A request may arrive in pieces, so the bytes gather here until the blank line that ends the
    // headers.
    buffer.append(socket->readAll());
    // Counts all bytes received so far: 16384 are still accepted, 16385 are refused, even if the
    // headers are complete.
    if (buffer.size() > maximumRequestBytes) {
        answer(socket, 431, OVLocalizedString("Authentication failed"), QStringLiteral("Request too large"));
        return;
    }
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // "GET /callback?code=a&state=b HTTP/1.1" splits into exactly three parts, and the middle one
    // is the target.
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    if (requestLine.size() != 3 || requestLine.at(0) != "GET") {
        answer(socket, 405, OVLocalizedString("Authentication failed"), QStringLiteral("Method not allowed"));
        return;
    }
    const QUrl target = QUrl::fromEncoded(requestLine.at(1), QUrl::StrictMode);
    // Browsers also ask for things like "/favicon.ico". Such a request gets a 404 and leaves the
    // flow waiting.
    if (!target.isValid() || target.path() != m_redirectURI.path()) {
        answer(socket, 404, OVLocalizedString("Authentication failed"), QStringLiteral("Not found"));
        return;
    }
    handleRedirect(socket, target);
}

void OVOAuthLoopbackFlow::answer(QTcpSocket *socket, int status, const QString &title, const QString &text)
{
    // Dropping the buffer first makes readRequest ignore whatever the browser still sends, so a
    // connection is not answered twice from there.
    m_buffers.remove(socket);
    // Both texts are escaped because they are placed into markup. The two-argument arg() fills the
    // places in one pass, so a "%2" inside the title is not replaced.
    const QByteArray body = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                           "<body style=\"font-family:sans-serif;text-align:center;margin-top:4em\">"
                                           "<h2>%1</h2><p>%2</p></body></html>")
                                .arg(loopbackFlowHtml(title), loopbackFlowHtml(text))
                                .toUtf8();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") + "\r\n";
    head += "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n";
    // The length is that of the UTF-8 bytes, not of the characters; translated text would
    // otherwise be cut off.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head + body);
    // Closes only after the written bytes have been sent, whereas abort() would discard the page.
    socket->disconnectFromHost();
}

// Checks run from the outside in: flow still open, state, provider error, code. A missing state
// reads as empty text, so an empty state in the request is refused as well instead of matching it.
void OVOAuthLoopbackFlow::handleRedirect(QTcpSocket *socket, const QUrl &target)
{
    const QUrlQuery query(target);
    const auto item = [&query](const char *key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    // Connections accepted before the listener closed can still deliver a redirect, for example a
    // second tab. It must not start a second exchange or change the outcome.
    if (m_finished || m_exchanging) {
        answer(socket, 409, OVLocalizedString("Authentication failed"), OVLocalizedString("This sign-in has already ended."));
        return;
    }
    // Only the answer to this very request counts: anything else (a stale tab, a forged link) is
    // refused, and the flow goes on waiting for the real answer.
    if (item("state") != m_request.state || m_request.state.isEmpty()) {
        OVLog::info(QStringLiteral("Single sign-on: a redirect with an unknown state was refused"));
        answer(socket, 400, OVLocalizedString("Authentication failed"), OVLocalizedString("The sign-in answer does not belong to this request."));
        return;
    }
    // From here the answer is accepted as this request's, and each branch below ends the flow or
    // starts the exchange, so no new connection is needed.
    stopListening();
    const QString error = item("error");
    if (!error.isEmpty()) {
        const QString description = item("error_description");
        // Answered directly, since m_pagePending is not set yet and finish would have no page to
        // write to. For "error=access_denied" without a description, the callback's error text is
        // "access_denied".
        answer(socket, 200, OVLocalizedString("Authentication failed"), OVLocalizedString("You can close this page and return to Orvanta."));
        finish(std::nullopt, loopbackFlowError(description.isEmpty() ? error : description));
        return;
    }
    const QString code = item("code");
    if (code.isEmpty()) {
        answer(socket, 400, OVLocalizedString("Authentication failed"), OVLocalizedString("You can close this page and return to Orvanta."));
        finish(std::nullopt, loopbackFlowError(OVLocalizedString("The identity provider sent no authorisation code.")));
        return;
    }
    // The browser's page tells the outcome: it is known once the provider has taken the code.
    m_buffers.remove(socket);
    // Exempts this connection from the ten-second abort and lets finish write its page. The
    // pointer turns null by itself if the browser hangs up and the socket is deleted.
    m_pagePending = socket;
    exchangeCode(code);
}

void OVOAuthLoopbackFlow::exchangeCode(const QString &code)
{
    // Set before the request leaves and not reset, because a flow exchanges one code at most.
    m_exchanging = true;
    OVURLRequest request(m_request.tokenEndpoint);
    request.setHttpMethod(QStringLiteral("POST"));
    request.setValue(QStringLiteral("application/x-www-form-urlencoded"), QStringLiteral("Content-Type"));
    // The verifier is sent in clear here for the first time; the provider hashes it and compares
    // it with the challenge from the authorisation request.
    request.setHttpBody(loopbackFlowForm({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                          {QStringLiteral("code"), code},
                                          {QStringLiteral("redirect_uri"), m_redirectURI.toString(QUrl::FullyEncoded)},
                                          {QStringLiteral("client_id"), m_request.clientID},
                                          {QStringLiteral("code_verifier"), m_request.codeVerifier}}));
    std::weak_ptr<OVOAuthLoopbackFlow> weak = weak_from_this();
    auto manager = std::make_shared<OVRequestManager>();
    // What the answer holds is copied out before the switch to the main thread, where the flow's
    // members may be touched.
    manager->addWithRequest(request, [weak](const OVResponse &response) {
        const bool httpAnswer = response.response() && response.response()->isHTTPResponse();
        const int status = httpAnswer ? response.response()->statusCode() : 0;
        const std::optional<QByteArray> data = response.data();
        // If there is neither an HTTP answer nor an error, this stays empty and status 0 fails the
        // range check in tokenAnswered.
        const std::optional<OVError> transportError = httpAnswer ? std::nullopt : response.error();
        OVDispatch::async([weak, data, status, transportError] {
            if (auto self = weak.lock())
                self->tokenAnswered(data, status, transportError);
        });
    });
}

void OVOAuthLoopbackFlow::tokenAnswered(const std::optional<QByteArray> &data, int status,
                                        const std::optional<OVError> &transportError)
{
    // A cancel during the exchange has already reported its error, so the late tokens are dropped.
    if (m_finished)
        return;
    if (transportError) {
        finish(std::nullopt, transportError);
        return;
    }
    QJsonObject answer;
    // A body that is too large, missing or not a JSON object leaves the answer empty. With status
    // 200 it then fails for lack of an access token.
    if (data && data->size() <= OVAuthenticationController::answerSizeLimit)
        answer = QJsonDocument::fromJson(*data).object();
    if (status < 200 || status > 299) {
        const QString description = answer.value(QStringLiteral("error_description")).toString();
        const QString code = answer.value(QStringLiteral("error")).toString();
        // The most telling text wins: a 400 with only "error":"invalid_grant" reports
        // "invalid_grant", and one without a usable body reports the text for the status.
        finish(std::nullopt, loopbackFlowError(!description.isEmpty() ? description
                                               : !code.isEmpty()     ? code
                                                                     : OVResponse::errorForCode(status).text()));
        return;
    }
    OVOAuthAuthState state;
    state.accessToken = answer.value(QStringLiteral("access_token")).toString();
    state.refreshToken = answer.value(QStringLiteral("refresh_token")).toString();
    state.idToken = answer.value(QStringLiteral("id_token")).toString();
    // A 200 without an access token (an empty object, a list, only a refresh token) signed nobody
    // in: it is the sign-in's failure, not a success with empty tokens.
    if (state.accessToken.isEmpty()) {
        finish(std::nullopt, loopbackFlowError(OVLocalizedString("No access token received")));
        return;
    }
    // The identity token must name this request's nonce: a token minted for another sign-in
    // (replayed or injected) is not taken.
    const std::optional<QVariantMap> claims = OVAuthenticationController::decodeWithJwtToken(state.idToken);
    // Claims that cannot be decoded are refused like a wrong nonce, and a missing nonce claim
    // reads as empty text, which does not equal a generated one.
    if (!claims || claims->value(QStringLiteral("nonce")).toString() != m_request.nonce) {
        finish(std::nullopt, loopbackFlowError(OVLocalizedString("The identity token does not belong to this sign-in.")));
        return;
    }
    finish(state, std::nullopt);
}

void OVOAuthLoopbackFlow::cancel()
{
    if (m_finished)
        return;
    // A pending browser page is answered by finish as a failed sign-in. The token request itself
    // is not stopped; its answer finds the flow finished or gone.
    finish(std::nullopt, loopbackFlowError(OVLocalizedString("Authentication was cancelled"), cancelledErrorCode));
}

// May be called repeatedly: the redirect, finish and the destructor all come here, and the null
// pointer makes the later calls do nothing.
void OVOAuthLoopbackFlow::stopListening()
{
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
}

void OVOAuthLoopbackFlow::finish(const std::optional<OVOAuthAuthState> &state, const std::optional<OVError> &error)
{
    if (m_finished)
        return;
    // Set before anything else runs, so a cancel made from within the callback returns at once.
    m_finished = true;
    stopListening();
    // Taking the pointer out first ensures the page is written once. It is null when no code
    // arrived or the browser has gone.
    if (QPointer<QTcpSocket> page = std::exchange(m_pagePending, nullptr))
        answer(page, 200, state ? OVLocalizedString("Signed in") : OVLocalizedString("Authentication failed"),
               OVLocalizedString("You can close this page and return to Orvanta."));
    // Moved out of the member so that whatever the callback captured is released when this call
    // ends, not when the flow is destroyed.
    auto callback = std::move(m_callback);
    m_callback = nullptr;
    if (callback)
        callback(state, error);
    // Released after this call has returned: whoever holds the flow decides when it goes.
    std::shared_ptr<OVOAuthLoopbackFlow> self = std::move(m_self);
    // The empty task holds the last own reference until a later turn of the event loop, so the
    // flow is not destroyed while this method or a socket's signal handler is still on the stack.
    if (self)
        OVDispatch::async([self] {});
}
