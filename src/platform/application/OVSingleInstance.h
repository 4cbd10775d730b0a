#pragma once

#include "platform/application/OVLaunchRequest.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSocketNotifier;

// One running app per user and app home. The first instance listens on a local socket; a later
// launch (the desktop starting "orvanta orvanta://..." for a link, or "orvanta FILE" for a file
// handed to the app) sends its request (OVLaunchRequest) to it and quits.
//
// The socket lives inside the app home, which only its user can enter, so two homes never hand
// requests to each other; a connection from another user's process is dropped all the same.
// What arrives is limited in size and must be a well-formed request as a whole, or none of it is
// taken; of its files only those that exist as files when it arrives are passed on. Main thread.
//
// The socket is a plain AF_UNIX stream socket served through socket notifiers, not Qt Network's
// local sockets: the first screen would otherwise wait for Qt Network to be mapped. What goes
// over it is what those sockets carry (the encoded request, then the sender closes), at the same
// path with the same access (only the user may connect), so launches of either kind understand
// each other.
class OVSingleInstance : public QObject
{
    Q_OBJECT
public:
    // The socket path for the current user and app home: ".instance" in the app home, or, where
    // that path is too long for a local socket, a name of the user's runtime folder made from it.
    static QString defaultServerName();

    explicit OVSingleInstance(QString serverName = defaultServerName(), QObject *parent = nullptr);
    ~OVSingleInstance() override;

    // Starts listening unless another instance already does. A socket left behind by a crashed
    // instance is taken over. True when this process is now the primary instance.
    bool listen();
    bool isListening() const;
    // Stops listening and removes the socket, so the next launch starts at once (also done when
    // the object goes away).
    void close();
    const QString &serverName() const { return m_serverName; }

    // Hands the request to the running instance; false when none answers.
    static bool sendToRunningInstance(const QString &serverName, const OVLaunchRequest &request, int timeoutMilliseconds = 3000);
    // The same for app links alone (line breaks in them are dropped).
    static bool sendToRunningInstance(const QString &serverName, const QStringList &urls, int timeoutMilliseconds = 3000);

    static constexpr int maximumMessageBytes = 64 * 1024;
    static constexpr int maximumUrlCount = OVLaunchRequest::maximumItemCount;

Q_SIGNALS:
    // One signal per app link received from another launch, on the GUI thread.
    void urlReceived(const QString &url);
    // The existing files of a request from another launch, with its source application (empty
    // when it named none); not sent when none of its files exists.
    void filesReceived(const QStringList &files, const QString &sourceApplication);

private:
    class Connection;

    bool bindSocket(const QByteArray &path);
    void acceptConnection();
    void takeMessage(const QByteArray &message);
    static bool isOwnUsersPeer(int descriptor);

    QString m_serverName;
    // The socket file's path once listening, removed again by close().
    QByteArray m_socketPath;
    int m_listenDescriptor = -1;
    std::unique_ptr<QSocketNotifier> m_listenNotifier;
};
