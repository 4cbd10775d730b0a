#pragma once

#include "platform/files/OVPaths.h"
