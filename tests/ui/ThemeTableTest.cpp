/*
 * Checks the theme table on its own, with no widgets: how raw property list values turn into
 * colours, numbers and status bar styles, and how colours are written into a CSS template. The
 * parameterised suite converts one form at a time through the static colorForKey; later tests look
 * names up in whole tables, where the choice between forms and the replacing of a table come in. A
 * value that cannot be converted gives an invalid QColor, never a substitute colour, so failures
 * are checked with isValid(). The last test holds the shipped day and night tables to the list of
 * required keys.
 */
#include "platform/foundation/OVPropertyList.h"
#include "ui/OVThemeTable.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Each component keeps its own QVariant type, so one list can mix integers, fractions and text, as
// the rgb cases do.
QVariantList numbers(std::initializer_list<QVariant> values) { return QVariantList(values); }

// One conversion to try: the form is the key inside a colour entry, and the value is a list of
// components or a text, as that form expects.
struct FormCase
{
    const char *form;
    QVariant value;
    QColor expected; // invalid: no colour
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter of a
// failing case; without it the raw bytes of the struct would be shown.
void PrintTo(const FormCase &c, std::ostream *os) { *os << c.form << " " << c.value.toString().toStdString(); }

class ColorFormTest : public ::testing::TestWithParam<FormCase>
{
};

TEST_P(ColorFormTest, ConvertsOneForm)
{
    const FormCase &c = GetParam();
    const QColor color = OVThemeTable::colorForKey(QString::fromLatin1(c.form), c.value);
    // Validity is settled before any colours are compared, because rgba() of an invalid QColor
    // reads as opaque black and would pass for a real black.
    if (!c.expected.isValid()) {
        EXPECT_FALSE(color.isValid()) << color.name(QColor::HexArgb).toStdString();
        return;
    }
    ASSERT_TRUE(color.isValid());
    // rgba() has eight bits per channel, so small rounding differences between an expected colour
    // built from fractions and one converted from hue or percentages do not matter.
    EXPECT_EQ(color.rgba(), c.expected.rgba()) << color.name(QColor::HexArgb).toStdString() << " vs "
                                               << c.expected.name(QColor::HexArgb).toStdString();
}

// A default-constructed QColor is invalid; it marks the cases that must yield nothing.
const QColor none;

// The rgb and hsb lists take three components and an optional alpha, grey takes one and an
// optional alpha; the other counts tried give nothing. Hue is a fraction of the circle, so 0.5 is
// 180 degrees, which is cyan. In css text the whole string has to match: a trailing semicolon or
// extra word voids it, while letter case is ignored. Short hex doubles each digit, so #abc is
// #aabbcc, and the four-digit #abcd is refused. hsl() needs percent signs on saturation and
// lightness, so "hsl(120, 100, 50)" fails.
INSTANTIATE_TEST_SUITE_P(
    Forms, ColorFormTest,
    ::testing::Values(
        FormCase{"rgb", numbers({1, 0, 0}), QColor(255, 0, 0)},
        FormCase{"rgb", numbers({1, 0, 0, 0.5}), QColor::fromRgbF(1, 0, 0, 0.5)},
        // Components are fractions: 255 is not scaled down, it saturates.
        FormCase{"rgb", numbers({255, 0, 0}), QColor(255, 0, 0)},
        FormCase{"rgb", numbers({QStringLiteral("0"), QStringLiteral("0.5"), QStringLiteral("1")}),
                 QColor::fromRgbF(0, 0.5f, 1)},
        FormCase{"rgb", numbers({1, 0}), none},
        FormCase{"rgb", numbers({1, 0, 0, 1, 1}), none},
        FormCase{"rgb", numbers({QStringLiteral("red"), 0, 0}), none},
        FormCase{"rgb", QStringLiteral("1,0,0"), none},
        FormCase{"hsb", numbers({0, 1, 1}), QColor(255, 0, 0)},
        FormCase{"hsb", numbers({0.5, 1, 1, 0.5}), QColor::fromRgbF(0, 1, 1, 0.5)},
        FormCase{"hsb", numbers({0, 0, 0.5}), QColor::fromRgbF(0.5f, 0.5f, 0.5f)},
        FormCase{"grey", numbers({0.2}), QColor::fromRgbF(0.2f, 0.2f, 0.2f)},
        FormCase{"grey", numbers({1, 0.5}), QColor::fromRgbF(1, 1, 1, 0.5)},
        FormCase{"grey", numbers({0.2, 0.5, 0.7}), none},
        FormCase{"grey", numbers({}), none},
        FormCase{"sel", QStringLiteral("clearColor"), QColor(0, 0, 0, 0)},
        FormCase{"sel", QStringLiteral("orangeColor"), QColor::fromRgbF(1, 0.5f, 0)},
        FormCase{"sel", QStringLiteral("systemBlueColor"), QColor(0, 122, 255)},
        // Names outside the fixed table run nothing and give nothing.
        FormCase{"sel", QStringLiteral("alloc"), none},
        FormCase{"sel", QStringLiteral("colorWithPatternImage:"), none},
        FormCase{"css", QStringLiteral("#abc"), QColor(0xaa, 0xbb, 0xcc)},
        FormCase{"css", QStringLiteral("#AABBCC"), QColor(0xaa, 0xbb, 0xcc)},
        FormCase{"css", QStringLiteral("#aabbcc"), QColor(0xaa, 0xbb, 0xcc)},
        FormCase{"css", QStringLiteral("#abcd"), none},
        FormCase{"css", QStringLiteral("#aabbcc;"), none},
        FormCase{"css", QStringLiteral("#ggg"), none},
        FormCase{"css", QStringLiteral("#aabbcg"), none},
        FormCase{"css", QStringLiteral("#a-bbcc"), none},
        FormCase{"css", QStringLiteral("rgb(255, 0, 0)"), QColor(255, 0, 0)},
        FormCase{"css", QStringLiteral("RGB(0,128,255)"), QColor(0, 128, 255)},
        FormCase{"css", QStringLiteral("rgb(100%, 0%, 50%)"), QColor::fromRgbF(1, 0, 0.5f)},
        FormCase{"css", QStringLiteral("rgba(0, 0, 255, 0.5)"), QColor::fromRgbF(0, 0, 1, 0.5)},
        FormCase{"css", QStringLiteral("rgb(255 0 0 / 25%)"), QColor::fromRgbF(1, 0, 0, 0.25)},
        FormCase{"css", QStringLiteral("rgb(255, 0, 0);"), none},
        FormCase{"css", QStringLiteral("rgb(255, 0)"), none},
        FormCase{"css", QStringLiteral("rgb(255, 0, 0) red"), none},
        FormCase{"css", QStringLiteral("hsl(120, 100%, 50%)"), QColor(0, 255, 0)},
        FormCase{"css", QStringLiteral("hsla(240deg, 100%, 50%, 0.5)"), QColor::fromRgbF(0, 0, 1, 0.5)},
        FormCase{"css", QStringLiteral("hsl(120, 100, 50)"), none},
        FormCase{"css", QStringLiteral("transparent"), QColor(0, 0, 0, 0)},
        FormCase{"css", QStringLiteral("TRANSPARENT"), QColor(0, 0, 0, 0)},
        FormCase{"css", QStringLiteral("RED"), QColor(255, 0, 0)},
        FormCase{"css", QStringLiteral("cornflowerblue"), QColor(100, 149, 237)},
        FormCase{"css", QStringLiteral("red;"), none},
        FormCase{"css", QStringLiteral("notacolour"), none},
        FormCase{"css", QString(), none},
        FormCase{"unknown", numbers({1, 0, 0}), none}));

// Wraps one form and its value as a table entry, for tests where the choice between several forms
// plays no part.
QVariantMap entry(const QString &form, const QVariant &value) { return {{form, value}}; }

TEST(ThemeTableTest, ColorForNameTakesTheFirstRecognisedFormOnly)
{
    // QVariantMap sorts its keys, so the order written here has no effect. In "firstBroken" css
    // comes before rgb, and its bad text ends the search although the blue after it is valid. In
    // "skipsUnknown" the key "comment" comes first but is no form, so it is passed over and grey 0
    // gives black.
    const QVariantMap table = {
        {QStringLiteral("both"), QVariantMap{{QStringLiteral("rgb"), numbers({0, 0, 1})},
                                             {QStringLiteral("css"), QStringLiteral("#ff0000")}}},
        // The first recognised form decides even when it yields nothing.
        {QStringLiteral("firstBroken"), QVariantMap{{QStringLiteral("css"), QStringLiteral("bogus")},
                                                    {QStringLiteral("rgb"), numbers({0, 0, 1})}}},
        {QStringLiteral("skipsUnknown"), QVariantMap{{QStringLiteral("comment"), QStringLiteral("x")},
                                                     {QStringLiteral("grey"), numbers({0})}}},
        {QStringLiteral("noForm"), QVariantMap{{QStringLiteral("colour"), QStringLiteral("red")}}},
        {QStringLiteral("notAnEntry"), QStringLiteral("#ff0000")},
    };
    const OVThemeTable theme(table);
    // Entries enumerate in key order: "css" comes before "rgb".
    EXPECT_EQ(theme.colorForName(QStringLiteral("both")), QColor(255, 0, 0));
    EXPECT_FALSE(theme.colorForName(QStringLiteral("firstBroken")).isValid());
    EXPECT_EQ(theme.colorForName(QStringLiteral("skipsUnknown")), QColor(0, 0, 0));
    // Three different misses end alike: an entry without a known form, a bare text where an entry
    // is expected, and a name that is not in the table.
    EXPECT_FALSE(theme.colorForName(QStringLiteral("noForm")).isValid());
    EXPECT_FALSE(theme.colorForName(QStringLiteral("notAnEntry")).isValid());
    EXPECT_FALSE(theme.colorForName(QStringLiteral("missing")).isValid());
    // The static lookup takes the table as an argument and must choose the same form as the object
    // does.
    EXPECT_EQ(OVThemeTable::colorFromDictionary(table, QStringLiteral("both")), QColor(255, 0, 0));
}

// Colours are read from their text once; a new table answers with its own, the missing ones too.
TEST(ThemeTableTest, ANewTableAnswersWithItsOwnColours)
{
    OVThemeTable theme({{QStringLiteral("accent"), QVariantMap{{QStringLiteral("css"), QStringLiteral("#ff0000")}}}});
    EXPECT_EQ(theme.colorForName(QStringLiteral("accent")), QColor(255, 0, 0));
    // Asked on purpose before the table is replaced: if the miss were remembered beyond that,
    // "later" would still be invalid afterwards. The red answer for "accent" one line up sets the
    // same trap for a colour that was found.
    EXPECT_FALSE(theme.colorForName(QStringLiteral("later")).isValid());
    theme.setThemeParametersDictionary({{QStringLiteral("accent"), QVariantMap{{QStringLiteral("css"), QStringLiteral("#0000ff")}}},
                                        {QStringLiteral("later"), QVariantMap{{QStringLiteral("grey"), numbers({1})}}}});
    EXPECT_EQ(theme.colorForName(QStringLiteral("accent")), QColor(0, 0, 255));
    EXPECT_EQ(theme.colorForName(QStringLiteral("later")), QColor(255, 255, 255));
    // OVThemeColor holds red, green, blue and alpha as fractions, so opaque blue is 0, 0, 1, 1.
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(theme.themeColorForName(QStringLiteral("accent")), (OVThemeColor{0, 0, 1, 1}));
}

TEST(ThemeTableTest, RawValuesAndStatusBarKeys)
{
    OVThemeTable theme({{QStringLiteral("count"), 7},
                        {QStringLiteral("countText"), QStringLiteral("12")},
                        {QStringLiteral("fraction"), 3.7},
                        {QStringLiteral("preferredStatusBarStyle"), QStringLiteral("UIStatusBarStyleLightContent")},
                        {QStringLiteral("preferredStatusBarStyleForHomeTab"), QStringLiteral("lightContent")}});
    EXPECT_EQ(theme.intForName(QStringLiteral("count")), 7);
    // Text made of digits is read as a number, and an absent name gives 0, so a caller cannot tell
    // an absent value from a stored zero.
    EXPECT_EQ(theme.intForName(QStringLiteral("countText")), 12);
    EXPECT_EQ(theme.intForName(QStringLiteral("absent")), 0);
    // The fraction is cut, not rounded: 3.7 gives 3, whereas QVariant::toInt() on the same double
    // would give 4.
    EXPECT_EQ(theme.intForName(QStringLiteral("fraction")), 3);
    EXPECT_EQ(theme.stringForName(QStringLiteral("countText")).toString(), QStringLiteral("12"));
    // The long style name is recognised, but the bare "lightContent" is not and gives Default for
    // the home tab. An empty table differs again: its general style is DarkContent.
    EXPECT_EQ(theme.preferredStatusBarStyle(), OVStatusBarStyle::LightContent);
    EXPECT_EQ(theme.preferredStatusBarStyleForHomeTab(), OVStatusBarStyle::Default);
    EXPECT_EQ(OVThemeTable().preferredStatusBarStyle(), OVStatusBarStyle::DarkContent);
}

TEST(ThemeTableTest, FixedColourNames)
{
    const QStringList &names = OVThemeTable::colorNameArray();
    ASSERT_EQ(names.size(), 15);
    EXPECT_EQ(names.first(), QStringLiteral("blackColor"));
    EXPECT_EQ(names.last(), QStringLiteral("clearColor"));
    EXPECT_TRUE(OVThemeTable::inNameArray(QStringLiteral("brownColor")));
    // The array is narrower than what the sel form accepts: "systemBlueColor" converts in the
    // cases above but is not listed here. The loop below checks the other direction, that each
    // listed name resolves to a colour.
    EXPECT_FALSE(OVThemeTable::inNameArray(QStringLiteral("systemBlueColor")));
    for (const QString &name : names)
        EXPECT_TRUE(OVThemeTable::colorWithSelector(name).isValid()) << name.toStdString();
}

TEST(ThemeTableTest, CssTextOfColours)
{
    // Full alpha is written as rgb() and anything less as rgba(). Components are scaled by 255 and
    // rounded, so 0.5 is 127.5 and becomes 128, and 0.2 becomes 51. Values out of range are
    // clamped first: 255 ends as 255 and -1 as 0. A very small alpha keeps its exponent, which CSS
    // number syntax allows.
    const struct
    {
        OVThemeColor color;
        const char *text;
    } cases[] = {
        {{1, 1, 1, 1}, "rgb(255, 255, 255)"},
        {{1, 1, 1, 0.5f}, "rgba(255, 255, 255, 0.5)"},
        {{0, 0.5f, 1, 0.25f}, "rgba(0, 128, 255, 0.25)"},
        {{0, 0, 0, 1e-05f}, "rgba(0, 0, 0, 1e-05)"},
        {{255, -1, 0.2f, 1}, "rgb(255, 0, 51)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OVThemeTable::cssTextOfColor(c.color), QString::fromLatin1(c.text));
}

TEST(ThemeTableTest, StyleSheetFillsNameAndColoursIgnoringCase)
{
    // formHeadLineTextColor is left out of this table so that the last rule of the template meets
    // a missing colour.
    OVThemeTable theme({{QStringLiteral("formTextColor"), entry(QStringLiteral("grey"), numbers({1}))},
                        {QStringLiteral("linkTextColor"), entry(QStringLiteral("grey"), numbers({1, 0.5}))},
                        {QStringLiteral("formInputTextColor"), entry(QStringLiteral("css"), QStringLiteral("#f00"))},
                        {QStringLiteral("formInputTextBackgroundColor"),
                         entry(QStringLiteral("css"), QStringLiteral("#00f"))}});
    // The name fills @OVThemeName, which turns the selector into body.night.
    theme.setName(QStringLiteral("night"));
    const QString css = theme.cssThemeStringWithTemplate(
        QStringLiteral("body.@OVThemeName { color: @FORMTEXTCOLOR; }\n"
                       ".@ovthemename a { color: @linkTextColor; border-color: @formTextColor; }\n"
                       "input { color: @formInputTextColor; background: @formInputTextBackgroundColor; }\n"
                       "h1 { color: @formHeadLineTextColor; }\n"));
    // Placeholders match whatever their letter case, as @FORMTEXTCOLOR and @ovthemename show. A
    // missing colour is written as "initial", so the declaration remains valid CSS and the
    // property falls back to its initial value.
    EXPECT_EQ(css, QStringLiteral("body.night { color: rgb(255, 255, 255); }\n"
                                  ".night a { color: rgba(255, 255, 255, 0.5); border-color: rgb(255, 255, 255); }\n"
                                  "input { color: rgb(255, 0, 0); background: rgb(0, 0, 255); }\n"
                                  "h1 { color: initial; }\n"));
}

TEST(ThemeTableTest, ShippedTablesHoldEveryKeyAsAColour)
{
    const QString text = OVThemeTable::stringFromResource(QStringLiteral("OVTheme"), QStringLiteral("css"));
    ASSERT_FALSE(text.isEmpty());
    // The raw template still holds its placeholders; they are filled later, by cssThemeString().
    EXPECT_TRUE(text.contains(QStringLiteral("@OVThemeName")));

    const QString plist = OVThemeTable::stringFromResource(QStringLiteral("OVThemes"), QStringLiteral("plist"));
    ASSERT_FALSE(plist.isEmpty());
    const auto root = OVPropertyList::read(plist.toUtf8());
    ASSERT_TRUE(root.has_value());
    // toMap() on an absent value gives an empty map, so a missing "themes" or theme name does not
    // stop the test here but fails the key checks below.
    const QVariantMap themes = root->toMap().value(QStringLiteral("themes")).toMap();
    for (const QString &name : {QStringLiteral("day"), QStringLiteral("night")}) {
        OVThemeTable theme(themes.value(name).toMap());
        theme.setName(name);
        // A key added to requiredColorKeys() has to be given a valid colour in both shipped
        // tables, or this loop names the theme and key that lack it.
        for (const QString &key : OVThemeTable::requiredColorKeys())
            EXPECT_TRUE(theme.colorForName(key).isValid()) << name.toStdString() << " " << key.toStdString();
        const QString css = theme.cssThemeString();
        // A remaining @ means a placeholder that was not filled. The check covers the whole text,
        // so the shipped template cannot use CSS at-rules such as @media either.
        EXPECT_FALSE(css.contains(QLatin1Char('@'))) << css.toStdString();
        // "initial" is what a missing colour leaves behind, so the template must not use that word
        // itself.
        EXPECT_FALSE(css.contains(QStringLiteral("initial")));
    }
}

} // namespace
