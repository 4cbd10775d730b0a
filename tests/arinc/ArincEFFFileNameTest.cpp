// Package file names: parsing, building and rejecting what does not follow the grammar.
#include "model/arinc/ArincEFFFileName.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {
QDateTime utc(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::UTC);
}
}

TEST(ArincEFFFileNameTest, ParsesEveryPartAndBuildsTheSameNameBack)
{
    OVError error;
    const ArincEFFFileName name(QStringLiteral("D-AXYZ_XY123_240305_AAA_BBB_F240305120000.eff"), &error);
    ASSERT_TRUE(name.isValid()) << error.description().toStdString();
    EXPECT_EQ(name.aircraftRegistration(), QStringLiteral("D-AXYZ"));
    EXPECT_EQ(name.flightIdentification(), QStringLiteral("XY123"));
    EXPECT_EQ(name.departureDate(), utc(2024, 3, 5));
    EXPECT_EQ(name.departureAirport(), QStringLiteral("AAA"));
    EXPECT_EQ(name.arrivalAirport(), QStringLiteral("BBB"));
    EXPECT_EQ(name.eFFUpdateOrFulleFF(), QStringLiteral("F"));
    EXPECT_EQ(name.dateTimestamp(), utc(2024, 3, 5, 12));
    EXPECT_TRUE(name.isFullEFF());
    EXPECT_FALSE(name.isEFFUpdate());
    EXPECT_EQ(name.fileName(), QStringLiteral("D-AXYZ_XY123_240305_AAA_BBB_F240305120000.eff"));
    EXPECT_TRUE(name.description().startsWith(QStringLiteral("fileName: D-AXYZ_XY123_240305_AAA_BBB_F240305120000.eff\n")));
}

TEST(ArincEFFFileNameTest, FoldersOtherExtensionsAndExtraPartsAreIgnored)
{
    // Neither the folder nor the extension .zip plays a part in reading. The letter in front of
    // the timestamp decides the kind: U is an update, F a full package.
    const ArincEFFFileName update(QStringLiteral("/x/y/D-AXYZ_XY123_240305_AAA_BBB_U240305120000.zip"));
    EXPECT_TRUE(update.isValid());
    EXPECT_TRUE(update.isEFFUpdate());
    EXPECT_EQ(update.arrivalAirport(), QStringLiteral("BBB"));
    const ArincEFFFileName extra(QStringLiteral("D-AXYZ_XY123_240305_AAA_BBB_F240305120000_seven.eff"));
    EXPECT_TRUE(extra.isValid());
    // The seventh part is accepted on reading but not kept, so the name is built with six.
    EXPECT_EQ(extra.fileName(), QStringLiteral("D-AXYZ_XY123_240305_AAA_BBB_F240305120000.eff"));
}

TEST(ArincEFFFileNameTest, YearEndDatesRoundTripWithTheirCalendarYear)
{
    // The first two days fall in ISO week 1 of 2025. A year taken from the week would write 25 for
    // them where the calendar year is 24.
    for (const QDateTime &day : {utc(2024, 12, 30), utc(2024, 12, 31), utc(2025, 1, 1), utc(2026, 1, 3)}) {
        ArincEFFFileName name;
        name.setAircraftRegistration(QStringLiteral("D-AXYZ"));
        name.setFlightIdentification(QStringLiteral("XY1"));
        name.setDepartureDate(day);
        name.setDepartureAirport(QStringLiteral("AAA"));
        name.setArrivalAirport(QStringLiteral("BBB"));
        name.setEFFUpdateOrFulleFF(QStringLiteral("U"));
        // Adds 23:59:58, the same day in UTC. A conversion to a zone ahead of UTC on the way would
        // move the timestamp to the next day.
        name.setDateTimestamp(day.addSecs(23 * 3600 + 59 * 60 + 58));
        const ArincEFFFileName back(name.fileName());
        ASSERT_TRUE(back.isValid()) << name.fileName().toStdString();
        EXPECT_EQ(back.departureDate(), day);
        EXPECT_EQ(back.dateTimestamp(), name.dateTimestamp());
    }
}

TEST(ArincEFFFileNameTest, MalformedNamesAreRejectedWithAClearError)
{
    // Apart from the empty text, each name breaks the grammar in one place, so a rule that is no
    // longer checked shows up in its own case.
    const char *names[] = {
        "D-AXYZ_XY123_240305_AAA.eff",                 // too few parts
        "D-AXYZ_XY123_240305_AAA_BBB_.eff",            // empty sixth part
        "D-AXYZ__240305_AAA_BBB_F240305120000.eff",    // empty flight
        "D-AXYZ_XY123_241305_AAA_BBB_F240305120000.eff", // month 13
        "D-AXYZ_XY123_2403_AAA_BBB_F240305120000.eff",   // short date
        "D-AXYZ_XY123_240305_AAA_BBB_X240305120000.eff", // unknown flag
        "D-AXYZ_XY123_240305_AAA_BBB_F240305250000.eff", // hour 25
        "",
    };
    for (const char *text : names) {
        SCOPED_TRACE(text);
        OVError error;
        const ArincEFFFileName name(QString::fromLatin1(text), &error);
        EXPECT_FALSE(name.isValid());
        EXPECT_EQ(error.domain(), OVError::appDomain());
        EXPECT_FALSE(error.text().isEmpty());
    }
    // The parts that could be read are still there.
    const ArincEFFFileName partial(QStringLiteral("D-AXYZ_XY123_2403_AAA_BBB_F240305120000.eff"));
    // The short date does not stop the parsing: the parts after it are still filled in, while the
    // date itself stays invalid.
    EXPECT_EQ(partial.arrivalAirport(), QStringLiteral("BBB"));
    EXPECT_FALSE(partial.departureDate().isValid());
}

TEST(ArincEFFFileNameTest, NamesThatCouldNotBeReadBackOrLeaveTheFolderAreNotBuilt)
{
    ArincEFFFileName name(QStringLiteral("D-AXYZ_XY123_240305_AAA_BBB_F240305120000.eff"));
    // A_B contains the separator: the built name would split into seven parts, with B read as the
    // date. ../up would lead out of the folder, and an empty part is refused on reading.
    for (const QString &bad : {QStringLiteral("../up"), QStringLiteral("A_B"), QString()}) {
        // Changing a copy lets each round start from the valid name, so the flight is the only bad
        // part.
        ArincEFFFileName copy = name;
        copy.setFlightIdentification(bad);
        OVError error;
        // An empty name is the sign of failure; the reason is in error.
        EXPECT_TRUE(copy.fileName(&error).isEmpty());
        EXPECT_FALSE(error.text().isEmpty());
    }
}
