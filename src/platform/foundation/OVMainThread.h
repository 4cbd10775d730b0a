#pragma once

#include <QtGlobal>

// Entry points that only the GUI thread may call (they build or switch screens, create objects
// that belong to the main thread, or show something to the user) start with
// OV_ASSERT_MAIN_THREAD(). In a debug build a call from any other thread stops the process with
// a message naming the function; release builds (NDEBUG) check nothing. Without an application
// object there is no main thread to compare with, and the check passes.
namespace OVMainThread {
// Stops the process when called off the application's thread.
void assertOnMainThread(const char *function);
}

#ifndef NDEBUG
#define OV_ASSERT_MAIN_THREAD() OVMainThread::assertOnMainThread(Q_FUNC_INFO)
#else
#define OV_ASSERT_MAIN_THREAD() static_cast<void>(0)
#endif
