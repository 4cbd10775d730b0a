/*
 * Checks the OVUtilities helpers for errors, escaping, sizes, download intervals, device names and
 * profile dates against fixed results, mostly through tables of input and expected output. Several
 * tests change state that the whole process shares: the default locale, the clock's time source
 * and an environment variable. Each of these sets its own value, calls the helper and puts the
 * state back at its end, so a new early exit in between would carry the change into later tests.
 */
#include "core/OVUtilities.h"
#include "platform/foundation/OVClock.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>

namespace {

TEST(UtilitiesErrors, CarryDomainCodeTitleAndText)
{
    const OVError e = OVUtilities::errorWithTitle(QStringLiteral("Login"), QStringLiteral("Wrong password"), 905);
    EXPECT_EQ(e.domain(), OVError::appDomain());
    EXPECT_EQ(e.code(), 905);
    EXPECT_EQ(e.title(), QStringLiteral("Login"));
    EXPECT_EQ(e.text(), QStringLiteral("Wrong password"));
    EXPECT_EQ(OVUtilities::errorWithTitle(QStringLiteral("T"), QStringLiteral("x")).code(), -1);

    const OVError plain = OVUtilities::errorWithText(QStringLiteral("Disk full"));
    EXPECT_EQ(plain.code(), -1);
    EXPECT_EQ(plain.title(), QStringLiteral("Error"));
    EXPECT_EQ(plain.text(), QStringLiteral("Disk full"));

    // Null strings and code 0 still produce an error in the app's domain.
    const OVError empty = OVUtilities::errorWithTitle(QString(), QString(), 0);
    EXPECT_EQ(empty.domain(), OVError::appDomain());

    const OVError parent = OVUtilities::errorWithTitle(QStringLiteral("Sync"), QStringLiteral("failed"), 951);
    // The first argument becomes the underlying error, while the second supplies the code and
    // title of the result. The parent itself stays unchanged, as the last check shows.
    const OVError chained = OVUtilities::appendUnderlyingError(plain, parent);
    EXPECT_EQ(chained.code(), 951);
    EXPECT_EQ(chained.title(), QStringLiteral("Sync"));
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(chained.underlyingError(), nullptr);
    EXPECT_EQ(*chained.underlyingError(), plain);
    EXPECT_EQ(parent.underlyingError(), nullptr);
}

TEST(UtilitiesText, EscapesJson)
{
    // The backslash rows guard the order of replacement: a backslash followed by a quote must give
    // three backslashes and a quote, which fails if quotes are escaped first and their new
    // backslashes are then doubled. CR LF collapses into a single \n escape, and U+2028 is escaped
    // although other non-ASCII text such as ä passes through.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("say \"hi\""), QStringLiteral("say \\\"hi\\\"")},
        {QStringLiteral("line1\r\nline2"), QStringLiteral("line1\\nline2")},
        {QStringLiteral("C:\\temp\\n"), QStringLiteral("C:\\\\temp\\\\n")},
        {QStringLiteral("tab\there"), QStringLiteral("tab\\there")},
        {QString(QChar(0x01)), QStringLiteral("\\u0001")},
        {QStringLiteral("a\u2028b"), QStringLiteral("a\\u2028b")},
        {QStringLiteral("\\\""), QStringLiteral("\\\\\\\"")},
        {QStringLiteral("plain \u00e4"), QStringLiteral("plain \u00e4")},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(OVUtilities::escapeJsonString(input), expected) << input.toStdString();
}

TEST(UtilitiesText, UnescapesXmlOnce)
{
    // Besides entities, %3D becomes an equals sign, and the numeric references x96 and x92 become
    // a plain hyphen and apostrophe. Unknown entities, a bare ampersand and an entity lacking its
    // semicolon stay as they are.
    const std::pair<const char *, const char *> cases[] = {
        {"a%3D&b", "a=&b"},
        {"&#x96;", "-"},
        {"&amp;lt;", "&lt;"}, // decoded once, not twice
        {"&lt;b&gt; &quot;x&quot; &#39;y&#x27; &#x92;", "<b> \"x\" 'y' '"},
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"a%3D&amp;b", "a=&b"},
        {"&unknown; & &amp", "&unknown; & &amp"},
        {"", ""},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(OVUtilities::unescapeXmlString(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;
}

TEST(UtilitiesText, HumanReadableSizeInEnglish)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // The qint64 cast keeps the 2.5 GB product from overflowing int. The last row is 2^63 - 1
    // bytes, a hair under 8 times 2^60, so it rounds to 8.0 EB.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0.0 Byte"},
        {1023, "1,023.0 Byte"},
        {1024 + 512, "1.5 KB"},
        {1024 * 1024, "1.0 MB"},
        {1024 * 1024 + 1024 * 51, "1.0 MB"},       // 1.0498 MB
        {qint64(1024) * 1024 * 1024 * 5 / 2, "2.5 GB"},
        {1024 + 102, "1.1 KB"},                      // 1.0996 KB
        {1280, "1.3 KB"},                            // 1.25: a tie rounds up, not to even
        {-1536, "-1.5 KB"},
        {std::numeric_limits<qint64>::max(), "8.0 EB"},
    };
    for (const auto &[bytes, expected] : cases)
        EXPECT_EQ(OVUtilities::humanReadableSize(bytes), QString::fromUtf8(expected)) << bytes;
    // Separators follow the locale.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(OVUtilities::humanReadableSize(1023), QStringLiteral("1.023,0 Byte"));
    QLocale::setDefault(previous);
}

TEST(UtilitiesText, MenuXmlIsDueAfterItsInterval)
{
    const QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    // A fixed noon makes the boundary rows exact; the interval argument counts in minutes.
    OVClock::setTimeSource([now] { return now; });
    // No earlier download means one is due.
    EXPECT_TRUE(OVUtilities::shouldDownloadMenuXMLForLastDownloadDate(QDateTime(), 60));
    EXPECT_FALSE(OVUtilities::shouldDownloadMenuXMLForLastDownloadDate(now.addSecs(-10 * 60), 60));
    EXPECT_TRUE(OVUtilities::shouldDownloadMenuXMLForLastDownloadDate(now.addSecs(-61 * 60), 60));
    EXPECT_TRUE(OVUtilities::shouldDownloadMenuXMLForLastDownloadDate(now.addSecs(-60 * 60), 60)); // equal counts
    // A date one minute ahead is not due even with a zero interval.
    EXPECT_FALSE(OVUtilities::shouldDownloadMenuXMLForLastDownloadDate(now.addSecs(60), 0));
    OVClock::setTimeSource({});
}

TEST(UtilitiesText, GeneratedDeviceName)
{
    struct Case
    {
        const char *device, *id, *signedIn, *user, *expected;
    };
    // The signed-in name wins over the stored user, which wins over the device. Only the first
    // eight characters of the id are kept, so 0123456789AB gives 01234567; a shorter id is used
    // whole.
    const Case cases[] = {
        {"iPad", "0123456789AB", "", "", "iPad (01234567)"},
        {"iPad", "0123456789AB", "jane.doe", "old.user", "jane.doe (01234567)"},
        {"iPad", "0123456789AB", "", "old.user", "old.user (01234567)"},
        {"crew-tab", "abc", "", "", "crew-tab (abc)"},
        {"crew-tab", "", "", "", "crew-tab ()"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OVUtilities::generatedDeviceName(QString::fromUtf8(c.device), QString::fromUtf8(c.id),
                                                   QString::fromUtf8(c.signedIn), QString::fromUtf8(c.user)),
                  QString::fromUtf8(c.expected));
}

TEST(UtilitiesText, ProfileExpirationDate)
{
    // A signed container: binary bytes around the property list, as a shipped profile has them.
    QByteArray profile("\x30\x82\x0b\x2a\x06\x09\x00\xff", 8);
    // CreationDate comes first on purpose: taking the first date element would return 2024 instead
    // of 2025.
    profile += "<plist><dict><key>CreationDate</key>\n\t<date>2024-01-01T00:00:00Z</date>\n"
               "\t<key>ExpirationDate</key>\n\t<date>2025-01-01T10:20:30Z</date>\n</dict></plist>";
    // The explicit length matters, since a leading zero byte would end a C string at once.
    profile += QByteArray("\x00\x01\xa0", 3);
    EXPECT_EQ(OVUtilities::profileExpirationDateFromData(profile), QStringLiteral("2025-01-01T10:20:30Z"));
    EXPECT_EQ(OVUtilities::profileExpirationDateFromData("<key>ExpirationDate</key> <string>x</string>"), QString());
    EXPECT_EQ(OVUtilities::profileExpirationDateFromData(QByteArray()), QString());

    QTemporaryDir resources;
    const QByteArray previous = qgetenv("ORVANTA_RESOURCES_DIR");
    // The folder is still empty here, so the first check finds no profile.
    qputenv("ORVANTA_RESOURCES_DIR", QFile::encodeName(resources.path()));
    const QString none = OVUtilities::checkProfileExpirationDate();
    EXPECT_TRUE(none.isEmpty());
    // A missing file yields an empty string, not a null one, and QString's equality would not tell
    // them apart.
    EXPECT_FALSE(none.isNull());
    QFile file(resources.filePath(QStringLiteral("embedded.mobileprovision")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(profile);
    // Closing flushes the buffered bytes before the helper reads the file.
    file.close();
    EXPECT_EQ(OVUtilities::checkProfileExpirationDate(), QStringLiteral("2025-01-01T10:20:30Z"));
    if (previous.isEmpty())
        qunsetenv("ORVANTA_RESOURCES_DIR");
    else
        qputenv("ORVANTA_RESOURCES_DIR", previous);
}

} // namespace
