#include "ui/OVAppearance.h"

OVAppearance &OVAppearance::shared()
{
    static OVAppearance appearance;
    return appearance;
}

void OVAppearance::reset() { shared() = OVAppearance(); }
