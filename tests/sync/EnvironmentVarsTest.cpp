#include "core/OVPathUtilities.h"
#include "platform/foundation/OVPropertyList.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "sync/OVEnvironmentVars.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

class EnvironmentVars : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        QDir().mkpath(OVPathUtilities::orvantaPrivateFolderPath());
        preferences()->setIsOAuthEnabled(false);
    }
    static OVPreferences *preferences() { return OVPreferences::sharedInstance(); }
    static void writePlist(const QVariantMap &vars)
    {
        ASSERT_TRUE(OVPropertyList::writeFile(QVariantMap{{"EnvironmentVars", vars}}, OVPathUtilities::orvantaEnvironmentVarsPlistFilePath()));
    }
    static void writeJSON(const QByteArray &text)
    {
        QFile file(OVPathUtilities::orvantaEnvironmentVarsJSONFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    static QVariantMap temp() { return OVEnvironmentVars::tempEnvironmentDictionary().value("TempEnvironment").toMap(); }
    static QVariantMap user(const QString &tlc) { return {{"TLC", tlc}, {"Base", "FRA"}}; }
};

}

TEST_F(EnvironmentVars, UserCodeOfTheFirstGeneration)
{
    EXPECT_FALSE(OVEnvironmentVars::tlc()) << "no file yet";
    writePlist({{"User", user("JDO")}});
    EXPECT_EQ(OVEnvironmentVars::tlc().value_or(""), "JDO");
    writePlist({{"User", user("")}});
    EXPECT_FALSE(OVEnvironmentVars::tlc());
    writePlist({{"User", "JDO"}});
    EXPECT_FALSE(OVEnvironmentVars::tlc()) << "a User that is no dictionary";
    writePlist({{"User", QVariantMap{{"Base", "FRA"}}}});
    EXPECT_FALSE(OVEnvironmentVars::tlc());
}

TEST_F(EnvironmentVars, DictionaryPaths)
{
    preferences()->setString("device-0001", "deviceID");
    writePlist({{"User", user("JDO")}, {"Stations", QVariantList{"FRA", "MUC"}}});
    struct Case
    {
        const char *path;
        QVariant value; // invalid: none
    } const cases[] = {
        {"User/TLC", "JDO"},
        {"EnvironmentVars/User/TLC", "JDO"},
        {"User", QVariant(user("JDO"))},
        {"Stations", QVariantList{"FRA", "MUC"}},
        {"OrvantaAppEnvironment/DeviceID", "device-0001"},
        {"User/TLC/x", {}},
        {"User//TLC", {}},
        {"User/", {}},
        {"Nothing", {}},
        {"Stations/0", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(OVEnvironmentVars::environmentValueForDictionaryPath(c.path), c.value);
    }
    // The key of the single entry is the path's last component.
    EXPECT_EQ(OVEnvironmentVars::environmentVarsForDictionaryPath("EnvironmentVars/User")->keys(), QStringList{"User"});
    EXPECT_EQ(OVEnvironmentVars::environmentVarsForDictionaryPath("EnvironmentVars")->keys(), QStringList{"EnvironmentVars"});
    // An empty path: the whole environment, whose one value is the element dictionary.
    EXPECT_EQ(OVEnvironmentVars::environmentVarsForDictionaryPath("")->keys(), QStringList{"EnvironmentVars"});
    EXPECT_EQ(OVEnvironmentVars::environmentValueForDictionaryPath("").toMap().value("User").toMap(), user("JDO"));
}

TEST_F(EnvironmentVars, FirstGenerationServerVariablesWinOverTheAppsAndTheTemporaryOnes)
{
    OVEnvironmentVars::saveTempEnvironmentDictionary(QVariantMap{{"gate", "B12"}}, "station");
    EXPECT_EQ(OVEnvironmentVars::environmentValueForDictionaryPath("TempEnvironment/station/gate"), "B12");
    writePlist({{"TempEnvironment", "server"}, {"OrvantaAppEnvironment", "server too"}});
    EXPECT_EQ(OVEnvironmentVars::environmentValueForDictionaryPath("TempEnvironment"), "server");
    EXPECT_EQ(OVEnvironmentVars::environmentValueForDictionaryPath("OrvantaAppEnvironment"), "server too");
}

TEST_F(EnvironmentVars, SecondGenerationReadsTheJSONFile)
{
    preferences()->setIsOAuthEnabled(true);
    EXPECT_TRUE(OVEnvironmentVars::environmentVarsDictionary().isEmpty());
    EXPECT_FALSE(OVEnvironmentVars::tlc());
    EXPECT_EQ(OVEnvironmentVars::jsonStringForEnvironmentVarsWithPath(""), "{}");

    writeJSON(R"({"User": {"name": "Jo"}, "Crew": {"base": "FRA", "ranks": ["CPT", "FO"]}})");
    EXPECT_FALSE(OVEnvironmentVars::environmentVarsElementDictionary());
    EXPECT_FALSE(OVEnvironmentVars::environmentVarsForDictionaryPath("User")) << "no EnvironmentVars member";
    EXPECT_EQ(OVEnvironmentVars::environmentVarsDictionary().value("Crew").toMap().value("base"), "FRA");

    writeJSON(R"({"EnvironmentVars": {"User": {"TLC": "JDO"}}})");
    EXPECT_EQ(OVEnvironmentVars::tlc().value_or(""), "JDO");
    EXPECT_EQ(OVEnvironmentVars::environmentValueForDictionaryPath("User/TLC"), "JDO");

    writeJSON("[1, 2]");
    EXPECT_TRUE(OVEnvironmentVars::environmentVarsDictionary().isEmpty()) << "a top level that is no object counts as empty";
    writeJSON("{\"User\": ");
    EXPECT_TRUE(OVEnvironmentVars::environmentVarsDictionary().isEmpty());
}

TEST_F(EnvironmentVars, TemporaryValuesNeverReplaceWhatTheServerDelivered)
{
    preferences()->setIsOAuthEnabled(true);
    writeJSON(R"({"Crew": {"base": "FRA"}})");
    ASSERT_TRUE(OVEnvironmentVars::saveEnvironmentValue(R"({"base": "EVIL"})", "Crew"));
    ASSERT_TRUE(OVEnvironmentVars::saveEnvironmentValue(R"({"gate": "B12"})", "station"));
    const QVariantMap environment = OVEnvironmentVars::environmentVarsDictionary();
    EXPECT_EQ(environment.value("Crew").toMap().value("base"), "FRA");
    EXPECT_EQ(environment.value("station").toMap().value("gate"), "B12");
    EXPECT_EQ(environment.value("TempEnvironment").toMap().value("Crew").toMap().value("base"), "EVIL")
        << "the page still finds its own value under TempEnvironment";
}

TEST_F(EnvironmentVars, JSONPathQueries)
{
    preferences()->setIsOAuthEnabled(true);
    writeJSON(R"({"Crew": {"base": "FRA", "ranks": ["CPT", "FO"]}, "User": {"TLC": "JDO"}})");
    EXPECT_EQ(QJsonDocument::fromJson(OVEnvironmentVars::jsonStringForEnvironmentVarsWithPath("$.Crew").toUtf8()).toVariant().toMap(),
              (QVariantMap{{"base", "FRA"}, {"ranks", QVariantList{"CPT", "FO"}}}));
    EXPECT_TRUE(OVEnvironmentVars::jsonStringForEnvironmentVarsWithPath("$.Crew").contains("\n")) << "pretty-printed";
    EXPECT_EQ(QJsonDocument::fromJson(OVEnvironmentVars::jsonStringForEnvironmentVarsWithPath("$..TLC").toUtf8()).toVariant(),
              QVariantList{"JDO"});
    EXPECT_EQ(OVEnvironmentVars::jsonStringForEnvironmentVarsWithPath("$.User.TLC"), "{}") << "a single text";
    EXPECT_EQ(OVEnvironmentVars::jsonStringForEnvironmentVarsWithPath("$.Crew[?(@.base)]"), "{}") << "does not compile";
    EXPECT_EQ(OVEnvironmentVars::jsonStringForEnvironmentVarsWithPath("$.Nobody"), "{}");
    const QVariantMap whole = QJsonDocument::fromJson(OVEnvironmentVars::jsonStringForEnvironmentVarsWithPath("").toUtf8()).toVariant().toMap();
    EXPECT_EQ(whole.keys(), (QStringList{"Crew", "User"}));
}

TEST_F(EnvironmentVars, PageValuesAreJSONUnderPlainSaneNames)
{
    EXPECT_TRUE(OVEnvironmentVars::saveEnvironmentValue("not json", "station"));
    EXPECT_TRUE(temp().isEmpty()) << "text that is no JSON changes nothing";
    EXPECT_TRUE(OVEnvironmentVars::saveEnvironmentValue("\"B12\"", "gate"));
    EXPECT_TRUE(OVEnvironmentVars::saveEnvironmentValue(R"({"stand": 4})", "station"));
    EXPECT_EQ(temp().value("gate"), "B12");
    EXPECT_EQ(OVEnvironmentVars::environmentValueForDictionaryPath("TempEnvironment/station/stand").toLongLong(), 4);

    preferences()->setIsOAuthEnabled(true);
    EXPECT_EQ(OVEnvironmentVars::environmentVarsDictionary().value("station").toMap().value("stand").toLongLong(), 4);
    EXPECT_EQ(OVEnvironmentVars::environmentVarsDictionary().value("TempEnvironment").toMap().value("gate"), "B12");

    QByteArray deep;
    for (int i = 0; i < 200; ++i)
        deep += '[';
    const QString refused[][2] = {
        {"1", "a/b"},
        {"1", "../x"},
        {"1", "User"},
        {"1", "EnvironmentVars"},
        {"1", QString(OVEnvironmentVars::maximumNameLength + 1, QLatin1Char('n'))},
        {"\"" + QString(OVEnvironmentVars::maximumJSONValueLength, QLatin1Char('v')) + "\"", "big"},
    };
    const QVariantMap before = temp();
    for (const auto &c : refused) {
        SCOPED_TRACE(c[1].left(80).toStdString());
        OVError error;
        EXPECT_FALSE(OVEnvironmentVars::saveEnvironmentValue(c[0], c[1], &error));
        EXPECT_FALSE(error.text().isEmpty());
    }
    EXPECT_TRUE(OVEnvironmentVars::saveEnvironmentValue(QString::fromLatin1(deep), "deep")) << "too deep is no JSON here";
    EXPECT_EQ(temp(), before);
    for (int i = temp().size(); i < OVEnvironmentVars::maximumNameCount; ++i)
        ASSERT_TRUE(OVEnvironmentVars::saveEnvironmentValue("1", QString("name%1").arg(i)));
    EXPECT_FALSE(OVEnvironmentVars::saveEnvironmentValue("1", "onemore"));
    EXPECT_TRUE(OVEnvironmentVars::saveEnvironmentValue("2", "gate")) << "a known name may change";
}

TEST_F(EnvironmentVars, LinkResources)
{
    EXPECT_TRUE(OVEnvironmentVars::openResource("environment", {{"a", "1"}}));
    EXPECT_TRUE(OVEnvironmentVars::openResource("environment/a/b", {{"a", "1"}}));
    EXPECT_TRUE(temp().isEmpty());
    EXPECT_TRUE(OVEnvironmentVars::openResource("environment/station", {}));
    EXPECT_TRUE(temp().contains("station"));
    EXPECT_TRUE(temp().value("station").toMap().isEmpty());
}

TEST_F(EnvironmentVars, LogoutRemovesEveryStoredFileAndTheTemporaryValues)
{
    OVEnvironmentVars::resetEnvironmentVars(); // nothing there: nothing happens
    const QStringList files = {OVPathUtilities::orvantaEnvironmentVarsPlistFilePath(),
                               OVPathUtilities::orvantaTempEnvironmentVarsPlistFilePath(),
                               OVPathUtilities::orvantaEnvironmentVarsJSONFilePath(),
                               OVEnvironmentVars::adapterDataPath() + "/guid-1/Crew.json"};
    for (const QString &path : files) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    ASSERT_TRUE(OVEnvironmentVars::saveEnvironmentValue("1", "station"));
    OVEnvironmentVars::resetEnvironmentVars();
    for (const QString &path : files)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(OVEnvironmentVars::adapterDataPath()));
    EXPECT_TRUE(temp().isEmpty());
}
