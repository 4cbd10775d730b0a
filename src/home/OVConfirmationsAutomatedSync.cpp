/*
 * Decides at a tick whether confirmations should be sent, and starts the one module that sends
 * them. The start stores the module's name first, because both the lookup and the synchronisation
 * call read it back.
 */
#include "home/OVConfirmationsAutomatedSync.h"

#include "documentation/sync/OVSynchronizeDocuments.h"
#include "home/OVConfirmationsSynchronizer.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVClock.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "sync/OVSynchronizationManager.h"

bool OVConfirmationsAutomatedSync::canPerformTask()
{
    // The base's conditions and the preference are tested first, so the store is queried only when
    // both hold.
    if (!OVAutomatedSync::canPerformTask() || !OVPreferences::sharedInstance()->isConfirmImmediately())
        return false;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    return context && !CoreDataHelper::confirmedVersions(context).isEmpty();
}

void OVConfirmationsAutomatedSync::startTask()
{
    setLastStarted(OVClock::now());
    // The null date clears the stored stamp, for both generations, before the run starts.
    OVPreferences::sharedInstance()->setMenuXMLDownloadTimeStamp(QDateTime());
    OVSynchronizationManager *manager = OVSynchronizationManager::shared();
    if (OVPreferences::sharedInstance()->isOrvanta20()) {
        setSynchronizerName(QStringLiteral("OVConfirmationsSynchronizer"));
        // The cast is null for a missing module and for one of another type; nothing is started
        // then, though the start time is already set.
        if (qobject_cast<OVConfirmationsSynchronizer *>(manager->synchronizeModuleByName(synchronizerName()))) {
            OVLog::info(QStringLiteral("started automated upload of read confirmations"));
            manager->synchronizeSynchronizeModulesByName({synchronizerName()});
        }
        return;
    }
    setSynchronizerName(QStringLiteral("OVSynchronizeDocuments"));
    if (auto *documents = qobject_cast<OVSynchronizeDocuments *>(manager->synchronizeModuleByName(synchronizerName()))) {
        // Set before the run is started, so that the run finds the mode in place.
        documents->setDocSyncMode(OVSynchronizeDocuments::DocSyncModeConfirmations);
        OVLog::info(QStringLiteral("started automated upload of read confirmations"));
        manager->synchronizeSynchronizeModulesByName({synchronizerName()});
    }
}
