/*
 * Prints named monotonic timestamps during start-up when the environment asks for them.
 */
#include "appcore/OVStartUpSteps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

bool OVStartUpSteps::isEnabled()
{
    // Read once at first use, so later environment changes have no effect.
    static const bool enabled = [] {
        const char *value = std::getenv("ORVANTA_START_UP_STEPS");
        return value && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

void OVStartUpSteps::mark(const char *name)
{
    if (!isEnabled())
        return;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("start-up step %s at %lld ns\n", name, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    // Flushed because piped output is otherwise held back.
    std::fflush(stdout);
}
