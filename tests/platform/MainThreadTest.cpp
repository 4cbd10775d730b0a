/*
 * Runs one guarded function on the test's own thread, then, where NDEBUG is not defined, on a
 * worker inside a death test whose message must name that function.
 */
#include "platform/foundation/OVMainThread.h"
#include "support/TestAppHome.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

void mainThreadOnlyEntryPoint()
{
    OV_ASSERT_MAIN_THREAD();
}

using MainThreadAssertion = TestAppHomeFixture;

TEST_F(MainThreadAssertion, PassesOnTheMainThreadAndStopsAWorkerInDebugBuilds)
{
    mainThreadOnlyEntryPoint();
#ifdef NDEBUG
    GTEST_SKIP() << "release builds check nothing";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread(mainThreadOnlyEntryPoint).join(), "mainThreadOnlyEntryPoint.*must be called on the main thread");
#endif
}

}
