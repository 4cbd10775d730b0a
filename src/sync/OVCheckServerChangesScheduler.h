#pragma once

// Whoever registers the background refresh of the server-change check: told to schedule the next
// one when a run of the check ends. The app core is the one implementation; tests give their own.
// Called on the main thread.
class OVCheckServerChangesScheduler
{
public:
    virtual ~OVCheckServerChangesScheduler() = default;
    virtual void scheduleCheckServerChangesBackgroundTask() = 0;
};
