#include "home/OVModuleMemo.h"

#include "documentation/OVDocumentModuleURLHandler.h"

OVModuleMemo::OVModuleMemo(QObject *parent) : OVModule(parent)
{
    setModuleAppURLHandler(std::make_shared<OVDocumentModuleURLHandler>(QStringLiteral("memos")));
}
