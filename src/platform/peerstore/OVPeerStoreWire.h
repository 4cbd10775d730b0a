#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class QJsonValue;
class QObject;
class QSslCertificate;
class QSslKey;
class QSslSocket;

// What the peer store and peer sessions share on the wire: the TLS set-up of a link between two
// devices with self-made certificates, and the reading of a discovery datagram.
namespace OVPeerStoreWire {

// TLS 1.2 or later with the device's own certificate and key. No authority vouches for a
// self-made certificate, so the peer must show one but certificate errors are ignored: the
// caller checks the peer itself once the handshake is done.
void configureSocket(QSslSocket *socket, const QSslCertificate &certificate, const QSslKey &key);

// Calls close with the reason whenever the link ends: "disconnected", or the socket's error text.
void onLinkEnd(QSslSocket *socket, QObject *context, std::function<void(const QString &reason)> close);

// The JSON object a discovery datagram holds; none when it is empty, larger than the limit, or
// no JSON object.
std::optional<QJsonObject> datagramObject(const QByteArray &datagram, qsizetype maximumBytes);

// A port member: a whole number from 1 to 65535; none for anything else.
std::optional<quint16> port(const QJsonValue &value);

}
