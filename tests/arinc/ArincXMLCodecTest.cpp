// Value forms of flight-folder XML: readers, writers and the two date forms.
#include "model/arinc/ArincXMLCodec.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {
// An empty value still creates the attribute, which readers treat differently from a missing one.
OVXMLElement withAttribute(const QString &value)
{
    OVXMLElement element = OVXMLElement::elementWithName(QStringLiteral("E"));
    element.setAttribute(QStringLiteral("a"), value);
    return element;
}
// The name the readers ask for. It must stay equal to the literal in withAttribute, otherwise the
// reads would find no attribute.
const QString a = QStringLiteral("a");
}

TEST(ArincXMLCodecTest, NumbersFlagsAndDecimals)
{
    // Integers take the leading number and stop at the first other character, so "42abc" is 42 and
    // "2.5e2" is 2; values beyond the range are held at its ends. Decimals need the whole text to
    // be a number, so "42abc" is NaN and "2.5e2" is 250, and they drop trailing zeros. The lowest
    // int is written as a subtraction because 2147483648 doesn't fit an int literal.
    const struct
    {
        const char *text;
        int integer;
        bool flag;
        const char *decimal;
    } cases[] = {
        {"42abc", 42, true, "NaN"},
        {"abc", 0, false, "NaN"},
        {"99999999999", 2147483647, true, "99999999999"},
        {"-99999999999", -2147483647 - 1, true, "-99999999999"},
        {"  -7", -7, true, "-7"},
        {"1.10", 1, true, "1.1"},
        {"true", 0, true, "NaN"},
        {"yes", 0, true, "NaN"},
        {" 07", 7, true, "7"},
        {"false", 0, false, "NaN"},
        {"0", 0, false, "0"},
        {"no", 0, false, "NaN"},
        {"", 0, false, "NaN"},
        {"2.5e2", 2, true, "250"},
        {"0.0050", 0, false, "0.005"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const OVXMLElement element = withAttribute(QString::fromLatin1(c.text));
        EXPECT_EQ(ArincXMLCodec::intAttributeOrNilForName(element, a).toInt(), c.integer);
        // Words and numbers both count: "true" and "yes" are true, as are numbers with a nonzero
        // leading part. "0.0050" is false although its value isn't zero.
        EXPECT_EQ(ArincXMLCodec::booleanAttributeOrNilForName(element, a).toBool(), c.flag);
        EXPECT_EQ(ArincXMLCodec::decimalNumberAttributeOrNilForName(element, a), QString::fromLatin1(c.decimal));
    }
    const OVXMLElement none = OVXMLElement::elementWithName(QStringLiteral("E"));
    // A missing attribute gives an invalid value, whereas an empty one reads as 0 or false in the
    // table above.
    EXPECT_FALSE(ArincXMLCodec::intAttributeOrNilForName(none, a).isValid());
    EXPECT_FALSE(ArincXMLCodec::booleanAttributeOrNilForName(none, a).isValid());
    EXPECT_TRUE(ArincXMLCodec::stringAttributeOrNilForName(none, a).isNull());
    // This reader accepts trailing text and takes the 3.25; the decimal number reader above gives
    // NaN for such input.
    EXPECT_DOUBLE_EQ(ArincXMLCodec::decimalAttributeOrNilForName(withAttribute(QStringLiteral("3.25kg")), a).toDouble(), 3.25);
}

TEST(ArincXMLCodecTest, EnumerationsReadExactTextsAndWriteOnlyKnownIndexes)
{
    // The text must match exactly: "revised" is refused for its case, and the index "2" isn't
    // accepted in place of the text it stands for.
    EXPECT_EQ(ArincXMLCodec::changeValueAttributeOrNilForName(withAttribute(QStringLiteral("Revised")), a).toInt(), 2);
    EXPECT_FALSE(ArincXMLCodec::changeValueAttributeOrNilForName(withAttribute(QStringLiteral("revised")), a).isValid());
    EXPECT_FALSE(ArincXMLCodec::changeValueAttributeOrNilForName(withAttribute(QStringLiteral("2")), a).isValid());
    EXPECT_EQ(ArincXMLCodec::resetCommandsAttributeOrNilForName(withAttribute(QStringLiteral("OnLoad")), a).toInt(), 4);

    OVXMLElement element = OVXMLElement::elementWithName(QStringLiteral("E"));
    // Index 4 has a text among the reset commands but not among the change values, and 5 has none
    // among the reset commands. An index without a text leaves the attribute out, as does a null
    // string.
    ArincXMLCodec::addAttributeWithResetCommandsValue(element, QStringLiteral("r4"), 4);
    ArincXMLCodec::addAttributeWithResetCommandsValue(element, QStringLiteral("r5"), 5);
    ArincXMLCodec::addAttributeWithChangeValueValue(element, QStringLiteral("c4"), 4);
    ArincXMLCodec::addAttributeWithStringValue(element, QStringLiteral("s"), QString());
    EXPECT_EQ(element.attributeValue(QStringLiteral("r4")), QStringLiteral("OnLoad"));
    EXPECT_TRUE(element.attributeForName(QStringLiteral("r5")).isNull());
    EXPECT_TRUE(element.attributeForName(QStringLiteral("c4")).isNull());
    EXPECT_TRUE(element.attributeForName(QStringLiteral("s")).isNull());

    // The first value written stays.
    ArincXMLCodec::addAttributeWithStringValue(element, QStringLiteral("r4"), QStringLiteral("Never"));
    EXPECT_EQ(element.attributeValue(QStringLiteral("r4")), QStringLiteral("OnLoad"));
    ArincXMLCodec::addAttributeWithBooleanValue(element, QStringLiteral("b"), true);
    ArincXMLCodec::addAttributeWithIntValue(element, QStringLiteral("i"), -12);
    // A flag is written as "1", though the reader also takes "true" and "yes".
    EXPECT_EQ(element.attributeValue(QStringLiteral("b")), QStringLiteral("1"));
    EXPECT_EQ(element.attributeValue(QStringLiteral("i")), QStringLiteral("-12"));
}

TEST(ArincXMLCodecTest, DateForms)
{
    const QDateTime instant(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    // Offsets with and without a colon are both read and give the same instant.
    for (const char *text : {"2024-03-05T14:07:09+0000", "2024-03-05T14:07:09+00:00"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ArincXMLCodec::dateTimeAttributeOrNilForName(withAttribute(QString::fromLatin1(text)), a), instant);
    }
    // A date without a time means midnight in UTC, not local time, so the result doesn't depend on
    // the machine's time zone.
    EXPECT_EQ(ArincXMLCodec::dateTimeAttributeOrNilForName(withAttribute(QStringLiteral("2024-03-05")), a),
              QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(ArincXMLCodec::dateTimeAttributeOrNilForName(withAttribute(QStringLiteral("soon")), a).isValid());

    // This form has a colon in the offset; the attribute written below has none. The two writers
    // are not interchangeable where the exact text matters.
    EXPECT_EQ(ArincXMLCodec::xmlStringFromDate(instant), QStringLiteral("2024-03-05T14:07:09+00:00"));
    EXPECT_EQ(ArincXMLCodec::dateFromXMLString(QStringLiteral("2024-03-05T14:07:09+00:00")), instant);
    EXPECT_EQ(ArincXMLCodec::dateFromXMLString(QStringLiteral("2024-03-05")), QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(ArincXMLCodec::dateFromXMLString(QStringLiteral("x")).isValid());

    OVXMLElement element = OVXMLElement::elementWithName(QStringLiteral("E"));
    ArincXMLCodec::addAttributeWithDateTimeValue(element, QStringLiteral("t"), instant);
    ArincXMLCodec::addAttributeWithDateValue(element, QStringLiteral("d"), instant);
    EXPECT_EQ(element.attributeValue(QStringLiteral("t")), QStringLiteral("2024-03-05T14:07:09+0000"));
    // The date form drops the time, so reading it back gives midnight and not the original
    // instant.
    EXPECT_EQ(element.attributeValue(QStringLiteral("d")), QStringLiteral("2024-03-05"));
}

TEST(ArincXMLCodecTest, ChildElementReaders)
{
    // The default namespace covers the children too, yet they must be found by their plain names.
    const OVXMLElement element = OVXMLElement::elementWithXMLString(
        QStringLiteral("<E xmlns=\"urn:x\"><N>12x</N><B>true</B><D>2024-03-05</D><S>text</S></E>"));
    ASSERT_FALSE(element.isNull());
    // Child elements follow the same rule as attributes: the leading 12 counts and the x is
    // ignored.
    EXPECT_EQ(ArincXMLCodec::intElementOrNilForName(element, QStringLiteral("N")).toInt(), 12);
    EXPECT_TRUE(ArincXMLCodec::booleanElementOrNilForName(element, QStringLiteral("B")).toBool());
    EXPECT_EQ(ArincXMLCodec::dateElementOrNilForName(element, QStringLiteral("D")).date(), QDate(2024, 3, 5));
    EXPECT_EQ(ArincXMLCodec::stringElementOrNilForName(element, QStringLiteral("S")), QStringLiteral("text"));
    // A missing child gives a null element and a null string, so callers can tell it from an empty
    // one.
    EXPECT_TRUE(ArincXMLCodec::elementOrNilForName(element, QStringLiteral("Missing")).isNull());
    EXPECT_TRUE(ArincXMLCodec::stringElementOrNilForName(element, QStringLiteral("Missing")).isNull());
}
