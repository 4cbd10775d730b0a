#pragma once

#include "platform/peerstore/OVPeerStoreHandle.h"
#include "store/briefings/OVPeerStoreBriefingRowNames.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class OVBriefingWorkflow;
class OVDispatchQueue;
class OVPeerStoreBriefingManager;
class OVPeerStoreBriefingRowWriter;
class OVPeerStoreBriefingTimeoutWorkItem;
struct OVPeerStoreAttachmentFetchEvent;

// Offering and receiving a briefing that another device activated: the decision whether to take
// it at once or ask, the offer (one on screen at a time, each row key offered once until it is
// answered), the wait for the row's package, the fetch with its progress and time-out, the flight
// it holds in the receipts until its import has ended, and the hand-over of the written package
// to the import. Applying rows and warning about newer versions stay the briefing manager's.
// Owned by the briefing manager; main thread unless said otherwise.
class OVPeerStoreBriefingReceiver : public QObject, public OVPeerStoreBriefingRowNames
{
    Q_OBJECT
public:
    // Test seams: the pause between the reads of a row that lacks its attachment, and the time the
    // fetch of a package may take.
    static constexpr int receiveWaitReads = 24;
    static constexpr int receiveWaitPauseMs = 1500;
    static constexpr int receiveTimeoutMs = 60000;

    OVPeerStoreBriefingReceiver(OVPeerStoreBriefingManager &manager, std::shared_ptr<OVPeerStoreBriefingRowWriter> rows);
    ~OVPeerStoreBriefingReceiver() override;

    void handlePeerActivatedBriefing(const QVariantMap &peerStoreValues);
    void presentReceiveBriefingPrompt(const QVariantMap &peerStoreValues);
    void showReceiveBriefingConfirmation(const QVariantMap &peerStoreValues);
    void receiveBriefingPackageUsingLatestPeerStoreRow(const QString &peerStoreDocumentID, const QVariantMap &snapshotValues);
    void receiveBriefingPackage(const QVariantMap &peerStoreValues);
    void handleAttachmentFetchEvent(const OVPeerStoreAttachmentFetchEvent &event, const QVariantMap &peerStoreValues);
    void clearReceiveBriefingGates(const QVariantMap &peerStoreValues);
    bool isReceiveGateKeySet(const QString &key) const { return m_receiveBriefingPromptGateKeys.contains(key); }
    // ovID U+001E serverPath; else "_id"; else a new UUID.
    static QString receiveBriefingGateKey(const QVariantMap &peerStoreValues);

    // ---- The workflow and its time-out ------------------------------------------------------------
    // Any thread; the work runs on the main queue: the time-out is cancelled, the overlay taken
    // down and the workflow cancelled.
    void cancelActiveBriefingWorkflow();
    OVBriefingWorkflow *activeBriefingWorkflow() const { return m_activeBriefingWorkflow.data(); }
    void setActiveBriefingWorkflow(OVBriefingWorkflow *workflow) { m_activeBriefingWorkflow = workflow; }
    // Starts the receive time-out (replacing one pending) on its own queue.
    void scheduleReceiveBriefingPackageTimeout(int milliseconds, std::function<void()> timeout);
    bool hasPendingReceiveBriefingPackageTimeout() const;

private:
    void scheduleReceiveBriefingPackageTimeout();
    void cancelReceiveBriefingPackageTimeout();
    // Cancels the pending time-out and makes item (may be null) the pending one, on its queue.
    void replaceReceiveBriefingPackageTimeout(std::shared_ptr<OVPeerStoreBriefingTimeoutWorkItem> item);
    // One road per flight: false when a briefing transfer holds the row's flight.
    bool takeReceipt(const QVariantMap &peerStoreValues);
    void releaseReceipt(const QVariantMap &peerStoreValues);
    void releaseReceiptOfRow(const QString &rowID);

    OVPeerStoreBriefingManager &m_manager;
    std::shared_ptr<OVPeerStoreBriefingRowWriter> m_rows;
    QPointer<OVBriefingWorkflow> m_activeBriefingWorkflow;
    std::unique_ptr<OVDispatchQueue> m_receiveBriefingPackageTimeoutQueue;
    std::shared_ptr<OVPeerStoreBriefingTimeoutWorkItem> m_receiveBriefingPackageTimeoutWorkItem; // on its queue
    QSet<QString> m_receiveBriefingPromptGateKeys;
    std::optional<QString> m_currentReceiveBriefingConfirmationGateKey;
    std::optional<QString> m_activeReceiveBriefingPackageGateKey;
    std::shared_ptr<OVPeerStoreHandle> m_receiveFetchHandle; // the store goes on fetching while it is held
    // Row id -> the flight it holds in the receipts, from the fetch to the end of its import.
    QHash<QString, QString> m_receiptFlights;
    QString m_importingReceiptRow; // the row whose package is with the import
    quint64 m_currentReceiveBriefingConfirmationAlert = 0; // the offer on screen, 0 when none
    quint64 m_nextConfirmationAlert = 1;
};
