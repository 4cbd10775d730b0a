/*
 * Uploads the locally recorded read confirmations in a single SOAP request. synchronize() marks
 * the run as started and hands the work to a private-queue context, where the versions are
 * collected, turned into one XML tree and sent while that queue waits for the answer. The delegate
 * hears the result on that queue, or directly on the caller's thread when the run is refused. The
 * version list and the XML are filled and used within the same queued block.
 */
#include "home/OVSynchronizeConfirmations.h"

#include "authentication/OVAuthenticationController.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVLogger.h"
#include "network/OVRequestBuilder.h"
#include "network/OVSOAPConnection.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QPointer>

OVSynchronizeConfirmations *OVSynchronizeConfirmations::sharedOVSynchronizeConfirmations()
{
    return OVSharedInstance<OVSynchronizeConfirmations>::get([] { return new OVSynchronizeConfirmations; });
}

OVSynchronizeConfirmations::OVSynchronizeConfirmations(QObject *parent) : OVSynchronizeModule(parent) {}

OVSynchronizeConfirmations::~OVSynchronizeConfirmations()
{
    // The upload on the context's queue reads this module: let it end first.
    std::unique_ptr<OVManagedObjectContext> context;
    {
        // The context is moved out under the lock, but the wait comes after its release. The
        // upload takes the same mutex in managedObjectContext(), so waiting with the lock held
        // could block both sides for good.
        QMutexLocker locker(&m_contextMutex);
        context = std::move(m_context);
    }
    // An empty block is enough: it gets its turn after the work queued before it, so its return
    // means that work is done.
    if (context)
        context->performBlockAndWait([] {});
}

QString OVSynchronizeConfirmations::recentModuleReleaseIDAttributeName() const
{
    return QStringLiteral("recentConfirmationsReleaseID");
}

OVManagedObjectContext *OVSynchronizeConfirmations::managedObjectContext()
{
    // The context is made on first use, and the lock keeps two threads from each creating one.
    QMutexLocker locker(&m_contextMutex);
    if (!m_context) {
        m_context = std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::PrivateQueueConcurrencyType);
        m_context->setParentContext(OVPersistency::sharedPersistency()->managedObjectContext());
    }
    return m_context.get();
}

void OVSynchronizeConfirmations::synchronize()
{
    if (!canSynchronize()) {
        // A refusal during a run leaves state, progress and error to that run. Otherwise the
        // module goes straight to finished with progress 1.0, so nothing is left looking
        // unfinished. The delegate is told of the refusal in both cases.
        const bool running = syncState() == OVSyncStateSynchronizing;
        if (!running) {
            setSyncState(OVSyncStateFinished);
            setProgress(1.0);
        }
        if (OVSynchronizeModuleDelegate *owner = delegate()) {
            const OVError refused(QStringLiteral("Orvanta"), -1, QStringLiteral("failed to synch confirmations"));
            // An upload on its way keeps its own outcome.
            if (!running)
                setError(refused);
            owner->synchronizeDidSynchWithError(this, refused);
        }
        return;
    }
    setProgress(0);
    // Clears the error of the previous run. With no confirmations to send, transmitConfirmation()
    // is skipped and this empty value is what the delegate receives.
    setError(std::nullopt);
    // Set before the block is queued, so a call refused in the meantime sees the running state and
    // leaves this run's outcome alone.
    setSyncState(OVSyncStateSynchronizing);
    OVManagedObjectContext *context = managedObjectContext();
    QPointer<OVSynchronizeConfirmations> self(this);
    context->performBlock([self] {
        if (!self)
            return;
        self->confirmedVersions();
        if (!self->m_versions.isEmpty())
            self->transmitConfirmation();
        // The list holds plain pointers to the context's objects, so it is emptied before the end
        // is reported and does not outlive the run.
        self->m_versions.clear();
        // State and progress are final before the delegate is called, so a delegate that reads
        // them finds the run closed. A failed upload also ends as finished; the failure is carried
        // by error().
        self->setSyncState(OVSyncStateFinished);
        self->setProgress(1.0);
        if (OVSynchronizeModuleDelegate *owner = self->delegate())
            owner->synchronizeDidSynchWithError(self, self->error());
    });
}

void OVSynchronizeConfirmations::confirmedVersions()
{
    // Has to run on the context's queue, as it does from synchronize(), because the fetched
    // objects belong to that context.
    m_versions = CoreDataHelper::confirmedVersions(managedObjectContext());
    OVXMLElement confirmations = OVXMLElement::elementWithName(QStringLiteral("Confirmations"));
    OVLog::info(QStringLiteral("Preparing confirmation upload. Number of confirmations: %1").arg(m_versions.size()));
    for (DocumentVersion *version : m_versions) {
        confirmations.addChild(confirmationXmlElement(version));
        const Document *document = version->document();
        OVLog::info(QStringLiteral("..confirmation for: %1").arg(document ? document->displayName() : QString()));
    }
    // The tree has one root, one Confirmations element and one Confirmation per version, so 3
    // versions give 3 entries. With no versions it is still built, but not sent.
    OVXMLElement root = OVXMLElement::elementWithName(QStringLiteral("Orvanta"));
    root.addChild(confirmations);
    m_confirmationsXml = root;
}

OVXMLElement OVSynchronizeConfirmations::confirmationXmlElement(DocumentVersion *version)
{
    const Document *document = version->document();
    OVXMLElement element = OVXMLElement::elementWithName(QStringLiteral("Confirmation"));
    // A version without a document still gets its entry, with an empty name and ID, so the set of
    // attributes stays the same.
    element.setAttribute(QStringLiteral("DocumentName"), document ? document->fileName() : QString());
    element.setAttribute(QStringLiteral("DocumentID"), document ? document->fileID() : QString());
    element.setAttribute(QStringLiteral("RevisionNumber"), version->revisionNumber());
    const QDateTime confirmed = version->localConfirmationDate();
    // An invalid date is sent as empty text and is not put through the formatter.
    element.setAttribute(QStringLiteral("ConfirmationDate"), confirmed.isValid() ? OVLogger::logTimeString(confirmed) : QString());
    element.setAttribute(QStringLiteral("DeviceName"), OVPreferences::sharedInstance()->deviceName());
    element.setAttribute(QStringLiteral("userName"), OVAuthenticationController::sharedAuthenticationController()->user());
    return element;
}

void OVSynchronizeConfirmations::transmitConfirmation()
{
    const SOAPRequest request = OVRequestBuilder().updateConfirmationRequest(m_confirmationsXml);
    // The call blocks the context's queue until the exchange is over, which is why the
    // connection's error can be read right after it.
    m_ovSOAPConnection = OVSOAPConnection::synchronousConnectionWithRequest(request);
    const std::optional<OVError> failure = m_ovSOAPConnection ? m_ovSOAPConnection->connectionError() : std::nullopt;
    // Assigned on success as well. synchronize() passes this value to the delegate when it closes
    // the run.
    setError(failure);
    if (failure)
        OVLog::error(QStringLiteral("The read confirmations were not accepted: %1").arg(failure->description()));
}
