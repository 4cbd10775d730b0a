#include "ui/OVAppearance.h"

#include "platform/foundation/OVSharedInstance.h"

OVAppearance &OVAppearance::shared()
{
    return *OVSharedInstance<OVAppearance>::get([] { return new OVAppearance; });
}

void OVAppearance::reset() { OVSharedInstance<OVAppearance>::reset(); }
