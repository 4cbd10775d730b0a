#include "home/OVHomeViewControllerConfigurators.h"

#include "core/OVLocalized.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSharedInstance.h"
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

void OVHomeViewControllerConfigurators::registerMakers()
{
    using Factory = OVDocumentViewControllerConfiguratorFactory;
    // Registered as the modules are made; a reset of the app (tests) drops them with the modules.
    static const int resetToken = OVSharedInstances::addResetHook([] {
        for (const char *identifier : {"ConfirmationModule", "NoticesModule", "MemoModule"})
            OVDocumentViewControllerConfiguratorFactory::registerConfiguratorMaker(QString::fromLatin1(identifier), {});
    });
    Q_UNUSED(resetToken);
    Factory::registerConfiguratorMaker(QStringLiteral("ConfirmationModule"),
                                       [] { return std::make_shared<OVConfirmationViewControllerConfigurator>(); });
    Factory::registerConfiguratorMaker(QStringLiteral("NoticesModule"),
                                       [] { return std::make_shared<OVNoticesViewControllerConfigurator>(); });
    Factory::registerConfiguratorMaker(QStringLiteral("MemoModule"), [] { return std::make_shared<OVMemoViewControllerConfigurator>(); });
}
