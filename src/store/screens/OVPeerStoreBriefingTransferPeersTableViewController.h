#pragma once

#include "platform/peerstore/OVPeerStorePresence.h"
#include "store/transfers/OVPeerStoreBriefingTransferManager.h"

#include <QDialog>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class OVClockTimer;
class OVNavigationController;
class OVPeerStoreHandle;
class QListWidget;

// "Transfer active briefing to": the sheet in which the user picks the device that is to receive
// the active briefing through the peer-to-peer store. One row per remote address (the first peer
// of an address wins), labelled with the device name. A tap hands the peer to the store's transfer
// manager, which sends the briefing, and closes the sheet; the sheet also closes by itself when the
// last peer leaves. Observing starts 0.5 s after the screen is made (measured on OVClock); without
// a store instance the list stays empty and a line is logged.
//
// Main thread: presence changes are delivered on it, so the list is replaced where the table
// reads it.
class OVPeerStoreBriefingTransferPeersTableViewController : public QWidget
{
    Q_OBJECT
public:
    static constexpr int observingDelayMilliseconds = 500;

    explicit OVPeerStoreBriefingTransferPeersTableViewController(QWidget *parent = nullptr);
    ~OVPeerStoreBriefingTransferPeersTableViewController() override;

    const QList<OVPeerStorePeer> &peerStorePeers() const { return m_peerStorePeers; }
    bool isObservingPeers() const { return bool(m_observer); }
    QLabel *messageLabel() const { return m_messageLabel; }
    OVPeerStoreBriefingTransferManager *transferManager() const { return m_transferManager; }
    void setTransferManager(OVPeerStoreBriefingTransferManager *manager) { m_transferManager = manager; }
    QListWidget *tableView() const { return m_tableView; }
    QDialog *sheet() const { return m_sheet; }
    int reloadCount() const { return m_reloadCount; }

    void startObservingPeers();
    void presenceDidChange(const OVPeerStorePresenceGraph &graph);
    void didSelectRow(int row);
    // Presents the screen as a 450 x 350 form sheet with a close button; returns the sheet.
    QDialog *showFrom(QWidget *presentingViewController);
    // The target picker of a briefing's transfer: a new screen for the manager shown from the
    // widget (none when it cannot show there).
    static void presentForTransfer(OVPeerStoreBriefingTransferManager *manager, QWidget *from);
    void closeAction();
    void customizeAppearance();

Q_SIGNALS:
    void dismissed();

private:
    void setupTableView();
    void reloadData();
    void dismiss();

    QList<OVPeerStorePeer> m_peerStorePeers;
    std::shared_ptr<OVPeerStoreHandle> m_observer;
    QPointer<QLabel> m_messageLabel;
    QPointer<OVPeerStoreBriefingTransferManager> m_transferManager;
    QListWidget *m_tableView = nullptr;
    OVClockTimer *m_startTimer = nullptr;
    QPointer<OVNavigationController> m_navigationController;
    QPointer<QDialog> m_sheet;
    int m_reloadCount = 0;
};
