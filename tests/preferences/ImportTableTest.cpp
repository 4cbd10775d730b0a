/*
 * Feeds configuration dictionaries to OVPreferences::importConfigurationDictionary and reads the
 * result back through getters or objectForKey. A table pairs a starting state and a configuration
 * with one expected value, and its loop runs each row on the instance returned by restart().
 * Separate tests cover the log lines for values of the wrong kind, the bug report recipients and
 * the static functions that read booleans and numbers from text. The last group works on the
 * stored "Modules" list, which both updateModuleStatus and the import change by module name.
 */
#include "PreferencesFixture.h"

#include <functional>

using ImportTable = PreferencesFixture;

// One row of the table. The loop runs before, then the import, then read, all on the same
// instance, and compares the result with expected. Both values are QVariant so that getters of
// different types fit into one table.
struct ImportCase
{
    const char *name;
    std::function<void(OVPreferences &)> before; // state before the import (may be empty)
    QVariantMap configuration;
    std::function<QVariant(OVPreferences &)> read;
    // An invalid QVariant expects that nothing is stored under the key, which is not the same as a
    // stored empty text.
    QVariant expected;
};

TEST_F(ImportTable, ConvertsAndAcceptsValuesByTheirRules)
{
    using P = OVPreferences;
    // Where an import should change or clear a value, before usually stores a different one, so
    // that the default cannot pass for the result: CdnSyncMode starts at 2 and "abc" must bring it
    // to 0. The two AppGoesIdleDuringCharging rows start at false: the text "false" still turns
    // the switch on, because this key counts accepted text and not its meaning, while "" is not
    // accepted and leaves it off.
    const std::vector<ImportCase> cases = {
        {"plist boolean is not text", nullptr, {{"TcpModeEnabled", true}}, [](P &p) { return p.tcpModeEnabled(); }, false},
        {"text true sets a boolean", nullptr, {{"TcpModeEnabled", "true"}}, [](P &p) { return p.tcpModeEnabled(); }, true},
        {"on ignores the text", [](P &p) { p.setAppGoesIdleDuringCharging(false); }, {{"AppGoesIdleDuringCharging", "false"}},
         [](P &p) { return p.appGoesIdleDuringCharging(); }, true},
        {"empty text is not accepted", [](P &p) { p.setAppGoesIdleDuringCharging(false); }, {{"AppGoesIdleDuringCharging", ""}},
         [](P &p) { return p.appGoesIdleDuringCharging(); }, false},
        {"any text accepts empty prompt", nullptr, {{"OAuthPrompt", ""}},
         [](P &p) { return p.objectForKey("oAuthPrompt"); }, QString("")},
        {"any text empty logout switch stores false", [](P &p) { p.setBool(true, "logoutButtonAtHomeEnabled"); },
         {{"LogoutButtonAtHomeEnabled", ""}}, [](P &p) { return p.objectForKey("logoutButtonAtHomeEnabled"); }, false},
        {"number reads leading digits", nullptr, {{"MaxLocalDocumentRevisionCount", "3abc"}},
         [](P &p) { return p.versionCountToStore().toLongLong(); }, qint64(3)},
        {"integer without digits is 0", [](P &p) { p.setCdnSyncMode(2); }, {{"CdnSyncMode", "abc"}},
         [](P &p) { return p.cdnSyncMode(); }, qint64(0)},
        {"double", nullptr, {{"PasscodeReuseDuration", " 2.5 seconds"}}, [](P &p) { return p.passcodeReuseDuration(); }, 2.5},
        {"boolean with sign and zeros", nullptr, {{"TestingModeEnabled", " +0010"}}, [](P &p) { return p.isTesting(); }, true},
        {"boolean NO", [](P &p) { p.setIsTesting(true); }, {{"TestingModeEnabled", "NO"}}, [](P &p) { return p.isTesting(); }, false},
        {"number value of a text key is skipped", [](P &p) { p.setDefaultServerUrl("https://kept.example"); },
         {{"DefaultServerUrl", 5}}, [](P &p) { return p.defaultServerUrl(); }, QString("https://kept.example")},
        {"later colour-inverting key wins", nullptr,
         {{"IsPDFColorInvertingEnabled", "YES"}, {"IsPDFColorsInvertingEnabled", "NO"}},
         [](P &p) { return p.isPDFColorsInvertingEnabled(); }, false},
        {"absent icon name clears it", [](P &p) { p.setAlternateAppIconName("Night"); }, {},
         [](P &p) { return p.objectForKey("alternateAppIconName"); }, QVariant()},
        {"icon name", nullptr, {{"AlternateAppIconName", "Night"}}, [](P &p) { return p.alternateAppIconName(); }, QString("Night")},
        {"help entries keep the others", [](P &p) { p.setHelpButtonAppearance({{"tintColor", "red"}}); },
         {{"HelpButtonDisplayAsIcon", "YES"}, {"HelpButtonText", "Help"}}, [](P &p) { return p.helpButtonAppearance(); },
         QVariantMap{{"tintColor", "red"}, {"displayAsIcon", true}, {"helpText", "Help"}}},
        {"theme names", nullptr, {{"DayThemeName", "DayA"}, {"NightThemeName", "NightB"}}, [](P &p) { return p.themes(); },
         QVariantMap{{"day", "DayA"}, {"night", "NightB"}}},
        {"use keycloak makes the server second-generation", nullptr, {{"UseKeycloak", "1"}},
         [](P &p) { return p.isOrvanta20(); }, true},
        {"memory value", nullptr, {{"ServiceAccountPassword", "pw"}}, [](P &p) { return p.servicePassword(); }, QString("pw")},
        {"unknown keys are ignored", nullptr, {{"SomethingElse", "x"}}, [](P &p) { return p.objectForKey("SomethingElse"); }, QVariant()},
    };
    for (const ImportCase &c : cases) {
        // The pointer is fetched anew for each row, because restart() replaces the instance that
        // the previous row used.
        OVPreferences *preferences = restart();
        // Calling an empty std::function throws std::bad_function_call, so rows that pass nullptr
        // must skip this step.
        if (c.before)
            c.before(*preferences);
        // A key that is absent can matter too: the row with an empty configuration expects the
        // stored icon name to be gone afterwards.
        preferences->importConfigurationDictionary(c.configuration);
        EXPECT_EQ(c.read(*preferences), c.expected) << c.name;
    }
}

// A boolean and a list arrive where text is expected. Both keys must appear in the log, and the
// valid Tenant entry of the same dictionary must still be imported, so one bad value does not end
// the import.
TEST_F(ImportTable, ValueOfTheWrongKindIsLoggedWithItsKey)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    LogCapture log;
    preferences->importConfigurationDictionary({{"FTSEnabled", true}, {"MemoFolderName", QVariantList{1, 2}}, {"Tenant", "ok"}});
    EXPECT_TRUE(log.contains("FTSEnabled"));
    EXPECT_TRUE(log.contains("MemoFolderName"));
    EXPECT_EQ(preferences->tenant(), "ok");
}

TEST_F(ImportTable, BugReportRecipientsReplaceOnlyAnExistingConfiguration)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // With no mail configuration stored, an address alone must not create one, neither for the
    // getter nor under the raw key.
    preferences->importConfigurationDictionary({{"EMailForBugReport", "ops@example.com"}});
    EXPECT_FALSE(preferences->eMailBugReport().has_value());
    EXPECT_FALSE(preferences->objectForKey("eMailBugReport").isValid());

    preferences->setObject(QVariantMap{{"subject", "Report %@"}, {"toRecipients", QVariantList{"a@x", "b@x"}}},
                           "eMailDocumentBugReport");
    preferences->importConfigurationDictionary({{"EMailForDocumentBugReport", "docs@example.com"}});
    const auto report = preferences->eMailDocumentBugReport();
    // The optional is dereferenced below, so an empty one has to end the test here.
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->subject(), "Report %@");
    EXPECT_EQ(report->toRecipients(), QStringList{"docs@example.com"});
}

TEST_F(ImportTable, TextReadings)
{
    // Blanks, a sign and zeros in front do not decide the result. "  -0007" comes down to the 7
    // and is true, while "000" has nothing left after its zeros and is false, as is the empty
    // text.
    const std::vector<std::pair<QString, bool>> booleans = {
        {"true", true}, {"YES", true}, {"1", true}, {"yes", true}, {"T", true}, {"  -0007", true},
        {"false", false}, {"NO", false}, {"0", false}, {"", false}, {"x", false}, {"000", false}};
    for (const auto &[text, expected] : booleans)
        EXPECT_EQ(OVPreferences::boolFromText(text), expected) << text.toStdString();

    // Reading stops at the first character that is not a digit, so " -7x" gives -7. Twenty nines
    // exceed the 64-bit range and must give the largest value instead of wrapping around.
    const std::vector<std::pair<QString, qint64>> integers = {
        {"42", 42}, {" -7x", -7}, {"3abc", 3}, {"abc", 0}, {"", 0}, {"99999999999999999999", std::numeric_limits<qint64>::max()}};
    for (const auto &[text, expected] : integers)
        EXPECT_EQ(OVPreferences::integerFromText(text), expected) << text.toStdString();

    // The exponent counts and the trailing letter does not: 1.5e2x is 1.5 times 100. Text without
    // a number gives 0.
    EXPECT_DOUBLE_EQ(OVPreferences::doubleFromText("1.5e2x"), 150.0);
    EXPECT_DOUBLE_EQ(OVPreferences::doubleFromText(".5"), 0.5);
    EXPECT_DOUBLE_EQ(OVPreferences::doubleFromText("nope"), 0.0);
}

// Supplies two modules in opposite states, one on and one off, so that a switch in either
// direction shows and an unintended change of the neighbour does too.
class ModuleSwitch : public PreferencesFixture
{
protected:
    static QVariantList modules()
    {
        return {QVariantMap{{"class", "OVModuleMemo"}, {"title", "Memo"}, {"name", "moduleMemo"}, {"enabled", "1"}},
                QVariantMap{{"class", "OVModuleNotices"}, {"title", "Notices"}, {"name", "moduleNotices"}, {"enabled", "0"}}};
    }
    // Returns the state of the first entry with this name. A missing module gives an empty text,
    // which equals neither "1" nor "0", so a lost entry fails the comparison as well.
    static QString enabledOf(OVPreferences *preferences, const QString &name)
    {
        for (const QVariant &entry : preferences->availableModules())
            if (entry.toMap().value("name") == name)
                return entry.toMap().value("enabled").toString();
        return QString();
    }
};

TEST_F(ModuleSwitch, StatusTextSwitchesTheNamedModule)
{
    // The status may be any of the boolean spellings, but the list stores it as "1" or "0": "YES"
    // and "true" both become "1", and the empty text becomes "0".
    const std::vector<std::pair<QString, QString>> cases = {
        {"YES", "1"}, {"1", "1"}, {"true", "1"}, {"NO", "0"}, {"0", "0"}, {"", "0"}};
    for (const auto &[status, expected] : cases) {
        OVPreferences *preferences = restart();
        preferences->setAvailableModules(modules());
        preferences->updateModuleStatus("moduleNotices", status);
        EXPECT_EQ(enabledOf(preferences, "moduleNotices"), expected) << status.toStdString();
        // The other module must keep its state, whatever status was given.
        EXPECT_EQ(enabledOf(preferences, "moduleMemo"), "1");
    }
}

TEST_F(ModuleSwitch, UnknownModuleLeavesTheListAndNoListIsCreated)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // No list is stored yet, and switching a module must not create one.
    preferences->updateModuleStatus("moduleMemo", "1");
    EXPECT_FALSE(preferences->objectForKey("Modules").isValid());

    preferences->setAvailableModules(modules());
    // A name that is not in the list changes no entry, so the whole list is compared.
    preferences->updateModuleStatus("moduleUnknown", "1");
    EXPECT_EQ(preferences->availableModules(), modules());
}

TEST_F(ModuleSwitch, ConfigurationKeysSwitchModules)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setAvailableModules(modules());
    // Each key has to reach its own module. Both modules leave their starting state, memo from "1"
    // to "0" and notices from "0" to "1", the latter through the spelling "YES".
    preferences->importConfigurationDictionary({{"IsCrewMemoModuleEnabled", "0"}, {"IsNoticesModuleEnabled", "YES"}});
    EXPECT_EQ(enabledOf(preferences, "moduleMemo"), "0");
    EXPECT_EQ(enabledOf(preferences, "moduleNotices"), "1");
}

TEST_F(ModuleSwitch, ModuleListOfTheWrongKindIsLeftAlone)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // A text takes the place of the list. The switch must neither overwrite nor convert it, and
    // the log has to name the key.
    preferences->setObject("not a list", "Modules");
    LogCapture log;
    preferences->updateModuleStatus("moduleMemo", "1");
    EXPECT_EQ(preferences->objectForKey("Modules"), QVariant("not a list"));
    EXPECT_TRUE(log.contains("Modules"));
}
