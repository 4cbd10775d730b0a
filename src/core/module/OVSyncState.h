#pragma once

// The states of a synchronisation module and of the synchronisation controller.
enum OVSyncState {
    OVSyncStateNone = 0,
    OVSyncStateWaiting = 1,
    OVSyncStateSynchronizing = 2,
    OVSyncStateCancelled = 4,
    OVSyncStateFinished = 5,
    OVSyncStateFailed = 6,
};
