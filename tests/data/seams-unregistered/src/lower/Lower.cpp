/*
 * Registers setCloser as a seam, together with its reset call.
 */
#include "lower/Lower.h"

#include "platform/foundation/OVSeams.h"

OV_SEAM(Lower::setCloser, lowerCloser(), Lower::setCloser({}));
