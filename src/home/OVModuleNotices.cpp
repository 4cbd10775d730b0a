#include "home/OVModuleNotices.h"

#include "documentation/OVDocumentModuleURLHandler.h"

OVModuleNotices::OVModuleNotices(QObject *parent) : OVModule(parent)
{
    setModuleAppURLHandler(std::make_shared<OVDocumentModuleURLHandler>(QStringLiteral("notices")));
}
