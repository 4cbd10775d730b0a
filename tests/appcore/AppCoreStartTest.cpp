/*
 * Checks what the core brings up from given preferences: folders, object store, modules, indexers,
 * transfer modes, server checks and the app icon. A test sets its preferences, calls configureCore
 * or one of the core's narrower start methods, and then reads the singletons or the captured log.
 * A LogCapture has to exist before the call whose lines it should hold. What opens or fires later
 * is waited for with a time limit. The transfer modes run as one parameterised test over a table
 * of switches, and the last test reaches the synchronisation controller through the document
 * manager's hooks.
 */
#include "AppCoreFixture.h"

#include "model/OVPersistency.h"

#include "appcore/OVPowerManagerDefault.h"
#include "authentication/OVAuthenticationController.h"
#include "core/OVPathUtilities.h"
#include "documentation/OVDocumentManager.h"
#include "module/OVModule.h"
#include "module/OVModuleIndexer.h"
#include "module/OVSynchronizeModule.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"

class AppCoreStart : public AppCoreFixture
{
};

TEST_F(AppCoreStart, ConfigureCoreLogsCreatesFoldersAndLoadsModulesInOrder)
{
    preferences()->setAvailableModules(allModules());
    preferences()->setFtsEnabled(false);
    LogCapture log;
    core()->configureCore();

    // An assertion and not an expectation, because first() on an empty list is not allowed.
    ASSERT_FALSE(log.lines.isEmpty());
    EXPECT_EQ(log.lines.first(), QStringLiteral("==== Starting OrvantaApp ===="));
    // Only the very first line has its place checked above; for these it is enough that they
    // occur, in whatever order.
    for (const char *line : {"No MDM values found", "Configuring core..", "Creating Orvanta folders", "Initializing database",
                             "Loading modules", "Registering notifications", "Starting core tasks",
                             "Core is configured and running!"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
    EXPECT_NE(OVPersistency::sharedPersistency()->managedObjectContext(), nullptr) << "the core opens the object store";

    for (const QString &folder : {OVPathUtilities::orvantaDocumentsFolderPath(), OVPathUtilities::orvantaLogsFolderPath(),
                                  OVPathUtilities::orvantaBriefingsFolderPath(), OVPathUtilities::orvantaNewstickerFolderPath()}) {
        // The folders must lie in the test's own home, so that a start in a test does not write
        // into a real user's folders.
        EXPECT_TRUE(folder.startsWith(homePath())) << folder.toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    }

    QStringList names;
    for (OVModule *module : OVModuleManager::sharedModuleManager()->modules())
        names << module->name();
    // The brackets around the list are needed: without them the preprocessor would split the
    // macro's arguments at the commas inside the braces.
    EXPECT_EQ(names, (QStringList{"moduleHome", "moduleBriefing", "moduleDocumentation", "moduleEReporting",
                                  "moduleTransfer", "moduleWebInterface"}));
    OVModule *eForms = OVModuleManager::sharedModuleManager()->moduleByName("moduleEReporting");
    ASSERT_NE(eForms, nullptr);
    // A disabled module is still loaded and keeps its place in the list; only its state differs.
    // The same state can be read from the preferences under the module's name, as the next two
    // lines do.
    EXPECT_FALSE(eForms->isEnabled());
    EXPECT_FALSE(preferences()->boolForKey("moduleEReporting"));
    EXPECT_TRUE(preferences()->boolForKey("moduleBriefing"));
    // The indexers of the enabled documentation and web-interface modules are registered, not the
    // disabled eForms module's.
    EXPECT_EQ(OVIndexManager::sharedIndexManager()->moduleIndexers().size(), 2);
}

TEST_F(AppCoreStart, NamesTheServicesNobodyInstalledOnceAtStart)
{
    OVAppCoreServices &services = OVAppCoreServices::current();
    // A lambda that does nothing is enough: a service counts as installed once something callable
    // is set, so this one must not be named in the line.
    services.switchToModuleTab = [](OVModule *) {};
    LogCapture log;
    core()->configureCore();
    // The second start is deliberate: the line about missing services must not be written again,
    // which is why exactly one is expected below.
    core()->configureCore();

    QStringList lines;
    for (const QString &line : log.lines)
        if (line.startsWith(QStringLiteral("App core services not installed: ")))
            lines << line;
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("App core services not installed: authenticateWithBioMetrics"));

    // With every one installed there is nothing to name.
    services.configureCredentialsItems = services.authenticateWithBioMetrics = [] {};
    EXPECT_TRUE(services.missingServices().isEmpty());
}

TEST_F(AppCoreStart, DisabledModulesRegisterNeitherIndexerNorSynchronisation)
{
    // This switch is on, yet with both modules disabled nothing beyond the run's own two modules
    // may be registered.
    preferences()->setNewsticker20Enabled(true);
    // The two entries are disabled in different ways, by the text "0" and by a real false; both
    // forms must be understood.
    preferences()->setAvailableModules({moduleEntry("OVModuleHome", "moduleHome", "0"),
                                        moduleEntry("OVModuleDocumentation", "moduleDocumentation", false)});
    core()->configureCore();
    EXPECT_TRUE(OVIndexManager::sharedIndexManager()->moduleIndexers().isEmpty());
    // Only the run's own modules are registered: the environment and the system files.
    const QList<OVSynchronizeModule *> registered = OVSynchronizationManager::shared()->synchronizeModules();
    ASSERT_EQ(registered.size(), 2);
    EXPECT_EQ(registered.at(0)->name(), QStringLiteral("OVSynchronizeEnvironment"));
    EXPECT_EQ(registered.at(1)->name(), QStringLiteral("OVSystemFileSynchronizer"));
    // Disabled modules are loaded all the same; they just register nothing.
    EXPECT_EQ(OVModuleManager::sharedModuleManager()->modules().size(), 2);
}

TEST_F(AppCoreStart, ManagedConfigurationIsLoggedWithSecretsRedacted)
{
    // One harmless value and one secret, so the test can tell redaction from not logging the
    // values at all. The file must be written before configureCore, which reads and logs it.
    writeManagedConfiguration({{"ServerURL", "https://crew.example.org"}, {"Password", "hunter2-secret"}});
    LogCapture log;
    core()->configureCore();
    EXPECT_TRUE(log.contains("MDM Values: "));
    EXPECT_TRUE(log.contains("crew.example.org"));
    // The placeholder shows that the entry was logged with its value replaced; the next line shows
    // that the value does not turn up anywhere in the captured log.
    EXPECT_TRUE(log.contains(OVLog::redacted()));
    EXPECT_FALSE(log.contains("hunter2-secret"));
}

// One row of the table: the three switches set before the start, then the three modes expected
// after it. The rows are filled by position, so the order of the fields matters.
struct TransferModeCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores only.
    const char *name;
    bool peerStore;
    bool multiPeer;
    bool tcp;
    bool expectStore;
    bool expectRadio;
    bool expectTcp;
};

class AppCoreTransferMode : public AppCoreFixture, public ::testing::WithParamInterface<TransferModeCase>
{
};

TEST_P(AppCoreTransferMode, StartsExactlyTheConfiguredTransferMode)
{
    const TransferModeCase &c = GetParam();
    preferences()->setSignedInUser("crew1");
    preferences()->setPeerStoreEnabled(c.peerStore);
    // The store's key and app ID are set in every case, also where the store is off, so that the
    // switch alone decides whether it starts.
    preferences()->setString("shared-key-value", "peerStoreSharedKey");
    preferences()->setString("orvanta-test-app", "peerStoreAppID");
    preferences()->setMultiPeerModeEnabled(c.multiPeer);
    preferences()->setTcpModeEnabled(c.tcp);

    core()->configureCore();

    // The store opens right after the start-up call returns.
    if (c.expectStore)
        EXPECT_TRUE(TestWait::until([] { return OVPeerStoreManager::shared()->isSyncActive(); }));
    else
        EXPECT_FALSE(OVPeerStoreManager::shared()->isPeerStoreInitializing() || OVPeerStoreManager::shared()->hasStoreInstance());
    // Radio and TCP are read at once, without waiting: both must be up, or have stayed down, when
    // configureCore returns.
    EXPECT_EQ(OVMultiPeerHandler::shared()->isStarted(), c.expectRadio);
    EXPECT_EQ(OVMultiPeerHandler::shared()->isAdvertising(), c.expectRadio);
    EXPECT_EQ(OVDeviceConnectionManager::shared()->isBroadcasting(), c.expectTcp);
    // The preference is observed only where TCP mode was started, so in the store case the core
    // does not watch the TCP switch although it is on.
    EXPECT_EQ(OVDeviceConnectionManager::shared()->isObservingTcpModeEnabledPreference(), c.expectTcp);
}

// With the store on, the other two switches have no effect: true, true, true gives the store
// alone. With it off, radio and TCP are independent of each other and may run together.
INSTANTIATE_TEST_SUITE_P(
    Configurations, AppCoreTransferMode,
    ::testing::Values(TransferModeCase{"storeWinsOverEverything", true, true, true, true, false, false},
                      TransferModeCase{"radioAndTcpTogether", false, true, true, false, true, true},
                      TransferModeCase{"radioOnly", false, true, false, false, true, false},
                      TransferModeCase{"tcpOnly", false, false, true, false, false, true},
                      TransferModeCase{"nothing", false, false, false, false, false, false}),
    [](const ::testing::TestParamInfo<TransferModeCase> &paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(AppCoreStart, TcpSwitchTurnedOffLaterStopsTheBroadcast)
{
    preferences()->setTcpModeEnabled(true);
    core()->configureCore();
    ASSERT_TRUE(OVDeviceConnectionManager::shared()->isBroadcasting());
    // Changing the preference is all the test does; no method of the core is called. The manager
    // notices it through its observer, so the effect is waited for.
    preferences()->setTcpModeEnabled(false);
    EXPECT_TRUE(waitFor([] { return !OVDeviceConnectionManager::shared()->isBroadcasting(); }));
}

TEST_F(AppCoreStart, FullTextIndexingFollowsTheSwitch)
{
    preferences()->setAvailableModules({moduleEntry("OVModuleDocumentation", "moduleDocumentation", "1")});
    // Indexing waits for a session that could synchronise: stored credentials and a network path.
    OVAuthenticationController::sharedAuthenticationController()->setUser("pilot");
    OVAuthenticationController::sharedAuthenticationController()->setPassword("pilot-password");
    OVNetworkPathMonitor::shared()->setFollowsSystem(false); // the test sets the path
    OVNetworkPathMonitor::shared()->updatePath({true, false});
    preferences()->setFtsEnabled(true);
    preferences()->setBool(true, "fullTextSearchEnabled");
    preferences()->setFtsEnabled(false);
    core()->configureCore();
    OVModuleIndexer *indexer = OVIndexManager::sharedIndexManager()->moduleIndexers().value(0);
    ASSERT_NE(indexer, nullptr);
    // With the switch off the indexer is still registered, but its run has not begun.
    EXPECT_EQ(indexer->indexState(), OVModuleIndexer::NotStarted) << "indexing is switched off";

    preferences()->setFtsEnabled(true);
    // The tasks are started again by hand, now with the switch on; the module and its indexer are
    // the ones from the first start.
    core()->startCoreTasks();
    // Only "no longer NotStarted" is asked here, because the run over an empty library may be at
    // any later stage already. The wait below then asks for its end.
    EXPECT_NE(indexer->indexState(), OVModuleIndexer::NotStarted);
    EXPECT_TRUE(TestWait::until([&] { return indexer->indexState() == OVModuleIndexer::Finished; }))
        << "a run over an empty library ends at once";
}

TEST_F(AppCoreStart, ServerChangeChecksNeedAnEnabledCheckAndASignedInUser)
{
    preferences()->setCheckServerStatusEnabled(true);
    preferences()->setCheckStatusIntervalMinutes(10);
    preferences()->setIsOAuthEnabled(false);
    LogCapture log;
    // Called directly, without configureCore. The check is enabled and has an interval of 10, but
    // nobody is signed in, so no timer may start and no line may be logged.
    core()->startCheckingServerChanges();
    EXPECT_FALSE(OVServerStatusManager::sharedServerStatusManager()->isPeriodicCheckRunning());
    EXPECT_FALSE(log.contains("starting periodic server status check"));

    preferences()->setSignedInUser("crew1");
    core()->startCheckingServerChanges();
    EXPECT_TRUE(OVServerStatusManager::sharedServerStatusManager()->isPeriodicCheckRunning());
    // With OAuth off the first generation does the checking and the second stays idle; once OAuth
    // is on, the same call starts the second.
    EXPECT_FALSE(OVServerStatusManager20::shared()->isServerChangesCheckerRunning());

    preferences()->setIsOAuthEnabled(true);
    core()->startCheckingServerChanges();
    EXPECT_TRUE(OVServerStatusManager20::shared()->isServerChangesCheckerRunning());

    // Stopping must end the checkers of both generations, whichever of them was started.
    core()->stopCheckingServerChanges();
    EXPECT_FALSE(OVServerStatusManager::sharedServerStatusManager()->isPeriodicCheckRunning());
    EXPECT_FALSE(OVServerStatusManager20::shared()->isServerChangesCheckerRunning());
}

TEST_F(AppCoreStart, AppIconIsConfiguredAboutFourSecondsAfterStart)
{
    // The icon asked for is not shipped: the theme manager says so when it tries.
    preferences()->setAlternateAppIconName(QStringLiteral("NightIcon"));
    LogCapture log;
    // The log line serves as the sign of an attempt, used once to show that none has been made yet
    // and once as the condition to wait for.
    const auto tried = [&log] { return log.contains(QStringLiteral("error switching app icon")); };
    // Started before configureCore, so the measured time contains the whole start and cannot come
    // out shorter than the delay itself.
    QElapsedTimer timer;
    timer.start();
    core()->configureCore();
    drainEvents();
    // The queue has been drained, so the attempt is really delayed and not merely queued behind
    // the start.
    EXPECT_FALSE(tried());
    ASSERT_TRUE(waitFor(tried, 8000));
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(timer.elapsed(), 3500);
}

TEST_F(AppCoreStart, TheServerChangeCheckerAsksTheBriefingModule)
{
    core()->configureCore();
    // The briefing tab's badge is the count the briefing synchronizer's last check stored.
    preferences()->setCheckServerStatusNewBriefingCount(3);
    // The count was stored after the start, so a 3 here means that it is read when the checker
    // asks and not kept from the start.
    EXPECT_EQ(OVServerStatusManager20::shared()->serverStatusFromModules().newContentBriefing(), 3);
}

namespace {
// A complete session, so the synchronisation controller is ready to run.
class AppCoreSignedInSession : public OVSessionCredentials
{
public:
    QString user() const override { return QStringLiteral("crew1"); }
    QString password() const override { return QStringLiteral("secret"); }
    QString tenant() const override { return {}; }
    QString currentTenant() const override { return QStringLiteral("default"); }
    // Token and tenant stay empty, and the test below still gets the ready state with this
    // session, so neither is needed for it.
    QString token() const override { return {}; }
    QString hashedCredentials() const override { return QStringLiteral("hashed"); }
    bool hasCredentials() const override { return true; }
};
}

TEST_F(AppCoreStart, DocumentManagerAsksAndStartsTheSynchronisationControllerAfterConfigure)
{
    // The root's entries and the documentation module's own one, each from its own place.
    OVDocumentManager::setHooks({});
    // SetUp has filled the seams already; clearing the hooks and filling them again makes sure
    // that the entries checked below come from this call and from configureCore.
    OVAppRoot::fillSeams();
    preferences()->setAvailableModules(allModules());
    // A local address on which no server of this test listens, so the run has nothing to fetch.
    preferences()->setDefaultServerUrl(QStringLiteral("http://127.0.0.1:1"));
    core()->configureCore();
    OVSynchronizationManager *controller = OVSynchronizationManager::shared();

    const OVDocumentManager::Hooks hooks = OVDocumentManager::hooks();
    // These entries are called further down, and calling an empty std::function throws, so the
    // test must stop here if one is missing.
    ASSERT_TRUE(hooks.canSynchronizeState && hooks.synchronizeModulesByName && hooks.showAlert && hooks.showSnackbar);
    ASSERT_TRUE(hooks.synchronizeModule) << "the documentation module's own entry stays";
    EXPECT_EQ(hooks.canSynchronizeState(), OVCanSyncStateNotSignedIn);

    AppCoreSignedInSession session;
    // The session is a local object of this test and only its address is handed over, so it has to
    // be uninstalled before the test ends.
    OVSessionCredentials::install(&session);
    EXPECT_EQ(hooks.canSynchronizeState(), OVCanSyncStateReady);
    QList<int> states;
    // The run may still report while the test home goes: the connection ends with this receiver.
    QObject receiver;
    // The receiver is declared after the list of states and is therefore destroyed before it, so
    // the lambda never writes to a list that is gone.
    QObject::connect(controller, &OVSynchronizationManager::syncStateChanged, &receiver,
                     [&](int, int state) { states.append(state); });
    LogCapture log;
    OVDocumentManager manager;
    manager.startDocumentMetadataSynchronisation();
    // Read without running the event loop: the change to synchronising must be reported before the
    // start call returns.
    EXPECT_TRUE(states.contains(OVSyncStateSynchronizing));
    EXPECT_TRUE(log.contains(QStringLiteral("synchronization modules: (OVSynchronizeDocuments)")));
    EXPECT_EQ(hooks.canSynchronizeState(), OVCanSyncStateRunning);

    // The hook must end at the presenter installed by the fixture, which records the alert.
    hooks.showAlert(QStringLiteral("Sending Confirmation"), QStringLiteral("later"));
    EXPECT_TRUE(presenter.hasAlertTitled(QStringLiteral("Sending Confirmation")));

    // The order matters: the run is stopped and its queued work done while the session is still
    // installed, and only then is the session taken away.
    controller->stop();
    drainEvents();
    OVSessionCredentials::uninstall(&session);
    // The hooks are static and would otherwise stay filled after this test.
    OVDocumentManager::setHooks({});
}
