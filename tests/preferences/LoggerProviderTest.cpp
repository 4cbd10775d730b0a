/*
 * Checks the log files that OVLoggerProvider starts and the lines that OVLog writes into them.
 * Each configureLoggerWithLogLevel call here begins a new file and sets the level, and
 * currentLogFilePath then names the file in use. Information lines may wait in a buffer, so most
 * tests flush before they read, while one reads the disk as it is. Old files are removed down to
 * ten, but if OVFirstPaintGate has been told to await the first paint, the removal waits for
 * firstPaintDone.
 */
#include "PreferencesFixture.h"

#include "platform/foundation/OVFirstPaintGate.h"
#include "support/TestWait.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

// The maximum level belongs to OVLog as a whole and not to one test, so the fixture saves it and
// puts it back.
class LoggerProvider : public PreferencesFixture
{
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        m_savedLevel = OVLog::maximumLevel();
    }
    void TearDown() override
    {
        // The base class is torn down first and the level restored last, so nothing that happens
        // during the teardown can leave a different level for the next test.
        PreferencesFixture::TearDown();
        OVLog::setMaximumLevel(m_savedLevel);
    }
    // Flushes first, because lines below the warning level may not be on disk yet. A file that
    // cannot be opened reads as empty text.
    static QString readAll(const QString &file)
    {
        OVLog::flush();
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    OVLog::Level m_savedLevel = OVLog::Info;
};

TEST_F(LoggerProvider, WritesTheLineFormatAtTheInformationLevel)
{
    OVLoggerProvider *provider = OVLoggerProvider::shared();
    provider->configureLoggerWithLogLevel(OVLoggerProvider::DefaultLogLevel);
    const QString file = provider->currentLogFilePath();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.startsWith(OVLoggerProvider::logsFolderPath()));
    EXPECT_TRUE(OVLoggerProvider::logsFolderPath().endsWith("/orvanta/Library/Private/Logs"));

    OVLog::info("an information line");
    OVLog::warning("a warning line");
    OVLog::verbose("a verbose line");
    const QString text = readAll(file);

    // An information line starts with a blank where a warning carries its word, followed by date,
    // time with milliseconds and a bar. The multiline option lets ^ and $ match at each line,
    // since the file holds several.
    const QRegularExpression info(QStringLiteral("^ \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3} \\| an information line$"),
                                  QRegularExpression::MultilineOption);
    EXPECT_TRUE(info.match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("^WARNING \\d{4}-.* \\| a warning line$", QRegularExpression::MultilineOption)));
    // Verbose lies beyond the default level, so the line must not reach the file even after a
    // flush.
    EXPECT_FALSE(text.contains("a verbose line"));
}

// What a killed process leaves: the file as it is on disk, read without flushing first.
TEST_F(LoggerProvider, WarningsReachTheDiskAtOnceAndOtherLinesWithinTheFlushInterval)
{
    OVLoggerProvider *provider = OVLoggerProvider::shared();
    provider->configureLoggerWithLogLevel(OVLoggerProvider::DefaultLogLevel);
    const QString file = provider->currentLogFilePath();
    ASSERT_FALSE(file.isEmpty());
    // Opens the file anew on each call and does not flush, so it sees only what has already left
    // the process.
    auto onDisk = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    struct Case
    {
        OVLog::Level level;
        const char *text;
        bool atOnce;
    };
    const Case cases[] = {
        {OVLog::Error, "an error line", true},
        {OVLog::Warning, "a warning line", true},
        {OVLog::Info, "an information line", false},
    };
    // The short interval lets the buffered information line arrive long before the five-second
    // limit of the wait below.
    OVLog::setFlushIntervalMilliseconds(200);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        OVLog::write(c.level, QString::fromUtf8(c.text));
        // Nothing is asserted about the other lines right after the write, because the interval
        // may already have run out and put them on disk.
        if (c.atOnce) {
            EXPECT_TRUE(onDisk().contains(c.text));
        }
        EXPECT_TRUE(TestWait::until([&] { return onDisk().contains(c.text); }, 5000));
    }
    // The interval is shared by the whole process and would otherwise stay at 200 milliseconds for
    // later tests.
    OVLog::setFlushIntervalMilliseconds(OVLog::defaultFlushIntervalMilliseconds);
}

TEST_F(LoggerProvider, VerboseSwitchReconfiguresWithANewFile)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    OVLoggerProvider *provider = OVLoggerProvider::shared();
    provider->configureLoggerWithLogLevel(OVLoggerProvider::DefaultLogLevel);
    const QString first = provider->currentLogFilePath();

    // Setting the preference reconfigures the provider by itself: the level changes and a new file
    // begins, without a call to the provider here.
    preferences->setVerboseLogging(true);
    EXPECT_EQ(provider->currentLogLevel(), OVLoggerProvider::VerboseLogLevel);
    const QString second = provider->currentLogFilePath();
    EXPECT_NE(second, first);
    OVLog::verbose("now verbose");
    EXPECT_TRUE(readAll(second).contains("V ") && readAll(second).contains("now verbose"));

    // Setting the same value again must not start another file.
    preferences->setVerboseLogging(true);
    EXPECT_EQ(provider->currentLogFilePath(), second);

    preferences->setVerboseLogging(false);
    EXPECT_EQ(provider->currentLogLevel(), OVLoggerProvider::DefaultLogLevel);
    EXPECT_NE(provider->currentLogFilePath(), second);
    EXPECT_EQ(OVLog::maximumLevel(), OVLog::Info);
}

TEST_F(LoggerProvider, VerboseLoggingIsOffAtEveryStart)
{
    OVPreferences::sharedInstance()->setVerboseLogging(true);
    // The switch was on before the restart, and the new instance must report it as off, so verbose
    // output does not carry over from one start to the next.
    restart();
    OVLoggerProvider *provider = OVLoggerProvider::shared();
    EXPECT_FALSE(OVPreferences::sharedInstance()->verboseLogging());
    provider->configureLoggerWithLogLevel(OVLoggerProvider::DefaultLogLevel);
    EXPECT_EQ(provider->currentLogLevel(), OVLoggerProvider::DefaultLogLevel);
}

TEST_F(LoggerProvider, KeepsTheTenNewestFiles)
{
    OVLoggerProvider *provider = OVLoggerProvider::shared();
    QStringList started;
    // Twelve configurations start twelve files, of which ten may stay. Runs 0 and 1 therefore go,
    // and run 2 is the oldest one kept.
    for (int i = 0; i < 12; ++i) {
        provider->configureLoggerWithLogLevel(OVLoggerProvider::DefaultLogLevel);
        OVLog::info(QStringLiteral("run %1").arg(i));
        started << provider->currentLogFilePath();
    }
    const QStringList kept = OVLoggerProvider::sortedLogFilePaths();
    ASSERT_EQ(kept.size(), 10);
    // The list is sorted from newest to oldest, so the file started last comes first.
    EXPECT_EQ(kept.first(), started.last());
    EXPECT_FALSE(kept.contains(started.at(0)));
    EXPECT_FALSE(kept.contains(started.at(1)));
    EXPECT_TRUE(kept.contains(started.at(2)));
}

// The oldest files go once the first screen has painted; until then every file stays, and the
// lines written meanwhile are in the new one.
TEST_F(LoggerProvider, RemovesTheOldestFilesOnlyAfterTheFirstPaint)
{
    const QString folder = OVLoggerProvider::logsFolderPath();
    QDir().mkpath(folder);
    // Creates twelve empty files numbered 000 to 011. The number is padded to three digits, which
    // keeps the order of the names equal to the order of the numbers.
    for (int i = 0; i < 12; ++i) {
        QFile old(folder + QStringLiteral("/orvanta-20240101-000000-%1-000_2024-01-01.log").arg(i, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    // Has to come before the configuration, which would otherwise remove the surplus files
    // straight away.
    OVFirstPaintGate::awaitFirstPaint();
    OVLoggerProvider *provider = OVLoggerProvider::shared();
    provider->configureLoggerWithLogLevel(OVLoggerProvider::DefaultLogLevel);
    provider->configureLoggerWithLogLevel(OVLoggerProvider::DefaultLogLevel);
    const QString file = provider->currentLogFilePath();
    ASSERT_FALSE(file.isEmpty());
    OVLog::info("before the paint");
    // Twelve old files and two new ones, with nothing removed yet.
    EXPECT_EQ(OVLoggerProvider::sortedLogFilePaths().size(), 14);

    // Opening the gate runs the removal. Of the fourteen files the two new ones and the eight
    // highest old numbers stay, so 004 is the oldest kept and 003 is gone.
    OVFirstPaintGate::firstPaintDone();
    const QStringList kept = OVLoggerProvider::sortedLogFilePaths();
    ASSERT_EQ(kept.size(), 10);
    EXPECT_EQ(kept.first(), file);
    EXPECT_TRUE(readAll(file).contains("before the paint"));
    EXPECT_FALSE(kept.contains(folder + QStringLiteral("/orvanta-20240101-000000-003-000_2024-01-01.log")));
    EXPECT_TRUE(kept.contains(folder + QStringLiteral("/orvanta-20240101-000000-004-000_2024-01-01.log")));
}

// A file of the name a configuration would take (one started in the same millisecond, or before
// the clock was set back) is never continued: the configuration takes the next number.
TEST_F(LoggerProvider, NeverContinuesAFileOfTheSameName)
{
    const QString folder = OVLoggerProvider::logsFolderPath();
    QDir().mkpath(folder);
    // Files for each millisecond of the next two seconds, each holding a line of its own.
    const QDateTime from = QDateTime::currentDateTimeUtc();
    // The names combine a UTC time stamp with the local date, so near midnight the two parts can
    // show different days.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QStringList taken;
    for (int ms = 0; ms < 2000; ++ms) {
        const QString stamp = from.addMSecs(ms).toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        taken << folder + QStringLiteral("/orvanta-%1-000_%2.log").arg(stamp, today);
        QFile f(taken.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier run\n");
    }
    // Keeps the removal from running during the test, so that the prepared files are still there
    // when the provider chooses its name.
    OVFirstPaintGate::awaitFirstPaint();
    OVLoggerProvider *provider = OVLoggerProvider::shared();
    provider->configureLoggerWithLogLevel(OVLoggerProvider::DefaultLogLevel);
    const QString file = provider->currentLogFilePath();
    ASSERT_FALSE(file.isEmpty());
    // The prepared names cover two seconds. Had the configuration happened later, no name would
    // have collided and the checks below would prove nothing.
    ASSERT_LT(QDateTime::currentDateTimeUtc(), from.addMSecs(2000)) << "the machine was too slow to collide";
    EXPECT_FALSE(taken.contains(file)) << file.toStdString();
    // The prepared files all carry the number 000, so the provider has to move on to 001 for the
    // same time stamp.
    EXPECT_TRUE(file.contains("-001_")) << file.toStdString();
    OVLog::info("this run");
    EXPECT_FALSE(readAll(file).contains("earlier run"));
    OVLog::stopFileLogging();
    // Opens the gate again, because its waiting state is shared and would hold back the removal in
    // later tests.
    OVFirstPaintGate::firstPaintDone();
}
