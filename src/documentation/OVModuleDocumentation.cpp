#include "documentation/OVModuleDocumentation.h"

#include "documentation/OVDocumentManager.h"
#include "documentation/OVDocumentModuleURLHandler.h"
#include "documentation/search/OVIndexerDocumentation.h"
#include "documentation/sync/OVSynchronizeDocuments.h"

OVModuleDocumentation::OVModuleDocumentation(QObject *parent) : OVModule(parent)
{
    setModuleIndexer(new OVIndexerDocumentation());
    setSynchronizeModule(new OVSynchronizeDocuments());
    OVDocumentManager::installCleanUpHandler();
    setModuleAppURLHandler(std::make_shared<OVDocumentModuleURLHandler>(QStringLiteral("documentation")));
}
