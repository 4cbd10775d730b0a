/*
 * Makes the camera with the installed factory if there is one, else through the on-demand module,
 * and logs the reason when the module gives none.
 */
#include "transfer/area/screens/OVTransferCamera.h"

#include "platform/foundation/OVOnDemandModule.h"
#include "platform/logging/OVLog.h"

namespace {

OVTransferCamera::Factory &transferCameraFactory()
{
    static OVTransferCamera::Factory factory;
    return factory;
}

}

std::unique_ptr<OVTransferCamera> OVTransferCamera::create()
{
    // An empty factory tests false and falls through to the module; a null camera from a set
    // factory is returned as it is.
    if (const Factory &factory = transferCameraFactory())
        return factory();
    OVError error;
    std::unique_ptr<OVTransferCamera> camera = OVOnDemandModule::create<OVTransferCamera>(&error);
    if (!camera)
        OVLog::info(QStringLiteral("Transfer area: no camera: ") + error.text());
    return camera;
}

void OVTransferCamera::setFactory(Factory factory)
{
    transferCameraFactory() = std::move(factory);
}
