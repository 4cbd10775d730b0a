#include "platform/application/OVSingleInstance.h"

#include "platform/logging/OVLog.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

QString OVSingleInstance::defaultServerName()
{
    // The app home is part of the name, so that two homes (tests, a second user account) never
    // hand links to each other.
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/orvanta");
    const QByteArray user = qgetenv("USER");
    const QByteArray digest = QCryptographicHash::hash(user + '\n' + home.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("orvanta-") + QString::fromLatin1(digest);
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

void OVSingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        auto finish = [this, socket, buffer] {
            if (buffer->isNull())
                return;
            const QList<QByteArray> lines = buffer->split('\n');
            *buffer = QByteArray();
            int count = 0;
            for (const QByteArray &line : lines) {
                const QString url = QString::fromUtf8(line).trimmed();
                if (url.isEmpty())
                    continue;
                if (++count > maximumUrlCount)
                    break;
                Q_EMIT urlReceived(url);
            }
        };
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > maximumMessageBytes) {
                OVLog::warning(QStringLiteral("Single instance: message too large, dropped"));
                buffer->clear();
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, socket, [socket, buffer, finish] {
            buffer->append(socket->readAll());
            if (buffer->size() <= maximumMessageBytes)
                finish();
            socket->deleteLater();
        });
        // A client that never closes is dropped.
        QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
    }
}

bool OVSingleInstance::sendToRunningInstance(const QString &serverName, const QStringList &urls, int timeoutMilliseconds)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMilliseconds))
        return false;
    QByteArray message;
    for (const QString &url : urls) {
        QString line = url;
        line.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        message += line.toUtf8() + '\n';
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMilliseconds))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMilliseconds);
    return true;
}
