#pragma once

// Marks on the way from the process start to the first screen, for whoever measures a start (the
// start-up benchmark): with the environment variable ORVANTA_START_UP_STEPS set to 1, each mark
// prints "start-up step NAME at N ns" (the monotonic clock) to the standard output. Without it a
// mark costs a test of one flag. Main thread only.
class OVStartUpSteps
{
public:
    static void mark(const char *name);
    static bool isEnabled();
};
