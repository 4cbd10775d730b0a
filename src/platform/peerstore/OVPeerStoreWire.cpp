/*
 * Helpers for both ends of a peer link: two functions prepare a TLS socket and report its end, and
 * two read values out of untrusted discovery JSON, returning nothing when a value does not fit.
 */
#include "OVPeerStoreWire.h"

#include "platform/foundation/OVNetworkSignals.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>

namespace OVPeerStoreWire {

// Must run before the handshake starts, since the configuration takes effect there.
void configureSocket(QSslSocket *socket, const QSslCertificate &certificate, const QSslKey &key)
{
    QSslConfiguration configuration = socket->sslConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // Asks the other side for its certificate even when this end is the server, without failing
    // the handshake over its verification.
    configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    socket->setSslConfiguration(configuration);
    OVNetworkSignals::connect(socket, "sslErrors(QList<QSslError>)", socket, [socket] { socket->ignoreSslErrors(); });
}

// A remote close usually raises both signals, so close can run twice for one link and must
// tolerate that.
void onLinkEnd(QSslSocket *socket, QObject *context, std::function<void(const QString &reason)> close)
{
    OVNetworkSignals::connect(socket, "disconnected()", context, [close] { close(QStringLiteral("disconnected")); });
    OVNetworkSignals::connect(socket, "errorOccurred(QAbstractSocket::SocketError)", context,
                              [guard = QPointer<QSslSocket>(socket), close] {
                                  close(guard ? guard->errorString() : QStringLiteral("socket error"));
                              });
}

std::optional<QJsonObject> datagramObject(const QByteArray &datagram, qsizetype maximumBytes)
{
    // Tested before parsing, so an oversized datagram costs no JSON work.
    if (datagram.isEmpty() || datagram.size() > maximumBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(datagram, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<quint16> port(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range test comes first, so the cast to int cannot overflow. 80.5 becomes 80, differs and
    // is refused; the string "80" already failed isDouble().
    if (number < 1 || number > 65535 || number != double(int(number)))
        return std::nullopt;
    return quint16(number);
}

}
