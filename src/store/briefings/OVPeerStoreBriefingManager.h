#pragma once

#include "briefings/OVBriefingWorkflow.h"
#include "model/BriefingState.h"
#include "platform/foundation/OVError.h"
#include "platform/peerstore/OVPeerStoreDiffer.h"
#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "platform/store/OVManagedObject.h"
#include "store/OVPeerStoreCollectionManager.h"
#include "store/briefings/OVPeerStoreBriefingRowNames.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class ArincDocument;
class Briefing;
class BriefingDescription;
class OVFetchedResultsController;
class OVManagedObjectContext;
class OVOperationQueue;
class OVPeerStoreBriefingReceiver;
class OVPeerStoreBriefingRowWriter;

// The manager of the briefings collection: every device writes one row per local briefing
// version ("_id" = ovID-serverPath) and the row of an active, downloaded briefing carries its
// zipped working folder to the crew's other devices.
//
// Made by the store manager (main thread) with the store instance, through the hook the transfer
// layer installs. Entry points are main-thread only unless said otherwise; the object-store work
// runs in child contexts (set-up on the worker pool, full updates on the serial operationQueue)
// and the statements run as tasks on the worker pool, one lane per row id so that writes to one
// row land in the order they were started. Tasks hold the row writer, not the manager: a task
// that outlives the manager finds the store gone and ends with one log line.
class OVPeerStoreBriefingManager : public OVPeerStoreCollectionManager,
                                   public OVPeerStoreBriefingRowNames,
                                   public OVFetchedResultsControllerDelegate
{
    Q_OBJECT
public:
    // Class constants both sides of a received package use as keys.
    static QString collectionNameConstant() { return QStringLiteral("OrvantaBriefings"); }
    static QString constPeerStoreLocalURLAttributeName() { return QStringLiteral("localURL"); }
    static QString constPeerStoreReceivedFromAttributeName() { return QStringLiteral("receivedFrom"); }
    static QString constPeerStorePackageHashAttributeName() { return QStringLiteral("packageHash"); }
    static QString constPeerStoreIDAttributeName() { return QStringLiteral("peerStoreID"); }
    static QString constPeerStoreBriefingAttributesAttributeName() { return QStringLiteral("briefingAttributes"); }
    // The attachment's "receivedFrom" when nobody is signed in.
    static QString noUserFoundText() { return QStringLiteral("No User found"); }
    static constexpr int setUpBatchSize = 50;

    explicit OVPeerStoreBriefingManager(OVPeerStore *peerStore, QObject *parent = nullptr);
    ~OVPeerStoreBriefingManager() override;

    // The manager the shared store manager holds, or null while the store does not run.
    static OVPeerStoreBriefingManager *ofStoreManager();

    // ---- Set-up -------------------------------------------------------------------------------
    void setupFetchedResultsController() override;
    // Gives un-archived briefings their row ids, saving after every batch of 50 that another
    // follows and once at the end, and publishes those that have no row yet. The completion runs
    // on the main queue, always.
    void setupPeerStoreCollection(CompletionHandler completionHandler) override;
    void finishInitialCollectionSetup() override;
    void finishCollectionReload() override;
    // Recomputes the out-of-sync mark of the active briefing from every row; the completion runs
    // on the main queue, always (also when the store is gone or the query fails).
    void reconcileOutOfSyncWithPeerBriefingsInPeerStoreStore(std::function<void()> completion);

    // ---- Applying a peer's row (on the queue of the briefing's context; the caller saves) -----
    // False when the row's briefing definition does not fit the local one.
    virtual bool assignDefinitionValues(const QVariantMap &peerStoreValues, Briefing *briefing);
    virtual void assignMasterUserValues(const QVariantMap &peerStoreValues, Briefing *briefing);
    virtual void assignStateValues(const QVariantMap &peerStoreValues, Briefing *briefing);
    static bool isPeerStoreCurrentStateNewer(bool isCurrentBriefing, const QDateTime &stateChangedDate, const Briefing *briefing,
                                             bool otherBriefingIsCurrent);
    static void makeCurrentBriefing(Briefing *briefing);
    // A state taken from another device's row, as this device holds it: active and finished are
    // the master's (ActiveMaster, Finalized) on the master's device, ActiveNotMaster and
    // ClosedCopy on the others; other states as they are. Only the texts "0" to "7" of a row are
    // states (briefingStateFromText); a row with any other text is not applied.
    static BriefingState masterRuleState(BriefingState state, const Briefing *briefing);

    // ---- Applying peers' changes ----------------------------------------------------------------
    // One change set of the live query: positions of inserted, changed and moved rows in the new
    // items and of deleted rows in the old ones. Any thread; the work runs on the worker pool.
    void handlePeerStoreBriefingQueryDiff(const QList<qint64> &indicesInNewItems, const QList<OVPeerStoreQueryResultItem> &newItems,
                                          const QList<qint64> &deletedIndicesInOldItems,
                                          const QList<OVPeerStoreQueryResultItem> &oldItems);
    // Queued on operationQueue: applies the row to the briefing in a child context and saves.
    void assignValuesSafely(const QVariantMap &peerStoreValues, const OVManagedObjectID &briefingID);
    // The assignment proper, in the briefing's own context (saves it).
    void assignValues(const QVariantMap &peerStoreValues, Briefing *briefing);
    static bool peerSupersedesActiveBriefing(const QVariantMap &peerStoreValues, Briefing *briefing, OVManagedObjectContext *context);
    static bool shouldWarnAboutNewerPeerVersion(const QVariantMap &peerStoreValues, Briefing *briefing, OVManagedObjectContext *context);
    static bool isStateChangeFromOtherDevice(const QVariantMap &peerStoreValues);
    static bool isPeerStateChangeNewer(const QVariantMap &peerStoreValues, const Briefing *briefing);
    static void markActiveBriefingOutOfSync(OVManagedObjectContext *context);
    void handleNewerPeerVersion(const QVariantMap &peerStoreValues, OVManagedObjectContext *context);
    // The "Attention" alert, at most once per 45 s per ovID (main thread).
    void showNewerVersionWarning(const QVariantMap &peerStoreValues);

    // ---- Offering and receiving activated peer briefings (main thread) -------------------------
    OVPeerStoreBriefingReceiver &receiver() const { return *m_receiver; }

    // ---- Change observation of local briefings (main thread) -----------------------------------
    void controllerDidChangeObject(OVFetchedResultsController *controller, OVManagedObject *object, const OVIndexPath &indexPath,
                                   ChangeType type, const OVIndexPath &newIndexPath) override;
    void syncStateDidChange(const QVariantMap &change);
    void syncBriefingStatesWithPeerStore();
    void handleInsertedBriefing(const QString &peerStoreID, const OVManagedObjectID &objectID);
    void handleDeletedBriefing(const QString &peerStoreID, const OVManagedObjectID &objectID,
                               std::optional<BriefingState> stateAtDeletion = std::nullopt);
    void syncBriefingStateWithPeerStore(const QString &peerStoreID, const OVManagedObjectID &objectID, bool isUUpdate);

    // ---- Form data between briefing versions (main thread) -------------------------------------
    void updateFormDataValuesToBriefing(Briefing *briefing);
    void updateFormDataValues(Briefing *fromBriefing, ArincDocument *fromDocument, Briefing *toBriefing, ArincDocument *toDocument);
    static QString formDataRowKey(const Briefing *briefing, const ArincDocument *document);

    // ---- Publishing (any thread, on the briefing's own context queue) -------------------------
    // The row document of a local briefing (13 fields, "briefingAttributes" when its descriptor
    // is not empty).
    QVariantMap peerStoreValues(Briefing *briefing) const;
    // Queues the full row update of the briefing (values, and the package of an active,
    // downloaded one) on operationQueue. Any thread.
    void updateBriefingValuesInPeerStoreWith(Briefing *briefing);
    void updateBriefingValuesInPeerStoreWithObjectID(const OVManagedObjectID &objectID);
    // The preparation of the full update, on the queue of the briefing's child context.
    void updateBriefingValuesInPeerStoreOperation(Briefing *briefing);
    // Moves every document row of the briefing from one server path to the other (task).
    void updateServerPathForAllBriefingDocumentsInPeerStore(const QString &oldServerPath, const QString &newServerPath);
    // Deletes the briefing's document rows, then its row (task).
    void removePeerStore(const QString &peerStoreID, const QString &serverPath);

    // The receiver's workflow is cancelled (any thread).
    void cancelActiveBriefingWorkflow() override;

    // ---- Helpers (on the queue of the briefings' context) --------------------------------------
    // ovID + "-" + serverPath.
    static QString peerStoreRowID(const QString &ovID, const QString &serverPath);
    static void ensurePeerStoreID(Briefing *briefing);
    static QList<Briefing *> briefingsWithSameOVIDAndServerPath(const QList<Briefing *> &briefings, const Briefing *as);
    static QList<Briefing *> nonUpdateBriefings(const BriefingDescription *description);
    static bool isNotLatestVersion(const Briefing *briefing);
    static bool isPeerStoreRowFromOtherDevice(const QVariantMap &peerStoreValues);
    static bool isPeerStoreStateChangeNewer(const QVariantMap &peerStoreValues, const Briefing *briefing);
    static bool isPeerStoreVersionNewer(const QVariantMap &peerStoreValues, const Briefing *briefing);

    // ---- For the rows written so far and tests ------------------------------------------------
    OVOperationQueue *operationQueue() const { return m_operationQueue.get(); }
    bool isAttachmentInProgress(const QString &peerStoreID) const;
    // Waits (spinning no event loop) until every row task started so far has ended; true when
    // they did within the time. Tests and the benchmark.
    bool waitForRowTasks(int timeoutMs) const;
    // Sees each save of the set-up: the batch's first position (-1 for the closing save) and the
    // number of briefings; an error it returns stands for the save's failure.
    static void setSetUpSaveInterceptor(std::function<std::optional<OVError>(int batchStart, int count)> interceptor);
    // Sees every statement the row tasks run on the store, where it runs (the store is held
    // meanwhile); an error it returns stands for its failure.
    static void setRowStatementInterceptor(std::function<std::optional<OVError>(const QString &statement, const QVariantMap &arguments)> interceptor);

Q_SIGNALS:
    // A live-query delivery changed rows (positions in the delivered and in the previous items).
    void briefingQueryChanged(int changedRows, int removedRows);

protected:
    void handleLiveQueryItems(const QList<OVPeerStoreQueryResultItem> &items) override;

private:
    static void publishLocalBriefing(OVPeerStoreBriefingRowWriter &rows, const OVManagedObjectID &objectID,
                                     OVManagedObjectContext *context);
    void resetLiveQueryState();

    std::shared_ptr<OVPeerStoreBriefingRowWriter> m_rows;
    OVPeerStoreBriefingReceiver *m_receiver = nullptr; // a child, deleted first
    std::unique_ptr<OVOperationQueue> m_operationQueue;
    std::unique_ptr<OVFetchedResultsController> m_fetchedResultsController;
    // Row id and reason of each packing failure logged, so a briefing that cannot be packed is
    // named once, not at every save (any thread, under the lock).
    QMutex m_packingFailuresLock;
    QSet<QString> m_packingFailuresLogged;
    QHash<QString, QDateTime> m_lastPeerNewerVersionWarningShownAtByOvID;
    std::unique_ptr<OVManagedObjectContext> m_childContext; // the worker context of the last reconciliation
    OVPeerStoreDiffer m_briefingQueryDiffer;
    QList<OVPeerStoreQueryResultItem> m_previousBriefingQueryItems;
};
