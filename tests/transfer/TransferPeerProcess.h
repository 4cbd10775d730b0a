#pragma once

// The second device's process driver lives with the shared test support (the home tab's tests
// start it too).
#include "support/TransferPeerProcess.h"
