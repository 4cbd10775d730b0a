/*
 * Checks small conversions that need no files: Base64, MD5, splitting bytes at a separator and
 * taking a first element. Decoders and firstObject() report failure through an empty optional,
 * which keeps a valid but empty result apart from an error.
 */
#include "core/Base64.h"
#include "core/FirstObject.h"
#include "core/OVDataExtensions.h"
#include "core/OVUtilities.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

TEST(Base64, EncodesStandardVectors)
{
    // The lengths cover each padding case: abc needs none, ab one sign and a two.
    const std::pair<const char *, const char *> vectors[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"foobar", "Zm9vYmFy"}, {"fooba", "Zm9vYmE="}};
    for (const auto &[plain, encoded] : vectors) {
        EXPECT_EQ(Base64::encode(QByteArray(plain)), QString::fromLatin1(encoded)) << plain;
        const auto decoded = Base64::decode(QString::fromLatin1(encoded));
        ASSERT_TRUE(decoded.has_value()) << encoded;
        EXPECT_EQ(*decoded, QByteArray(plain));
    }
    // The explicit length keeps the leading zero byte. The encoded text contains both + and /,
    // which pins the standard alphabet against the URL variant.
    const QByteArray binary("\x00\xff\xfe\x10\x80", 5);
    EXPECT_EQ(Base64::encode(binary), QStringLiteral("AP/+EIA="));
    EXPECT_EQ(Base64::decode(QStringLiteral("AP/+EIA=")).value(), binary);
}

TEST(Base64, RejectsMalformedInput)
{
    EXPECT_FALSE(Base64::decode(QStringLiteral("YWJjZ")).has_value()); // five characters
    EXPECT_FALSE(Base64::decode(QStringLiteral("YW*j")).has_value());  // outside the alphabet
    EXPECT_FALSE(Base64::decode(QStringLiteral("Y=Jj")).has_value());  // padding inside
    EXPECT_FALSE(Base64::decode(QStringLiteral("YWJ\u00e9")).has_value()); // not ASCII
    // A null pointer with a length above zero is refused instead of being read.
    EXPECT_FALSE(Base64::decode(nullptr, 4).has_value());
    EXPECT_EQ(Base64::decode(QStringLiteral("YQ==")).value().size(), 1);
    // Empty text is valid input and decodes to no bytes; value() would throw if it counted as an
    // error.
    EXPECT_TRUE(Base64::decode(QString()).value().isEmpty());
}

TEST(Base64, TextHelpersRoundTripUtf8)
{
    const QString text = QStringLiteral("Flugbesprechung \u2708 K\u00f6ln");
    const QString encoded = OVUtilities::base64FromString(text);
    EXPECT_EQ(OVUtilities::decodeBase64String(encoded).value(), text);
    // The Base64 is well formed here, but byte C3 must be followed by a continuation byte and 28
    // is none, so the UTF-8 step fails. In the next check the Base64 step already fails.
    EXPECT_FALSE(OVUtilities::decodeBase64String(Base64::encode(QByteArray("\xc3\x28", 2))).has_value());
    EXPECT_FALSE(OVUtilities::decodeBase64String(QStringLiteral("abcde")).has_value());
}

TEST(Md5, KnownDigests)
{
    // A null string hashes like zero bytes and gives a digest, not an empty text.
    EXPECT_EQ(OVDataExtensions::md5HexString(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(OVDataExtensions::md5HexString(QByteArray("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // A text hashes its UTF-8 bytes.
    EXPECT_EQ(OVDataExtensions::md5HexString(QStringLiteral("\u00e4")),
              OVDataExtensions::md5HexString(QByteArray("\xc3\xa4")));
    // These are the 16 raw bytes of the digest, not its 32 hex digits.
    const QByteArray bytes = OVDataExtensions::md5Bytes(QByteArray("abc"));
    EXPECT_EQ(bytes.size(), 16);
    EXPECT_EQ(Base64::encode(bytes), QStringLiteral("kAFQmDzST7DWlj99KOF/cg=="));
    EXPECT_EQ(OVUtilities::md5FromData(QByteArray("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

TEST(DataComponents, SplitsKeepingSeparators)
{
    struct Call
    {
        QByteArray component;
        bool last;
        // Needed so that two lists of calls can be compared with EXPECT_EQ.
        bool operator==(const Call &o) const { return component == o.component && last == o.last; }
    };
    auto split = [](const QByteArray &data, const QByteArray &separator) {
        QList<Call> calls;
        OVDataExtensions::obj_enumerateComponentsSeparatedBy(
            data, separator, [&](const QByteArray &component, bool last) { calls.append({component, last}); });
        return calls;
    };
    // Each component keeps its separator, so joining the parts gives the input back. The final
    // call is flagged last and comes even when nothing remains: a,b, yields three calls and empty
    // data yields one.
    EXPECT_EQ(split("a,b,", ","), (QList<Call>{{"a,", false}, {"b,", false}, {"", true}}));
    EXPECT_EQ(split("abc", ","), (QList<Call>{{"abc", true}}));
    EXPECT_EQ(split("a\r\nb", "\r\n"), (QList<Call>{{"a\r\n", false}, {"b", true}}));
    EXPECT_EQ(split("", ","), (QList<Call>{{"", true}}));
}

TEST(FirstObject, EmptyGivesNothing)
{
    EXPECT_FALSE(firstObject(QList<int>{}).has_value());
    EXPECT_EQ(firstObject(QStringList{"x", "y"}).value(), QStringLiteral("x"));
}

} // namespace
