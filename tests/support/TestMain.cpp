// Every test executable runs inside a Qt application, so event loops, timers and widgets work.
#include "platform/logging/OVLog.h"
#include "support/TestAppHome.h"
#include "support/TestSession.h"
#include "support/TestWatchdog.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The sanitizer builds end through the C library's exit, where their leak check runs.
#if defined(__SANITIZE_ADDRESS__)
#define ORVANTA_TEST_EXIT_THROUGH_ATEXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANTA_TEST_EXIT_THROUGH_ATEXIT 1
#endif
#endif

namespace {

// The test that is running, read without a lock: the run is stuck, and a torn name is still a clue.
std::string runningTest()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return "no test (before, between or after the tests)";
    return std::string(info->test_suite_name()) + "." + info->name();
}

// Repeats each failed assertion, shortened, after the run's summary. A long run's log is often
// read by its head and tail only (CI keeps those), and the message of a failure sits in between.
class FailuresAtTheEnd : public ::testing::EmptyTestEventListener
{
public:
    // The name is kept here: the framework holds its own lock while it reports a result.
    void OnTestStart(const ::testing::TestInfo &test) override { m_test = std::string(test.test_suite_name()) + "." + test.name(); }
    void OnTestEnd(const ::testing::TestInfo &) override { m_test = "after a test"; }
    void OnTestPartResult(const ::testing::TestPartResult &result) override
    {
        if (!result.failed())
            return;
        std::string message = result.message() ? result.message() : "";
        if (message.size() > 400)
            message = message.substr(0, 400) + " [...]";
        m_failures.push_back(m_test + " at " + (result.file_name() ? result.file_name() : "?") + ":"
                             + std::to_string(result.line_number()) + ": " + message);
    }
    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        if (m_failures.empty())
            return;
        std::fprintf(stdout, "\nThe failed assertions again:\n");
        for (const std::string &failure : m_failures)
            std::fprintf(stdout, "  %s\n", failure.c_str());
        std::fflush(stdout);
    }

private:
    std::string m_test = "before the tests";
    std::vector<std::string> m_failures;
};

// CTest runs a large program as several shares of its cases, side by side (tests/CMakeLists.txt):
// ORVANTA_TEST_SHARD "K/N" keeps the cases whose place in the program's order is K modulo N. The
// variable is read and taken away at once, so a child that a case starts from the same program
// (a kill test, a second device) runs the one case it names. GoogleTest's own shard variables
// would reach those children and leave them no case to run.
void keepThisShareOfTheCases()
{
    const QByteArray share = qgetenv("ORVANTA_TEST_SHARD");
    qunsetenv("ORVANTA_TEST_SHARD");
    const QList<QByteArray> parts = share.split('/');
    bool indexOk = false, countOk = false;
    const int index = parts.size() == 2 ? parts.at(0).toInt(&indexOk) : -1;
    const int count = parts.size() == 2 ? parts.at(1).toInt(&countOk) : 0;
    if (!indexOk || !countOk || count < 2 || index < 0 || index >= count)
        return;
    if (GTEST_FLAG_GET(filter) != "*") {
        std::fprintf(stderr, "A filter is given: every case it names runs, the share %s is not taken.\n", share.constData());
        return;
    }
    std::string filter;
    int place = 0;
    const ::testing::UnitTest *unit = ::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit->total_test_suite_count(); ++s) {
        const ::testing::TestSuite *suite = unit->GetTestSuite(s);
        for (int t = 0; t < suite->total_test_count(); ++t, ++place) {
            if (place % count != index)
                continue;
            const ::testing::TestInfo *info = suite->GetTestInfo(t);
            filter += (filter.empty() ? "" : ":") + std::string(info->test_suite_name()) + "." + info->name();
        }
    }
    GTEST_FLAG_SET(filter, filter.empty() ? std::string("-*") : filter);
}

int runTests(int argc, char **argv)
{
    // As the app does, before any thread starts: Qt Multimedia's ffmpeg backend.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // First of all: a program that hangs prints its threads' stacks and ends before CTest's
    // time-out kills it without a word.
    TestWatchdog::startFromEnvironment(runningTest);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the app does, no Qt::AA_ShareOpenGLContexts: the context the web engine shares with the
    // windows is made when the on-demand module loads, so a test sees the start the crew gets.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    QApplication::setOrganizationName(QStringLiteral("orvanta"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailuresAtTheEnd);
    keepThisShareOfTheCases();
    // A home for the whole run beneath each fixture's own: a plain test that reaches the app
    // home, the secret store or the managed configuration by accident still stays in a
    // temporary folder, never the user's home, a keyring or /etc.
    TestAppHome processHome;
    if (!processHome.isValid())
        return 1;
    // What the root fills for the app, for the tests that make no root.
    TestSession::provideTheAppsSession();
    return RUN_ALL_TESTS();
}

}

int main(int argc, char **argv)
{
    const int result = runTests(argc, argv);
    // As the app ends: the application object and every fixture are gone, the results written;
    // the libraries' static objects are not torn down. Their teardown races threads the app never
    // stops (the speech engine lives as long as the process and may still be writing to the sound
    // server), which the app never meets because it ends the same way.
    OVLog::flush();
    std::fflush(nullptr);
#if !defined(ORVANTA_TEST_EXIT_THROUGH_ATEXIT)
    std::_Exit(result);
#endif
    return result;
}
