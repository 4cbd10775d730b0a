#include "core/OVAppCoreServices.h"

#include "platform/foundation/OVSharedInstance.h"

OVAppCoreServices &OVAppCoreServices::current()
{
    return *OVSharedInstance<OVAppCoreServices>::get([] { return new OVAppCoreServices; });
}

void OVAppCoreServices::reset()
{
    OVSharedInstance<OVAppCoreServices>::reset();
}
