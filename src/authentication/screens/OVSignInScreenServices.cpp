#include "authentication/screens/OVSignInScreenServices.h"

#include "platform/foundation/OVSharedInstance.h"

OVSignInScreenServices *OVSignInScreenServices::shared()
{
    return OVSharedInstance<OVSignInScreenServices>::get([] { return new OVSignInScreenServices(); });
}
