#include "documentation/OVModuleDocumentation.h"

#include "documentation/OVDocumentModuleURLHandler.h"
#include "documentation/OVModuleIndexer.h"

OVModuleDocumentation::OVModuleDocumentation(QObject *parent) : OVModule(parent)
{
    setModuleIndexer(new OVModuleIndexer());
    setModuleAppURLHandler(std::make_shared<OVDocumentModuleURLHandler>(QStringLiteral("documentation")));
}
