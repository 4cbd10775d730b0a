// The briefing page bridge's messages as a page posts them (support/FuzzPageMessages.h).
#include "support/FuzzPageMessages.h"

#include "briefings/bridge/OVBriefingOrvantaHandlerJS20.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initializeWithWidgets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzPageMessages::deliver<OVBriefingOrvantaHandlerJS20>(data, size);
}
