/*
 * Binds a short-lived socket to port 0, so that the system picks the number, and reads it before
 * the socket closes.
 */
#include "support/FreePorts.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QUdpSocket>

namespace FreePorts {

quint16 tcp()
{
    QTcpServer probe;
    probe.setProxy(QNetworkProxy::NoProxy);
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

quint16 udp()
{
    QUdpSocket probe;
    probe.setProxy(QNetworkProxy::NoProxy);
    return probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : 0;
}

}
