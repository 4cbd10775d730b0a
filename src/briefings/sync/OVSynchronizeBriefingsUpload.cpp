/*
 * Carries finalised briefings from packing through upload to the archived state, for a whole run
 * or for a single briefing. Store objects are read on the main thread, the zipping runs on a
 * background queue, and control hops back to the main thread before anything is uploaded or any
 * result recorded. The server generation then selects either a PUT per package followed by a
 * finalize request, or a hand-over to a separate uploader. Both paths count outstanding briefings
 * down to zero and then run one completion. Errors on the way go to m_runError, which decides how
 * the run ends, so it must be cleared before a new run starts.
 */
#include "briefings/sync/OVSynchronizeBriefingsUpload.h"

#include "briefings/OVBriefingSyncHooks.h"
#include "briefings/model/BriefingDescriptionOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingStateOperations.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "briefings/sync/OVBriefingSynchronizerUpload.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVLogger.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "network/OVSessionCredentials.h"
#include "network/OVUploadOperation.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <algorithm>

OVBriefingUploadObject::OVBriefingUploadObject(Briefing *briefing)
    : m_briefing(briefing), m_uploadFileName(OVBriefingSynchronizerUpload::uploadFileName(briefing)),
      m_filePath(OVBriefingSynchronizerUpload::uploadFilePath(briefing))
{
    setType(BriefingFinalized);
}

// Builds the name anew on each call from the stored file name; finalizeBriefing reports this name
// to the server. With the preference on, a stored name "a.zip" and the prefix "ABC" give
// "ABC_a.zip"; with it off the result is just "a.zip".
QString OVBriefingUploadObject::fileName() const
{
    const QString &name = m_uploadFileName;
    if (!OVPreferences::sharedInstance()->isBriefingUploadWithTLC())
        return name;
    const auto &hooks = OVBriefingSyncHooks::shared();
    // The hook may be unset, so it is tested before the call. An unset hook and one that returns
    // an empty string both fall through to the user name.
    QString prefix = hooks.tlc ? hooks.tlc() : QString();
    if (prefix.isEmpty())
        prefix = OVSessionCredentials::current()->user();
    // The two-argument form of arg() replaces both markers in one pass, so a "%2" inside the
    // prefix would not be taken for a marker, as it would be with chained calls.
    return QStringLiteral("%1_%2").arg(prefix, name);
}

QString OVBriefingUploadObject::filePath() const
{
    return m_filePath;
}

OVSynchronizeBriefingsUpload::OVSynchronizeBriefingsUpload(QObject *parent) : OVSynchronizeModule(parent) {}

OVSynchronizeBriefingsUpload::~OVSynchronizeBriefingsUpload()
{
    // Completion blocks may still arrive after this; they hold a QPointer, find it null and leave
    // this object alone.
    if (m_uploadQueue)
        m_uploadQueue->cancelAllOperations();
}

OVError OVSynchronizeBriefingsUpload::uploadErrorObject()
{
    return OVError(OVPreferences::sharedInstance()->errorDomain(), -1, OVLocalizedString("Error"),
                   OVLocalizedString("Failed to upload Briefings"));
}

QList<Briefing *> OVSynchronizeBriefingsUpload::briefingsToSend() const
{
    // m_context is a QPointer, so the shared context steps in both when none was set and when the
    // one that was set has been destroyed.
    OVManagedObjectContext *context = m_context ? m_context.data() : OVPersistency::sharedPersistency()->managedObjectContext();
    QList<Briefing *> briefings = CoreDataHelper::briefingsWithState(BriefingState::Finalized, context);
    // The stable sort leaves briefings with equal state change dates in the order the store
    // returned them.
    std::stable_sort(briefings.begin(), briefings.end(),
                     [](Briefing *a, Briefing *b) { return a->stateChangeDate() < b->stateChangeDate(); });
    return briefings;
}

// Packs synchronously on the calling thread, unlike synchronize() and uploadBriefingNow(). A null
// briefing, an empty path and a failed compression all give null, and the detail of the
// compression error is not passed on.
std::shared_ptr<OVBriefingUploadObject> OVSynchronizeBriefingsUpload::createUploadObjectFromBriefing(Briefing *briefing) const
{
    if (!briefing)
        return nullptr;
    auto object = std::make_shared<OVBriefingUploadObject>(briefing);
    const QString path = object->filePath();
    if (path.isEmpty())
        return nullptr;
    QDir().mkpath(QFileInfo(path).absolutePath());
    OVError error;
    if (!BriefingPackage::compressWorkingFolderAtPath(briefing, path, &error))
        return nullptr;
    return object;
}

// Accepts an empty error, so callers can hand over any result without testing it. Given error A,
// then none, then error B, m_runError stays A.
void OVSynchronizeBriefingsUpload::takeError(const std::optional<OVError> &error)
{
    if (error && !m_runError)
        m_runError = error;
}

void OVSynchronizeBriefingsUpload::synchronize()
{
    setReport(OVLocalizedString("uploading Briefings"));
    m_runError.reset();
    setError(std::nullopt);
    // A run that may not start still goes through finalizeSynchronization(), so the delegate hears
    // of it and the state becomes Failed.
    if (!canSynchronize()) {
        takeError(uploadErrorObject());
        finalizeSynchronization();
        return;
    }
    setProgress(0.0);
    setSyncState(OVSyncStateSynchronizing);
    // What the store holds is written out here; the packing itself (zipping and digesting the
    // documents) runs off this thread, so the screens stay live while large briefings are packed.
    struct Packing
    {
        // The worker uses only the job and the packed flag; the object is merely carried along,
        // because its briefing may be touched on the main thread only.
        std::shared_ptr<OVBriefingUploadObject> object;
        BriefingPackage::PackingJob job;
        bool packed = false;
    };
    // Shared by both lambdas, so the packed flags the worker sets in place are the ones the main
    // thread reads afterwards.
    auto packings = std::make_shared<QList<Packing>>();
    for (Briefing *briefing : briefingsToSend()) {
        auto object = std::make_shared<OVBriefingUploadObject>(briefing);
        const QString path = object->filePath();
        std::optional<BriefingPackage::PackingJob> job;
        // An unusable path or a failed preparation costs only this briefing. If one of three fails
        // here, the other two are still sent and the run ends Failed with the packing error.
        if (!path.isEmpty() && QDir().mkpath(QFileInfo(path).absolutePath()))
            job = BriefingPackage::prepareWorkingFolderForPacking(briefing, path);
        if (job)
            packings->append(Packing{object, *job});
        else
            takeError(packingError());
    }
    // Ends as Finished when there was nothing to send, and as Failed when every preparation
    // failed, since takeError has then run.
    if (packings->isEmpty()) {
        finalizeSynchronization();
        return;
    }
    // The worker only passes this pointer on; it is tested on the main thread, where the object
    // may have gone while the packing ran.
    QPointer<OVSynchronizeBriefingsUpload> self(this);
    OVDispatch::asyncGlobal([self, packings] {
        for (Packing &packing : *packings)
            packing.packed = BriefingPackage::packWorkingFolder(packing.job);
        OVDispatch::async([self, packings] {
            if (!self)
                return;
            QList<std::shared_ptr<OVBriefingUploadObject>> objects;
            for (const Packing &packing : *packings) {
                if (packing.packed)
                    objects.append(packing.object);
                else
                    self->takeError(packingError());
            }
            // The second-generation path completes only through the uploader's callbacks, so an
            // empty list is finished here and not passed on.
            if (objects.isEmpty()) {
                self->finalizeSynchronization();
                return;
            }
            const auto finish = [self] {
                if (self)
                    self->finalizeSynchronization();
            };
            if (OVPreferences::sharedInstance()->isOrvanta20())
                self->uploadWithObjects20(objects, finish);
            else
                self->uploadWithObjects(objects, finish);
        });
    });
}

OVError OVSynchronizeBriefingsUpload::packingError()
{
    return OVUtilities::errorWithTitle(OVLocalizedString("Briefing upload error"), OVLocalizedString("Cannot compress eff package"), -1);
}

// Every object must lead to exactly one call of oneDone, whether it fails, is archived or has lost
// its briefing. A missed call would leave the run open for ever.
void OVSynchronizeBriefingsUpload::uploadWithObjects(const QList<std::shared_ptr<OVBriefingUploadObject>> &objects,
                                                     std::function<void()> completion)
{
    if (objects.isEmpty()) {
        if (completion)
            completion();
        return;
    }
    m_uploadQueue = std::make_unique<OVOperationQueue>();
    // Held back until all operations are queued, then released together at the end.
    m_uploadQueue->setSuspended(true);
    m_requestManager = std::make_shared<OVRequestManager>();
    // A plain int is enough because the count is changed only in blocks dispatched to the main
    // thread. Three objects take it 3, 2, 1, 0, and the completion runs at 0.
    auto remaining = std::make_shared<int>(int(objects.size()));
    QPointer<OVSynchronizeBriefingsUpload> self(this);
    const auto oneDone = [self, remaining, completion] {
        if (--*remaining == 0 && completion)
            completion();
    };
    const QUrl url = OVPreferences::sharedInstance()->putDataAbsoluteUrl();
    for (const std::shared_ptr<OVBriefingUploadObject> &object : objects) {
        auto operation = std::make_shared<OVUploadOperation>(url, object);
        const QDateTime startTime = OVClock::now();
        // The operation owns its completion block, so capturing it strongly there would form a
        // cycle and keep it alive.
        std::weak_ptr<OVUploadOperation> weak = operation;
        operation->setCompletionBlock([self, weak, object, startTime, oneDone] {
            std::shared_ptr<OVUploadOperation> finished = weak.lock();
            // The error is copied out before the thread hop, so the operation need not outlive
            // this block. An operation already gone counts as a failed upload.
            const std::optional<OVError> error = finished ? finished->error() : std::optional<OVError>(uploadErrorObject());
            OVDispatch::async([self, object, error, startTime, oneDone] {
                // Counted even without the step, so that a caller waiting in uploadBriefingNow()
                // still gets its answer.
                if (!self) {
                    oneDone();
                    return;
                }
                Briefing *briefing = object->briefing();
                if (briefing)
                    OVLogger::sharedLogger()->logBriefingUpload(
                        briefing, error ? QStringLiteral("Error: failed to upload briefing") : QStringLiteral("success"),
                        startTime, OVClock::now());
                if (error) {
                    // The finalize request is never sent for a refused upload: the briefing stays
                    // finalised with its edits and goes again next time.
                    OVLog::error(QStringLiteral("Error: failed to upload finalized briefing: %1").arg(object->fileName()));
                    self->takeError(error);
                    oneDone();
                    return;
                }
                self->finalizeBriefing(object, oneDone);
            });
        });
        m_uploadQueue->addOperation(operation);
    }
    m_uploadQueue->setSuspended(false);
}

// Needs the m_requestManager that uploadWithObjects creates. Every path calls done once, including
// the one where the briefing has been deleted meanwhile, which records no error.
void OVSynchronizeBriefingsUpload::finalizeBriefing(const std::shared_ptr<OVBriefingUploadObject> &object, std::function<void()> done)
{
    Briefing *briefing = object->briefing();
    if (!briefing) {
        done();
        return;
    }
    // A description with imported briefings is archived straight after the upload, without a
    // finalize request.
    if (BriefingDescription *description = briefing->briefingDescription();
        description && BriefingDescriptionOperations::containsImportedBriefings(description)) {
        changeBriefingStateToArchived(briefing);
        done();
        return;
    }
    const QString ovID = briefing->ovID();
    const QString file = object->fileName();
    const QString size = QString::number(briefing->packageSize());
    const QString hash = briefing->packageHash();
    std::optional<SOAPRequest> request;
    if (!ovID.isEmpty() && !file.isEmpty() && !hash.isEmpty())
        request = OVRequestBuilder().getFinalizeBriefingRequestForOVId(ovID, file, size, hash, briefing->revision());
    // Reached when the id, file name or hash is empty, or when the builder returns no request. The
    // error is recorded and the briefing is not archived.
    if (!request) {
        const QString reason = QStringLiteral("Could not finalize briefing with id: %1, file:%2, packageSize:%3, hash:%4")
                                   .arg(ovID, file, size, hash);
        OVLog::info(reason);
        takeError(OVError(OVPreferences::sharedInstance()->errorDomain(), -1, OVLocalizedString("Error"), reason));
        done();
        return;
    }
    OVLog::info(QStringLiteral("Sending finalize briefing request to the server for briefing: %1").arg(ovID));
    QPointer<OVSynchronizeBriefingsUpload> self(this);
    OVManagedObjectContext *context = briefing->managedObjectContext();
    // The reply looks the briefing up again by this id, because the object may be deleted while
    // the request is under way; if it is not found, nothing is archived.
    const OVManagedObjectID id = briefing->objectID();
    m_requestManager->addWithRequest(*request, [self, context, id, done](const OVResponse &response) {
        const std::optional<OVError> error = response.error();
        OVDispatch::async([self, context, id, done, error] {
            if (!self) {
                done();
                return;
            }
            // Only a finalisation the server took archives the briefing, in every mode: a refused
            // one (a test server's 500 too) keeps it finalised with its edits for the next run.
            if (!error) {
                if (auto *briefing = context ? dynamic_cast<Briefing *>(context->existingObjectWithID(id)) : nullptr)
                    changeBriefingStateToArchived(briefing);
            } else {
                OVLog::error(QStringLiteral("Upload of the finalized briefing failed with error: %1").arg(error->description()));
                self->takeError(error);
            }
            done();
        });
    });
}

void OVSynchronizeBriefingsUpload::changeBriefingStateToArchived(Briefing *briefing)
{
    // Read before the change, since the log entry needs both the old and the new state.
    const std::optional<BriefingState> oldState = briefing->state();
    BriefingStateOperations::changeBriefingState(briefing, BriefingState::Archived);
    OVLogger::sharedLogger()->logBriefing(briefing, oldState, BriefingState::Archived);
    if (OVManagedObjectContext *context = briefing->managedObjectContext()) {
        // The briefing's own context is saved first, then the shared persistency saves its
        // context.
        if (context->hasChanges())
            context->save();
        OVPersistency::sharedPersistency()->saveContext();
    }
}

// Passes on only the briefings; the file names and paths held by the objects are not used here.
void OVSynchronizeBriefingsUpload::uploadWithObjects20(const QList<std::shared_ptr<OVBriefingUploadObject>> &objects,
                                                       std::function<void()> completion)
{
    QList<Briefing *> briefings;
    for (const auto &object : objects) {
        if (object->briefing())
            briefings.append(object->briefing());
    }
    m_uploader = std::make_unique<OVBriefingSynchronizerUpload>();
    QPointer<OVSynchronizeBriefingsUpload> self(this);
    // The uploader ends every briefing's chain with one call; the step ends after the last.
    auto remaining = std::make_shared<int>(std::max<int>(1, int(briefings.size())));
    m_uploader->uploadBriefingWithBriefings(briefings, nullptr, [self, completion, remaining](const std::optional<OVError> &error) {
        OVDispatch::async([self, completion, error, remaining] {
            if (self)
                self->takeError(error);
            // Counted even when the step is gone. Testing for exactly zero means a surplus
            // callback cannot run the completion twice.
            if (--*remaining == 0 && completion)
                completion();
        });
    });
}

// Uses the same m_runError, queue and uploader as synchronize(), so the two must not overlap on
// one object. It neither changes the sync state nor tells the delegate. The completion must be
// callable, as it is invoked without a test.
void OVSynchronizeBriefingsUpload::uploadBriefingNow(Briefing *briefing, std::function<void(const std::optional<OVError> &)> completion)
{
    m_runError.reset();
    auto object = briefing ? std::make_shared<OVBriefingUploadObject>(briefing) : nullptr;
    const QString path = object ? object->filePath() : QString();
    std::optional<BriefingPackage::PackingJob> job;
    if (!path.isEmpty() && QDir().mkpath(QFileInfo(path).absolutePath()))
        job = BriefingPackage::prepareWorkingFolderForPacking(briefing, path);
    // Here the completion runs before this method returns; in all other cases it comes later.
    if (!job) {
        completion(packingError());
        return;
    }
    QPointer<OVSynchronizeBriefingsUpload> self(this);
    const BriefingPackage::PackingJob packing = *job;
    OVDispatch::asyncGlobal([self, packing, object, completion] {
        const bool packed = BriefingPackage::packWorkingFolder(packing);
        OVDispatch::async([self, packed, object, completion] {
            if (!self) {
                completion(uploadErrorObject());
                return;
            }
            if (!packed) {
                completion(packingError());
                return;
            }
            // Reads m_runError only when the upload has ended, so it also delivers errors from the
            // finalize request.
            const auto finish = [self, completion] { completion(self ? self->m_runError : std::optional<OVError>(uploadErrorObject())); };
            if (OVPreferences::sharedInstance()->isOrvanta20())
                self->uploadWithObjects20({object}, finish);
            else
                self->uploadWithObjects({object}, finish);
        });
    });
}

// Error, progress and state are set before the delegate is called, so the delegate already sees
// the final values when it asks for them.
void OVSynchronizeBriefingsUpload::finalizeSynchronization()
{
    setError(m_runError);
    setProgress(1.0);
    setSyncState(m_runError ? OVSyncStateFailed : OVSyncStateFinished);
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, m_runError);
}
