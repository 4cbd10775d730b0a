#pragma once

// Ends a test program that runs past its deadline, after printing the stacks of all its threads
// (gdb attached in batch mode), so that a hung test names its deadlock instead of only running
// into CTest's time-out. The deadline comes from ORVANTA_TEST_DEADLINE, in seconds, which
// tests/CMakeLists.txt sets a little below each test program's time-out; without it (a program
// started by hand) there is no watchdog. A program with a deadline that crashes (a segmentation
// fault, a bus error, an illegal instruction, an abort) prints its threads' stacks the same way
// before it ends with the signal as before, so that a crash seen once on a busy machine names
// where it happened; the sanitizer builds keep their own reports.
//
// Start it once, first thing in main (the test main, the fuzz targets' replay). Its thread only
// sleeps until the deadline; the stacks and the abort come from that thread, whatever the others
// are doing.
#include <string>

namespace TestWatchdog {

// The environment variable that holds the deadline.
inline constexpr const char *deadlineVariable = "ORVANTA_TEST_DEADLINE";

// What the program is busy with, for the watchdog's message (the running test); called from the
// watchdog's thread while the others are stuck, so it reads without locks.
using Describe = std::string (*)();

void startFromEnvironment(Describe describe = nullptr);

// Whether a crash prints the stacks: not in the sanitizer builds, whose own handlers report it.
bool printsStacksOnCrash();

}
