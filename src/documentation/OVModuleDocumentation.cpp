#include "documentation/OVModuleDocumentation.h"

#include "documentation/OVDocumentManager.h"
#include "documentation/OVDocumentModuleURLHandler.h"
#include "documentation/search/OVIndexerDocumentation.h"
#include "documentation/sync/OVSynchronizeDocuments.h"

#include "core/OVPathUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFile>
#include <QPointer>

OVModuleDocumentation::OVModuleDocumentation(QObject *parent) : OVModule(parent)
{
    auto *indexer = new OVIndexerDocumentation();
    setModuleIndexer(indexer);
    auto *synchronizeDocuments = new OVSynchronizeDocuments();
    setSynchronizeModule(synchronizeDocuments);
    setModuleAppURLHandler(std::make_shared<OVDocumentModuleURLHandler>(QStringLiteral("documentation")));

    // The document manager reaches this module's synchronisation and index through hooks; the
    // synchronisation controller's own entries are installed by the app.
    OVDocumentManager::installCleanUpHandler();
    OVDocumentManager::Hooks hooks = OVDocumentManager::hooks();
    const QPointer<OVSynchronizeDocuments> module(synchronizeDocuments);
    hooks.synchronizeModule = [module] { return module.data(); };
    const QPointer<OVIndexerDocumentation> index(indexer);
    hooks.removeIndexEntry = [index](DocumentVersion *version) {
        if (index)
            index->removeIndexEntryForVersion(version);
    };
    OVDocumentManager::setHooks(hooks);
}

void OVModuleDocumentation::userWillLogoutNotification(const OVNotification &notification)
{
    if (!namesLeavingUser(notification))
        return;
    if (OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext()) {
        CoreDataHelper::deleteAllObjectsForEntity(QStringLiteral("Document"), context);
        CoreDataHelper::deleteAllObjectsForEntity(QStringLiteral("Folder"), context);
        CoreDataHelper::deleteFavoritesWithoutItem(context);
        OVPersistency::sharedPersistency()->saveContext();
    }
    // The rows are gone, so the files they named would only take room and stay readable.
    QDir(OVPathUtilities::orvantaDocumentsFolderPath()).removeRecursively();
    QFile::remove(OVPathUtilities::orvantaMenuXMLFilePath());
    QFile::remove(OVPathUtilities::orvantaMenuXMLBackupFilePath());
    OVPreferences::sharedInstance()->setString(QString(QLatin1String("")), QStringLiteral("SynchronizeDocumentsMenuXmlHashForLastSuccessfulDBSetup"));
    updateBadge();
    if (auto *documents = qobject_cast<OVSynchronizeDocuments *>(synchronizeModule()))
        documents->resetSynchronize();
}
