// The test main's watchdog: a program that hangs past its deadline prints the stacks of its
// threads, naming where they wait, and aborts, long before CTest's time-out.
#include "support/TestWatchdog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

const char *const kWatchdogChild = "ORVANTA_WATCHDOG_CHILD";

std::mutex watchdogFirstLock, watchdogSecondLock;
std::atomic<int> watchdogHolders{0};

// The two halves of a classic deadlock: each holds one lock and waits for the other's.
[[gnu::noinline]] void lockFirstThenSecond()
{
    std::lock_guard<std::mutex> first(watchdogFirstLock);
    ++watchdogHolders;
    while (watchdogHolders < 2)
        std::this_thread::yield();
    std::lock_guard<std::mutex> second(watchdogSecondLock);
}

[[gnu::noinline]] void lockSecondThenFirst()
{
    std::lock_guard<std::mutex> second(watchdogSecondLock);
    ++watchdogHolders;
    while (watchdogHolders < 2)
        std::this_thread::yield();
    std::lock_guard<std::mutex> first(watchdogFirstLock);
}

TEST(TestWatchdog, childDeadlocks)
{
    if (qEnvironmentVariableIsEmpty(kWatchdogChild))
        GTEST_SKIP() << "the child of PrintsTheStacksOfAHungProgramAndAbortsIt";
    std::thread other(lockFirstThenSecond);
    lockSecondThenFirst();
    other.join();
}

[[gnu::noinline]] void writeThroughANullPointer()
{
    volatile int *nowhere = nullptr;
    *nowhere = 1;
}

TEST(TestWatchdog, childCrashes)
{
    if (qEnvironmentVariableIsEmpty(kWatchdogChild))
        GTEST_SKIP() << "the child of PrintsTheStacksOfACrashedProgramAndEndsWithItsSignal";
    writeThroughANullPointer();
}

// Runs one child test of this program with the watchdog's deadline set; its output, both
// channels together.
QString runWatchedChild(QProcess &child, const QString &test, const QString &deadlineSeconds)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kWatchdogChild), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(TestWatchdog::deadlineVariable), deadlineSeconds);
    // A sanitizer's report ends the program by its signal, as CTest sees it, whatever the caller's
    // options (later options win).
    const QString sanitizerOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizerOptions.isEmpty() ? QStringLiteral("abort_on_error=1")
                                                  : sanitizerOptions + QStringLiteral(":abort_on_error=1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TestWatchdog.") + test});
    if (!child.waitForFinished(120000))
        return QStringLiteral("the child did not end within 120 s");
    return QString::fromLocal8Bit(child.readAll());
}

TEST(TestWatchdog, PrintsTheStacksOfAHungProgramAndAbortsIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty())
        GTEST_SKIP() << "no gdb (scripts/setup.sh installs it)";
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    const QString output = runWatchedChild(child, QStringLiteral("childDeadlocks"), QStringLiteral("2"));

    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << qPrintable(output);
    EXPECT_GE(timer.elapsed(), 2000);
    EXPECT_TRUE(output.contains(QStringLiteral("ran past its deadline of 2 s, in TestWatchdog.childDeadlocks")))
        << qPrintable(output);
    // Both threads of the deadlock, each in the function that waits for the other's lock.
    EXPECT_TRUE(output.contains(QStringLiteral("lockFirstThenSecond"))) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("lockSecondThenFirst"))) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("test watchdog: aborting"))) << qPrintable(output);
}

// A crash prints the stacks, the crashing thread at the function that crashed, and the program
// still ends by its signal, as CTest reports it. In the sanitizer builds the sanitizer's own
// report names the function, and the watchdog adds nothing to it.
TEST(TestWatchdog, PrintsTheStacksOfACrashedProgramAndEndsWithItsSignal)
{
    const bool watchdogReports = TestWatchdog::printsStacksOnCrash();
    if (watchdogReports && QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty())
        GTEST_SKIP() << "no gdb (scripts/setup.sh installs it)";
    QProcess child;
    const QString output = runWatchedChild(child, QStringLiteral("childCrashes"), QStringLiteral("300"));

    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << qPrintable(output);
    EXPECT_EQ(output.contains(QStringLiteral("test watchdog: the program crashed (SIGSEGV)")), watchdogReports)
        << qPrintable(output);
    if (!watchdogReports) {
        EXPECT_TRUE(output.contains(QStringLiteral("ERROR: AddressSanitizer: SEGV"))) << qPrintable(output);
    }
    EXPECT_TRUE(output.contains(QStringLiteral("writeThroughANullPointer"))) << qPrintable(output);
    EXPECT_FALSE(output.contains(QStringLiteral("ran past its deadline"))) << qPrintable(output);
}

}
