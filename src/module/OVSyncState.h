#pragma once

// The states of a synchronisation module and of a whole run. The numbers are stored (the last
// run's outcome in the preferences) and compared elsewhere: 3 is not used.
enum OVSyncState {
    OVSyncStateNone = 0,
    OVSyncStateWaiting = 1,
    OVSyncStateSynchronizing = 2,
    OVSyncStateCancelled = 4,
    OVSyncStateFinished = 5,
    OVSyncStateFailed = 6,
};

// Whether a synchronisation may start, and if not, why.
enum OVCanSyncState {
    OVCanSyncStateReady = 0,
    OVCanSyncStateRunning = 1,
    OVCanSyncStateNoInternet = 2,
    OVCanSyncStateNotSignedIn = 3,
};
