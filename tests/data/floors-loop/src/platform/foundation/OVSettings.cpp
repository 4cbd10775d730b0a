#include "platform/foundation/OVSettings.h"

#include "platform/files/OVPaths.h"
