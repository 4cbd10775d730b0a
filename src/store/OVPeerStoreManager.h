#pragma once

#include "core/OVPeerStoreNames.h"
#include "platform/peerstore/OVPeerStore.h"
#include "store/OVPeerStoreManagerHooks.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class OVPeerStoreCollectionManager;
class OVPeerStoreCollectionManager;
class OVPeerStoreBriefingTransfers;

// The one owner of the peer-to-peer store. It runs the store while a user is signed in and the
// store switch is on with a shared key: it opens the instance once per process (app id and shared
// key from the settings, the key only from the secret store and never logged), starts its sync,
// makes the five collection managers, counts the remote peers and tells the screens. It follows
// login and logout, the store switch, the end of a server synchronisation (fed in by the app
// core) and the Bluetooth state, and turns the radio session and TCP mode off and on through its
// hooks.
//
// Main thread: every entry point except start(), which may be called from any thread (it queues
// its work on the main thread). Opening the instance runs queued after start() returns, so a
// second start() meanwhile does nothing and a logout or switch-off meanwhile stops the store as
// soon as the opening has finished.
class OVPeerStoreManager : public QObject, public OVPeerStoreNames
{
    Q_OBJECT
    Q_PROPERTY(int connectedPeersCount READ connectedPeersCount WRITE setConnectedPeersCount NOTIFY connectedPeersCountChanged)
public:
    static OVPeerStoreManager *shared();
    static void resetShared();
    ~OVPeerStoreManager() override;

    // The names of its notifications, their user-info keys, its settings and collections are
    // OVPeerStoreNames's (inherited).

    // The collections stop() evicts from the local store, in this order.
    static QStringList evictedCollectionNames();

    // With a signed-in user, the store enabled and a non-empty shared key: opens the store (once)
    // or restarts its sync when it is inactive.
    void start();
    // Ends the collections, presence and sync, evicts the shared collections and drops the
    // instance. Waits for nothing: see stopAfterInitialization().
    void stop();
    // Stops now, or, while the instance is being opened, right after that.
    void stopAfterInitialization();
    void reloadPeerStoreCollections();
    // Stop, clear the folder of documents received from the store, start, then the completion.
    void restartPeerStoreCollections(std::function<void()> completionHandler = {});

    // The app core's background handling: sync off, instance and managers kept.
    void stopSync();

    // A change of the synchronisation's state: "old" and "new" integers (2 is synchronising).
    void syncStateDidChange(const QVariantMap &change);
    // The last "new" state fed to syncStateDidChange (0 before any).
    int lastSyncState() const { return m_lastSyncState; }

    bool hasStoreInstance() const { return bool(m_peerStore); }
    OVPeerStore *peerStore() const { return m_peerStore.get(); }
    bool isSyncActive() const { return m_peerStore && m_peerStore->isSyncActive(); }
    bool isPeerStoreInitializing() const;
    bool peerStoreIsConnected() const { return m_connectedPeersCount > 0; }
    int connectedPeersCount() const { return m_connectedPeersCount; }
    void setConnectedPeersCount(int count);

    // The briefings collection's manager; its full form (OVPeerStoreBriefingManager) is made by
    // its maker (OVPeerStoreCollectionMakers).
    OVPeerStoreCollectionManager *peerStoreBriefingManager() const { return m_briefingManager.get(); }
    // Made by its maker (OVPeerStoreCollectionMakers); the full form is
    // OVPeerStoreBriefingTransferManager.
    OVPeerStoreBriefingTransfers *peerStoreBriefingTransferManager() const { return m_transferManager.get(); }

    // The presence handler: counts the remote peers and tells every change of the count.
    void handlePresenceChange(const OVPeerStorePresenceGraph &graph);

    // Not owned; null removes them.
    static void setHooks(OVPeerStoreManagerHooks *hooks);
    static OVPeerStoreManagerHooks *hooks();
    static void setBluetoothAuthorizationSource(std::function<OVBluetoothAuthorization()> source);
    static OVBluetoothAuthorization bluetoothAuthorization();
    // Where and how the instance is opened; by default from the settings (see storeConfiguration).
    static void setConfigurationProvider(std::function<OVPeerStore::Configuration(const QString &appID, const QByteArray &sharedKey)> provider);
    static OVPeerStore::Configuration storeConfiguration(const QString &appID, const QByteArray &sharedKey);
    // Sees every statement stop() runs; an error it returns stands for the statement's failure.
    static void setStatementInterceptor(std::function<std::optional<OVError>(const QString &statement)> interceptor);

Q_SIGNALS:
    void connectedPeersCountChanged(int count);
    void syncActiveChanged(bool active);
    void initializationFinished(bool opened);
    // Every change fed to syncStateDidChange, as it came.
    void syncStateChangeReceived(const QVariantMap &change);

private:
    OVPeerStoreManager();
    void initializePeerStore();
    void finishInitialization();
    void createSubManagers();
    void setUpCollections();
    void observePeers();
    void restartSync();
    void showConnectionSnackbar();
    void showBluetoothPermissionAlert();
    void preferenceDidChange(const QString &key);
    void peerStoreSwitchedOn();
    void peerStoreSwitchedOff();
    void runStatement(const QString &statement);
    void setSyncActive(bool active);

    std::unique_ptr<OVPeerStore> m_peerStore;
    mutable QMutex m_initGuard; // guards m_isInitializing only
    bool m_isInitializing = false;
    bool m_initTaskRunning = false; // main thread
    QList<std::function<void()>> m_afterInitialization;
    bool m_loggedMissingAppID = false;
    bool m_syncActive = false;
    // The store switch as last seen: only a change from on to off is a switch-off.
    bool m_peerStoreWasOn = false;

    std::unique_ptr<OVPeerStoreCollectionManager> m_briefingManager;
    std::unique_ptr<OVPeerStoreCollectionManager> m_briefingDocumentManager;
    std::unique_ptr<OVPeerStoreCollectionManager> m_arincDocumentManager;
    std::unique_ptr<OVPeerStoreCollectionManager> m_arincDocumentXMLManager;
    std::unique_ptr<OVPeerStoreBriefingTransfers> m_transferManager;
    std::shared_ptr<OVPeerStoreHandle> m_observer;
    int m_connectedPeersCount = 0;
    int m_lastSyncState = 0;
};
