/*
 * Supplies the root title and the last view mode for three document tabs, reading each view mode
 * from the shared preferences on every call. The confirmation tab also starts its own
 * synchronisation, by one of two routes: with the second-generation setting a dedicated
 * synchronizer runs, otherwise the general documents module runs, narrowed to confirmations.
 */
#include "home/OVHomeViewControllerConfigurators.h"

#include "core/OVLocalized.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "platform/foundation/OVMainThread.h"
#include "preferences/OVPreferences.h"
#include "sync/OVSynchronizationManager.h"

QString OVConfirmationViewControllerConfigurator::rootFolderTitle() const
{
    return OVLocalizedString("Confirmation");
}

qint64 OVConfirmationViewControllerConfigurator::lastViewMode() const
{
    return OVPreferences::sharedInstance()->confirmationLastViewMode();
}

void OVConfirmationViewControllerConfigurator::startSynchronization(QObject *)
{
    OV_ASSERT_MAIN_THREAD();
    OVSynchronizationManager *manager = OVSynchronizationManager::shared();
    if (OVPreferences::sharedInstance()->isOrvanta20()) {
        manager->synchronizeSynchronizeModulesByName({QStringLiteral("OVConfirmationsSynchronizer")});
        return;
    }
    const QString name = QStringLiteral("OVSynchronizeDocuments");
    auto *documents = qobject_cast<OVSynchronizeDocuments *>(manager->synchronizeModuleByName(name));
    if (!documents)
        return;
    // The mode has to be in place before the run is asked for on the next line. An unknown module,
    // or one of another class, has already ended the method without a run.
    documents->setDocSyncMode(OVSynchronizeDocuments::DocSyncModeConfirmations);
    manager->synchronizeSynchronizeModulesByName({name});
}

QString OVNoticesViewControllerConfigurator::rootFolderTitle() const
{
    return OVLocalizedString("Notices");
}

qint64 OVNoticesViewControllerConfigurator::lastViewMode() const
{
    return OVPreferences::sharedInstance()->noticesLastViewMode();
}

QString OVMemoViewControllerConfigurator::rootFolderTitle() const
{
    return OVLocalizedString("Crew memo");
}

qint64 OVMemoViewControllerConfigurator::lastViewMode() const
{
    return OVPreferences::sharedInstance()->memoLastViewMode();
}
