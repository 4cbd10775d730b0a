/*
 * Checks the conversion of internationalised names at every level, from Punycode and Nameprep
 * through single labels and whole hosts up to URL strings and URL actions, plus one small check of
 * bar items. The low-level calls return a numeric status, 0 for success, and take a length that
 * holds the buffer's capacity on entry and the written size on return. The higher calls return
 * strings, and a host that cannot be converted comes back as it was given. Small helpers turn Qt
 * strings into the raw arrays and hide the buffers, so that most tests are tables of input and
 * expected result.
 */
#include "pdfreader/PVBarButtonItem.h"
#include "pdf/Helper/PVUnicodeURL.h"
#include "pdf/Model/PVAction.h"

#include "support/TestAppHome.h"
#include "support/TestPaths.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

class UnicodeURLTest : public TestAppHomeFixture
{
};

// Copies by explicit length rather than up to a terminator, so a label with an embedded U+0000 or
// an unpaired surrogate reaches the converter whole.
std::u16string units(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

// The room argument is the capacity reported to the converter, which lets a test claim a small
// buffer. The output is assigned on status 0 only, so after a failure the caller's string keeps
// its earlier value.
int labelToASCII(const QString &label, QString *out = nullptr, int room = 256)
{
    const std::u16string in = units(label);
    // At least one char is allocated, even for a room of 0.
    std::string buffer(std::max(room, 1), '\0');
    int length = room;
    const int status = PVIDNALabelToASCII(in.data(), int(in.size()), buffer.data(), &length);
    if (out && status == 0)
        *out = QString::fromLatin1(buffer.data(), length);
    return status;
}

// Unlike the ASCII helper, this copies the output whatever the status, because callers check that
// a rejected label is handed back unchanged.
int labelToUnicode(const QString &label, QString *out = nullptr)
{
    const std::u16string in = units(label);
    char16_t buffer[128];
    int length = 128;
    const int status = PVIDNALabelToUnicode(in.data(), int(in.size()), buffer, &length);
    if (out)
        *out = QString::fromUtf16(buffer, length);
    return status;
}

// Returns the bare Punycode body; callers put "xn--" in front. It takes raw code points so that
// values no valid string can hold, such as 0x110000, can be encoded as well.
QString punycode(const std::u32string &points)
{
    char body[252];
    int length = 252;
    EXPECT_EQ(PVPunycodeEncode(points.data(), int(points.size()), body, &length), 0);
    return QString::fromLatin1(body, length);
}

// Every host of the table made with Python's own idna codec converts the same way here.
TEST_F(UnicodeURLTest, HostsAgreeWithPythonsCodec)
{
    QFile file(TestPaths::dataFile(QStringLiteral("pdf/idna-python.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
    // Text that fails to parse gives an empty array, and the loop below would then pass without
    // checking anything.
    ASSERT_GE(rows.size(), 30);
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const QString input = row.value(QStringLiteral("input")).toString();
        const auto direction = row.value(QStringLiteral("direction")).toString() == QLatin1String("ascii")
                                   ? PVIDNADirection::ASCII
                                   : PVIDNADirection::Unicode;
        EXPECT_EQ(PVConvertHost(input, direction), row.value(QStringLiteral("output")).toString())
            << input.toStdString();
    }
}

// One row of a status table; the name is printed when the row fails.
struct LabelStatusCase
{
    const char *name;
    QString label;
    int status;
};

TEST_F(UnicodeURLTest, LabelToASCIIStatuses)
{
    // The order of checks shows in the lengths: 64 letters give 303, but 129 units exceed the
    // input limit and give 3 instead. Sixty U+00FC are a short enough input, yet each needs at
    // least one Punycode digit, so with the four characters of the prefix the result has at least
    // 64 and fails with 303.
    const LabelStatusCase cases[] = {
        {"63 letters pass", QString(63, QLatin1Char('a')), 0},
        {"64 letters", QString(64, QLatin1Char('a')), 303},
        {"encoded label above 63", QString(60, QChar(0xFC)), 303},
        {"129 units", QString(129, QLatin1Char('a')), 3},
        {"underscore", QStringLiteral("a_b"), 300},
        {"space", QStringLiteral("a b"), 300},
        {"slash", QStringLiteral("a/b"), 300},
        {"leading hyphen", QStringLiteral("-ab"), 301},
        {"trailing hyphen", QStringLiteral("b\u00FC-"), 301},
        {"ACE prefix with non-ASCII", QStringLiteral("xn--b\u00FCcher"), 302},
        {"unpaired surrogate", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("\u00FC"), 400},
        {"private use", QStringLiteral("a\uE000"), 201},
        {"line separator", QStringLiteral("a\u2028"), 201},
        {"code point 0", QStringLiteral("\u00FC") + QChar(0), 202},
        {"right-to-left ends in a digit", QStringLiteral("\u0627\u06281"), 203},
        {"right-to-left mixed with Latin", QStringLiteral("\u0627a\u0628"), 204},
        {"maps to nothing", QStringLiteral("\u00AD"), 208},
        {"unassigned allowed", QStringLiteral("a\u0221"), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(labelToASCII(c.label), c.status) << c.name;

    // Null pointers, an empty label and a capacity of 0 all count as bad arguments, status 1. A
    // capacity of 255 is a different failure, status 3, although "abc" would fit: the call wants
    // room for 256 whatever the label.
    EXPECT_EQ(PVIDNALabelToASCII(nullptr, 3, nullptr, nullptr), 1);
    char out[256];
    int room = 256;
    EXPECT_EQ(PVIDNALabelToASCII(u"abc", 0, out, &room), 1);
    room = 0;
    EXPECT_EQ(PVIDNALabelToASCII(u"abc", 3, out, &room), 1);
    EXPECT_EQ(labelToASCII(QStringLiteral("abc"), nullptr, 255), 3);
}

TEST_F(UnicodeURLTest, LabelToUnicodeStatusesLeaveTheLabel)
{
    QString out;
    // The prefix is matched without regard to case, and the decoded label comes out in lower case.
    EXPECT_EQ(labelToUnicode(QStringLiteral("XN--BCHER-KVA"), &out), 0);
    EXPECT_EQ(out, QStringLiteral("b\u00FCcher"));

    // "xn--abc-" decodes to plain "abc", which would encode to "abc" and not to the input, hence
    // 304. In the overflow row each '9' is the digit 35, never below the threshold of at most 26,
    // so the number never ends and grows until it overflows.
    const LabelStatusCase cases[] = {
        {"no round trip", QStringLiteral("xn--abc-"), 304},
        {"Unicode label without prefix", QStringLiteral("b\u00FCcher"), 304},
        {"underscore", QStringLiteral("a_b"), 300},
        {"above U+10FFFF", QStringLiteral("xn--") + punycode(std::u32string{U'a', char32_t(0x110000)}), 401},
        {"surrogate code point", QStringLiteral("xn--") + punycode(std::u32string(1, char32_t(0xD800))), 401},
        {"invalid Punycode", QStringLiteral("xn--a!b"), 1},
        {"Punycode overflow", QStringLiteral("xn--") + QString(40, QLatin1Char('9')), 3},
        {"129 units", QString(129, QLatin1Char('a')), 3},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(labelToUnicode(c.label, &out), c.status) << c.name;
        // Status 3 is left out of the comparison, so the table promises nothing about the output
        // in that case.
        if (c.status != 3) {
            EXPECT_EQ(out, c.label) << c.name;
        }
    }
}

TEST_F(UnicodeURLTest, NameprepAndPunycodeEdges)
{
    std::u32string out;
    EXPECT_EQ(PVNameprep(U"", &out), 205);
    EXPECT_EQ(PVNameprep(std::u32string(1, char32_t(0x110000)), &out), 209);
    EXPECT_EQ(PVNameprep(U"Stra\u00DFe", &out), 0);
    EXPECT_EQ(out, U"strasse");

    // A sample of the Punycode standard: mixed basic and non-basic code points.
    const std::u32string sample = U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F";
    // The basic characters come first in their original order, then a hyphen, then the encoded
    // rest. The capital B survives because Punycode alone does no case folding; that belongs to
    // Nameprep.
    EXPECT_EQ(punycode(sample), QStringLiteral("3B-ww4c5e180e575a65lsy2b"));
    char32_t decoded[128];
    int length = 128;
    ASSERT_EQ(PVPunycodeDecode("3B-ww4c5e180e575a65lsy2b", 24, decoded, &length), 0);
    EXPECT_EQ(std::u32string(decoded, length), sample);

    // The encoded form needs 24 chars and the decoded one 8 code points, so capacities of 4 and 2
    // are too small. These calls report that as 1, where the label functions use 3.
    char small[4];
    int room = 4;
    EXPECT_EQ(PVPunycodeEncode(sample.data(), int(sample.size()), small, &room), 1);
    // Must be set again, since the successful decode above left the result's size here.
    length = 2;
    EXPECT_EQ(PVPunycodeDecode("3B-ww4c5e180e575a65lsy2b", 24, decoded, &length), 1);
}

TEST_F(UnicodeURLTest, DomainLevel)
{
    // The ideographic, fullwidth and halfwidth full stops all separate labels and become plain
    // dots, including the one at the end.
    EXPECT_EQ(PVConvertHost(QStringLiteral("b\u00FCcher\u3002example\uFF0Ede\uFF61"), PVIDNADirection::ASCII),
              QStringLiteral("xn--bcher-kva.example.de."));
    // Empty labels pass through a host, though an empty label given to the label function is an
    // error.
    EXPECT_EQ(PVConvertHost(QStringLiteral("..a"), PVIDNADirection::ASCII), QStringLiteral("..a"));
    // An underscore fails the whole host on the way to ASCII, only its own label the other way.
    EXPECT_EQ(PVConvertHost(QStringLiteral("b\u00FCcher.a_b"), PVIDNADirection::ASCII),
              QStringLiteral("b\u00FCcher.a_b"));
    EXPECT_EQ(PVConvertHost(QStringLiteral("xn--bcher-kva.a_b"), PVIDNADirection::Unicode),
              QStringLiteral("b\u00FCcher.a_b"));
    const QString longHost(129, QLatin1Char('x'));
    EXPECT_EQ(PVConvertHost(longHost, PVIDNADirection::ASCII), longHost);
    EXPECT_EQ(PVConvertHost(longHost, PVIDNADirection::Unicode), longHost);

    const std::u16string host = u"xn--bcher-kva.example";
    char16_t out[1024];
    // The filler makes the later check for a terminating zero meaningful, as the zero at
    // out[length] can then come only from the call.
    std::fill(std::begin(out), std::end(out), u'#');
    int length = 1024;
    ASSERT_EQ(PVIDNAToUnicode(host.data(), int(host.size()), out, &length), 0);
    EXPECT_EQ(QString::fromUtf16(out, length), QStringLiteral("b\u00FCcher.example"));
    EXPECT_EQ(out[length], 0);

    char ascii[1024];
    // One below the required 1024 is refused, even though the 21 characters of this host would fit
    // easily.
    length = 1023;
    EXPECT_EQ(PVIDNAToASCII(host.data(), int(host.size()), ascii, &length), 3);
    // One unit above the input limit, this time with a sufficient buffer, so the status comes from
    // the input's length.
    const std::u16string tooLong(1025, u'a');
    length = 1024;
    EXPECT_EQ(PVIDNAToASCII(tooLong.data(), int(tooLong.size()), ascii, &length), 3);
    length = 1024;
    EXPECT_EQ(PVIDNAToASCII(host.data(), 0, ascii, &length), 1);
    EXPECT_EQ(PVIDNAToUnicode(nullptr, 3, out, &length), 1);
}

TEST_F(UnicodeURLTest, URLStrings)
{
    struct Case
    {
        QString input;
        PVIDNADirection direction;
        QString output;
    };
    // Only the host changes form: user names stay as typed, while paths and queries are
    // percent-encoded. In "%zz%FF" the first percent sign starts no hex escape and the second
    // stands for a byte that is not valid UTF-8, so both become %25. Valid escapes stay escaped
    // with upper-case digits, so %2f does not turn into a separator.
    const Case cases[] = {
        {QStringLiteral("http://www.b\u00FCcher.example/a path?q=\u00FC#frag"), PVIDNADirection::ASCII,
         QStringLiteral("http://www.xn--bcher-kva.example/a%20path?q=%C3%BC#frag")},
        {QStringLiteral("http://www.XN--BCHER-KVA.example/a%20path"), PVIDNADirection::Unicode,
         QStringLiteral("http://www.b\u00FCcher.example/a%20path")},
        {QStringLiteral("ftp://us\u00E9r:pw@b\u00FCcher.example:21/x/y?a=b&c#z"), PVIDNADirection::ASCII,
         QStringLiteral("ftp://us\u00E9r:pw@xn--bcher-kva.example:21/x/y?a=b&c#z")},
        {QStringLiteral("mailto:j\u00F6rg@b\u00FCcher.example?subject=hi there"), PVIDNADirection::ASCII,
         QStringLiteral("mailto:j\u00F6rg@xn--bcher-kva.example?subject=hi%20there")},
        // A "//" further on is no authority.
        {QStringLiteral("mailto:a@b\u00FCcher.example?body=see http://x"), PVIDNADirection::ASCII,
         QStringLiteral("mailto:a@xn--bcher-kva.example?body=see%20http://x")},
        {QStringLiteral("http://a.example/%zz%FF/[1]"), PVIDNADirection::ASCII,
         QStringLiteral("http://a.example/%25zz%25FF/[1]")},
        {QStringLiteral("http://a.example/%e2%82%ac%2f%23"), PVIDNADirection::ASCII,
         QStringLiteral("http://a.example/%E2%82%AC%2F%23")},
        {QStringLiteral("b\u00FCcher.example"), PVIDNADirection::ASCII, QStringLiteral("xn--bcher-kva.example")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PVConvertURLString(c.input, c.direction), c.output) << c.input.toStdString();

    // A null string stays null, and building a URL from it gives an empty one.
    EXPECT_TRUE(PVConvertURLString(QString(), PVIDNADirection::ASCII).isNull());
    EXPECT_TRUE(PVUnicodeURL::initWithUnicodeString(QString()).isEmpty());

    const QUrl url = PVUnicodeURL::initWithUnicodeString(QStringLiteral("https://b\u00FCcher.example/x y"));
    ASSERT_TRUE(url.isValid());
    // The encoded form is requested explicitly because QUrl's default may show the host decoded.
    EXPECT_EQ(url.host(QUrl::FullyEncoded), QStringLiteral("xn--bcher-kva.example"));
    EXPECT_EQ(PVUnicodeURL::unicodeHost(url), QStringLiteral("b\u00FCcher.example"));
    EXPECT_EQ(PVUnicodeURL::unicodeAbsoluteString(url), QStringLiteral("https://b\u00FCcher.example/x%20y"));
}

TEST_F(UnicodeURLTest, URLActionsTakeTheASCIIHost)
{
    // Shows that the conversion happens when the action is created: the stored URL already has the
    // ASCII host and the escaped space.
    const auto action = PVActionURL::createWithURLString(QStringLiteral("http://b\u00FCcher.example/a b"));
    EXPECT_EQ(action->URL().toEncoded(), "http://xn--bcher-kva.example/a%20b");
    EXPECT_EQ(PVUnicodeURL::unicodeHost(action->URL()), QStringLiteral("b\u00FCcher.example"));
}

TEST_F(UnicodeURLTest, SplitHelpers)
{
    using P = QPair<QString, QString>;
    // The separator goes with the first part here, and the cut is at its first occurrence. When it
    // is missing, the first part is empty and the whole text is the second.
    EXPECT_EQ(PVUnicodeURL::splitAfterString(QStringLiteral("a://b//c"), QStringLiteral("//")),
              P(QStringLiteral("a://"), QStringLiteral("b//c")));
    EXPECT_EQ(PVUnicodeURL::splitAfterString(QStringLiteral("abc"), QStringLiteral("@")),
              P(QString(), QStringLiteral("abc")));
    // Here the third argument's characters are alternatives, not a sequence, and the one found
    // stays with the second part. Without a match the whole text is the first part, the reverse of
    // the function above.
    EXPECT_EQ(PVUnicodeURL::splitBeforeCharactersInSet(QStringLiteral("host?q#f"), QStringLiteral("/?#")),
              P(QStringLiteral("host"), QStringLiteral("?q#f")));
    EXPECT_EQ(PVUnicodeURL::splitBeforeCharactersInSet(QStringLiteral("host"), QStringLiteral("/?#")),
              P(QStringLiteral("host"), QString()));
}

TEST_F(UnicodeURLTest, PlainBarItemsAreAvailable)
{
    QAction action(QStringLiteral("Done"));
    // A plain action and a null pointer both count as available, so callers may pass either.
    EXPECT_TRUE(PVBarButtonItem::isAvailable(&action));
    EXPECT_TRUE(PVBarButtonItem::isAvailable(nullptr));
}

} // namespace
