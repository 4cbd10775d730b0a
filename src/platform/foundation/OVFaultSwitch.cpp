/*
 * Counts steps with atomics shared by all threads and fails the one whose number matches. Without
 * ORVANTA_FAULT_SWITCH the same functions are inert stubs, so callers need no conditional code.
 */
#include "platform/foundation/OVFaultSwitch.h"

#ifdef ORVANTA_FAULT_SWITCH
#include <atomic>
#endif

namespace {
#ifdef ORVANTA_FAULT_SWITCH
std::atomic<bool> faultSwitchArmed{false};
std::atomic<int> faultSwitchSteps{0};
std::atomic<int> faultSwitchNth{0};
std::atomic<bool> faultSwitchFailed{false};
#endif
}

namespace OVFaultSwitch {

#ifdef ORVANTA_FAULT_SWITCH
void failNth(int nth)
{
    faultSwitchArmed.store(false);
    faultSwitchSteps.store(0);
    faultSwitchFailed.store(false);
    faultSwitchNth.store(nth);
    // Arming comes last, after the count, the flag and the number are set for the new run.
    faultSwitchArmed.store(true);
}

void disarm()
{
    faultSwitchArmed.store(false);
}

int steps()
{
    return faultSwitchSteps.load();
}

bool hasFailed()
{
    return faultSwitchFailed.load();
}

bool fails(Step)
{
    if (!faultSwitchArmed.load(std::memory_order_relaxed))
        return false;
    // fetch_add returns the old count: with nth 3, the third call gets 2, and 2 + 1 matches.
    // Numbering starts at 1, so an nth of 0 matches nothing; steps after the match still count but
    // succeed.
    const int step = faultSwitchSteps.fetch_add(1) + 1;
    if (step != faultSwitchNth.load())
        return false;
    faultSwitchFailed.store(true);
    return true;
}
#else
void failNth(int) {}
void disarm() {}
int steps()
{
    return 0;
}
bool hasFailed()
{
    return false;
}
bool fails(Step)
{
    return false;
}
#endif

const char *describe(Step step)
{
    switch (step) {
    case Step::Write: return "Injected failure of a write";
    case Step::Sync: return "Injected failure of a sync";
    case Step::Rename: return "Injected failure of a rename";
    case Step::Commit: return "Injected failure of a commit";
    }
    // Reached only for a value outside the enum.
    return "Injected failure";
}

}
