#include "documentation/OVModuleDocumentation.h"

#include "documentation/OVDocumentManager.h"
#include "documentation/OVDocumentModuleURLHandler.h"
#include "documentation/search/OVIndexerDocumentation.h"
#include "documentation/sync/OVSynchronizeDocuments.h"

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
