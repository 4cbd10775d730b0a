#pragma once

#include "platform/peerstore/OVPeerStore.h"
#include "store/OVPeerStoreBriefingTransfers.h"
#include "transfer/devices/OVBriefingTransferHandler.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
struct OVContextSaveInfo;

// Hands the active briefing to one chosen device of the crew through the store's collection
// "OrvantaBriefingTransfers", and takes the briefings other devices hand to this one.
//
// One row per briefing version ("<ovID>-<serverPath>") carries the packed briefing as an
// attachment and its descriptor; both devices move it on by writing its status: the sender
// inserts "pending", the receiver answers "declined" with a reason, or "accepted" once the
// package is stored and handed to the import, and "completed" once the import saved the briefing.
// Completed rows go 5 s later (measured on OVClock). The sender reports success only on
// "completed", so an import that fails is never shown as a success.
//
// A device reacts only to rows whose receiver or sender key is its own store peer key; without a
// store instance that key is empty and matches nothing. A decline or completion ends only the
// workflow (overlay) of its own transfer, once: rows left over from earlier hand-overs do not end
// later ones.
//
// Made by the store manager through its hooks. Main thread only: rows, presence changes and
// fetch events are delivered there; statements run on the store's workers.
class OVPeerStoreBriefingTransferManager : public OVBriefingTransferHandler, public OVPeerStoreBriefingTransfers
{
    Q_OBJECT
public:
    using Values = QVariantMap;

    explicit OVPeerStoreBriefingTransferManager(OVPeerStore *peerStore, QObject *parent = nullptr);
    ~OVPeerStoreBriefingTransferManager() override;

    // The store manager's transfer manager when it is this full form; null otherwise.
    static OVPeerStoreBriefingTransferManager *current();
    // Opens the target picker for the manager from a screen (installed by the transfer layer).
    using TargetPickerPresenter = std::function<void(OVPeerStoreBriefingTransferManager *manager, QWidget *from)>;
    static void setTargetPickerPresenter(TargetPickerPresenter presenter);

    // Names of the collection, its fields and its status words.
    const QString briefingTransferCollectionName = collectionNameConstant();
    const QString senderIDAttributeName = QStringLiteral("senderID");
    const QString receiverIDAttributeName = QStringLiteral("receiverID");
    const QString briefingDataAttributeName = QStringLiteral("briefingData");
    const QString statusAttributeName = QStringLiteral("status");
    const QString errorAttributeName = QStringLiteral("error");
    const QString timestampAttributeName = QStringLiteral("timestamp");
    const QString briefingPropertiesAttributeName = QStringLiteral("briefingProperties");
    const QString statusPending = QStringLiteral("pending");
    const QString statusAccepted = QStringLiteral("accepted");
    const QString statusDeclined = QStringLiteral("declined");
    const QString statusCompleted = QStringLiteral("completed");

    static constexpr int deletionDelayMilliseconds = 5000;
    static constexpr double successMessageSeconds = 3.0;

    // ---- Collection and status machine --------------------------------------------------------
    void startObserving() override;
    void observePeers() override;
    void stopObserving() override;
    bool isObserving() const override { return bool(m_peerStoreLiveQuery); }

    OVPeerStore *peerStoreStore() const { return m_peerStoreStore.data(); }
    const std::shared_ptr<OVPeerStoreHandle> &subscription() const { return m_subscription; }
    const std::shared_ptr<OVPeerStoreHandle> &peerStoreLiveQuery() const { return m_peerStoreLiveQuery; }
    const QList<OVPeerStorePeer> &peerStorePeers() const { return m_peerStorePeers; }
    bool pendingFinishReceiveWorkflowAfterImport() const { return m_pendingFinishReceiveWorkflowAfterImport; }
    // The last released workflow, kept until its closing message has gone.
    OVBriefingWorkflow *closingWorkflow() const;
    bool hasAttachmentFetcher(const QString &docID) const { return m_activeAttachmentFetchers.contains(docID); }

    // This device's store peer key; empty without a store instance in the store manager.
    static QString localPeerKey();
    void presenceDidChange(const OVPeerStorePresenceGraph &graph);
    void handleTransferRows(const QList<int> &indices, const QList<OVPeerStoreQueryResultItem> &items);
    void updateTransferStatus(const QString &docID, const QString &status, const std::optional<QString> &error = std::nullopt);
    void deleteTransfer(const QString &docID);
    // Completes the row being received when it carries this briefing; otherwise the first row of
    // the briefing addressed to this device.
    void completeTransferForBriefingID(const QString &ovID);
    void completeTransferWithID(const QString &docID);
    void finishWorkflow(const QString &message);
    void lostPeerStoreConnectionNotification();

    // Seconds since 1970 as the sender's insert writes them: the shortest decimal text that reads
    // back as the same double, always with a point.
    static QString timestampText(double seconds);
    // Whole percent of a download; nothing for an empty total.
    static std::optional<int> receivingPercentage(qint64 downloadedBytes, qint64 totalBytes);

    // ---- Sending ---------------------------------------------------------------------------------
    // The only nearby device gets the briefing at once; with several the picker asks.
    void sendBriefingFromViewController(QWidget *viewController);
    void sendBriefingToPeer(const OVPeerStorePeer &peer);
    void reportTransferSuccess();

    // ---- Receiving -------------------------------------------------------------------------------
    void handlePendingTransfer(const Values &peerStoreValues);
    void acceptTransfer(const Values &peerStoreValues, const QString &docID);
    static std::optional<QString> briefingServerGuid(const Values &peerStoreValues);
    static bool hasOtherActiveBriefing(const Values &peerStoreValues, OVManagedObjectContext *context);
    void confirmReceiver(const QString &docID);
    void fetchBriefingAttachment(const QVariantMap &token, const QString &docID, const Values &peerStoreValues);
    void processBriefingAttachment(const OVPeerStoreAttachment &attachment, const QString &docID, const Values &peerStoreValues);
    void removeAttachmentFetcher(const QString &docID);
    void handleDeclinedTransfer(const Values &peerStoreValues);
    void managedObjectContextDidSave(const OVContextSaveInfo &info);
    void finishReceiveWorkflowAfterImport();
    void cancelReceiveWorkflow();
    void saveManagedObjectContext(Briefing *briefing) override;
    // The row id of the hand-over this device is receiving; empty when none.
    QString receivingTransferID() const { return m_receivingTransferID; }
    // The import of a package this manager handed over ended: the row is completed, whether or
    // not the overlay still waits (a sender gone meanwhile ended it), or declined with the reason.
    void packageImportDidEnd(const QString &docID, bool succeeded, const QString &reason);

Q_SIGNALS:
    // A status write ended (tests and screens follow the machine with it).
    void transferStatusWritten(const QString &docID, const QString &status, bool succeeded);
    void transferDeleted(const QString &docID);

private:
    QString statement(const QString &prefix) const;
    QString insertStatement() const;
    void scheduleDeletion(const QString &docID);
    void reactAsReceiver(const QString &docID, const Values &values);
    void reactAsSender(const QString &docID, const Values &values);
    void logIgnoredRow(const QString &docID, const QString &why);
    void declineTransfer(const QString &docID, const QString &reason);
    void insertTransferRow(const QString &docID, const QVariantMap &attachment, const OVPeerStorePeer &peer,
                           const QMap<QString, QString> &descriptor);
    void failSend(const OVError &error);
    // Takes the workflow away from the manager and keeps it until its closing message is gone.
    void releaseWorkflow();
    void endReceiving();

    QPointer<OVPeerStore> m_peerStore;
    QPointer<OVPeerStore> m_peerStoreStore;
    std::shared_ptr<OVPeerStoreHandle> m_peerStoreLiveQuery;
    std::shared_ptr<OVPeerStoreHandle> m_subscription;
    QList<OVPeerStorePeer> m_peerStorePeers;
    std::shared_ptr<OVPeerStoreHandle> m_observer;
    QHash<QString, std::shared_ptr<OVPeerStoreHandle>> m_activeAttachmentFetchers;
    // Counts the sends started here: a package packed on a worker for an earlier one is dropped.
    quint64 m_sendNumber = 0;
    bool m_pendingFinishReceiveWorkflowAfterImport = false;

    // The hand-over the current workflow belongs to, on either side.
    QString m_sendingTransferID;
    bool m_sendRowInserted = false;
    bool m_sendAccepted = false;
    QString m_receivingTransferID;
    QString m_importingBriefingID;
    QSet<QString> m_confirmedTransfers;
    // Row id -> the flight it holds in the receipts, from the fetch to the end of its import.
    QHash<QString, QString> m_importingTransfers;
    // Flight -> the pending row that waits for the other road to let the flight go.
    QHash<QString, std::pair<Values, QString>> m_deferredTransfers;
    QMetaObject::Connection m_receiptsConnection;
    void releaseReceipt(const QString &docID);
    // Reloads the collections and writes "completed", once per receipt.
    void completeReceivedTransfer(const QString &docID);
    QSet<QString> m_completedTransfers;
    // Status writes per row, the first one running.
    QHash<QString, QList<QVariantMap>> m_statusWrites;
    void writeNextStatus(const QString &docID);
    QSet<QString> m_handedOverTransfers;
    QSet<QString> m_scheduledDeletions;
    QSet<QString> m_loggedRows;
    std::unique_ptr<OVBriefingWorkflow> m_closingWorkflow;
    QMetaObject::Connection m_saveConnection;
};
