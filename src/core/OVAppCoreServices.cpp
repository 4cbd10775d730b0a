#include "core/OVAppCoreServices.h"

OVAppCoreServices &OVAppCoreServices::current()
{
    static OVAppCoreServices services;
    return services;
}

void OVAppCoreServices::reset()
{
    current() = OVAppCoreServices();
}
