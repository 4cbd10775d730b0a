#include "transfer/area/OVModuleTransfer.h"

#include "transfer/area/OVTransferURLHandler.h"

OVModuleTransfer::OVModuleTransfer(QObject *parent) : OVModule(parent)
{
    setModuleAppURLHandler(std::make_shared<OVTransferURLHandler>());
}
