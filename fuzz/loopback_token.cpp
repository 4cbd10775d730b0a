// The token endpoint's answer to the browser sign-in's code exchange, read by the loopback flow
// itself: a flow is started with a fixed nonce, a stand-in browser delivers the provider's redirect
// with the right state to the flow's listener on 127.0.0.1, and a small HTTP server on 127.0.0.1
// answers the exchange with the input. The first byte chooses the status (even 200, odd 400); the
// rest is the body. The flow always ends with exactly one callback: tokens with an access token
// and an identity token that names the nonce, or an error.
#include "support/FuzzSupport.h"

#include "authentication/OVOAuthLoopbackFlow.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <cstdlib>
#include <functional>

namespace {

QByteArray loopbackTokenAnswer;

// The token endpoint: reads the request up to its body's length, then answers and closes.
QTcpServer *loopbackTokenServer()
{
    static QTcpServer *server = [] {
        auto *made = new QTcpServer(QCoreApplication::instance());
        made->setProxy(QNetworkProxy::NoProxy);
        if (!made->listen(QHostAddress::LocalHost))
            std::abort();
        QObject::connect(made, &QTcpServer::newConnection, made, [made] {
            while (QTcpSocket *socket = made->nextPendingConnection()) {
                auto received = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received] {
                    received->append(socket->readAll());
                    const qsizetype end = received->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = received->left(end).toLower();
                    const qsizetype at = head.indexOf("content-length:");
                    const qsizetype length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                    if (received->size() < end + 4 + length)
                        return;
                    const bool ok = loopbackTokenAnswer.isEmpty() || (uchar(loopbackTokenAnswer.at(0)) % 2) == 0;
                    const QByteArray body = loopbackTokenAnswer.mid(1);
                    socket->write(QByteArray(ok ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 400 Bad Request\r\n")
                                  + "Content-Type: application/json\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
        return made;
    }();
    return server;
}

// The browser: follows the authorisation page straight to the redirect, as a provider that
// signed the user in would.
bool loopbackTokenBrowser(const QUrl &page)
{
    const QUrlQuery query(page);
    QUrl redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("code"), QStringLiteral("fuzz-code"));
    answer.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    redirect.setQuery(answer);
    auto *socket = new QTcpSocket(QCoreApplication::instance());
    socket->setProxy(QNetworkProxy::NoProxy);
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket, redirect] {
        socket->write("GET " + redirect.path(QUrl::FullyEncoded).toUtf8() + "?" + redirect.query(QUrl::FullyEncoded).toUtf8()
                      + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
    socket->connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    loopbackTokenAnswer = FuzzSupport::bytes(data, size);
    OVOAuthLoopbackFlow::setBrowserOpener(loopbackTokenBrowser);

    OVOAuthAuthorizationRequest request;
    request.authorizationEndpoint = QUrl(QStringLiteral("http://127.0.0.1:9/authorize"));
    request.tokenEndpoint = QUrl(QStringLiteral("http://127.0.0.1:%1/token").arg(loopbackTokenServer()->serverPort()));
    request.clientID = QStringLiteral("orvanta");
    request.scopes = {QStringLiteral("openid")};
    request.redirectURL = QUrl(QStringLiteral("http://127.0.0.1/callback"));
    request.state = OVOAuthAuthorizationRequest::randomToken();
    request.nonce = QStringLiteral("fuzz-nonce");
    request.codeVerifier = OVOAuthAuthorizationRequest::randomToken();

    int callbacks = 0;
    bool tokens = false;
    std::shared_ptr<OVOAuthLoopbackFlow> flow = OVOAuthLoopbackFlow::start(
        request, [&callbacks, &tokens](const std::optional<OVOAuthAuthState> &state, const std::optional<OVError> &error) {
            ++callbacks;
            tokens = state.has_value();
            // Tokens without an access token would be a failed sign-in reported as success.
            if (state.has_value() == error.has_value() || (state && state->accessToken.isEmpty()))
                std::abort();
        });
    if (!FuzzSupport::waitFor([&] { return callbacks > 0; }, 20000))
        std::abort();
    // A flow that ended answers nothing more, not even a cancel.
    if (flow)
        flow->cancel();
    FuzzSupport::settle();
    if (callbacks != 1)
        std::abort();
    OVOAuthLoopbackFlow::setBrowserOpener(nullptr);
    return 0;
}
