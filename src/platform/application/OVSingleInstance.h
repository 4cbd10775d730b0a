#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// One running app per user and app home. The first instance listens on a local socket; a later
// launch (the desktop starting "orvanta orvanta://..." for a link) hands its URLs to it and quits.
// Only the user's own processes can connect, and what arrives is limited in size and count.
class OVSingleInstance : public QObject
{
    Q_OBJECT
public:
    // The socket name for the current user and app home.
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

    // Hands the URLs to the running instance; false when none answers.
    static bool sendToRunningInstance(const QString &serverName, const QStringList &urls, int timeoutMilliseconds = 3000);

    static constexpr int maximumMessageBytes = 64 * 1024;
    static constexpr int maximumUrlCount = 16;

Q_SIGNALS:
    // One signal per URL received from another launch, on the GUI thread.
    void urlReceived(const QString &url);

private:
    void acceptConnection();

    QString m_serverName;
    QLocalServer *m_server = nullptr;
};
