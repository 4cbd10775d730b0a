/*
 * Runs one upload of pending confirmations from start to end. Control goes from synchronize() to a
 * block on the child context's queue, which turns versions into posts; each answer is written back
 * to its version, and the end of the batch leads to finish() on the main thread. The transfer
 * manager is shared between threads under a mutex, and the sync state tells late callbacks that a
 * run was cancelled. Queued callbacks hold a guard instead of the bare pointer, since they can
 * outlive the synchronizer.
 */
#include "home/OVConfirmationsSynchronizer.h"

#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "documentation/sync/OVDocumentSynchronizer.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVRequestManager.h"
#include "network/OVResponse.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>

namespace {

QString ovConfirmationsModuleTitle()
{
    return OVLocalizedString("Confirmations");
}

// Only a JSON object or list counts as the service's record; a bare literal (true) does not.
bool ovConfirmationsIsRecord(const QByteArray &body)
{
    // An empty {} or [] counts as a record too; a body that does not parse does not.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError && (document.isObject() || document.isArray());
}

OVError ovConfirmationsUploadError(const QString &text)
{
    return OVUtilities::errorWithTitle(OVLocalizedString("Document Download Error"), text);
}

} // namespace

OVConfirmationsSynchronizer::OVConfirmationsSynchronizer(QObject *parent) : OVSynchronizer(parent) {}

OVConfirmationsSynchronizer::~OVConfirmationsSynchronizer()
{
    // The posts' answers write this synchronizer's versions on the transfer's thread: from here
    // on none starts, and one already running ends before any member goes.
    beginEnding();
    // The manager is taken out under the lock but cancelled after it is released, so a callback
    // set off by the cancellation cannot block on this mutex.
    std::shared_ptr<OVDataTransferManager> manager;
    {
        QMutexLocker locker(&m_managerMutex);
        manager = std::move(m_dataTransferManager);
    }
    if (manager)
        manager->cancelAll();
    waitForCallbacks();
}

QString OVConfirmationsSynchronizer::recentModuleReleaseIDAttributeName() const
{
    return QStringLiteral("recentConfirmationsReleaseID");
}

void OVConfirmationsSynchronizer::synchronize()
{
    // A refused start is reported only through the delegate; without one, nothing happens here.
    if (!canSynchronize()) {
        // Read before the delegate is called, because that call may itself change the state.
        const bool running = syncState() == OVSyncStateSynchronizing;
        if (OVSynchronizeModuleDelegate *owner = delegate()) {
            owner->synchronizeDidSynchWithError(
                this, OVError(QStringLiteral("Orvanta"), -1, QStringLiteral("failed to synch confirmations")));
            // An upload on its way keeps its state: it ends by itself.
            if (!running)
                finish();
        }
        return;
    }
    setSyncState(OVSyncStateSynchronizing);
    setProgress(0);
    // finish() hands error() to the delegate, so an error left from an earlier run must be cleared
    // first.
    setError(std::nullopt);
    setReport(OVLocalizedString("sync confirmations"));
    if (!OVPreferences::sharedInstance()->isOrvanta20()) {
        finish();
        return;
    }
    // Each run reads into a child context of its own: a version whose answer could not be saved
    // (the crew confirmed it again meanwhile) keeps that answer in the earlier one, which hides
    // the newer confirmation from every later run.
    resetChildManagedObjectContext();
    uploadInChildContext();
}

void OVConfirmationsSynchronizer::uploadInChildContext()
{
    OVManagedObjectContext *context = childManagedObjectContext();
    OVSynchronizerGuard<OVConfirmationsSynchronizer> self(this);
    // The block may come to run after destruction has begun; lock() then yields nothing and it
    // returns without touching the object. The completion below locks again for the same reason,
    // as it runs later still.
    context->performBlock([self] {
        const OVSynchronizerPass<OVConfirmationsSynchronizer> synchronizer = self.lock();
        if (!synchronizer)
            return;
        synchronizer->uploadReadConfirmations([self](const std::optional<OVError> &error) {
            const OVSynchronizerPass<OVConfirmationsSynchronizer> finished = self.lock();
            if (!finished)
                return;
            // A post that failed keeps its error; the batch's own result only adds a cancellation.
            if (error)
                finished->setError(error);
            finished->finish();
        });
    });
}

void OVConfirmationsSynchronizer::finish()
{
    // Called from another thread, the method queues itself on the main thread and returns;
    // everything below runs there only.
    if (!OVDispatch::isMainThread()) {
        OVSynchronizerGuard<OVConfirmationsSynchronizer> self(this);
        OVDispatch::async([self] {
            if (self)
                self->finish();
        });
        return;
    }
    // Tested after the hop, so a stop that came while the call was queued still counts. The
    // delegate has then already been told of the stop and must not hear a second end.
    if (syncState() == OVSyncStateCancelled)
        return;
    OVPersistency::sharedPersistency()->saveContext();
    setProgress(1.0);
    setReport(OVLocalizedString("module %@ has been synchronized").replace(QStringLiteral("%@"), ovConfirmationsModuleTitle()));
    setSyncState(OVSyncStateFinished);
    // The run waits for every module to tell its end.
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, error());
}

void OVConfirmationsSynchronizer::stop()
{
    OVSynchronizer::stop();
    reportCancelled();
}

void OVConfirmationsSynchronizer::reportCancelled()
{
    std::shared_ptr<OVDataTransferManager> manager;
    {
        // Copied and not moved out: the shared pointer keeps the manager alive through
        // cancelAll(), even if a new run replaces the member.
        QMutexLocker locker(&m_managerMutex);
        manager = m_dataTransferManager;
    }
    setReport(OVLocalizedString("module %@ was cancelled").replace(QStringLiteral("%@"), ovConfirmationsModuleTitle()));
    // Set before cancelAll(), because the cancelled batch also leads to finish(), which returns
    // only when it finds this state.
    setSyncState(OVSyncStateCancelled);
    setProgress(1.0);
    if (manager)
        manager->cancelAll();
    // A stop by the user is no failure, so no error goes with it.
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidStopWithError(this, std::nullopt);
}

std::optional<OVURLRequest> OVConfirmationsSynchronizer::confirmationRequest(DocumentVersion *version) const
{
    return OVDocumentSynchronizer::readConfirmationRequest(version, OVDocumentSynchronizer::readConfirmationsURL());
}

void OVConfirmationsSynchronizer::uploadReadConfirmations(UploadCompletion completion)
{
    OVManagedObjectContext *context = childManagedObjectContext();
    OVSynchronizerGuard<OVConfirmationsSynchronizer> self(this);
    // The common ending for an empty upload, an unsendable one and a finished batch: it moves to
    // the main thread and saves the main context before the completion runs.
    auto done = [completion](const std::optional<OVError> &error) {
        OVDispatch::async([completion, error] {
            OVPersistency::sharedPersistency()->saveContext();
            if (completion)
                completion(error);
        });
    };
    const QList<DocumentVersion *> pending = CoreDataHelper::confirmedVersions(context);
    // Holds the object ID and name in place of the version itself, since a managed object belongs
    // to its context's queue and the answer arrives outside it.
    struct Post
    {
        OVURLRequest request;
        OVManagedObjectID version;
        QString name;
    };
    QList<Post> posts;
    for (DocumentVersion *version : pending) {
        // A version without a request is passed over and stays pending. With three pending and two
        // requests, two posts go out and no error is raised for the third; only when none can be
        // made does the upload fail.
        if (std::optional<OVURLRequest> request = confirmationRequest(version))
            posts.append({*request, version->objectID(), version->ovUIID()});
    }
    // Must come before the test of the posts, which are empty in this case too and would be
    // reported as a failure.
    if (pending.isEmpty()) {
        done(std::nullopt);
        return;
    }
    if (posts.isEmpty()) {
        // Something waits to be sent, and nothing could be: not a success.
        OVLog::error(QStringLiteral("%1 read confirmations could not be sent: no access token or server address").arg(pending.size()));
        done(ovConfirmationsUploadError(OVLocalizedString("The read confirmations could not be sent. Please sign in again.")));
        return;
    }
    auto manager = std::make_shared<OVRequestManager>([self, done](const std::optional<OVError> &error) { done(error); });
    {
        // Published before any post is added, so that stop() or the destructor can reach the
        // transfers from another thread.
        QMutexLocker locker(&m_managerMutex);
        m_dataTransferManager = manager;
    }
    // Held until this function returns; otherwise quick answers to the first posts could end the
    // batch while later ones are still being added.
    const OVDataTransferManager::BatchHold hold = manager->holdBatchEnd();
    for (const Post &post : posts) {
        // The post is captured by value, as the list is gone by the time its answer arrives.
        manager->addWithRequest(post.request, [self, post](const OVResponse &response) {
            if (const OVSynchronizerPass<OVConfirmationsSynchronizer> synchronizer = self.lock())
                synchronizer->takeAnswer(post.version, post.name, response);
        });
    }
    // A stop that came while the posts were built cancels them now.
    if (syncState() == OVSyncStateCancelled)
        manager->cancelAll();
}

OVConfirmationsSynchronizer::ConfirmationAnswer OVConfirmationsSynchronizer::readConfirmationAnswer(const OVResponse &answer,
                                                                                                      const QString &versionName)
{
    // The answer comes in as const, so it is validated on a copy.
    OVResponse response = answer;
    if (const std::optional<OVError> refused = response.validate()) {
        return {false, ovConfirmationsUploadError(QStringLiteral("Version ") + versionName
                                                  + QStringLiteral(" could not be uploaded. Error: ") + refused->description())};
    }
    const std::optional<QByteArray> body = response.data();
    if (!body) {
        return {false, ovConfirmationsUploadError(QStringLiteral("Version ") + versionName
                                                  + QStringLiteral(" could not be uploaded. Did not find TRUE in body"))};
    }
    // A body that is present but empty does not parse, so it ends here as unconfirmed without an
    // error.
    return {ovConfirmationsIsRecord(*body), std::nullopt};
}

void OVConfirmationsSynchronizer::takeAnswer(const OVManagedObjectID &versionID, const QString &versionName,
                                             const OVResponse &answer)
{
    // Judged before entering the context's queue, since this needs no managed object.
    const ConfirmationAnswer taken = readConfirmationAnswer(answer, versionName);
    OVManagedObjectContext *context = childManagedObjectContext();
    OVSynchronizerGuard<OVConfirmationsSynchronizer> self(this);
    // Waiting for the block is what allows it to capture the local variables by reference.
    context->performBlockAndWait([&] {
        // The version may have been deleted since its post was built; its answer is then dropped.
        auto *version = static_cast<DocumentVersion *>(context->existingObjectWithID(versionID));
        if (!version)
            return;
        if (taken.error) {
            OVLog::error(taken.error->text());
            setError(taken.error);
            return;
        }
        if (taken.confirmed) {
            // The date the crew confirmed on the device becomes the confirmation date, not the
            // time of the answer.
            version->setConfirmationDate(version->localConfirmationDate());
            version->setConfirmationPending(false);
        }
        OVError error;
        // A failed save is only logged and does not become the run's error.
        if (context->hasChanges() && !OVPersistency::sharedPersistency()->saveChildContext(context, &error))
            OVLog::error(QStringLiteral("Saving the read confirmation of version %1 failed: %2").arg(versionName, error.description()));
    });
}
