#include "platform/application/OVSingleInstance.h"

#include "platform/logging/OVLog.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Where a server name puts the socket: an absolute name is the path itself, any other lives in
// the temporary folder (as Qt's local sockets place a bare name).
QByteArray socketPathOf(const QString &serverName)
{
    if (QDir::isAbsolutePath(serverName))
        return QFile::encodeName(serverName);
    return QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + serverName);
}

bool fillAddress(const QByteArray &path, sockaddr_un *address)
{
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() + 1 > qsizetype(sizeof(address->sun_path)))
        return false;
    std::copy_n(path.constData(), path.size(), address->sun_path);
    return true;
}

// Waits for the descriptor to be ready for `events`; false once the deadline has passed.
bool waitForDescriptor(int descriptor, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd entry{descriptor, events, 0};
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// A connected client socket for the path, or -1 when nobody listens there (now, or within the
// time while the server's queue of connections is full).
int connectToPath(const QByteArray &path, int timeoutMilliseconds)
{
    sockaddr_un address;
    if (!fillAddress(path, &address))
        return -1;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return -1;
    const QDeadlineTimer deadline(timeoutMilliseconds);
    for (;;) {
        if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0)
            return descriptor;
        if (errno == EINTR)
            continue;
        // A local stream socket connects at once, or says its server's queue is full for now.
        if (errno == EAGAIN && !deadline.hasExpired()) {
            ::poll(nullptr, 0, 5);
            continue;
        }
        ::close(descriptor);
        return -1;
    }
}

bool writeAll(int descriptor, const QByteArray &bytes, const QDeadlineTimer &deadline)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t sent = ::send(descriptor, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (sent > 0) {
            written += sent;
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && errno == EAGAIN) {
            if (!waitForDescriptor(descriptor, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

}

// One accepted connection: it reads what the other launch sends until that launch closes, then
// hands the whole message over. Too much, or nothing closed within ten seconds, and what came
// is dropped with the connection.
class OVSingleInstance::Connection : public QObject
{
public:
    Connection(int descriptor, OVSingleInstance *owner)
        : QObject(owner), m_descriptor(descriptor), m_owner(owner), m_notifier(descriptor, QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this] { readAvailable(); });
        QTimer::singleShot(10000, this, [this] { finish(); });
    }
    ~Connection() override { ::close(m_descriptor); }

private:
    void readAvailable()
    {
        char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = ::read(m_descriptor, buffer, sizeof buffer);
            if (got > 0) {
                m_message.append(buffer, got);
                if (m_message.size() > maximumMessageBytes) {
                    OVLog::warning(QStringLiteral("Single instance: message too large, dropped"));
                    finish();
                    return;
                }
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && errno == EAGAIN)
                return;
            // The other launch has closed (or its connection broke): what it sent is complete.
            const QByteArray message = m_message;
            finish();
            m_owner->takeMessage(message);
            return;
        }
    }

    void finish()
    {
        m_notifier.setEnabled(false);
        m_message = QByteArray();
        deleteLater();
    }

    int m_descriptor;
    OVSingleInstance *m_owner;
    QSocketNotifier m_notifier;
    QByteArray m_message;
};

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
    if (m_listenDescriptor < 0)
        return;
    m_listenNotifier.reset();
    ::close(m_listenDescriptor);
    m_listenDescriptor = -1;
    ::unlink(m_socketPath.constData());
    m_socketPath.clear();
}

bool OVSingleInstance::isListening() const
{
    return m_listenDescriptor >= 0;
}

bool OVSingleInstance::listen()
{
    if (isListening())
        return true;
    const QByteArray path = socketPathOf(m_serverName);
    const int probe = connectToPath(path, 500);
    if (probe >= 0) {
        ::close(probe);
        return false;
    }
    // Nobody answers: whatever socket file is there is left from a crash.
    ::unlink(path.constData());
    if (QDir::isAbsolutePath(m_serverName))
        QDir().mkpath(QFileInfo(m_serverName).absolutePath());
    if (!bindSocket(path))
        return false;
    m_socketPath = path;
    m_listenNotifier = std::make_unique<QSocketNotifier>(m_listenDescriptor, QSocketNotifier::Read);
    connect(m_listenNotifier.get(), &QSocketNotifier::activated, this, &OVSingleInstance::acceptConnection);
    return true;
}

// The socket is bound under a name of its own beside its place, the user's alone from the moment
// it is there (its mode is set before it is bound), and moved into place only once it listens: at
// no moment can another user connect to it, and a launch at the same moment never finds a socket
// there that does not answer yet. The name is a random one, which nobody else can have made ready.
bool OVSingleInstance::bindSocket(const QByteArray &path)
{
    const auto refuse = [](const QString &reason) {
        OVLog::warning(QStringLiteral("Single instance: cannot listen: ") + reason);
        return false;
    };
    sockaddr_un address;
    if (!fillAddress(path, &address) || !fillAddress(path + ".new-XXXXXXXX", &address))
        return refuse(QStringLiteral("the socket path is too long"));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (::fchmod(descriptor, S_IRWXU) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::close(descriptor);
        return refuse(reason);
    }
    QByteArray bound;
    bool isBound = false;
    for (int attempt = 0; attempt < 4 && !isBound; ++attempt) {
        bound = path + ".new-" + QByteArray::number(QRandomGenerator::system()->generate(), 36).rightJustified(8, '0');
        fillAddress(bound, &address);
        isBound = ::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
        if (!isBound && errno != EADDRINUSE)
            break;
    }
    if (!isBound || ::listen(descriptor, 50) != 0 || ::rename(bound.constData(), path.constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::close(descriptor);
        if (isBound)
            ::unlink(bound.constData());
        return refuse(reason);
    }
    m_listenDescriptor = descriptor;
    return true;
}

bool OVSingleInstance::isOwnUsersPeer(int descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::geteuid();
}

void OVSingleInstance::acceptConnection()
{
    for (;;) {
        const int descriptor = ::accept4(m_listenDescriptor, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (!isOwnUsersPeer(descriptor)) {
            OVLog::warning(QStringLiteral("Single instance: a connection from another user, dropped"));
            ::close(descriptor);
            continue;
        }
        new Connection(descriptor, this);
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
    const QDeadlineTimer deadline(timeoutMilliseconds);
    const int descriptor = connectToPath(socketPathOf(serverName), timeoutMilliseconds);
    if (descriptor < 0)
        return false;
    // The running instance reads until this side closes.
    const bool sent = writeAll(descriptor, request.encoded(), deadline);
    ::close(descriptor);
    return sent;
}
