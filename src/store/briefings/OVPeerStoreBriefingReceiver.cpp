/*
 * Decides what happens when a nearby device activates a briefing and, where it is wanted, brings
 * the package onto this device. Control runs from the activated row to a prompt or straight to
 * receiving, then through a bounded wait for the attachment token, the fetch, and a notification
 * that hands the stored file to the import. Gate keys keep one briefing from being offered twice
 * at a time, and a receipt per flight keeps two roads from bringing in the same one. Once a
 * receipt is taken, a path that ends the receive must release it, lift the gates and cancel the
 * workflow; after a handover the import's own notification releases it.
 */
#include "store/briefings/OVPeerStoreBriefingReceiver.h"

#include "store/briefings/OVPeerStoreBriefingManager.h"

#include "briefings/model/BriefingOperations.h"
#include "briefings/OVBriefingWorkflow.h"
#include "core/OVAlertPresenter.h"
#include "core/OVBundle.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/files/OVFileCopy.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVDispatchQueue.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "store/OVPeerStoreBriefingReceipts.h"
#include "transfer/devices/OVBriefingIOSDeviceCommunication.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingRowWriter.h"
#include "store/briefings/OVPeerStoreBriefingTimeoutWorkItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// Yields text only for a value that really is a string. A missing field, a null or a number all
// give an empty string, with no conversion (5 does not become "5"), so callers need just one
// isEmpty() test.
QString briefingReceiveText(const QVariantMap &row, const QString &field)
{
    const QVariant value = row.value(field);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// The row's state text is an active state.
bool briefingReceiveIsActiveState(const QString &state)
{
    return briefingStateIsActive(briefingStateFromText(state));
}

// All or nothing: a single value that is not a string empties the whole result, so {"a": "x", "b":
// 3} gives {} and not {"a": "x"}. A missing field or one that is not a map gives an empty map too.
QMap<QString, QString> briefingReceiveAttributes(const QVariantMap &row, const QString &field)
{
    QMap<QString, QString> attributes;
    const QVariant value = row.value(field);
    if (value.typeId() != QMetaType::QVariantMap)
        return attributes;
    const QVariantMap map = value.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return {};
        attributes.insert(it.key(), it.value().toString());
    }
    return attributes;
}

// The waiting for the row's package: the row key, the values known so far and the reads left.
struct OVBriefingReceiveWait
{
    QString key;
    QVariantMap values;
    // Counts down with each read after a pause; at 0 the waiting ends with whatever values are
    // known by then.
    int readsLeft = 0;
};

} // namespace

// ---- Life ------------------------------------------------------------------------------------------

OVPeerStoreBriefingReceiver::OVPeerStoreBriefingReceiver(OVPeerStoreBriefingManager &manager, std::shared_ptr<OVPeerStoreBriefingRowWriter> rows)
    : QObject(&manager),
      m_manager(manager),
      m_rows(std::move(rows)),
      m_receiveBriefingPackageTimeoutQueue(
          std::make_unique<OVDispatchQueue>(OVBundle::bundleIdentifier() + QStringLiteral(".receiveBriefingPackageTimeout")))
{
    // The flight a received package holds goes free once its import has ended.
    QPointer<OVPeerStoreBriefingReceiver> self(this);
    // The lambda goes through a QPointer, so a notification delivered after this object has gone
    // does nothing. The row id in userInfo finds the flight, and a row that holds none is ignored.
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(
        this, OVBriefingIOSDeviceCommunication::peerStoreDidImportBriefingPackageNotification(), [self](const OVNotification &n) {
            if (self)
                self->releaseReceiptOfRow(n.userInfo.value(QStringLiteral("peerStoreID")).toString());
        });
}

// Flights still held are given back, or the shared receipts would go on counting them as taken by
// this road. This is done only on the application's thread and while the application object
// exists.
OVPeerStoreBriefingReceiver::~OVPeerStoreBriefingReceiver()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    if (!m_receiptFlights.isEmpty() && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread())
        for (auto it = m_receiptFlights.cbegin(); it != m_receiptFlights.cend(); ++it)
            OVPeerStoreBriefingReceipts::shared()->release(it.value(), OVPeerStoreBriefingReceipts::Road::SharedRow);
}

// Names a briefing for the gates, from the most to the least specific value: ovID and serverPath
// joined by the separator 0x1E, else the row's _id, else a fresh UUID. ovID "A" with serverPath
// "p.zip" gives "A", 0x1E, "p.zip"; with serverPath missing, the _id is used. The result is not
// empty, and a row with none of these values gets a new key on each call.
QString OVPeerStoreBriefingReceiver::receiveBriefingGateKey(const QVariantMap &peerStoreValues)
{
    const QString ovID = briefingReceiveText(peerStoreValues, QStringLiteral("ovID"));
    const QString serverPath = briefingReceiveText(peerStoreValues, QStringLiteral("serverPath"));
    if (!ovID.isEmpty() && !serverPath.isEmpty())
        return ovID + QChar(0x1E) + serverPath;
    const QString id = briefingReceiveText(peerStoreValues, QStringLiteral("_id"));
    if (!id.isEmpty())
        return id;
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// ---- The workflow ------------------------------------------------------------------------------------

void OVPeerStoreBriefingReceiver::cancelActiveBriefingWorkflow()
{
    // The work is posted, not done at once: what gets cancelled is the workflow and the time-out
    // in place when the block runs. Callers that need the time-out stopped right away cancel it
    // themselves first.
    QPointer<OVPeerStoreBriefingReceiver> self(this);
    OVDispatch::async([self] {
        if (!self)
            return;
        self->cancelReceiveBriefingPackageTimeout();
        // The workflow's cancel takes its overlay down with it.
        if (OVBriefingWorkflow *workflow = self->m_activeBriefingWorkflow.data())
            workflow->cancel();
        // With the pointer empty, the next receive starts a workflow of its own instead of reusing
        // the cancelled one.
        self->m_activeBriefingWorkflow.clear();
    });
}

// This variant counts on the time-out queue and performs the item there, so the callback must not
// assume the main thread. The delayed call is not withdrawn when the item is replaced; it still
// reaches the old item, whose cancelled mark is what counts.
void OVPeerStoreBriefingReceiver::scheduleReceiveBriefingPackageTimeout(int milliseconds, std::function<void()> timeout)
{
    auto item = std::make_shared<OVPeerStoreBriefingTimeoutWorkItem>(std::move(timeout));
    replaceReceiveBriefingPackageTimeout(item);
    m_receiveBriefingPackageTimeoutQueue->after(milliseconds, [item] { item->perform(); });
}

// Cancels the item in place before the new one takes over, so at most one time-out is current. The
// field is read and written only inside this queue, which keeps threads apart without a lock.
// Passing nullptr just cancels. Capturing by reference works because sync() returns after the
// block has run.
void OVPeerStoreBriefingReceiver::replaceReceiveBriefingPackageTimeout(std::shared_ptr<OVPeerStoreBriefingTimeoutWorkItem> item)
{
    m_receiveBriefingPackageTimeoutQueue->sync([&] {
        if (m_receiveBriefingPackageTimeoutWorkItem)
            m_receiveBriefingPackageTimeoutWorkItem->cancel();
        m_receiveBriefingPackageTimeoutWorkItem = std::move(item);
    });
}

// Asks through the same queue as the replacement, so it sees the item either before or after a
// change and not in the middle of one.
bool OVPeerStoreBriefingReceiver::hasPendingReceiveBriefingPackageTimeout() const
{
    bool pending = false;
    m_receiveBriefingPackageTimeoutQueue->sync([&] {
        pending = m_receiveBriefingPackageTimeoutWorkItem && !m_receiveBriefingPackageTimeoutWorkItem->isCancelled();
    });
    return pending;
}

// ---- The decision and the offer ------------------------------------------------------------------

void OVPeerStoreBriefingReceiver::handlePeerActivatedBriefing(const QVariantMap &peerStoreValues)
{
    // The order of the checks matters: version conflicts come first, then the row's state, then a
    // local copy, and only then the question whether the device is free. A row that fails a check
    // ends here without an alert from this class.
    OV_ASSERT_MAIN_THREAD();
    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!main)
        return;
    const QVariantMap &v = peerStoreValues;
    if (OVPeerStoreBriefingManager::shouldWarnAboutNewerPeerVersion(v, nullptr, main)) {
        m_manager.handleNewerPeerVersion(v, main);
        return;
    }
    if (OVPeerStoreBriefingManager::peerSupersedesActiveBriefing(v, nullptr, main))
        return;
    // A row whose state is missing or not text reads as an empty string here, and goes on only if
    // that text maps to an active state.
    if (!briefingReceiveIsActiveState(briefingReceiveText(v, stateAttributeName)))
        return;
    const QString ovID = briefingReceiveText(v, ovIDAttributeName);
    const QString id = briefingReceiveText(v, QStringLiteral("_id"));
    const QList<Briefing *> local = CoreDataHelper::briefingsWithOVID(ovID, main);
    // Several local briefings may share the ovID; the one tied to this row by its peerStoreID
    // decides. If it is already downloaded, the row's values are copied onto it and saved, and
    // nothing is fetched.
    for (Briefing *briefing : local) {
        if (briefing->peerStoreID() != id)
            continue;
        if (BriefingOperations::isDownloaded(briefing)) {
            m_manager.assignValues(v, briefing);
            OVPersistency::sharedPersistency()->saveContext();
            return;
        }
        // The matching briefing is known here but its package is not on the device, so the search
        // stops and the row is treated like a new one.
        break;
    }
    // A briefing in ActiveBackup occupies the device just as the active one does; both must be
    // absent for a package to come in without a question.
    const bool deviceFree =
        !CoreDataHelper::activeBriefingInContext(main) && CoreDataHelper::briefingsWithState(BriefingState::ActiveBackup, main).isEmpty();
    // Only a real boolean true counts. A missing value, a number 1 or the text "true" ends the
    // handling here.
    const QVariant current = v.value(isCurrentBriefingAttributeName);
    if (current.typeId() != QMetaType::Bool || !current.toBool())
        return;
    // On an occupied device the user is asked before anything is received; on a free one the
    // receive starts directly below.
    if (!deviceFree) {
        if (OVPeerStoreBriefingManager::shouldWarnAboutNewerPeerVersion(v, nullptr, main))
            m_manager.handleNewerPeerVersion(v, main);
        else if (!OVPeerStoreBriefingManager::peerSupersedesActiveBriefing(v, nullptr, main))
            presentReceiveBriefingPrompt(v);
        return;
    }
    receiveBriefingPackageUsingLatestPeerStoreRow(id, v);
}

void OVPeerStoreBriefingReceiver::presentReceiveBriefingPrompt(const QVariantMap &peerStoreValues)
{
    // The row values are copied into the block, so the prompt shows the row as it was when it was
    // decided on, and the decision returns before any alert opens.
    QPointer<OVPeerStoreBriefingReceiver> self(this);
    OVDispatch::async([self, peerStoreValues] {
        if (self)
            self->showReceiveBriefingConfirmation(peerStoreValues);
    });
}

void OVPeerStoreBriefingReceiver::showReceiveBriefingConfirmation(const QVariantMap &peerStoreValues)
{
    OV_ASSERT_MAIN_THREAD();
    const QString key = receiveBriefingGateKey(peerStoreValues);
    if (key.isEmpty())
        return;
    // The same offer is already on screen: a further change of its row leaves the alert alone.
    if (m_currentReceiveBriefingConfirmationGateKey == key && m_currentReceiveBriefingConfirmationAlert != 0)
        return;
    if (m_currentReceiveBriefingConfirmationAlert != 0) {
        // The offer on screen is replaced: its answer, when it comes, no longer counts.
        if (m_currentReceiveBriefingConfirmationGateKey)
            m_receiveBriefingPromptGateKeys.remove(*m_currentReceiveBriefingConfirmationGateKey);
        m_currentReceiveBriefingConfirmationGateKey.reset();
        m_currentReceiveBriefingConfirmationAlert = 0;
    }
    // A key stays in this set after the user accepts, until the receive ends and clears the gates.
    // A row that changes again while its package is on the way therefore raises no second alert.
    if (m_receiveBriefingPromptGateKeys.contains(key))
        return;
    m_receiveBriefingPromptGateKeys.insert(key);
    m_currentReceiveBriefingConfirmationGateKey = key;
    const QString id = briefingReceiveText(peerStoreValues, QStringLiteral("_id"));
    // The number tells alerts apart, with 0 standing for none on screen. If alert 4 is replaced by
    // alert 5, the late answer to 4 finds 5 as the current number and is dropped.
    const quint64 alert = m_nextConfirmationAlert++;
    m_currentReceiveBriefingConfirmationAlert = alert;
    QPointer<OVPeerStoreBriefingReceiver> self(this);
    OVAlertPresenter::presentConfirmation(
        OVLocalizedString("A briefing nearby was activated"), OVLocalizedString("Do you want to receive this briefing?"),
        OVLocalizedString("Accept"), OVLocalizedString("Cancel"), [self, alert, key, id, peerStoreValues](bool accepted) {
            if (!self)
                return;
            // An offer replaced by another one was taken down; its answer is void.
            if (self->m_currentReceiveBriefingConfirmationAlert != alert)
                return;
            // No alert is up any more, but the gate key stays set on acceptance: the receive that
            // follows still needs the gate closed.
            self->m_currentReceiveBriefingConfirmationAlert = 0;
            // Declining lifts both gates, so a later activation of the same briefing can be
            // offered again.
            if (!accepted) {
                self->m_receiveBriefingPromptGateKeys.remove(key);
                self->m_currentReceiveBriefingConfirmationGateKey.reset();
                return;
            }
            OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
            // The alert may have stood open for a long time, and the active briefing may have
            // changed meanwhile, so the version check is repeated on the answer.
            if (main && OVPeerStoreBriefingManager::peerSupersedesActiveBriefing(peerStoreValues, nullptr, main)) {
                self->m_receiveBriefingPromptGateKeys.remove(key);
                self->m_manager.handleNewerPeerVersion(peerStoreValues, main);
                return;
            }
            QPointer<OVPeerStoreBriefingReceiver> manager = self;
            OVDispatch::async([manager, id, peerStoreValues] {
                if (manager)
                    manager->receiveBriefingPackageUsingLatestPeerStoreRow(id, peerStoreValues);
            });
        });
}

// ---- Waiting for the package ----------------------------------------------------------------------

void OVPeerStoreBriefingReceiver::receiveBriefingPackageUsingLatestPeerStoreRow(const QString &peerStoreDocumentID,
                                                                               const QVariantMap &snapshotValues)
{
    // Works from the row as the store has it now, because the snapshot may have been taken before
    // the token arrived. Ends in receiveBriefingPackage() or in an alert, either at once or after
    // the waiting.
    OV_ASSERT_MAIN_THREAD();
    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    if (main && OVPeerStoreBriefingManager::peerSupersedesActiveBriefing(snapshotValues, nullptr, main)) {
        clearReceiveBriefingGates(snapshotValues);
        m_manager.handleNewerPeerVersion(snapshotValues, main);
        return;
    }
    const int peers = OVPeerStoreManager::shared()->connectedPeersCount();
    std::shared_ptr<OVPeerStoreBriefingRowWriter> rows = m_rows;
    const QString statement = QStringLiteral("SELECT * FROM %1 WHERE _id = :id").arg(briefingPeerStoreCollectionName);
    // An empty key, a failed query and a row that is gone all give nullopt, and the caller then
    // keeps the values it already has. The lambda shares ownership of the row writer, so it stays
    // usable across the pauses. The id is bound as a parameter and not put into the statement
    // text.
    const auto fetchLatest = [rows, statement](const QString &key) -> std::optional<QVariantMap> {
        if (key.isEmpty())
            return std::nullopt;
        OVError error;
        const std::optional<OVPeerStoreQueryResult> result = rows->query(statement, {{QStringLiteral("id"), key}}, &error);
        if (!result || result->items.isEmpty())
            return std::nullopt;
        return result->items.first().value();
    };

    auto wait = std::make_shared<OVBriefingReceiveWait>();
    wait->key = peerStoreDocumentID;
    wait->values = fetchLatest(peerStoreDocumentID).value_or(snapshotValues);
    // Waiting makes sense only while the token can still arrive: it is missing, the briefing is
    // active and at least one peer is connected. Otherwise the reads are set to 0 and the outcome
    // is settled at once.
    const bool shouldWait = !wait->values.contains(attachmentAttributeName)
                            && briefingReceiveIsActiveState(briefingReceiveText(wait->values, stateAttributeName)) && peers >= 1;
    wait->readsLeft = shouldWait ? receiveWaitReads : 0;

    QPointer<OVPeerStoreBriefingReceiver> self(this);
    // The end of the waiting: receive, or tell why not.
    auto finish = [self](const std::shared_ptr<OVBriefingReceiveWait> &done) {
        if (!self)
            return;
        // Only the presence of the field is tested here; whether it holds a usable token is
        // checked in receiveBriefingPackage().
        if (done->values.contains(self->attachmentAttributeName)) {
            self->receiveBriefingPackage(done->values);
            return;
        }
        // Without this the accepted briefing would stay gated and trying again, as the alert
        // suggests, would bring up no offer.
        self->clearReceiveBriefingGates(done->values);
        OVLog::info(QStringLiteral("receiveBriefingPackage: no attachment after re-query _id=") + done->key
                    + QStringLiteral("; cannot download yet."));
        const bool active = briefingReceiveIsActiveState(briefingReceiveText(done->values, self->stateAttributeName));
        OVAlertPresenter::presentAlert(
            OVLocalizedString("Briefing not available"),
            active ? OVLocalizedString("The briefing package from the other device is not available yet. It is sent only after "
                                       "activation and may take a moment. Stay connected and try again.")
                   : OVLocalizedString("The briefing package is not ready on this device yet. Wait until syncing finishes, then "
                                       "try again."));
    };
    if (wait->readsLeft == 0) {
        finish(wait);
        return;
    }
    // One pause on the clock, one read, until the package is there or the reads are used up. Each
    // pause is a timer owned by the manager: when the manager goes, its timer and with it the
    // waiting go too (the step holds itself only weakly).
    auto step = std::make_shared<std::function<void()>>();
    // A strong pointer inside the function to itself would form a cycle and never be freed. The
    // weak one is locked for each pause, so the pending timer's connection is what keeps the
    // function alive between steps.
    std::weak_ptr<std::function<void()>> weakStep = step;
    *step = [self, wait, fetchLatest, finish, weakStep] {
        if (!self)
            return;
        auto *pause = new OVClockTimer(self.data());
        QObject::connect(pause, &OVClockTimer::timeout, pause, [self, wait, fetchLatest, finish, next = weakStep.lock(), pause] {
            pause->deleteLater();
            // A read that fails leaves the last known values in place, but still uses up one of
            // the reads.
            if (const std::optional<QVariantMap> row = fetchLatest(wait->key))
                wait->values = *row;
            // Counted down before the test, so the limit is exact: starting at 3, the reads leave
            // 2, 1 and 0, and the third one finishes with or without the package. The first read,
            // made before the waiting, is not counted.
            --wait->readsLeft;
            if (!self || wait->values.contains(self->attachmentAttributeName) || wait->readsLeft <= 0) {
                finish(wait);
                return;
            }
            (*next)();
        });
        pause->start(receiveWaitPauseMs);
    };
    (*step)();
}

// ---- The fetch ------------------------------------------------------------------------------------

void OVPeerStoreBriefingReceiver::receiveBriefingPackage(const QVariantMap &peerStoreValues)
{
    // Every check that can refuse comes before the receipt is taken, so those exits need only
    // clear the gates. From the receipt on, a failure must also give the flight back.
    OV_ASSERT_MAIN_THREAD();
    const QVariantMap &v = peerStoreValues;
    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    // Checked again because the waiting for the token may have let the active briefing change
    // since the last look.
    if (main && OVPeerStoreBriefingManager::peerSupersedesActiveBriefing(v, nullptr, main)) {
        clearReceiveBriefingGates(v);
        m_manager.handleNewerPeerVersion(v, main);
        return;
    }
    if (OVPeerStoreManager::shared()->connectedPeersCount() < 1) {
        clearReceiveBriefingGates(v);
        OVLog::info(QStringLiteral("receiveBriefingPackage: skipped — no remote PeerStore peers."));
        return;
    }
    const QVariant token = v.value(attachmentAttributeName);
    // The field can be present without being a token. Stopping here also avoids opening a progress
    // overlay for a fetch that cannot start.
    if (token.typeId() != QMetaType::QVariantMap) {
        clearReceiveBriefingGates(v);
        OVLog::info(QStringLiteral("receiveBriefingPackage: skipped — no attachment token in PeerStore row yet (avoid empty receive UI)."));
        return;
    }
    // A briefing handed to this device through a transfer row comes in by that road; this one
    // steps aside, and the row matches the imported briefing at its next change.
    if (!takeReceipt(v)) {
        clearReceiveBriefingGates(v);
        OVLog::info(QStringLiteral("receiveBriefingPackage: skipped — a briefing transfer brings _id=%1 in.")
                        .arg(briefingReceiveText(v, QStringLiteral("_id"))));
        return;
    }
    // The time-out has no row values to build the key from; it lifts the prompt gate through this
    // stored one.
    m_activeReceiveBriefingPackageGateKey = receiveBriefingGateKey(v);
    // A workflow still running is reused, so there is one overlay and not two. A new one starts at
    // "0" before the first progress event arrives.
    if (!m_activeBriefingWorkflow) {
        auto *workflow = new OVBriefingWorkflow(BriefingWorkflowTypeSocketReceive, this);
        m_activeBriefingWorkflow = workflow;
        workflow->startReceivingWithPercentage(QStringLiteral("0"));
    }
    OVPeerStore *store = m_manager.peerStoreStore();
    OVError error;
    std::shared_ptr<OVPeerStoreHandle> handle;
    if (store) {
        QPointer<OVPeerStoreBriefingReceiver> self(this);
        // The callback keeps its own copy of the row. Name, hash and attributes used at completion
        // are therefore those that belonged to this token, even if the row changes during the
        // fetch.
        handle = store->fetchAttachment(token, this, [self, v](const OVPeerStoreAttachmentFetchEvent &event) {
            if (self)
                self->handleAttachmentFetchEvent(event, v);
        }, &error);
    } else {
        error = OVError(QStringLiteral("OVPeerStoreBriefingManager"), OVPeerStoreBriefingRowWriter::ErrorStoreGone,
                        QStringLiteral("the store is gone"));
    }
    // Covers both a store that is gone and a fetch that was refused; in either case error holds
    // the reason for the log.
    if (!handle) {
        releaseReceipt(v);
        clearReceiveBriefingGates(v);
        OVLog::info(QStringLiteral("receiveBriefingPackage: the attachment fetch could not start: ") + error.description());
        // Stops the time-out immediately, while the workflow's cancel below is only posted.
        cancelReceiveBriefingPackageTimeout();
        cancelActiveBriefingWorkflow();
        return;
    }
    m_receiveFetchHandle = std::move(handle);
    // The clock starts once the fetch is under way, so the time spent waiting for the token does
    // not count against it.
    scheduleReceiveBriefingPackageTimeout();
}

void OVPeerStoreBriefingReceiver::handleAttachmentFetchEvent(const OVPeerStoreAttachmentFetchEvent &event,
                                                            const QVariantMap &peerStoreValues)
{
    // Progress leaves all state as it is apart from the overlay; the other events end the receive.
    // The failing ends release the receipt, while a completed fetch may leave it to the import.
    OV_ASSERT_MAIN_THREAD();
    const QVariantMap &v = peerStoreValues;
    switch (event.type) {
    case OVPeerStoreAttachmentFetchEvent::Type::Completed: {
        m_receiveFetchHandle.reset();
        // Stopped before the file work, so the time-out cannot cancel a package that has already
        // arrived.
        cancelReceiveBriefingPackageTimeout();
        const QString packageHash = briefingReceiveText(v, packageHashAttributeName);
        const QString serverPath = briefingReceiveText(v, serverPathAttributeName);
        const QString id = briefingReceiveText(v, QStringLiteral("_id"));
        const QMap<QString, QString> attributes = briefingReceiveAttributes(v, briefingAttributesAttributeName);
        const QString folder = OVPathUtilities::orvantaTmpBriefingsFolderPath();
        OVError error;
        // The name comes from another device: it must stay inside the folder.
        const QString target = serverPath.isEmpty() ? QString() : OVSafePath::resolveUnder(folder, serverPath, &error);
        // A missing serverPath and a name that would lead out of the folder both arrive here as an
        // empty target. Nothing has been written yet, so only the receipt, the gates and the
        // workflow need undoing.
        if (target.isEmpty()) {
            // The texts come from another device, so their length in the log is bounded to 200
            // characters each.
            OVLog::info(QStringLiteral("receiveBriefingPackage: refused the package name \"%1\" of _id=%2")
                            .arg(serverPath.left(200), id.left(200)));
            releaseReceipt(v);
            clearReceiveBriefingGates(v);
            cancelActiveBriefingWorkflow();
            return;
        }
        // A second name of the store's file (which the store never writes again; a copy where the
        // folders lie apart), made beside the target and renamed into place: an earlier package
        // at the target stays whole until the new one replaces it, and the window never waits
        // for a copy of the package.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // Lying in the target's own directory, the temporary file can be renamed without crossing
        // file systems. The random part keeps two attempts at the same package from sharing a
        // name.
        const QString temporary = target + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128);
        std::error_code code;
        // The helper reports only success or failure, so a general I/O error stands in as the code
        // for the shared error path below.
        if (!OVFileCopy::linkOrCopyWithoutReplacing(event.attachment.path(), temporary))
            code = std::make_error_code(std::errc::io_error);
        if (!code)
            std::filesystem::rename(std::filesystem::path(temporary.toStdString()), std::filesystem::path(target.toStdString()), code);
        // Reached by a failed copy as well as a failed rename. Removing the temporary leaves no
        // partial package behind, and whatever lay at the target is still there.
        if (code) {
            QFile::remove(temporary);
            const QString description = QString::fromStdString(code.message());
            OVLog::info(QStringLiteral("error fetching briefing: ") + description);
            releaseReceipt(v);
            clearReceiveBriefingGates(v);
            OVAlertPresenter::presentAlert(description, QString());
            cancelActiveBriefingWorkflow();
            return;
        }
        const QString sender = event.attachment.metadata().value(QStringLiteral("receivedFrom"), OVPeerStoreBriefingManager::noUserFoundText());
        QVariantMap attributeMap;
        for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
            attributeMap.insert(it.key(), it.value());
        const QVariantMap userInfo{{OVPeerStoreBriefingManager::constPeerStoreLocalURLAttributeName(), target},
                                   {OVPeerStoreBriefingManager::constPeerStoreReceivedFromAttributeName(), sender},
                                   {OVPeerStoreBriefingManager::constPeerStoreBriefingAttributesAttributeName(), attributeMap},
                                   {OVPeerStoreBriefingManager::constPeerStorePackageHashAttributeName(), packageHash},
                                   {OVPeerStoreBriefingManager::constPeerStoreIDAttributeName(), id}};
        // Set before posting, since an observer may act on the notification straight away. While
        // it is set, the time-out spares this row's flight; releasing the row clears it.
        m_importingReceiptRow = id;
        OVNotificationCenter::defaultCenter()->postNotification(OVPeerStoreManager::peerStoreReceiveBriefingPackageNotification(),
                                                                 nullptr, userInfo);
        // Without the app's import nobody tells the end of one: the flight goes free now.
        if (!OVBriefingIOSDeviceCommunication::isPeerStoreBriefingReceiveObserverRegistered())
            releaseReceipt(v);
        // The gates open at the handover and not at the end of the import; from here on the
        // receipt alone guards the flight.
        clearReceiveBriefingGates(v);
        cancelActiveBriefingWorkflow();
        return;
    }
    case OVPeerStoreAttachmentFetchEvent::Type::Progress: {
        const qint64 total = event.totalBytes;
        const qint64 received = event.downloadedBytes;
        // A total of 0, or more bytes than the total, says nothing about the progress.
        if (total <= 0 || received < 0 || received > total)
            return;
        // Rounded down, so the display does not run ahead: 199 of 200 bytes give 99.5 and show 99.
        // The checks above keep the result between 0 and 100 and rule out a division by zero.
        const int percentage = int(std::floor((1.0 - double(total - received) / double(total)) * 100.0));
        QPointer<OVPeerStoreBriefingReceiver> self(this);
        // The workflow may be cancelled before the posted block runs, so it is looked up again
        // there and not captured.
        OVDispatch::async([self, percentage] {
            if (self && self->m_activeBriefingWorkflow)
                self->m_activeBriefingWorkflow->updateReceivingWithPercentage(QString::number(percentage));
        });
        return;
    }
    case OVPeerStoreAttachmentFetchEvent::Type::Deleted:
        // No package will come from this fetch, so everything is undone without an alert.
        m_receiveFetchHandle.reset();
        releaseReceipt(v);
        clearReceiveBriefingGates(v);
        cancelReceiveBriefingPackageTimeout();
        cancelActiveBriefingWorkflow();
        return;
    }
    // Reached only by an event type that no case above handles; it is logged and ends the receive
    // like a failure.
    OVLog::info(QStringLiteral("receiveBriefingPackage: unexpected attachment status %1").arg(int(event.type)));
    releaseReceipt(v);
    clearReceiveBriefingGates(v);
    cancelReceiveBriefingPackageTimeout();
    cancelActiveBriefingWorkflow();
}

// ---- Time-out and gates ---------------------------------------------------------------------------

void OVPeerStoreBriefingReceiver::scheduleReceiveBriefingPackageTimeout()
{
    // This variant is the one the fetch uses. It fires at most one item, which takes back what the
    // receive holds: the fetch handle, the receipts, the gate and the workflow.
    QPointer<OVPeerStoreBriefingReceiver> self(this);
    auto item = std::make_shared<OVPeerStoreBriefingTimeoutWorkItem>([self] {
        // With no workflow left, the receive has already ended and there is nothing to take back.
        if (!self || !self->m_activeBriefingWorkflow)
            return;
        // The limit is kept in milliseconds and logged in seconds with six decimals, so 1500 would
        // read 1.500000s.
        OVLog::info(QStringLiteral("receiveBriefingPackage: timed out after %1s waiting for attachment; cancelling workflow")
                        .arg(double(receiveTimeoutMs) / 1000.0, 0, 'f', 6));
        self->m_receiveFetchHandle.reset();
        // The fetch is over; a package already handed to the import keeps its flight until then.
        for (auto it = self->m_receiptFlights.begin(); it != self->m_receiptFlights.end();) {
            if (it.key() == self->m_importingReceiptRow) {
                ++it;
                continue;
            }
            OVPeerStoreBriefingReceipts::shared()->release(it.value(), OVPeerStoreBriefingReceipts::Road::SharedRow);
            // erase() hands back the next position, which is why the loop header does not advance
            // the iterator itself.
            it = self->m_receiptFlights.erase(it);
        }
        if (self->m_activeReceiveBriefingPackageGateKey) {
            self->m_receiveBriefingPromptGateKeys.remove(*self->m_activeReceiveBriefingPackageGateKey);
            self->m_activeReceiveBriefingPackageGateKey.reset();
        }
        self->cancelActiveBriefingWorkflow();
    });
    // Put in place before the timer starts. An earlier timer may still be running, but the item it
    // holds is cancelled by this call.
    replaceReceiveBriefingPackageTimeout(item);
    // Measured on the app's clock; fires on the main queue.
    auto *timer = new OVClockTimer(this);
    // The timer's connection shares ownership of the item, so the item outlives its replacement in
    // the field and can still be reached when the timer fires.
    QObject::connect(timer, &OVClockTimer::timeout, this, [timer, item] {
        timer->deleteLater();
        item->perform();
    });
    timer->start(receiveTimeoutMs);
}

void OVPeerStoreBriefingReceiver::cancelReceiveBriefingPackageTimeout()
{
    // Only the item is cancelled; the clock timer runs on to its end, performs the cancelled item
    // and deletes itself.
    replaceReceiveBriefingPackageTimeout(nullptr);
}

// Lifts the gates of one briefing and leaves those of others closed, since each is compared with
// the key rebuilt from these values. The alert number is not touched, so this does not take down
// an alert on screen.
void OVPeerStoreBriefingReceiver::clearReceiveBriefingGates(const QVariantMap &peerStoreValues)
{
    const QString key = receiveBriefingGateKey(peerStoreValues);
    m_receiveBriefingPromptGateKeys.remove(key);
    if (m_activeReceiveBriefingPackageGateKey == key)
        m_activeReceiveBriefingPackageGateKey.reset();
    if (m_currentReceiveBriefingConfirmationGateKey == key)
        m_currentReceiveBriefingConfirmationGateKey.reset();
}

// ---- The one road per flight ----------------------------------------------------------------------

bool OVPeerStoreBriefingReceiver::takeReceipt(const QVariantMap &peerStoreValues)
{
    const QString id = briefingReceiveText(peerStoreValues, QStringLiteral("_id"));
    const QString ovID = briefingReceiveText(peerStoreValues, ovIDAttributeName);
    // The ovID is preferred because several rows can carry the same briefing and must count as one
    // flight; the row id serves when there is no ovID.
    const QString flight = ovID.isEmpty() ? id : ovID;
    // With neither id there is nothing to claim, so the receive goes on without a receipt.
    if (flight.isEmpty())
        return true;
    if (!OVPeerStoreBriefingReceipts::shared()->take(flight, OVPeerStoreBriefingReceipts::Road::SharedRow))
        return false;
    // Recorded only after the claim succeeded, so the map lists flights this road really holds.
    // The row is the key because both the events and the import's notification name the row.
    m_receiptFlights.insert(id, flight);
    return true;
}

void OVPeerStoreBriefingReceiver::releaseReceipt(const QVariantMap &peerStoreValues)
{
    releaseReceiptOfRow(briefingReceiveText(peerStoreValues, QStringLiteral("_id")));
}

void OVPeerStoreBriefingReceiver::releaseReceiptOfRow(const QString &rowID)
{
    // A row that holds nothing is passed over, which lets the failure paths and the import's
    // notification both release it without giving a flight back twice.
    const auto held = m_receiptFlights.constFind(rowID);
    if (held == m_receiptFlights.constEnd())
        return;
    // Copied before the erase, which invalidates the iterator. With rows A and B both on flight X,
    // releasing A finds X still under B and keeps it; releasing B then finds no other and frees X.
    const QString flight = held.value();
    m_receiptFlights.erase(held);
    if (m_importingReceiptRow == rowID)
        m_importingReceiptRow.clear();
    // Another row of the same flight may still hold it on this road.
    for (const QString &other : std::as_const(m_receiptFlights))
        if (other == flight)
            return;
    OVPeerStoreBriefingReceipts::shared()->release(flight, OVPeerStoreBriefingReceipts::Road::SharedRow);
}
