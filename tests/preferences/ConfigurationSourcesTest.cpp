/*
 * Checks how preferences are put together at start from the settings bundle, the global file, the
 * managed configuration, the system configuration file and the stored settings, and which source
 * wins. Tests that need sources write them before the first sharedInstance() call, because that
 * call creates the instance and reads them. restart() plays the next start of the app, which shows
 * what is applied again, what is kept and what is lost.
 */
#include "PreferencesFixture.h"

#include <QThread>

using ConfigurationSources = PreferencesFixture;

// One key for each outcome: defaultTheme is in both files and the global "night" beats the
// bundle's "day"; helpContent is only in the bundle and is used; key_tenant already has a stored
// value, which the bundle does not overwrite.
TEST_F(ConfigurationSources, GlobalFileWinsOverBundleDefaultsAndStoredValuesKeepTheirs)
{
    writeSettingsBundle({{"defaultTheme", "day"}, {"helpContent", "https://help.example/bundle"}, {"key_tenant", "bundle"}});
    writeGlobalFile({{"defaultTheme", "night"}});
    writeSettingsFile({{"key_tenant", "stored"}});

    OVPreferences *preferences = OVPreferences::sharedInstance();

    EXPECT_EQ(preferences->defaultTheme(), "night");
    EXPECT_EQ(preferences->helpContent(), "https://help.example/bundle");
    EXPECT_EQ(preferences->tenant(), "stored");
    // The bundle defaults persist in the store itself.
    EXPECT_TRUE(settingsFileBytes().contains("https://help.example/bundle"));
}

TEST_F(ConfigurationSources, UserChangeOfAGlobalKeyIsUndoneAtTheNextStart)
{
    writeGlobalFile({{"checkServerStatusEnabled", true}, {"memoFolderName", "Memos"}});
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // The changes do take effect in the running instance. NoticesFolderName is absent from the
    // global file, so it is the control: it must survive the restart that resets the other two.
    preferences->setCheckServerStatusEnabled(false);
    preferences->setMemoFolderName("Mine");
    preferences->setNoticesFolderName("Kept");
    EXPECT_FALSE(preferences->checkServerStatusEnabled());

    preferences = restart();

    EXPECT_TRUE(preferences->checkServerStatusEnabled());
    EXPECT_EQ(preferences->memoFolderName(), "Memos");
    EXPECT_EQ(preferences->noticesFolderName(), "Kept");
}

// One row of the source table: which files exist, and the memo folder name that should result.
struct SourceCase
{
    const char *name;
    bool managedFile;            // a managed-configuration file exists
    QVariantMap managed;         // its dictionary
    bool configurationFile;      // a configuration file exists among the system files
    bool secondGeneration;       // which system-file folder the app reads
    QString expectedMemoFolder;  // null: nothing imported
};

class ConfigurationSourceOrder : public PreferencesFixture, public ::testing::WithParamInterface<SourceCase>
{
};

TEST_P(ConfigurationSourceOrder, AppliesTheSourcesInTheirOrder)
{
    const SourceCase &c = GetParam();
    // The generation is picked by isOAuthEnabled in the global file, so that file has to be in
    // place before the instance is created.
    if (c.secondGeneration)
        writeGlobalFile({{"isOAuthEnabled", true}});
    if (c.managedFile)
        writeManagedConfiguration(c.managed);
    if (c.configurationFile)
        writeConfigurationFile({{"MemoFolderName", "FromSystemFile"}, {"NoticesFolderName", "SystemNotices"}},
                               c.secondGeneration);

    OVPreferences *preferences = OVPreferences::sharedInstance();

    EXPECT_EQ(preferences->memoFolderName(), c.expectedMemoFolder) << c.name;
    // NoticesFolderName stands only in the system file, which makes it a marker: a value here
    // would mean that file was read although a managed one exists.
    if (c.managedFile) {
        EXPECT_TRUE(preferences->noticesFolderName().isNull()) << c.name << ": the system file must not be read";
    }
}

// The third row shows that the presence of the managed file counts, not its content: an empty
// dictionary still keeps "FromSystemFile" out. Tests are named by index because GoogleTest allows
// no spaces or commas in such names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationSourceOrder,
    ::testing::Values(
        SourceCase{"system file alone, first generation", false, {}, true, false, "FromSystemFile"},
        SourceCase{"system file alone, second generation", false, {}, true, true, "FromSystemFile"},
        SourceCase{"empty managed dictionary blocks the system file", true, {}, true, false, QString()},
        SourceCase{"managed configuration wins over the system file", true, {{"MemoFolderName", "FromManaged"}}, true,
                   false, "FromManaged"},
        SourceCase{"managed configuration alone", true, {{"MemoFolderName", "FromManaged"}}, false, false,
                   "FromManaged"}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(ConfigurationSources, ManagedConfigurationIsReappliedAtEveryStartAndMemoryValuesAreNotPersisted)
{
    // TcpModeEnabled is given as the text "YES" and must be read as true. BOXSSID is held in
    // memory only, so its value may not turn up in the settings file.
    writeManagedConfiguration({{"BOXSSID", "AircraftWLAN"}, {"ServiceAccountUserName", "svc"}, {"TcpModeEnabled", "YES"}});
    OVPreferences *preferences = OVPreferences::sharedInstance();
    EXPECT_EQ(preferences->boxssid(), "AircraftWLAN");
    EXPECT_EQ(preferences->serviceUser(), "svc");
    // Two changes with different fates: the managed "YES" overrides this false at the next start,
    // while the debug switch, which no source sets, falls back to false because it was not
    // persisted.
    preferences->setTcpModeEnabled(false);
    preferences->setDebugPreferencesEnabled(true);
    EXPECT_FALSE(settingsFileBytes().contains("AircraftWLAN"));

    preferences = restart();
    EXPECT_TRUE(preferences->tcpModeEnabled());
    EXPECT_EQ(preferences->boxssid(), "AircraftWLAN");
    EXPECT_FALSE(preferences->debugPreferencesEnabled());
}

TEST_F(ConfigurationSources, DamagedOrWronglyShapedSourcesAreSkipped)
{
    QFile global(resourcesPath() + "/OrvantaGlobal.plist");
    ASSERT_TRUE(global.open(QIODevice::WriteOnly));
    // The XML breaks off inside a key, so parsing fails. The bundle below is well formed but has a
    // string where a list belongs, and the configuration file is an empty dictionary.
    global.write("<plist><dict><key>broken");
    global.close();
    writePlist(resourcesPath() + "/Settings.bundle/Root.plist", QVariantMap{{"PreferenceSpecifiers", "not a list"}});
    writeConfigurationFile({}, false);
    // The capture has to exist before the first sharedInstance() call, since the message about the
    // bundle is logged while the sources are read.
    LogCapture log;

    OVPreferences *preferences = OVPreferences::sharedInstance();

    EXPECT_FALSE(preferences->readGlobalConfig().has_value());
    EXPECT_TRUE(preferences->availableModules().isEmpty());
    EXPECT_TRUE(log.contains("PreferenceSpecifiers"));
}

TEST_F(ConfigurationSources, SaveGlobalConfigWritesTheFileThatTheNextStartReads)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    ASSERT_TRUE(preferences->saveGlobalConfig({{"defaultTheme", "night"}}));
    // The file can be read back at once, without a restart; the restart below then shows that the
    // saved theme is also applied.
    ASSERT_TRUE(preferences->readGlobalConfig().has_value());
    EXPECT_EQ(preferences->readGlobalConfig()->value("defaultTheme").toString(), "night");
    EXPECT_EQ(restart()->defaultTheme(), "night");
}

TEST_F(ConfigurationSources, ShippedResourcesHoldTheModuleListAndDefaults)
{
    // Without this variable the resources the app ships are used in place of the test folder. It
    // must be unset before the instance is created.
    qunsetenv("ORVANTA_RESOURCES_DIR");
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QVariantList modules = preferences->availableModules();
    // An assertion on the exact count: adding or removing a shipped module means changing this
    // number too.
    ASSERT_EQ(modules.size(), 10);
    QStringList names;
    for (const QVariant &module : modules)
        names << module.toMap().value("name").toString();
    EXPECT_TRUE(names.contains("moduleHome"));
    EXPECT_TRUE(names.contains("moduleMemo"));
    EXPECT_TRUE(preferences->fullTextSearchEnabled());
    EXPECT_TRUE(preferences->sleepMode());
    EXPECT_FALSE(preferences->isTesting());
}

TEST_F(ConfigurationSources, ConcurrentFirstCallsCreateOneInstance)
{
    writeManagedConfiguration({{"MemoFolderName", "Memos"}});
    // The vector gets its full size up front, so each thread writes its own slot and nothing is
    // reallocated; no lock is needed. The index is captured by value because the loop goes on
    // changing it.
    std::vector<OVPreferences *> seen(8, nullptr);
    std::vector<std::unique_ptr<QThread>> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back(QThread::create([&seen, i] { seen[i] = OVPreferences::sharedInstance(); }));
    for (auto &thread : threads)
        thread->start();
    // Waiting for the threads makes their writes to the slots visible here, so the slots may be
    // read only after this loop.
    for (auto &thread : threads)
        thread->wait();
    for (OVPreferences *instance : seen)
        EXPECT_EQ(instance, seen.front());
    // A QObject belongs to the thread that creates it unless it is moved. Whichever worker came
    // first, the instance must end up on the application's thread, as the workers are finished and
    // would deliver no queued events.
    EXPECT_EQ(seen.front()->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(seen.front()->memoFolderName(), "Memos");
}
