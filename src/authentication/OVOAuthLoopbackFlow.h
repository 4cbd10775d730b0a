#pragma once

#include "authentication/OVAuthorizationFlowPresenter.h"
#include "authentication/OVOAuthAuthorizationRequest.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

// The authorisation-code flow in the desktop's browser (RFC 8252): a listener on 127.0.0.1
// receives the identity provider's redirect, the state must match the request's, the code is
// exchanged at the token endpoint with the PKCE verifier over the app's URL session, and the
// identity token's nonce must match the request's. A redirect with another state is refused with
// 400 and the flow keeps waiting for the real one; only the loopback address is listened on.
//
// The browser is opened through an injectable opener (tests drive the provider's pages with an
// HTTP client instead). The callback runs once, on the main thread: with the tokens (an access
// token always among them: an answer without one is an error), or with an error; a cancel reports
// the code cancelledErrorCode. Main thread only.
class OVOAuthLoopbackFlow : public QObject, public OVAuthorizationFlowSession, public std::enable_shared_from_this<OVOAuthLoopbackFlow>
{
    Q_OBJECT
public:
    using BrowserOpener = std::function<bool(const QUrl &url)>;
    // The code of the error a cancel reports (the session reads it as "Authentication was cancelled").
    static constexpr int cancelledErrorCode = -3;
    // Redirect requests above this size are refused unread.
    static constexpr int maximumRequestBytes = 16 * 1024;

    // Starts listening and opens the browser. Without a listener or a browser the callback hears
    // the error at once (still on the main thread, queued).
    static std::shared_ptr<OVOAuthLoopbackFlow> start(const OVOAuthAuthorizationRequest &request,
                                                      OVAuthorizationFlowPresenter::AuthorizationCallback callback);
    // Null: QDesktopServices::openUrl.
    static void setBrowserOpener(BrowserOpener opener);

    ~OVOAuthLoopbackFlow() override;

    void cancel() override;
    // Opens the browser on the same request again (the user closed its tab).
    bool reopenBrowser();

    bool isFinished() const { return m_finished; }
    QUrl redirectURI() const { return m_redirectURI; }
    QUrl authorizationURL() const;

    // The loopback address the flow listens on for a configured redirect: the configured one when
    // it is an http address on 127.0.0.1 or localhost (its port and path kept), else 127.0.0.1
    // with a free port and the path "/callback".
    static QUrl loopbackRedirectFor(const QUrl &configured, quint16 port);

private:
    OVOAuthLoopbackFlow(const OVOAuthAuthorizationRequest &request,
                        OVAuthorizationFlowPresenter::AuthorizationCallback callback);
    bool listen(OVError *error);
    void acceptConnections();
    void readRequest(QTcpSocket *socket);
    void answer(QTcpSocket *socket, int status, const QString &title, const QString &text);
    void handleRedirect(QTcpSocket *socket, const QUrl &target);
    void exchangeCode(const QString &code);
    void tokenAnswered(const std::optional<QByteArray> &data, int status, const std::optional<OVError> &transportError);
    void finish(const std::optional<OVOAuthAuthState> &state, const std::optional<OVError> &error);
    void stopListening();

    OVOAuthAuthorizationRequest m_request;
    OVAuthorizationFlowPresenter::AuthorizationCallback m_callback;
    QPointer<QTcpServer> m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    // The browser's connection that brought the code, answered once the exchange has ended.
    QPointer<QTcpSocket> m_pagePending;
    QUrl m_redirectURI;
    bool m_exchanging = false;
    bool m_finished = false;
    // Kept alive by itself while it runs; released once the callback has run.
    std::shared_ptr<OVOAuthLoopbackFlow> m_self;
};
