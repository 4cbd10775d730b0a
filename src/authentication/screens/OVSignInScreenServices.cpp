#include "authentication/screens/OVSignInScreenServices.h"

#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVSeams.h"

OVSignInScreenServices *OVSignInScreenServices::shared()
{
    return OVSharedInstance<OVSignInScreenServices>::get([] { return new OVSignInScreenServices(); });
}

// Each member is a seam the app's root must fill (OVAppRoot::emptySeams()).
OV_SEAM_TABLE(OVSignInScreenServices, (*OVSignInScreenServices::shared()), canSynchronize, moduleDataWarningBeforeSignOut);
