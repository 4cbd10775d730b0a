/*
 * Checks the scoped home that gives a test its own folder tree and environment variables.
 * Constructing the object redirects the variables into a fresh root and runs the reset hooks;
 * destroying it runs the hooks again, removes the folder and puts the old variables back, which is
 * why the tests open inner blocks and look again after them. The fixture tests at the end depend
 * on their order, because one leaves a default behind that the next must not find.
 */
#include "support/TestAppHome.h"

#include "platform/foundation/OVUserDefaults.h"

#include <QSize>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

TEST(TestAppHome, PointsTheEnvironmentInsideAndRestoresItAfterwards)
{
    // The run's own home stands beneath this test: it comes back at the end.
    const QByteArray runData = qgetenv("XDG_DATA_HOME"), runBackend = qgetenv("ORVANTA_SECRET_BACKEND");
    qputenv("XDG_DATA_HOME", "/previous/data");
    // One variable is set and the other absent before the home exists, so the checks after the
    // block cover both ways of restoring: an old value put back, and an added variable removed
    // again.
    qunsetenv("ORVANTA_SECRET_BACKEND");
    {
        TestAppHome home;
        ASSERT_TRUE(home.isValid());
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/orvanta", home.homePath());
        EXPECT_TRUE(home.homePath().startsWith(home.rootPath()));
        EXPECT_TRUE(qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(home.rootPath()));
        EXPECT_TRUE(qEnvironmentVariable("XDG_CACHE_HOME").startsWith(home.rootPath()));
        EXPECT_EQ(qgetenv("ORVANTA_SECRET_BACKEND"), "file");
        EXPECT_EQ(qgetenv("ORVANTA_LOG_QUIET"), "1");
        EXPECT_EQ(qEnvironmentVariable("ORVANTA_MANAGED_CONFIGURATION"), home.managedConfigurationPath());
        // Only the path is exported at first; the file appears once a test writes a managed
        // configuration.
        EXPECT_FALSE(QFile::exists(home.managedConfigurationPath()));
    }
    EXPECT_EQ(qgetenv("XDG_DATA_HOME"), "/previous/data");
    EXPECT_FALSE(qEnvironmentVariableIsSet("ORVANTA_SECRET_BACKEND"));
    qputenv("XDG_DATA_HOME", runData);
    qputenv("ORVANTA_SECRET_BACKEND", runBackend);
}

TEST(TestAppHome, RunsResetHooksOnSetUpAndTearDownAndRemovesTheFolder)
{
    int runs = 0;
    QString seenHome;
    // The hook captures locals by reference, so it has to be removed through its token before the
    // test returns.
    const int token = TestAppHome::addResetHook([&] {
        ++runs;
        seenHome = qEnvironmentVariable("XDG_DATA_HOME");
    });
    QString root;
    {
        TestAppHome home;
        root = home.rootPath();
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(seenHome.startsWith(root));
    }
    EXPECT_EQ(runs, 2);
    // The tear-down reset still sees the home it is leaving.
    EXPECT_TRUE(seenHome.startsWith(root));
    EXPECT_FALSE(QDir(root).exists());
    TestAppHome::removeResetHook(token);
    { TestAppHome another; }
    // A hook still registered would have run twice more for the second home and made the count 4.
    EXPECT_EQ(runs, 2);
}

TEST(TestAppHome, WritesTheManagedConfigurationAsAPropertyList)
{
    TestAppHome home;
    QString error;
    // The URL holds <, > and &, which must be escaped in the file and come back unchanged when it
    // is parsed.
    ASSERT_TRUE(home.writeManagedConfiguration({{"serverURL", "https://example.invalid/x?a=<b>&c"},
                                                {"trustedHosts", QStringList{"a.example", "b.example"}},
                                                {"allowSave", true},
                                                {"retries", 3}},
                                               &error))
        << error.toStdString();
    QFile file(home.managedConfigurationPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList keys;
    QStringList values;
    while (!xml.atEnd()) {
        // Every other token is skipped; readElementText then consumes the text up to the matching
        // end tag, so the next readNext starts behind it.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("key"))
            keys << xml.readElementText();
        else if (xml.name() == QLatin1String("string") || xml.name() == QLatin1String("integer"))
            values << xml.readElementText();
        else if (xml.name() == QLatin1String("true"))
            values << QStringLiteral("true");
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The keys come out in alphabetical order, not in the order they were passed.
    EXPECT_EQ(keys, QStringList({"allowSave", "retries", "serverURL", "trustedHosts"}));
    // The values are collected flat: the array under trustedHosts adds its two strings as separate
    // entries, so four keys give five values.
    EXPECT_EQ(values, QStringList({"true", "3", "https://example.invalid/x?a=<b>&c", "a.example", "b.example"}));

    // The app's reader sees the same dictionary.
    const auto managed = OVUserDefaults::managedConfiguration();
    ASSERT_TRUE(managed.has_value());
    EXPECT_EQ(managed->value("trustedHosts").toList().size(), 2);
    EXPECT_EQ(managed->value("allowSave").toBool(), true);
    EXPECT_EQ(managed->value("retries").toLongLong(), 3);

    // A QSize has no counterpart in a property list, so the write must fail and fill the error.
    EXPECT_FALSE(home.writeManagedConfiguration({{"bad", QVariant::fromValue(QSize(1, 2))}}, &error));
    EXPECT_FALSE(error.isEmpty());
    home.removeManagedConfiguration();
    EXPECT_FALSE(QFile::exists(home.managedConfigurationPath()));
}

class TestAppHomeFixtureTest : public TestAppHomeFixture
{
};

TEST_F(TestAppHomeFixtureTest, GivesEachTestItsOwnHome)
{
    EXPECT_TRUE(homePath().endsWith("/orvanta"));
    EXPECT_EQ(appHome().filePath("Documents"), homePath() + "/Documents");
    EXPECT_TRUE(QDir().mkpath(appHome().filePath("Documents")));
}

TEST_F(TestAppHomeFixtureTest, ResetsTheStandardUserDefaultsBetweenHomes)
{
    // Run after the test above: the store must follow this test's home, not an earlier one.
    EXPECT_TRUE(OVUserDefaults::standardUserDefaults()->filePath().startsWith(appHome().rootPath()));
    // The value comes first and the key second: this stores "x" under the key "leak", the key the
    // next test looks for.
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("x"), QStringLiteral("leak"));
    EXPECT_TRUE(OVUserDefaults::standardUserDefaults()->synchronize());
}

TEST_F(TestAppHomeFixtureTest, StartsWithEmptyUserDefaults)
{
    EXPECT_TRUE(OVUserDefaults::standardUserDefaults()->filePath().startsWith(appHome().rootPath()));
    EXPECT_FALSE(OVUserDefaults::standardUserDefaults()->containsKey(QStringLiteral("leak")));
}

}
