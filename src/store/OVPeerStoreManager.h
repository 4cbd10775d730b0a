#pragma once

#include <QObject>
#include <QString>

// The one peer-to-peer store manager: starting the store for a signed-in user with the store
// switched on and a shared key, and the number of connected peers the shell shows.
class OVPeerStoreManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int connectedPeersCount READ connectedPeersCount WRITE setConnectedPeersCount NOTIFY connectedPeersCountChanged)
public:
    static OVPeerStoreManager *shared();
    static void resetShared();

    // Posted without object when a briefing page changed a form file of its flight folder; user
    // info "peerStoreID", "briefingPeerStoreID", "fileName", "templateFileName", "formDataArray".
    static QString peerStoreUpdatedArincDocument() { return QStringLiteral("peerStoreUpdatedArincDocument"); }
    static QString peerStoreSynchronizeProgressUpdated() { return QStringLiteral("peerStoreSynchronizeProgressUpdated"); }
    static QString peerStoreSynchronizeFinished() { return QStringLiteral("peerStoreSynchronizeFinished"); }
    QString arincDocumentIDAttributeName() const { return QStringLiteral("arincDocumentID"); }

    // With a signed-in user, the store enabled and a non-empty shared key: starts the store's
    // synchronisation (initialising the store first when it does not exist yet).
    void start();
    bool hasStoreInstance() const { return m_hasInstance; }
    bool isSyncActive() const { return m_syncActive; }
    void stopSync();

    int connectedPeersCount() const { return m_connectedPeersCount; }
    void setConnectedPeersCount(int count);

Q_SIGNALS:
    void connectedPeersCountChanged(int count);
    void syncActiveChanged(bool active);

private:
    OVPeerStoreManager();
    void setSyncActive(bool active);

    bool m_hasInstance = false;
    bool m_syncActive = false;
    int m_connectedPeersCount = 0;
};
