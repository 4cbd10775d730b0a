#include "documentation/OVModuleDocumentation.h"

#include "documentation/OVModuleIndexer.h"

OVModuleDocumentation::OVModuleDocumentation(QObject *parent) : OVModule(parent)
{
    setModuleIndexer(new OVModuleIndexer());
}
