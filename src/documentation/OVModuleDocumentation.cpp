#include "documentation/OVModuleDocumentation.h"

#include "core/module/OVModuleIndexer.h"
#include "documentation/OVDocumentModuleURLHandler.h"

OVModuleDocumentation::OVModuleDocumentation(QObject *parent) : OVModule(parent)
{
    setModuleIndexer(new OVModuleIndexer());
    setModuleAppURLHandler(std::make_shared<OVDocumentModuleURLHandler>(QStringLiteral("documentation")));
}
