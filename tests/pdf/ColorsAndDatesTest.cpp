/*
 * Checks how colours and dates are read from PDF values and texts and written back. Parsers return
 * an optional, so malformed input is expected to give no value, and accepted input is compared
 * with a colour or moment built directly. Round trips then feed a formatter's output back to its
 * parser. The tests share no state apart from the fixture; the date test also captures the log to
 * see that a refused text is reported.
 */
#include "pdf/Helper/PVColor.h"
#include "pdf/Helper/PVDate.h"

#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"

#include <gtest/gtest.h>

namespace {

class PVColorsAndDatesTest : public TestAppHomeFixture {};

TEST_F(PVColorsAndDatesTest, ColoursFromPDFArraysAndTexts)
{
    // The number of components picks the model: one is grey with full alpha, three RGB, four CMYK.
    // An empty array is a valid, fully transparent colour, not a failure.
    EXPECT_EQ(PVColor::fromPDFArray({0.5}), PVColor::white(0.5, 1));
    EXPECT_EQ(PVColor::fromPDFArray({}), PVColor::white(0, 0));
    EXPECT_EQ(PVColor::fromPDFArray({1, 0, 0}), PVColor::rgb(1, 0, 0));
    EXPECT_EQ(PVColor::fromPDFArray({0, 1, 0, 0})->colorSpaceModel(), PVColor::CMYK);
    // Two or five numbers match no model, and a string is refused even when it spells a number.
    for (const QVariantList &bad : {QVariantList{0.5, 1}, QVariantList{1, 2, 3, 4, 5}, QVariantList{QStringLiteral("x")},
                                    QVariantList{1, QStringLiteral("0"), 0}})
        EXPECT_FALSE(PVColor::fromPDFArray(bad)) << bad.size();
    EXPECT_EQ(PVColor::fromPDFDictionary({{QStringLiteral("C"), QVariantList{0, 0, 1}}}), PVColor::rgb(0, 0, 1));

    // In this text form alpha is required: two values are grey and alpha, four are RGB and alpha.
    // Uneven spacing is accepted, but trailing text or missing braces are not.
    EXPECT_EQ(PVColor::colorFromString(QStringLiteral("{0.5, 1}")), PVColor::white(0.5, 1));
    EXPECT_EQ(PVColor::colorFromString(QStringLiteral("{1,0, 0, 1}")), PVColor::rgb(1, 0, 0, 1));
    for (const char *bad : {"{1, 0, 0}", "{1, 0, 0, 1} more", "{1}", "1, 0", "{a, b}"})
        EXPECT_FALSE(PVColor::colorFromString(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(PVColor::rgb(0.25, 0.5, 1, 1).stringFromColor(), QStringLiteral("{0.250, 0.500, 1.000, 1.000}"));
    // Three decimals are written, and 0.25 and 0.5 fit in them exactly, so this round trip loses
    // nothing.
    EXPECT_EQ(PVColor::colorFromString(PVColor::white(0.25, 0.5).stringFromColor()), PVColor::white(0.25, 0.5));

    // The short form doubles each digit, and the leading # is optional here. Four digits fit
    // neither form.
    EXPECT_EQ(PVColor::colorFromWebColorString(QStringLiteral("#FFF")), PVColor::rgb(1, 1, 1));
    EXPECT_EQ(PVColor::colorFromWebColorString(QStringLiteral("FFFFFF")), PVColor::rgb(1, 1, 1));
    EXPECT_FALSE(PVColor::colorFromWebColorString(QStringLiteral("FFFF")));
    EXPECT_FALSE(PVColor::colorFromWebColorString(QStringLiteral("#GG0000")));
    // Channels are cut, not rounded: 0.5 * 255 = 127.5 becomes 127, which is 7F. Rounding would
    // give 80.
    EXPECT_EQ(PVColor::rgb(1, 0.5, 0).webColorString(), QStringLiteral("#FF7F00"));
    // A CMYK colour has no web form and gives an empty string.
    EXPECT_EQ(PVColor::cmyk(0, 0, 0, 1).webColorString(), QString());

    const auto green = PVColor::colorWithHexString(QStringLiteral("0x00FF00"));
    ASSERT_TRUE(green);
    EXPECT_NEAR(*green->greenComponent(), 1, 1e-6);
    EXPECT_EQ(*green->redComponent(), 0);
    // This parser takes the 0x prefix and refuses #, unlike the web colour parser above.
    EXPECT_FALSE(PVColor::colorWithHexString(QStringLiteral("#00FF00")));
    EXPECT_FALSE(pv_colorWithHexString(QString()));
    EXPECT_EQ(pv_colorWithHexString(QStringLiteral("555555"))->name(), QStringLiteral("#555555"));
    // With the flag set the top byte is alpha: 0x80 is 128, so alpha is 128 / 255, about 0.502.
    EXPECT_NEAR(PVColor::colorWithRGBHex(0x80FF0000, true).alphaComponent(), 128 / 255.0, 1e-6);
    EXPECT_EQ(PVColor::colorFromPropertyRepresentation(QStringLiteral("#000")), PVColor::rgb(0, 0, 0));
    // A property value that is a number is refused, though the same call accepts a colour text.
    EXPECT_FALSE(PVColor::colorFromPropertyRepresentation(42));
}

TEST_F(PVColorsAndDatesTest, ColourArithmeticAndNames)
{
    EXPECT_NEAR(PVColor::rgb(1, 1, 1).brightness(), 1, 1e-9);
    // Brightness is weighted by channel: pure blue counts for only 0.114 of full white.
    EXPECT_NEAR(PVColor::rgb(0, 0, 1).brightness(), 0.114, 1e-9);
    // Red would go past 1 and is held there, green goes from 0.5 to 0.6, and alpha is left alone.
    const PVColor lighter = PVColor::rgb(0.95, 0.5, 0, 0.5).lightenedColor();
    EXPECT_EQ(*lighter.redComponent(), 1);
    EXPECT_NEAR(*lighter.greenComponent(), 0.6, 1e-6);
    EXPECT_EQ(lighter.alphaComponent(), 0.5);
    // Darkening leaves a CMYK colour as it is, whereas multiplying one, below, gives no result.
    EXPECT_EQ(PVColor::cmyk(1, 0, 0, 0).darkenedColor(), PVColor::cmyk(1, 0, 0, 0));
    EXPECT_EQ(pv_darkenedColor(QColor(0, 0, 0)), QColor(0, 0, 0));
    EXPECT_NEAR(pv_lightenedColor(QColor::fromRgbF(0.5, 0.5, 0.5)).redF(), 0.6, 1e-4);
    // 0.5 * 4 = 2, clamped to 1.
    EXPECT_EQ(*PVColor::rgb(0.5, 0.5, 0.5).colorByMultiplyingBy(4)->redComponent(), 1);
    EXPECT_FALSE(PVColor::cmyk(0, 0, 0, 0).colorByMultiplyingBy(2));

    EXPECT_EQ(PVColor::rgb(0.99, 0.93, 0.55).closestAnnotationColorName(), QStringLiteral("yellow"));
    EXPECT_EQ(PVColor::rgb(0.1, 0.1, 0.1).closestAnnotationColorName(), QStringLiteral("black"));
    EXPECT_EQ(PVColor::white(0.9, 1).closestAnnotationColorName(), QStringLiteral("white"));
    // With no candidate names the answer is empty, not a default name.
    EXPECT_EQ(PVColor::rgb(0, 0, 0).closestColorNameFromSelection({}), QString());

    // Equality has a tolerance: differences of 0.04 and 0.01 pass, 0.1 does not, whichever
    // argument comes first.
    EXPECT_TRUE(PVColorsAreEqual(PVColor::rgb(1, 0.5, 0), PVColor::rgb(0.96, 0.51, 0)));
    EXPECT_FALSE(PVColorsAreEqual(PVColor::rgb(1, 0.5, 0), PVColor::rgb(1, 0.5, 0.1)));
    EXPECT_FALSE(PVColorsAreEqual(PVColor::rgb(1, 0.5, 0.1), PVColor::rgb(1, 0.5, 0)));
    // Both are white to the eye, but different colour models never compare equal here.
    EXPECT_FALSE(PVColorsAreEqual(PVColor::white(1, 1), PVColor::rgb(1, 1, 1)));
    EXPECT_FALSE(PVColorsAreEqual(std::nullopt, PVColor::rgb(1, 1, 1)));

    double h, s, v;
    PVRGBToHSV(0, 0, 0, &h, &s, &v);
    // Black has no hue, and -1 marks that; callers must test for it before using the value as an
    // angle.
    EXPECT_EQ(h, -1);
    PVRGBToHSV(0, 0, 1, &h, &s, &v);
    EXPECT_EQ(h, 240);
    PVRGBToHSV(1, 0, 0.5, &h, &s, &v);
    // Red is the largest channel: 60 * (0 - 0.5) / 1 = -30, brought into range by adding 360.
    EXPECT_EQ(h, 330);

    // A black note gets the warm substitute; a grey, which has no hue, gets the red sector.
    const QList<PVColor> note = PVNoteBackgroundColors(PVColor::rgb(0, 0, 0));
    ASSERT_EQ(note.size(), 2);
    EXPECT_EQ(*note[0].redComponent(), 1);
    EXPECT_NEAR(*note[1].blueComponent(), 0.95 * 0.45, 1e-6);
    // Grey has no spread between its channels, so a hue computed by dividing by that spread would
    // be NaN and carry into the gradient.
    for (const PVColor &c : PVGradientColorsFromColor(PVColor::white(0.5, 1), 0.3, 0.6, false))
        EXPECT_FALSE(std::isnan(*c.greenComponent()));
}

// One row of the date table: a PDF date text and the moment it must give.
struct PVDateCase
{
    const char *text;
    const char *utc; // ISO form of the expected moment; null for none
};

TEST_F(PVColorsAndDatesTest, PDFDatesInEveryAllowedForm)
{
    // Offsets are taken off to reach UTC: 14:30 at +01'00' is 13:30, and at -05'30 it is 20:00. A
    // missing zone reads as UTC, and missing parts fall back to January, day 1 or zero. Texts that
    // end inside a field, such as "D:2023011", and impossible values, such as 30 February, give no
    // date.
    const PVDateCase cases[] = {
        {"D:20230115143000+01'00'", "2023-01-15T13:30:00Z"},
        {"D:20230115143000Z", "2023-01-15T14:30:00Z"},
        {"D:20230115143000Z00'00'", "2023-01-15T14:30:00Z"},
        {"D:20230115143000", "2023-01-15T14:30:00Z"},
        {"D:20230115143000-05'30", "2023-01-15T20:00:00Z"},
        {"D:20230115143000-05", "2023-01-15T19:30:00Z"},
        {"D: 20230115143000 +01'00'", "2023-01-15T13:30:00Z"},
        {"20230115143000+01'00'", "2023-01-15T13:30:00Z"},
        {"D:2023", "2023-01-01T00:00:00Z"},
        {"D:202302", "2023-02-01T00:00:00Z"},
        {"D:20230215", "2023-02-15T00:00:00Z"},
        {"D:2023021510", "2023-02-15T10:00:00Z"},
        {"D:202302151045", "2023-02-15T10:45:00Z"},
        {"D:20230115143000X", nullptr},
        {"D:20231315143000Z", nullptr},
        {"D:20230230", nullptr},
        {"D:202", nullptr},
        {"D:2023011", nullptr},
        {"", nullptr},
        {"garbage", nullptr},
        {"D:20230115143000+25'00'", nullptr},
    };
    for (const PVDateCase &c : cases) {
        const auto date = PVDate::pv_dateFromPDFDateString(QString::fromLatin1(c.text));
        if (!c.utc) {
            EXPECT_FALSE(date) << c.text;
            continue;
        }
        // Stops the test here on a missing date, since the next line dereferences it.
        ASSERT_TRUE(date) << c.text;
        EXPECT_EQ(PVDate::pv_ISO8601String(*date), QString::fromLatin1(c.utc)) << c.text;
    }
    // One refused text is parsed again under the capture: the log must quote the text itself, so
    // that a bad date can be traced.
    TestLogCapture capture;
    PVDate::pv_dateFromPDFDateString(QStringLiteral("D:20230115143000X"));
    EXPECT_TRUE(capture.contains(QStringLiteral("Invalid date: D:20230115143000X")));
}

TEST_F(PVColorsAndDatesTest, DateTextsRoundTrip)
{
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    EXPECT_EQ(PVDate::pv_PDFDateString(epoch), QStringLiteral("D:19700101000000+00'00'"));
    EXPECT_EQ(PVDate::pv_ISO8601String(epoch), QStringLiteral("1970-01-01T00:00:00Z"));
    // The extra 123 ms check that both formats keep whole seconds only: each round trip returns
    // 1673793000.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1673793000123, Qt::UTC);
    EXPECT_EQ(PVDate::pv_dateFromPDFDateString(PVDate::pv_PDFDateString(moment))->toSecsSinceEpoch(), 1673793000);
    EXPECT_EQ(PVDate::pv_dateFromISO8601String(PVDate::pv_ISO8601String(moment))->toSecsSinceEpoch(), 1673793000);
    // 14:30 at +01:00 is one hour earlier in UTC, 3600 seconds less than the moment above. The
    // offset is accepted with or without its colon.
    EXPECT_EQ(PVDate::pv_dateFromISO8601String(QStringLiteral("2023-01-15T14:30:00+01:00"))->toSecsSinceEpoch(),
              1673789400);
    EXPECT_EQ(PVDate::pv_dateFromISO8601String(QStringLiteral("2023-01-15T14:30:00+0100"))->toSecsSinceEpoch(), 1673789400);
    // Unlike a PDF date, an ISO text without a zone is refused, not taken as UTC.
    EXPECT_FALSE(PVDate::pv_dateFromISO8601String(QStringLiteral("2023-01-15T14:30:00")));
    EXPECT_FALSE(PVDate::pv_dateFromISO8601String(QString()));
    EXPECT_FALSE(PVDate::pv_dateFromISO8601String(QStringLiteral("yesterday")));
}

} // namespace
