#pragma once

#include "platform/foundation/OVError.h"
