// What the lower floors wait for from the app, filled in one place, floor by floor from the
// lowest (docs/floors.md): each function fills the seams one folder declares, with what the
// floors above it give. Nothing below the shell fills a seam of another folder.
#include "shell/OVAppRoot.h"

#include "appcore/OVAppLinks.h"
#include "appcore/OVAppURLHandler.h"
#include "appcore/OVBriefingListPresenters.h"
#include "appcore/OVModuleByName.h"
#include "appcore/OVModuleManager.h"
#include "appcore/OVOrvantaAppCore.h"
#include "appcore/OVTransferAreaPresenters.h"
#include "applications/OVApplicationsHooks.h"
#include "authentication/OVAuthenticationController.h"
#include "authentication/screens/OVSignInScreenServices.h"
#include "authentication/screens/OVSignInScreens.h"
#include "authentication/screens/OVUserInfoViewController.h"
#include "briefings/OVBriefingSyncHooks.h"
#include "briefings/OVSignOutCleanUp.h"
#include "briefings/screens/BriefingListViewController.h"
#include "briefings/screens/OVBriefingPageTransferMenu.h"
#include "briefings/sync/OVBriefingSynchronizer.h"
#include "core/OVAppCoreServices.h"
#include "core/OVExternalURL.h"
#include "diagnostics/metadata/OVMenuXMLUpdate.h"
#include "diagnostics/screens/OVBugReporter.h"
#include "diagnostics/screens/OVDiagnosticsServices.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/OVDocumentPaneScreen.h"
#include "documentation/screens/OVDocumentSplitViewController.h"
#include "documentation/screens/OVDocumentationScreenSeams.h"
#include "documentation/screens/favorites/OVFavoritesViewController.h"
#include "documentation/search/OVIndexManager.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "eforms/OVEFormsSyncHooks.h"
#include "eforms/screens/eReportingViewController.h"
#include "epub/screens/BookReaderQuoteShare.h"
#include "epub/screens/OVViewerBookOpener.h"
#include "home/OVHomeViewControllerConfigurators.h"
#include "home/OVSynchronizeConfirmations.h"
#include "home/screens/OVConfirmationsSortController.h"
#include "home/screens/OVHomeContextMenuHandlers.h"
#include "module/OVModule.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "network/OVLogger.h"
#include "network/OVRequestBuilder.h"
#include "network/OVSessionCredentials.h"
#include "news/OVNewsStatusCheck.h"
#include "news/OVNewsSyncHooks.h"
#include "news/OVStatusMessagesSynchronizer.h"
#include "platform/application/OVURLOpener.h"
#include "platform/foundation/OVMainThread.h"
#include "preferences/OVPreferences.h"
#include "shell/OVDiagnosticsShellHooks.h"
#include "shell/OVSceneTabs.h"
#include "shell/SceneDelegate.h"
#include "store/OVCrewDeviceLinks.h"
#include "store/OVPeerStoreManager.h"
#include "store/screens/OVPeerStoreBriefingTransferMenuItems.h"
#include "store/screens/OVPeerStoreSeams.h"
#include "sync/OVEnvironmentVars.h"
#include "sync/OVLastServerStatus.h"
#include "sync/OVServerStatus.h"
#include "sync/OVServerStatusManager.h"
#include "sync/OVServerStatusManager20.h"
#include "sync/OVSynchronization.h"
#include "sync/OVSynchronizationManager.h"
#include "sync/screens/OVEnvironmentVarsInformationView.h"
#include "sync/screens/OVSynchronizationOverWindow.h"
#include "sync/screens/OVSynchronizePanelServices.h"
#include "transfer/area/OVTransferAreaHooks.h"
#include "transfer/area/OVTransferReceivedFile.h"
#include "transfer/area/screens/OVPageFilePicker.h"
#include "transfer/area/screens/OVTransferCameraSheet.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVHelpManager.h"
#include "ui/OVUIUtilities.h"
#include "viewers/screens/OVDocumentViewer.h"
#include "webforms/bridge/OVTransferFilePicker.h"
#include "webforms/bridge/OVWebBridgeHooks.h"
#include "weblinks/OVWeblinkStatusCheck.h"
#include "weblinks/OVWeblinksHooks.h"

#include <memory>

namespace {

void synchronizeModulesByName(const QStringList &names)
{
    OVSynchronizationManager::shared()->synchronizeSynchronizeModulesByName(names);
}

OVSynchronizeModule *synchronization()
{
    return OVSynchronizationManager::shared();
}

// A maker of a new T handed out as its base B (a tab's own menu or sort columns).
template <typename B, typename T>
std::unique_ptr<B> makeUnique()
{
    return std::make_unique<T>();
}

// Floor 0: a link the desktop refuses later is said by an alert.
void fillPlatformSeams()
{
    OVURLOpener::setRefusalReporter(&OVExternalURL::alertUnopened);
}

// Floor 1: the module registry, the app's URL handler, the session and the tab switch, for the
// floors below that cannot include them.
void fillCoreSeams()
{
    OVAppCoreServices &services = OVAppCoreServices::current();
    // Start-up creates the user session here; it installs itself as the transfer layer's
    // credentials.
    services.configureCredentialsItems = [] {
        OVAuthenticationController::sharedAuthenticationController()->configureCredentialsItems();
    };
    services.moduleByName = [](const QString &name) { return OVModuleManager::sharedModuleManager()->moduleByName(name); };
    services.moduleForFavorite = [](Favorite *favorite) { return OVModuleManager::sharedModuleManager()->moduleForFavorite(favorite); };
    services.moduleForFavoriteType = [](const QString &type) {
        return OVModuleManager::sharedModuleManager()->moduleForFavoriteType(type);
    };
    services.isAppUpdateAvailable = [] { return OVOrvantaAppCore::shared()->isAppUpdateAvailable(); };
    services.modules = [] { return OVModuleManager::sharedModuleManager()->modules(); };
    services.openAppURL = [](const QUrl &url) { OVAppLinks::openThroughHandler(url); };
    // A module brings its own tab to the front (a favourite or a link it opens) through the shell.
    services.switchToModuleTab = &OVSceneTabs::switchToModuleTab;
}

// Floor 4: the first generation's menu requests carry the usage log's connection id.
void fillNetworkSeams()
{
    OVRequestBuilder::setConnectionIDProvider([] { return OVLogger::sharedLogger()->connectionID(); });
    OVSessionCredentials::setSessionProvider([] { return OVAuthenticationController::sharedAuthenticationController(); });
}

// Floor 4: the kit's context menus ask whether the shared synchronisation runs; its help menus
// and the settings alert open the app's URL handler and the diagnostics' screens.
void fillKitSeams()
{
    OVContextMenuController::setSynchingProvider(
        [] { return OVSynchronizationManager::shared()->syncState() == OVSyncStateSynchronizing; });
    OVHelpManager::setURLOpener(&OVAppLinks::openThroughHandler);
    OVHelpManager::setSystemInformationPresenter([](QWidget *parent) { OVDiagnosticsShellHooks::presentSystemInformation(parent); });
    OVHelpManager::setBugReporterFactory(&OVBugReporter::reportFrom);
    OVUIUtilities::setOpenSettingsHandler([] { OVDiagnosticsShellHooks::presentSettings(); });
    // The star of every split screen's bar (and of the applications screen) opens the favourites
    // popover.
    OVCustomSplitViewController::setFavoritesPopoverFactory(
        [](OVCustomSplitViewController *) -> OVPopoverContentViewController * { return OVFavoritesViewController::createFavoritesViewController(); });
}

// Floor 6: ePub versions of the documentation tabs open in the app's book reader.
void fillViewerSeams()
{
    OVDocumentViewer::setBookOpener(&OVViewerBookOpener::open);
}

// Floor 6: the sign-in screens ask whether a synchronisation may start and what the modules warn
// of before a sign-out.
void fillAuthenticationSeams()
{
    OVSignInScreenServices *services = OVSignInScreenServices::shared();
    services->canSynchronize = [] { return OVSynchronizationManager::shared()->canSynchronize(); };
    services->moduleDataWarningBeforeSignOut = [] { return OVOrvantaAppCore::shared()->moduleDataWarningBeforeSignOut(); };
}

// Floor 7: the page bridge reads and sets the environment, hands app links to the URL handler
// and knows the server's address; the transfer-area file picker opens over pages.
void fillWebFormsSeams()
{
    OVWebBridgeHooks &hooks = OVWebBridgeHooks::shared();
    hooks.environmentJSON = [](const QString &path) { return OVEnvironmentVars::jsonStringForEnvironmentVarsWithPath(path); };
    hooks.saveEnvironmentValue = [](const QString &jsonText, const QString &path) {
        return OVEnvironmentVars::saveEnvironmentValue(jsonText, path);
    };
    hooks.openAppURL = [](const QUrl &url) { OVAppLinks::openThroughDelegate(url); };
    hooks.openExternalURL = &OVExternalURL::open;
    hooks.serverURL = [] { return QUrl(OVPreferences::sharedInstance()->lastValidServerUrl()); };
    OVTransferFilePicker::install(&OVPageFilePicker::open, &OVPageFilePicker::close);
}

// Floor 7: the settings, information and bug-report screens reach the synchronisation, the
// module registry, the index, the store and the URL handler (a configuration read from a QR
// code goes through its confirmation, as a link would).
void fillDiagnosticsSeams()
{
    OVDiagnosticsServices &services = OVDiagnosticsServices::shared();
    services.synchronizationController = &synchronization;
    services.moduleByName = [](const QString &name) { return OVModuleManager::sharedModuleManager()->moduleByName(name); };
    services.openConfigurationURL = &OVDiagnosticsShellHooks::openConfigurationURL;
    services.presentSettings = [](QWidget *parent) { OVDiagnosticsShellHooks::presentSettings(parent); };
    services.presentEnvironmentVariables = [](QWidget *parent) { OVEnvironmentVarsInformationView::present(parent); };
    services.indexFileSize = [] { return OVIndexManager::sharedIndexManager()->indexFileSize(); };
    services.indexEntriesCount = [] { return OVIndexManager::sharedIndexManager()->indexEntriesCount(); };
    services.startIndexing = [] { OVIndexManager::sharedIndexManager()->startAll(); };
    services.resetIndex = [] { OVIndexManager::sharedIndexManager()->resetIndex(); };
    services.observeIndex = &OVIndexManager::observe;
    services.restartPeerStore = &OVCrewDeviceLinks::restartPeerStore;
}

// Floor 7: the applications catalogue reads and resets the stored server status's count of new
// content, synchronises and opens its links as the app does.
void fillApplicationsSeams()
{
    OVApplicationsHooks &hooks = OVApplicationsHooks::shared();
    hooks.newContentAppStore = [] { return OVLastServerStatus::count(&OVServerStatus::newContentAppStore); };
    hooks.resetNewContentAppStore = [] { OVLastServerStatus::reset(&OVServerStatus::setNewContentAppStore); };
    hooks.synchronization = &synchronization;
    hooks.synchronizeModulesByName = &synchronizeModulesByName;
    hooks.openURL = &OVAppLinks::openThroughDelegateOrDesktop;
    hooks.isDeviceConnected = &OVCrewDeviceLinks::isConnected;
}

// Floor 7: the book reader's quote card takes a photo with the Transfer Area tab's camera and its
// capture screen (on a sheet over the quote screen), offered only while a camera the crew may use
// is there.
void fillBookReaderSeams()
{
    BookReaderQuoteShare::setCamera({&OVTransferCameraSheet::isAvailable, &OVTransferCameraSheet::capture});
}

// Floor 8: the documentation reaches the synchronisation, the stored server status and the
// screens; its own screens join its split screen; the notices, memo and confirmation tabs give
// their own document menus and sort columns.
void fillDocumentationSeams()
{
    OVDocumentManager::Hooks hooks = OVDocumentManager::hooks();
    hooks.canSynchronizeState = [] { return OVSynchronizationManager::shared()->canSynchronizeState(); };
    hooks.synchronizeModulesByName = &synchronizeModulesByName;
    OVDocumentManager::setHooks(hooks);

    // The document screens' connected title.
    OVDocumentSplitViewController::setConnectionHooks({&OVCrewDeviceLinks::isConnected, &OVCrewDeviceLinks::tcpConnectionAccepted});
    // The reset is called from the documentation's store queue.
    OVSynchronizeDocuments::setServerStatusHooks({&OVLastServerStatus::documentationCounts, &OVLastServerStatus::resetDocumentationNewContent});

    // The documentation's own screens and dialogues: the document manager's snackbar and alert,
    // the home strip's turn to its widget, its folder pane, versions screen, tiles' rings and
    // download list.
    OVDocumentationScreenSeams::fill();
    // The confirmation, notices and memo tabs' own answers to the document screens.
    using ConfiguratorFactory = OVDocumentViewControllerConfiguratorFactory;
    ConfiguratorFactory::registerConfiguratorMaker(QStringLiteral("ConfirmationModule"),
                                                   [] { return std::make_shared<OVConfirmationViewControllerConfigurator>(); });
    ConfiguratorFactory::registerConfiguratorMaker(QStringLiteral("NoticesModule"),
                                                   [] { return std::make_shared<OVNoticesViewControllerConfigurator>(); });
    ConfiguratorFactory::registerConfiguratorMaker(QStringLiteral("MemoModule"),
                                                   [] { return std::make_shared<OVMemoViewControllerConfigurator>(); });
    // The notices and memo tabs' own document menus, the confirmation tab's sort columns.
    OVDocumentPaneScreens::setContextMenuHandlerMaker(OVDocumentModuleKind::notices, &makeUnique<OVContextMenuDocumentHandler, OVContextMenuNoticeHandler>);
    OVDocumentPaneScreens::setContextMenuHandlerMaker(OVDocumentModuleKind::memo, &makeUnique<OVContextMenuDocumentHandler, OVContextMenuMemoHandler>);
    OVDocumentPaneScreens::setSortControllerMaker(OVDocumentModuleKind::confirmation,
                                                  [](QObject *parent) -> OVDocumentsSortController * { return new OVConfirmationsSortController(parent); });
}

// Floor 8: the news read the stored server status's messages and reset its news-ticker count.
void fillNewsSeams()
{
    OVNewsSyncHooks::shared().lastStatusMessages = &OVLastServerStatus::statusMessages;
    OVNewsSyncHooks::shared().resetNewsTickerNewContent = &OVLastServerStatus::resetNewsTickerNewContent;
}

// Floor 9: the briefing module reads and resets the stored server status's count of new
// briefings; its list offers the hand-over screens above it.
void fillBriefingSeams()
{
    OVBriefingSyncHooks &hooks = OVBriefingSyncHooks::shared();
    hooks.tlc = [] { return OVEnvironmentVars::tlc().value_or(QString()); };
    hooks.newContentBriefing = [] { return OVLastServerStatus::count(&OVServerStatus::newContentBriefing).value_or(0); };
    hooks.resetNewContentBriefing = &OVLastServerStatus::resetNewContentBriefingNow;
    BriefingListViewController::setHooks(OVBriefingListPresenters::hooks());
}

// Floor 9: the web links read and reset the stored server status's count of new links, open
// their "Sync Links" link as the app opens its URLs and title their tab.
void fillWeblinksSeams()
{
    OVWeblinksHooks &hooks = OVWeblinksHooks::shared();
    hooks.newContentWebLinks = [] { return OVLastServerStatus::count(&OVServerStatus::newContentWebLinks); };
    hooks.resetNewContentWebLinks = [] { OVLastServerStatus::reset(&OVServerStatus::setNewContentWebLinks); };
    hooks.openURL = &OVAppLinks::openThroughDelegate;
    hooks.environmentValueForDictionaryPath = [](const QString &path) { return OVEnvironmentVars::environmentValueForDictionaryPath(path); };
    // Through the app's one way out to the desktop, which opens no local file.
    hooks.openExternalURL = &OVExternalURL::open;
    hooks.setWebTabTitle = [](const QString &title) { OVModuleByName::setTabTitle(QStringLiteral("moduleWebInterface"), title); };
    hooks.webTabTitle = [] { return OVModuleByName::tabTitle(QStringLiteral("moduleWebInterface")); };
    hooks.synchronization = &synchronization;
    hooks.synchronizeModulesByName = &synchronizeModulesByName;
    hooks.isDeviceConnected = &OVCrewDeviceLinks::isConnected;
}

// Floor 10: the transfer area's screens name their tab after the module, pull through the
// synchronisation run and open their files in the app's viewers; files sent into the area are
// kept (and answered) whether or not its tab was opened.
void fillTransferSeams()
{
    OVTransferAreaHooks &hooks = OVTransferAreaHooks::shared();
    hooks.moduleTabTitle = &OVModuleByName::title;
    hooks.canSynchronize = [] { return OVSynchronizationManager::shared()->canSynchronizeState() == OVCanSyncStateReady; };
    hooks.synchronizeModules = &synchronizeModulesByName;
    hooks.isSynchronizing = [] { return OVSynchronizationManager::shared()->syncState() == OVSyncStateSynchronizing; };
    hooks.openFileInApp = [](QWidget *presenter, const QString &path) { return OVTransferAreaPresenters::openFile(presenter, path); };
    hooks.isPeerStoreConnected = [] { return OVPeerStoreManager::shared()->peerStoreIsConnected(); };
    hooks.showPeerStorePeers = &OVTransferAreaPresenters::showPeerStorePeers;
    hooks.showBackup = &OVTransferAreaPresenters::showBackup;
    // A test's own taker stays.
    OVTransferReceivedFile::takeProtocolFiles();
}

// Floor 10: the second-generation checker's modules, each with a new synchronizer per check and
// the badge number its parse step stores, and the status messages of every check; the
// first-generation run's menu XML and confirmations; the synchronise panel's way to the modules
// and the window's web-interface and home tabs.
void fillSyncSeams()
{
    // The web links are only asked whether they changed; a check that failed leaves the stored count.
    auto weblinks = std::make_shared<OVWeblinkStatusCheck>([] { return OVLastServerStatus::count(&OVServerStatus::newContentWebLinks).value_or(0); });
    OVServerStatusManager20::shared()->setModules({
        {QStringLiteral("moduleBriefing"), [] { return std::make_shared<OVBriefingSynchronizer>(); },
         [] { return OVPreferences::sharedInstance()->checkServerStatusNewBriefingCount(); }},
        {QStringLiteral("moduleHome"), &OVNewsStatusCheck::makeNewsSynchronizer, &OVNewsStatusCheck::missingNewsCount},
        {QStringLiteral("moduleWebInterface"), [weblinks] { return weblinks->makeSynchronizer(); },
         [weblinks] { return weblinks->badgeNumber(); }},
    });
    // The status messages of every check, and the count of new ones for the record.
    OVStatusMessagesSynchronizer::forgetReleaseIDAtEverySignOut();
    OVServerStatusManager20::shared()->setStatusMessages([] { return std::make_shared<OVStatusMessagesSynchronizer>(); },
                                                         &OVNewsStatusCheck::newMessagesCount);
    // The first-generation run fetches the menu XML on a thread of its own; its confirmation step
    // sends what the crew confirmed.
    OVSynchronization::setMenuXMLLoader(&OVMenuXMLUpdate::runSynchronously);
    OVSynchronization::setConfirmationsModuleProvider(
        []() -> OVSynchronizeModule * { return OVSynchronizeConfirmations::sharedOVSynchronizeConfirmations(); });

    OVSynchronizePanelServices &panel = OVSynchronizePanelServices::shared();
    panel.synchronizeModuleNameOfModule = &OVModuleByName::synchronizeModuleName;
    panel.webInterfaceTabTitle = &OVSceneTabs::webInterfaceTabTitle;
    panel.switchToWebInterfaceTab = &OVSceneTabs::switchToWebInterfaceTab;
    panel.clearHomeTabBadge = &OVSceneTabs::clearHomeTabBadge;
}

// Floor 11: the store's own parts (its transfer hooks, the makers of its full collection managers,
// the target picker), and the briefing page's hand-over entries, which lead to the store's
// transfer or a device's connection.
void fillStoreSeams()
{
    OVPeerStoreSeams::fill();
    OVBriefingPageTransferMenu::install(&OVPeerStoreBriefingTransferMenuItems::briefingPageItems, &OVPeerStoreBriefingTransferMenuItems::performBriefingPageItem);
}

// Floor 12: the eForms read and reset the stored server status's count of new eForms.
void fillEFormsSeams()
{
    OVEFormsSyncHooks &eForms = OVEFormsSyncHooks::shared();
    eForms.lastServerStatus = [] {
        return OVLastServerStatus::read([](const OVServerStatus &s) { return OVEFormsSyncHooks::ServerStatusCounts{s.uploadLogs(), s.newContentEForms()}; });
    };
    eForms.resetNewContentEForms = [] { OVLastServerStatus::reset(&OVServerStatus::setNewContentEForms); };
    // The eForms list reaches the module's indexer and the synchronisation through these.
    eReportingViewController::setReindexHandler([] { OVModuleByName::reindex(QStringLiteral("moduleEReporting")); });
    eReportingViewController::setCanSynchronizeStateProvider([] { return OVSynchronizationManager::shared()->canSynchronizeState(); });
    eReportingViewController::setSynchronizationProvider(&synchronization);
    eReportingViewController::setSynchronizeModulesStarter(&synchronizeModulesByName);
}

// Floor 13: a configuration link that moves a signed-in session signs out as the Logout does.
void fillAppCoreSeams()
{
    OVAppURLHandler::setSignOut([](std::function<void(bool)> done) { OVUserInfoViewController::signOut(std::move(done)); });
}

// Floor 14: Quit (Ctrl+Q, the actions' entry) leaves the event loop as SIGTERM does, once the click
// or key that asked has been handled.
void fillShellSeams()
{
    SceneDelegate::setQuitHandler(&OVSceneTabs::quitAfterThisEvent);
}

}

// Seams the root leaves as they are, because their default is what ships and tests replace it:
// - OVPhotoLibrary::setAuthorizationProvider: the album folder's own access decides;
// - OVPhotoLibrary::setPickPathProvider, OVTransferSplitViewController::setDocumentPathsProvider
//   and ::setExportPathProvider: the desktop's file dialog;
// - OVOAuthLoopbackFlow::setBrowserOpener: the desktop's browser, through OVURLOpener;
// - OVPeerStoreManager::setBluetoothAuthorizationSource: granted (this platform asks no one);
// - OVPeerStoreManager::setConfigurationProvider: the store in the app home with the shared key;
// - OVContextMenuTransferHandler::setConnectionStateProvider: the radio, TCP and store links'
//   own state.
void OVAppRoot::fillSeams()
{
    for (int folder = int(SeamsOf::platform); folder <= int(SeamsOf::shell); ++folder)
        fillSeams(SeamsOf(folder));
}

void OVAppRoot::fillSeams(SeamsOf folder)
{
    OV_ASSERT_MAIN_THREAD();
    switch (folder) {
    case SeamsOf::platform:
        return fillPlatformSeams();
    case SeamsOf::core:
        return fillCoreSeams();
    case SeamsOf::network:
        return fillNetworkSeams();
    case SeamsOf::ui:
        return fillKitSeams();
    case SeamsOf::viewers:
        return fillViewerSeams();
    case SeamsOf::authentication:
        return fillAuthenticationSeams();
    case SeamsOf::webforms:
        return fillWebFormsSeams();
    case SeamsOf::diagnostics:
        return fillDiagnosticsSeams();
    case SeamsOf::applications:
        return fillApplicationsSeams();
    case SeamsOf::epub:
        return fillBookReaderSeams();
    case SeamsOf::documentation:
        return fillDocumentationSeams();
    case SeamsOf::news:
        return fillNewsSeams();
    case SeamsOf::briefings:
        return fillBriefingSeams();
    case SeamsOf::weblinks:
        return fillWeblinksSeams();
    case SeamsOf::transfer:
        return fillTransferSeams();
    case SeamsOf::sync:
        return fillSyncSeams();
    case SeamsOf::store:
        return fillStoreSeams();
    case SeamsOf::eforms:
        return fillEFormsSeams();
    case SeamsOf::appcore:
        return fillAppCoreSeams();
    case SeamsOf::shell:
        return fillShellSeams();
    }
}

void OVAppRoot::fillWindowSeams(QWidget *window)
{
    OV_ASSERT_MAIN_THREAD();
    OVSignInScreens::install(window);
    // The app core's gate at every activation is the passcode gate over this window.
    OVAppCoreServices::current().authenticateWithBioMetrics = [] {
        OVAuthenticationController::sharedAuthenticationController()->authenticateWithBioMetrics();
    };
    // The sign-in screens hear the synchronisation's state; its login screen and snackbar show over
    // the window.
    OVSynchronizationOverWindow::attach(window);
    // At every sign-out what the modules' own clean-up leaves of the user goes too, while the window lives.
    OVSignOutCleanUp::observe(window);
}
