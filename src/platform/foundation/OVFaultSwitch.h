#pragma once

// A failing disk for the tests: the steps that make data last (a write, a sync, a rename, a
// store's commit) ask here before they run, and the step a test chose fails as the system would
// have failed it. Counting and failing are compiled into test builds only (ORVANTA_FAULT_SWITCH,
// set for the builds with the tests); elsewhere fails() answers false and nothing is counted.
//
//   OVFaultSwitch::failNth(3);   // the third step from now fails, the others run
//   ... the road saves ...
//   OVFaultSwitch::disarm();     // OVFaultSwitch::steps(): how many steps it took
//
// The steps of every thread count, in the order they ask. Asked by OVSaveFile (the files' writes,
// syncs and renames), the store's commits and SQLite's writes and syncs (platform/store).
namespace OVFaultSwitch {

enum class Step { Write, Sync, Rename, Commit };

// Counts the steps from now on, and fails the nth (1 for the first); 0 counts and fails none.
void failNth(int nth);
// Stops counting; the count stays readable.
void disarm();
// The steps counted since failNth.
int steps();
// True once the chosen step has failed.
bool hasFailed();
// Asked by a step before it runs: true when it is to fail.
bool fails(Step step);
// What a failed step says: "Injected failure of a write" etc.
const char *describe(Step step);

}
