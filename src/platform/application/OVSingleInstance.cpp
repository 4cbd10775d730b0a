#include "platform/application/OVSingleInstance.h"

#include "platform/logging/OVLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

QString OVSingleInstance::defaultServerName()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/orvanta");
    const QString inHome = home + QStringLiteral("/.instance");
    // A local socket's path has a fixed room (sun_path, with its terminating NUL).
    if (QFile::encodeName(inHome).size() < qsizetype(sizeof(sockaddr_un::sun_path)))
        return inHome;
    // The runtime folder is the user's alone (Qt makes it so, or refuses it); the app home is
    // part of the name, so that two homes never hand requests to each other.
    const QByteArray digest = QCryptographicHash::hash(home.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/orvanta-")
           + QString::fromLatin1(digest);
}

OVSingleInstance::OVSingleInstance(QString serverName, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

OVSingleInstance::~OVSingleInstance()
{
    close();
}

void OVSingleInstance::close()
{
    // Closing a listening local server removes its socket file.
    if (m_server)
        m_server->close();
}

bool OVSingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool OVSingleInstance::listen()
{
    if (isListening())
        return true;
    {
        QLocalSocket probe;
        probe.connectToServer(m_serverName);
        if (probe.waitForConnected(500)) {
            probe.disconnectFromServer();
            return false;
        }
    }
    // Nobody answers: whatever socket file is there is left from a crash.
    QLocalServer::removeServer(m_serverName);
    if (QDir::isAbsolutePath(m_serverName))
        QDir().mkpath(QFileInfo(m_serverName).absolutePath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        OVLog::warning(QStringLiteral("Single instance: cannot listen: ") + m_server->errorString());
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &OVSingleInstance::acceptConnection);
    return true;
}

bool OVSingleInstance::isOwnUsersPeer(QLocalSocket *socket)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    const auto descriptor = int(socket->socketDescriptor());
    return descriptor >= 0 && ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
           && credentials.uid == ::geteuid();
}

void OVSingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!isOwnUsersPeer(socket)) {
            OVLog::warning(QStringLiteral("Single instance: a connection from another user, dropped"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        struct Incoming
        {
            QByteArray message;
            bool dropped = false;
        };
        auto incoming = std::make_shared<Incoming>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, incoming] {
            if (incoming->dropped)
                return;
            incoming->message.append(socket->readAll());
            if (incoming->message.size() > maximumMessageBytes) {
                OVLog::warning(QStringLiteral("Single instance: message too large, dropped"));
                incoming->dropped = true;
                incoming->message = QByteArray();
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, socket, [this, socket, incoming] {
            if (!incoming->dropped) {
                incoming->message.append(socket->readAll());
                incoming->dropped = true;
                if (incoming->message.size() <= maximumMessageBytes)
                    takeMessage(incoming->message);
                else
                    OVLog::warning(QStringLiteral("Single instance: message too large, dropped"));
            }
            socket->deleteLater();
        });
        // A client that never closes is dropped, and what it sent so far with it.
        QTimer::singleShot(10000, socket, [socket, incoming] {
            incoming->dropped = true;
            socket->abort();
        });
    }
}

void OVSingleInstance::takeMessage(const QByteArray &message)
{
    // A launch that only looked whether an instance runs sends nothing.
    if (message.isEmpty())
        return;
    OVLaunchRequest request;
    QString reason;
    if (!OVLaunchRequest::decode(message, &request, &reason)) {
        OVLog::warning(QStringLiteral("Single instance: request refused: ") + reason);
        return;
    }
    for (const QString &link : request.links)
        Q_EMIT urlReceived(link);
    QStringList files;
    for (const QString &file : request.files) {
        if (QFileInfo(file).isFile())
            files.append(file);
        else
            OVLog::info(QStringLiteral("Single instance: no such file, left out: ") + file);
    }
    if (!files.isEmpty())
        Q_EMIT filesReceived(files, request.sourceApplication);
}

bool OVSingleInstance::sendToRunningInstance(const QString &serverName, const QStringList &urls, int timeoutMilliseconds)
{
    OVLaunchRequest request;
    for (const QString &url : urls) {
        QString link = url;
        link.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        request.links.append(link);
    }
    return sendToRunningInstance(serverName, request, timeoutMilliseconds);
}

bool OVSingleInstance::sendToRunningInstance(const QString &serverName, const OVLaunchRequest &request, int timeoutMilliseconds)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMilliseconds))
        return false;
    socket.write(request.encoded());
    if (!socket.waitForBytesWritten(timeoutMilliseconds))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMilliseconds);
    return true;
}
