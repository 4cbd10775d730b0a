#pragma once

#include "platform/peerstore/OVPeerStorePresence.h"

#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

class OVPeerStoreHandle;
class QAction;
class QListWidget;
class QToolButton;
struct OVNotification;

// "Connected Devices": the devices the peer-to-peer store sees now, one row per remote address
// (the first peer of an address wins) with the device name and, below "Connected via: ", one line
// per transport this device shares with it. Follows the store's presence while the screen lives;
// without a store instance the list stays empty. The reload button restarts the live queries of
// the store's collections and leaves the list alone. Main thread: presence changes are delivered
// on it, so the list is replaced where the table reads it.
class OVPeerStorePeersTableViewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVPeerStorePeersTableViewController(QWidget *parent = nullptr);
    ~OVPeerStorePeersTableViewController() override;

    const QList<OVPeerStorePeer> &peers() const { return m_peers; }
    const std::optional<OVPeerStorePeer> &localPeer() const { return m_localPeer; }
    bool isObservingPeers() const { return bool(m_observer); }
    QListWidget *tableView() const { return m_tableView; }
    QAction *reloadButton() const { return m_reloadButton; }
    QToolButton *reloadToolButton() const { return m_reloadToolButton; }

    // The detail line of a row: "Connected via: " and a line per matching connection.
    static QString connectionText(const OVPeerStorePeer &peer, const std::optional<OVPeerStorePeer> &localPeer);

    void startObservingPeers();
    void presenceDidChange(const OVPeerStorePresenceGraph &graph);
    void reloadAction();
    void customizeAppearance();

private:
    void setupReloadButton();
    void setupTableView();
    void reloadData();

    QListWidget *m_tableView = nullptr;
    QList<OVPeerStorePeer> m_peers;
    std::shared_ptr<OVPeerStoreHandle> m_observer;
    QAction *m_reloadButton = nullptr;
    QToolButton *m_reloadToolButton = nullptr;
    std::optional<OVPeerStorePeer> m_localPeer;
};
