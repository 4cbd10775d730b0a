#include "documentation/OVModuleDocumentation.h"

#include "documentation/OVDocumentModuleURLHandler.h"
#include "documentation/search/OVIndexerDocumentation.h"

OVModuleDocumentation::OVModuleDocumentation(QObject *parent) : OVModule(parent)
{
    setModuleIndexer(new OVIndexerDocumentation());
    setModuleAppURLHandler(std::make_shared<OVDocumentModuleURLHandler>(QStringLiteral("documentation")));
}
