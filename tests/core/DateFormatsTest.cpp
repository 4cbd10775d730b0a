/*
 * Feeds date texts to the parsers and fixed instants to the formatters, and compares the results
 * with values built by utc() and local(). Rejected input shows up as an invalid QDateTime from the
 * parsers and as an empty string where the result is text. The formatter getters hand out
 * references to shared objects whose pattern can be changed, so the tests also pin who sees such a
 * change and that threads do not disturb each other. Tests that replace the default locale or the
 * clock source put them back, because both outlive a single test.
 */
#include "core/OVConstants.h"
#include "core/OVDateFormatter.h"
#include "core/XMLDateHelper.h"
#include "platform/foundation/OVClock.h"
#include "platform/icu/OVICUDateFormat.h"

#include <gtest/gtest.h>

#include <QFuture>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// QDateTime compares by instant, so an expected value in UTC also matches a result held in another
// zone. A part out of range gives an invalid value, which equals QDateTime() and would turn a
// table row into a rejection case.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Reads the parts in the zone of the machine, so the matching UTC time differs between machines.
// Expected texts must therefore be derived from the value and not written as literals.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

TEST(DateFormats, TolerantParse)
{
    struct Case
    {
        const char *text;
        QDateTime expected;
    };
    // An offset is subtracted to reach UTC: 05:06:07+01:00 is 04:06:07. A text without an offset
    // counts as UTC, and a bare date as midnight. 31/02/2021 fails in either order, as there is
    // neither a month 31 nor a 31 February. The rows with QDateTime() work because all invalid
    // values compare equal.
    const Case cases[] = {
        // The colon of the offset goes, the blank-separated form fails, XML form 1 succeeds.
        {"2021-03-04T05:06:07+01:00", utc(2021, 3, 4, 4, 6, 7)},
        {"03/04/2021 05:06:07 PM", utc(2021, 3, 4, 17, 6, 7)}, // month first
        {"03/04/2021 05:06:07 AM", utc(2021, 3, 4, 5, 6, 7)},
        {"2021-03-04 05:06:07 +0100", utc(2021, 3, 4, 4, 6, 7)},
        {"2021-03-04 05:06:07 +01:00", utc(2021, 3, 4, 4, 6, 7)},
        // Seconds end in a colon group too: the text without an offset must still be read.
        {"2021-03-04T05:06:07", utc(2021, 3, 4, 5, 6, 7)},
        {"2021-03-04 05:06:07", utc(2021, 3, 4, 5, 6, 7)},
        {"2021-03-04", utc(2021, 3, 4)},
        {"", QDateTime()},
        {"ab", QDateTime()},
        {"31/02/2021", QDateTime()},
        {"not a date at all", QDateTime()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OVDateFormatter::createDateFromString(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(DateFormats, XmlDateTimeFormsInOrder)
{
    struct Case
    {
        const char *text;
        QDateTime expected;
    };
    // One row for each accepted shape: T or blank, with or without offset, plain or GMT-prefixed
    // offset. GMT-02:00 moves the time forward, from 05:06:07 to 07:06:07 UTC. Of the seven
    // fraction digits only the milliseconds remain, 1234567 giving 123.
    const Case cases[] = {
        {"2021-03-04T05:06:07+0200", utc(2021, 3, 4, 3, 6, 7)},
        {"2021-03-04T05:06:07", utc(2021, 3, 4, 5, 6, 7)},
        {"2021-03-04T05:06:07GMT+01:00", utc(2021, 3, 4, 4, 6, 7)},
        {"2021-03-04 05:06:07GMT-02:00", utc(2021, 3, 4, 7, 6, 7)},
        {"2021-03-04T05:06:07.1234567+0000", utc(2021, 3, 4, 5, 6, 7, 123)},
        {"2021-03-04 05:06:07+0000", utc(2021, 3, 4, 5, 6, 7)},
        {"2021-03-04 05:06:07", utc(2021, 3, 4, 5, 6, 7)},
        {"2021-03-04", utc(2021, 3, 4)},
        {"2021-02-30T05:06:07", QDateTime()},         // no such day
        {"2021-03-04T05:06:07 later", QDateTime()},   // the whole text must match
        {"", QDateTime()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XMLDateHelper::dateFromXMLDateTime(QString::fromUtf8(c.text)), c.expected) << c.text;

    EXPECT_EQ(XMLDateHelper::dateFromXMLDate(QStringLiteral("2021-03-04")), utc(2021, 3, 4));
    // A full date-time is accepted here too and keeps its time instead of being cut to midnight.
    EXPECT_EQ(XMLDateHelper::dateFromXMLDate(QStringLiteral("2021-03-04T05:06:07")), utc(2021, 3, 4, 5, 6, 7));
    EXPECT_FALSE(XMLDateHelper::dateFromXMLDate(QString()).isValid());
    // A time alone is placed on 1 January 1970 UTC, so only the time part of the result carries
    // information.
    EXPECT_EQ(XMLDateHelper::dateFromXMLTime(QStringLiteral("05:06:07")), utc(1970, 1, 1, 5, 6, 7));
    EXPECT_FALSE(XMLDateHelper::dateFromXMLTime(QStringLiteral("2021-03-04")).isValid());
}

TEST(DateFormats, FirstGenerationServerDates)
{
    // Derives the expected text from an instant. Inputs without an offset are read in device time,
    // so at UTC+1 the text 05:30 must come out as 04:30:00 and no literal would hold everywhere.
    auto utcText = [](const QDateTime &date) {
        return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    // The result is always UTC text with whole seconds: fractions vanish and +0200 turns 05:06:07
    // into 03:06:07. An unknown form gives an empty text; null and empty strings compare equal
    // here, so the two are not told apart.
    const std::pair<const char *, QString> cases[] = {
        {"2021-03-04T05:06:07.123+0000", QStringLiteral("2021-03-04 05:06:07")},
        {"2021-03-04T05:06:07+0200", QStringLiteral("2021-03-04 03:06:07")},
        // Hours and minutes in device time; never the minutes read as seconds.
        {"2021-03-04 05:30", utcText(local(2021, 3, 4, 5, 30))},
        {"2021-03-04T05:06:07", utcText(local(2021, 3, 4, 5, 6, 7))},
        {"2021-03-04T05:06:07.1234", utcText(local(2021, 3, 4, 5, 6, 7))},
        {"04.03.2021", QString()},
        {"", QString()},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(OVDateFormatter::synchronizerDateFormatter(QString::fromUtf8(input)), expected) << input;
}

TEST(DateFormats, SecondGenerationServerDates)
{
    const QDateTime date = utc(2021, 3, 4, 5, 6, 7);
    EXPECT_EQ(OVDateFormatter::synchronizer20DateFormatterCreateStringFromDate(date), QStringLiteral("2021-03-04 05:06:07"));
    // The server text names no zone and is read as UTC, so writing and reading give back the same
    // instant.
    EXPECT_EQ(OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(QStringLiteral("2021-03-04 05:06:07")), date);
    // Anything else goes through the tolerant parse.
    EXPECT_EQ(OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(QStringLiteral("2021-03-04T06:06:07+01:00")),
              date);
    EXPECT_FALSE(OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(QStringLiteral("soon")).isValid());
}

// Dates go to and come from servers in ASCII digits whatever locale the device runs in.
TEST(DateFormats, ServerDatesIgnoreTheDevicesLocale)
{
    // A default-constructed QLocale is a copy of the current default, so it must be taken before
    // the loop replaces that default.
    const QLocale saved;
    const QDateTime date = utc(2021, 3, 4, 5, 6, 7);
    // The first three locales normally write their own digits, and German has its own date order.
    // A converter that followed the default locale would fail in at least one round.
    for (const char *name : {"ar_EG", "fa_IR", "bn_BD", "de_DE", "en_US"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        EXPECT_EQ(OVDateFormatter::synchronizer20DateFormatterCreateStringFromDate(date), QStringLiteral("2021-03-04 05:06:07"));
        EXPECT_EQ(OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(QStringLiteral("2021-03-04 05:06:07")), date);
        EXPECT_EQ(OVDateFormatter::synchronizerDateFormatter(QStringLiteral("2021-03-04T05:06:07.123+0000")),
                  QStringLiteral("2021-03-04 05:06:07"));
    }
    // The default locale belongs to the whole process. A failed EXPECT does not leave the test, so
    // this line is still reached and later tests do not run in en_US.
    QLocale::setDefault(saved);
}

TEST(DateFormats, SharedFormattersWriteTheirPatterns)
{
    const QDateTime date = utc(2021, 3, 4, 5, 6, 7);
    // All getters run before the first format() call. If two getters with different patterns
    // shared one object, the later pattern would appear in both rows and one of them would fail.
    const std::pair<OVICUDateFormat *, const char *> cases[] = {
        {&OVDateFormatter::utcDateTimeFormatter(), "2021-03-04 05:06"},
        {&OVDateFormatter::utcDateFormatter(), "2021-03-04"},
        {&OVDateFormatter::utcTimeFormatter(), "05:06"},
        {&OVDateFormatter::zDateFormatter(), "2021-03-04 05:06:07 +0000"},
        {&OVDateFormatter::usDateFormatter(), "03/04/2021 05:06:07 AM"},
        {&OVDateFormatter::eReportUploadDateFormatter(), "20210304050607"},
        {&OVDateFormatter::briefingUploadDateFormatter(), "210304050607"},
        {&XMLDateHelper::xmlDateTimeFormatter(), "2021-03-04T05:06:07+0000"},
        {&XMLDateHelper::xmlDateFormatter(), "2021-03-04"},
        {&XMLDateHelper::xmlTimeFormatter(), "05:06:07"},
    };
    for (const auto &[formatter, expected] : cases)
        EXPECT_EQ(formatter->format(date), QString::fromUtf8(expected)) << expected;
    EXPECT_EQ(XMLDateHelper::xmlDateTimeFromDate(date), QStringLiteral("2021-03-04T05:06:07+0000"));
    // The two-digit year 21 is read back as 2021, so the short upload form survives a round trip
    // for this date.
    EXPECT_EQ(OVDateFormatter::briefingUploadDateFormatter().parse(QStringLiteral("210304050607")), date);

    // A caller's pattern is undone by the next call of a fixed-pattern getter.
    OVDateFormatter::utcDateTimeFormatter().setPattern(QStringLiteral("yyyy"));
    // setPattern() changed the shared object itself; without the reset in the getter this would
    // print just 2021.
    EXPECT_EQ(OVDateFormatter::utcDateTimeFormatter().format(date), QStringLiteral("2021-03-04 05:06"));

    // Custom formatters are kept per format string: the same string gives the same object, another
    // string another one. The reference stays usable after a different format is requested, and
    // still writes its own pattern.
    OVICUDateFormat &custom = OVDateFormatter::customDateFormatterForFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    EXPECT_EQ(&custom, &OVDateFormatter::customDateFormatterForFormat(QStringLiteral("dd.MM.yyyy HH:mm")));
    EXPECT_NE(&custom, &OVDateFormatter::customDateFormatterForFormat(QStringLiteral("dd.MM.yy")));
    EXPECT_EQ(custom.format(date), QStringLiteral("04.03.2021 05:06"));
    EXPECT_EQ(OVDateFormatter::dateFormatterFromISO8601().format(date), QStringLiteral("2021-03-04 05:06"));
    EXPECT_FALSE(OVDateFormatter::dateFormatterShortStyle().format(date).isEmpty());
}

TEST(DateFormats, HighlightsFormatUsesTheCalendarYear)
{
    // 30 December 2024 already belongs to week 1 of 2025.
    const QDateTime date = utc(2024, 12, 30, 10, 0);
    // In ICU patterns yyyy is the calendar year and YYYY the year of the week. With YYYY this date
    // would be shown as Dec 30, 2025.
    EXPECT_EQ(OVDateFormatter::customDateFormatterForFormat(OVConstants::localizedHighlightsDateFormat()).format(date),
              QStringLiteral("Dec 30, 2024 | 10:00"));
}

TEST(DateFormats, DayArithmetic)
{
    const QDateTime now = utc(2024, 5, 10, 12, 0);
    // Freezes the clock, as the cut-off is counted back from now and could not be compared exactly
    // while time runs on.
    OVClock::setTimeSource([now] { return now; });
    EXPECT_EQ(OVDateFormatter::cutOffDateForNumberOfDays(0), now);
    // Zero and negative counts both give now, so a negative count never yields a date in the
    // future. Fractions count: 1.5 days are 36 hours, which leads from 10 May 12:00 to 9 May
    // 00:00.
    EXPECT_EQ(OVDateFormatter::cutOffDateForNumberOfDays(-3), now);
    EXPECT_EQ(OVDateFormatter::cutOffDateForNumberOfDays(1.5f), now.addSecs(-36 * 3600));
    // The empty source ends the frozen time, which would otherwise reach the tests that follow.
    OVClock::setTimeSource({});
    EXPECT_EQ(OVDateFormatter::secondsPerDay(), 86400.0);

    // Counts changes of the calendar day, not spans of 24 hours: two minutes across midnight are
    // 1, almost a whole day without midnight is 0. The sign follows the order of the arguments. In
    // the leap year 2024 the step from 28 February to 1 March is 2.
    EXPECT_EQ(OVDateFormatter::daysBetweenDate(local(2024, 5, 10, 23, 59), local(2024, 5, 11, 0, 1)), 1);
    EXPECT_EQ(OVDateFormatter::daysBetweenDate(local(2024, 5, 11, 0, 1), local(2024, 5, 10, 23, 59)), -1);
    EXPECT_EQ(OVDateFormatter::daysBetweenDate(local(2024, 5, 10, 0, 0), local(2024, 5, 10, 23, 59)), 0);
    EXPECT_EQ(OVDateFormatter::daysBetweenDate(local(2024, 2, 28, 12, 0), local(2024, 3, 1, 12, 0)), 2);
}

TEST(DateFormats, ThreadsParseWithoutDisturbingEachOther)
{
    // Every thread re-patterns its own universal formatter on each attempt; shared state would
    // hand one thread another thread's pattern.
    auto work = [](int seed) {
        int wrong = 0;
        for (int i = 0; i < 300; ++i) {
            // Days stay within 1 to 28 so that each month accepts them, and the years run from
            // 2000 to 2029. The seed becomes the seconds, so a value leaking from another thread
            // is noticed.
            const QDateTime expected = utc(2000 + (seed + i) % 30, 1 + i % 12, 1 + i % 28, i % 24, i % 60, seed);
            // Odd rounds use the XML form and even rounds the blank-separated one, so the parser
            // has to change patterns from one round to the next.
            const QString text = (i % 2) ? XMLDateHelper::xmlDateTimeFromDate(expected)
                                         : expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (XMLDateHelper::dateFromXMLDateTime(text) != expected)
                ++wrong;
            if (OVDateFormatter::utcDateTimeFormatter().format(expected) != expected.toString("yyyy-MM-dd HH:mm"))
                ++wrong;
        }
        return wrong;
    };
    QList<QFuture<int>> futures;
    // The workers only count their mismatches; the expectations run in the test's own thread,
    // where result() waits for each worker to finish.
    for (int t = 0; t < 4; ++t)
        futures << QtConcurrent::run(work, t);
    for (auto &future : futures)
        EXPECT_EQ(future.result(), 0);
}

TEST(ICUDateFormat, StrictParseAndSettings)
{
    OVICUDateFormat format(QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("en_US_POSIX"), QStringLiteral("UTC"));
    EXPECT_EQ(format.parse(QStringLiteral("2021-03-04 05:06")), utc(2021, 3, 4, 5, 6));
    // Text left over after the pattern makes the parse fail, and month 13 is refused instead of
    // rolling over into January 2022.
    EXPECT_FALSE(format.parse(QStringLiteral("2021-03-04 05:06:07")).isValid());
    EXPECT_FALSE(format.parse(QStringLiteral("2021-13-04 05:06")).isValid());
    EXPECT_FALSE(format.format(QDateTime()).size());
    format.setTimeZoneId(QStringLiteral("Europe/Berlin"));
    // Berlin is two hours ahead of UTC in July, so 10:00 becomes 12:00.
    EXPECT_EQ(format.format(utc(2021, 7, 1, 10, 0)), QStringLiteral("2021-07-01 12:00"));
    // A copy takes over the zone, hence 12:00 and not 10:00, but has its own pattern: changing it
    // leaves the source as it was.
    OVICUDateFormat copy = format;
    copy.setPattern(QStringLiteral("HH:mm"));
    EXPECT_EQ(copy.format(utc(2021, 7, 1, 10, 0)), QStringLiteral("12:00"));
    EXPECT_EQ(format.pattern(), QStringLiteral("yyyy-MM-dd HH:mm"));
    format.setLocaleId(QStringLiteral("de_DE"));
    format.setPattern(QStringLiteral("d. MMMM yyyy"));
    EXPECT_EQ(format.format(utc(2021, 3, 4, 10, 0)), QStringLiteral("4. M\u00e4rz 2021"));
}

} // namespace
