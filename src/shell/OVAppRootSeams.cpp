// What the lower floors wait for from the app, filled in one place, floor by floor from the
// lowest (docs/floors.md): each function fills the seams one folder declares, with what the
// floors above it give. Nothing below the shell fills a seam of another folder.
#include "shell/OVAppRoot.h"

#include "appcore/OVAppURLHandler.h"
#include "appcore/OVBriefingListPresenters.h"
#include "appcore/OVModuleManager.h"
#include "appcore/OVOrvantaAppCore.h"
#include "appcore/OVTransferAreaPresenters.h"
#include "appcore/OrvantaAppDelegate.h"
#include "applications/OVApplicationsHooks.h"
#include "authentication/OVAuthenticationController.h"
#include "authentication/screens/OVLoginViewController.h"
#include "authentication/screens/OVSignInScreenServices.h"
#include "authentication/screens/OVSignInScreens.h"
#include "authentication/screens/OVUserInfoViewController.h"
#include "briefings/OVSignOutCleanUp.h"
#include "network/OVSessionCredentials.h"
#include "briefings/OVBriefingSyncHooks.h"
#include "briefings/screens/BriefingListViewController.h"
#include "briefings/screens/OVBriefingPageTransferMenu.h"
#include "briefings/sync/OVBriefingSynchronizer.h"
#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "core/OVLocalized.h"
#include "documentation/OVModuleDocumentation.h"
#include "diagnostics/metadata/OVMenuXMLUpdate.h"
#include "diagnostics/screens/OVBackupViewController.h"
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
#include "epub/screens/OVBookReader.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "store/documents/OVPeerStoreArincDocumentManager.h"
#include "store/documents/OVPeerStoreBriefingDocumentManager.h"
#include "store/forms/OVPeerStoreArincDocumentXMLManager.h"
#include "store/screens/OVPeerStoreBriefingTransferMenuItems.h"
#include "store/screens/OVPeerStoreBriefingTransferPeersTableViewController.h"
#include "store/transfers/OVPeerStoreBriefingTransferManager.h"
#include "ui/OVWidgetViewController.h"
#include "ui/WidgetViewControllerDelegate.h"
#include "viewers/screens/OVDocumentViewer.h"
#include "home/OVHomeViewControllerConfigurators.h"
#include "home/OVSynchronizeConfirmations.h"
#include "home/screens/OVConfirmationsSortController.h"
#include "home/screens/OVHomeContextMenuHandlers.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "module/OVModuleIndexer.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "network/OVLogger.h"
#include "network/OVRequestBuilder.h"
#include "news/OVNewsSyncHooks.h"
#include "news/OVNewsSynchronizer.h"
#include "news/OVStatusMessagesSynchronizer.h"
#include "platform/application/OVURLOpener.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "shell/OVDiagnosticsShellHooks.h"
#include "shell/OVTabBarItem.h"
#include "shell/SceneDelegate.h"
#include "shell/SceneDelegateWrapper.h"
#include "store/OVPeerStoreManager.h"
#include "store/screens/OVPeerStorePeersTableViewController.h"
#include "store/screens/OVPeerStoreTransferHooks.h"
#include "sync/OVEnvironmentVars.h"
#include "sync/OVServerStatus.h"
#include "sync/OVServerStatusManager.h"
#include "sync/OVServerStatusManager20.h"
#include "sync/OVSynchronization.h"
#include "sync/OVSynchronizationManager.h"
#include "sync/screens/OVEnvironmentVarsInformationView.h"
#include "sync/screens/OVSynchronizePanelServices.h"
#include "transfer/area/OVTransferAreaHooks.h"
#include "transfer/area/OVTransferReceivedFile.h"
#include "transfer/area/screens/OVFilePickerViewController.h"
#include "transfer/area/screens/OVTransferCameraSheet.h"
#include "webforms/bridge/OVTransferFilePicker.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/OVProtocolFileTakers.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVHelpManager.h"
#include "ui/OVNavigationController.h"
#include "ui/OVUIUtilities.h"
#include "weblinks/OVWeblinkSynchronizer.h"
#include "weblinks/OVWeblinksHooks.h"
#include "webforms/bridge/OVWebBridgeHooks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QPointer>
#include <memory>

namespace {

// Whether a crew device is linked by any way the app has: radio, TCP or the peer store.
bool crewDeviceConnected()
{
    return !OVMultiPeerHandler::shared()->connectedPeersDict().isEmpty() || OVDeviceConnectionManager::shared()->isTCPConnected()
        || OVPeerStoreManager::shared()->peerStoreIsConnected();
}

void alertUnopened(const QString &what)
{
    OVAlertPresenter::presentAlert(OVLocalizedString("Error"), OVLocalizedString("No application could open %1").arg(what));
}

// A link leaving the app for the desktop from a page or a link list, whose callers have no alert
// of their own: one the desktop cannot take is said at once, one it refuses later by the opener.
bool openExternalURL(const QUrl &url)
{
    if (OVURLOpener::openURL(url))
        return true;
    alertUnopened(url.toDisplayString());
    return false;
}

bool openAppURL(const QUrl &url)
{
    OrvantaAppDelegate *delegate = OrvantaAppDelegate::shared();
    return delegate && delegate->openURL(url);
}

void synchronizeModulesByName(const QStringList &names)
{
    OVSynchronizationManager::shared()->synchronizeSynchronizeModulesByName(names);
}

OVSynchronizeModule *synchronization()
{
    return OVSynchronizationManager::shared();
}

// The stored server status changed by one step, on the GUI thread where its manager lives (the
// callers run on any thread); nothing without a stored status.
void changeLastServerStatus(std::function<void(OVServerStatus &)> change)
{
    OVDispatch::async([change = std::move(change)] {
        std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
        if (!status)
            return;
        change(*status);
        OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
    });
}

// One count of the stored server status; none without a stored status.
std::optional<qint64> lastServerStatusCount(qint64 (OVServerStatus::*count)() const)
{
    const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
    return status ? std::optional<qint64>(((*status).*count)()) : std::nullopt;
}

SceneDelegate *firstScene()
{
    const QList<SceneDelegate *> scenes = SceneDelegate::allSceneDelegates();
    return scenes.isEmpty() ? nullptr : scenes.first();
}

// Floor 0: a link the desktop refuses later is said by an alert.
void fillPlatformSeams()
{
    OVURLOpener::setRefusalReporter(&alertUnopened);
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
    services.openAppURL = [](const QUrl &url) {
        if (OVAppURLHandler *handler = OVOrvantaAppCore::shared()->appURLHandler())
            handler->openURL(url, {});
    };
    // A module brings its own tab to the front (a favourite or a link it opens) through the shell.
    services.switchToModuleTab = [](OVModule *module) {
        if (module)
            SceneDelegateWrapper::shared()->switchToItem(qobject_cast<OVTabBarItem *>(module->tabItem()));
    };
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
    OVHelpManager::setURLOpener([](const QUrl &url) {
        OVAppURLHandler *handler = OVOrvantaAppCore::shared()->appURLHandler();
        return handler && handler->openURL(url, QVariantMap());
    });
    OVHelpManager::setSystemInformationPresenter([](QWidget *parent) { OVDiagnosticsShellHooks::presentSystemInformation(parent); });
    OVHelpManager::setBugReporterFactory([](QWidget *parent) {
        auto reporter = std::make_shared<OVBugReporter>();
        reporter->displayEmailBugReportFrom(parent);
        return std::static_pointer_cast<QObject>(reporter);
    });
    OVUIUtilities::setOpenSettingsHandler([] { OVDiagnosticsShellHooks::presentSettings(); });
    // The star of every split screen's bar (and of the applications screen) opens the favourites
    // popover.
    OVCustomSplitViewController::setFavoritesPopoverFactory(
        [](OVCustomSplitViewController *) -> OVPopoverContentViewController * { return OVFavoritesViewController::createFavoritesViewController(); });
}

// Floor 6: ePub versions of the documentation tabs open in the app's book reader.
void fillViewerSeams()
{
    // The viewer's read confirmation is behind Confirm; the entry lives as long as its reader
    // screen.
    OVDocumentViewer::setBookOpener([](const OVDocumentViewer::BookOpening &opening) {
        if (!opening.navigationController)
            return false;
        // The container takes the entry over; nothing here keeps it.
        auto *entry = new OVBookReader;
        entry->confirmationAction = opening.confirmationAction;
        entry->openReader(opening.path, opening.unzipPath, opening.navigationController, opening.confirmationRequired,
                          opening.exportable);
        return true;
    });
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
    hooks.openAppURL = [](const QUrl &url) { openAppURL(url); };
    hooks.openExternalURL = &openExternalURL;
    hooks.serverURL = [] { return QUrl(OVPreferences::sharedInstance()->lastValidServerUrl()); };
    OVTransferFilePicker::install(
        [](QWidget *parent, const QString &relativeFolder, std::function<void(const QString &)> chosen) -> QObject * {
            return OVFilePickerViewController::presentPicker(parent, relativeFolder, [chosen = std::move(chosen)](const std::optional<QString> &path) {
                if (chosen)
                    chosen(path.value_or(QString()));
            });
        },
        [](QObject *sheet) {
            if (OVFilePickerViewController *picker = OVFilePickerViewController::topPickerOfSheet(sheet))
                picker->dismissSilently();
            else if (auto *dialog = qobject_cast<QDialog *>(sheet))
                dialog->close();
        });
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
    services.observeIndex = [](QObject *context, std::function<void(int)> stateChanged,
                               std::function<void(double)> progressChanged) {
        OVIndexManager *index = OVIndexManager::sharedIndexManager();
        QObject::connect(index, &OVIndexManager::indexStateChanged, context, std::move(stateChanged));
        QObject::connect(index, &OVIndexManager::indexProgressChanged, context, std::move(progressChanged));
    };
    services.restartPeerStore = [] {
        OVPeerStoreManager *peers = OVPeerStoreManager::shared();
        peers->stopSync();
        peers->start();
    };
}

// Floor 7: the applications catalogue reads and resets the stored server status's count of new
// content, synchronises and opens its links as the app does.
void fillApplicationsSeams()
{
    OVApplicationsHooks &hooks = OVApplicationsHooks::shared();
    hooks.newContentAppStore = [] { return lastServerStatusCount(&OVServerStatus::newContentAppStore); };
    hooks.resetNewContentAppStore = [] { changeLastServerStatus([](OVServerStatus &status) { status.setNewContentAppStore(0); }); };
    hooks.synchronization = &synchronization;
    hooks.synchronizeModulesByName = &synchronizeModulesByName;
    hooks.openURL = [](const QUrl &url) {
        if (OrvantaAppDelegate *delegate = OrvantaAppDelegate::shared())
            return delegate->openURL(url);
        return QDesktopServices::openUrl(url);
    };
    hooks.isDeviceConnected = &crewDeviceConnected;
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
    hooks.showSnackbar = [](const QString &text, const QString &imageName) {
        OVUIUtilities::showSnackbarOnViewController(nullptr, text, OVUIUtilities::iconImageWithName(imageName));
    };
    hooks.showAlert = [](const QString &title, const QString &message) { OVAlertPresenter::presentAlert(title, message); };
    OVDocumentManager::setHooks(hooks);

    // The document screens' connected title.
    OVDocumentSplitViewController::ConnectionHooks connection;
    connection.isConnected = &crewDeviceConnected;
    connection.tcpConnectionAccepted = [] {
        OVProtocolMessageHandlerImpl *handler = OVDeviceConnectionManager::shared()->protocolMessageHandler();
        return handler && handler->connectionAccepted();
    };
    OVDocumentSplitViewController::setConnectionHooks(connection);

    OVSynchronizeDocuments::ServerStatusHooks statusHooks;
    statusHooks.lastServerStatus = []() -> std::optional<OVSynchronizeDocuments::ServerStatusHooks::Counts> {
        const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
        if (!status)
            return std::nullopt;
        OVSynchronizeDocuments::ServerStatusHooks::Counts counts;
        counts.uploadLogs = status->uploadLogs();
        counts.newContent = status->newContentLibrary() + status->newContentNotices() + status->newContentCrewMemo();
        counts.newContentLibrary = status->newContentLibrary();
        return counts;
    };
    // Called from the documentation's store queue.
    statusHooks.resetNewContent = [] {
        changeLastServerStatus([](OVServerStatus &status) {
            status.setNewContentLibrary(0);
            status.setNewContentNotices(0);
            status.setNewContentCrewMemo(0);
        });
    };
    OVSynchronizeDocuments::setServerStatusHooks(statusHooks);
    // The module turns the home strip to its widget when a synchronisation ends; it asks the
    // widget's delegate, whichever strip shows the widget.
    OVModuleDocumentation::setBringWidgetToFront([](QObject *object) {
        auto *widget = qobject_cast<OVWidgetViewController *>(object);
        if (widget && widget->delegate())
            widget->delegate()->bringToFront(widget);
    });

    // The documentation's own screens: its folder pane, versions screen, tiles' rings and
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
    OVDocumentPaneScreens::setContextMenuHandlerMaker(OVDocumentModuleKind::notices, [] {
        return std::unique_ptr<OVContextMenuDocumentHandler>(std::make_unique<OVContextMenuNoticeHandler>());
    });
    OVDocumentPaneScreens::setContextMenuHandlerMaker(OVDocumentModuleKind::memo, [] {
        return std::unique_ptr<OVContextMenuDocumentHandler>(std::make_unique<OVContextMenuMemoHandler>());
    });
    OVDocumentPaneScreens::setSortControllerMaker(OVDocumentModuleKind::confirmation, [](QObject *parent) -> OVDocumentsSortController * {
        return new OVConfirmationsSortController(parent);
    });
}

// Floor 8: the news read the stored server status's messages and reset its news-ticker count.
void fillNewsSeams()
{
    OVNewsSyncHooks::shared().lastStatusMessages = []() -> std::optional<QList<OVStatusMessage>> {
        const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
        if (!status)
            return std::nullopt;
        return status->statusMessages();
    };
    OVNewsSyncHooks::shared().resetNewsTickerNewContent = [] {
        OVDispatch::async([] {
            if (!OVPreferences::sharedInstance()->checkServerStatusEnabled())
                return;
            std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
            if (!status)
                return;
            status->setNewContentNewsTicker(0);
            OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
        });
    };
}

// Floor 9: the briefing module reads and resets the stored server status's count of new
// briefings; its list offers the hand-over screens above it.
void fillBriefingSeams()
{
    OVBriefingSyncHooks &hooks = OVBriefingSyncHooks::shared();
    hooks.tlc = [] { return OVEnvironmentVars::tlc().value_or(QString()); };
    hooks.newContentBriefing = [] { return lastServerStatusCount(&OVServerStatus::newContentBriefing).value_or(0); };
    hooks.resetNewContentBriefing = [] {
        std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
        if (!status)
            return false;
        status->setNewContentBriefing(0);
        OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
        return true;
    };
    BriefingListViewController::setHooks(OVBriefingListPresenters::hooks());
}

// Floor 9: the web links read and reset the stored server status's count of new links, open
// their "Sync Links" link as the app opens its URLs and title their tab.
void fillWeblinksSeams()
{
    OVWeblinksHooks &hooks = OVWeblinksHooks::shared();
    hooks.newContentWebLinks = [] { return lastServerStatusCount(&OVServerStatus::newContentWebLinks); };
    hooks.resetNewContentWebLinks = [] { changeLastServerStatus([](OVServerStatus &status) { status.setNewContentWebLinks(0); }); };
    hooks.openURL = &openAppURL;
    hooks.environmentValueForDictionaryPath = [](const QString &path) { return OVEnvironmentVars::environmentValueForDictionaryPath(path); };
    // Through the app's one way out to the desktop, which opens no local file.
    hooks.openExternalURL = &openExternalURL;
    hooks.setWebTabTitle = [](const QString &title) {
        OVModule *module = OVModuleManager::sharedModuleManager()->moduleByName(QStringLiteral("moduleWebInterface"));
        if (QObject *item = module ? module->tabItem() : nullptr)
            item->setProperty("title", title);
    };
    hooks.webTabTitle = []() -> QString {
        OVModule *module = OVModuleManager::sharedModuleManager()->moduleByName(QStringLiteral("moduleWebInterface"));
        QObject *item = module ? module->tabItem() : nullptr;
        return item ? item->property("title").toString() : QString();
    };
    hooks.synchronization = &synchronization;
    hooks.synchronizeModulesByName = &synchronizeModulesByName;
    hooks.isDeviceConnected = &crewDeviceConnected;
}

// Floor 10: the transfer area's screens name their tab after the module, pull through the
// synchronisation run and open their files in the app's viewers; files sent into the area are
// kept (and answered) whether or not its tab was opened.
void fillTransferSeams()
{
    OVTransferAreaHooks &hooks = OVTransferAreaHooks::shared();
    hooks.moduleTabTitle = [](const QString &moduleName) {
        OVModule *module = OVModuleManager::sharedModuleManager()->moduleByName(moduleName);
        return module ? module->title() : QString();
    };
    hooks.canSynchronize = [] { return OVSynchronizationManager::shared()->canSynchronizeState() == OVCanSyncStateReady; };
    hooks.synchronizeModules = &synchronizeModulesByName;
    hooks.isSynchronizing = [] { return OVSynchronizationManager::shared()->syncState() == OVSyncStateSynchronizing; };
    hooks.openFileInApp = [](QWidget *presenter, const QString &path) { return OVTransferAreaPresenters::openFile(presenter, path); };
    hooks.isPeerStoreConnected = [] { return OVPeerStoreManager::shared()->peerStoreIsConnected(); };
    hooks.showPeerStorePeers = [](QWidget *presenter) {
        if (OVNavigationController *navigation = OVTransferAreaPresenters::navigationControllerOf(presenter)) {
            // The split view hides the stack's bar under its own; the list needs it for the way back.
            navigation->setNavigationBarHidden(false);
            navigation->pushViewController(new OVPeerStorePeersTableViewController, true);
        }
    };
    hooks.showBackup = [](QWidget *presenter) {
        auto *backup = new OVBackupViewController;
        backup->setObjectName(QStringLiteral("transferBackupScreen"));
        OVUIUtilities::showControllerAsFormSheet(backup, presenter);
    };
    // A test's own taker stays.
    if (!OVProtocolFileTakers::hasTaker(QStringLiteral("transfer")))
        OVProtocolFileTakers::setTaker(QStringLiteral("transfer"), &OVTransferReceivedFile::takeProtocolFile);
}

// Floor 10: the second-generation checker's modules, each with a new synchronizer per check and
// the badge number its parse step stores, and the status messages of every check; the
// first-generation run's menu XML and confirmations; the synchronise panel's way to the modules
// and the window's web-interface and home tabs.
void fillSyncSeams()
{
    // The synchronizer of the latest web-link check, whose answer gives the badge number.
    auto weblinkCheck = std::make_shared<std::shared_ptr<OVWeblinkSynchronizer>>();
    OVServerStatusManager20::shared()->setModules({
        {QStringLiteral("moduleBriefing"), [] { return std::make_shared<OVBriefingSynchronizer>(); },
         [] { return OVPreferences::sharedInstance()->checkServerStatusNewBriefingCount(); }},
        // The news metadata only; the files come with a synchronisation.
        {QStringLiteral("moduleHome"), []() -> std::shared_ptr<OVSynchronizer> {
             if (!OVPreferences::sharedInstance()->newsticker20Enabled())
                 return nullptr;
             return std::make_shared<OVNewsSynchronizer>();
         },
         [] {
             OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
             return context ? CoreDataHelper::countNewsMissing(context) : qint64(0);
         }},
        // The web links are only asked whether they changed; the tab's synchronisation fetches them.
        // A check that failed leaves the stored count.
        {QStringLiteral("moduleWebInterface"), [weblinkCheck]() -> std::shared_ptr<OVSynchronizer> {
             auto synchronizer = std::make_shared<OVWeblinkSynchronizer>();
             synchronizer->setChecksChangesOnly(true);
             *weblinkCheck = synchronizer;
             return synchronizer;
         },
         [weblinkCheck] {
             if (*weblinkCheck)
                 if (const std::optional<qint64> count = (*weblinkCheck)->checkedNewContent())
                     return *count;
             const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
             return status ? status->newContentWebLinks() : qint64(0);
         }},
    });
    // The status messages of every check, and the count of new ones for the record.
    OVStatusMessagesSynchronizer::forgetReleaseIDAtEverySignOut();
    OVServerStatusManager20::shared()->setStatusMessages([] { return std::make_shared<OVStatusMessagesSynchronizer>(); },
                                                         [] {
                                                             OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
                                                             return context ? CoreDataHelper::countNewMessages(context) : qint64(0);
                                                         });
    // The first-generation run fetches the menu XML on a thread of its own; its confirmation step
    // sends what the crew confirmed.
    OVSynchronization::setMenuXMLLoader([] {
        OVMenuXMLUpdate update;
        update.updateMenuXMLSynchronously();
        return update.error();
    });
    OVSynchronization::setConfirmationsModuleProvider(
        []() -> OVSynchronizeModule * { return OVSynchronizeConfirmations::sharedOVSynchronizeConfirmations(); });

    OVSynchronizePanelServices &panel = OVSynchronizePanelServices::shared();
    panel.synchronizeModuleNameOfModule = [](const QString &moduleName) -> QString {
        OVModule *module = OVModuleManager::sharedModuleManager()->moduleByName(moduleName);
        OVSynchronizeModule *synchronizeModule = module ? module->synchronizeModule() : nullptr;
        return synchronizeModule ? synchronizeModule->name() : QString();
    };
    panel.webInterfaceTabTitle = []() -> QString {
        SceneDelegate *scene = firstScene();
        OVTabBarItem *item = scene ? scene->webInterfaceTabBarItem() : nullptr;
        return item ? item->title() : QString();
    };
    panel.switchToWebInterfaceTab = [] {
        SceneDelegate *scene = firstScene();
        if (OVTabBarItem *item = scene ? scene->webInterfaceTabBarItem() : nullptr)
            scene->switchToTab(item);
    };
    panel.clearHomeTabBadge = [] {
        SceneDelegate *scene = firstScene();
        if (OVTabBarItem *item = scene ? scene->homeTabBarItem() : nullptr)
            item->setBadgeValue(QString());
    };
}

// Floor 11: the store's way to the radio session, TCP mode and the receiver of store packages, the
// makers of its full collection managers, and the briefing page's hand-over entries.
void fillStoreSeams()
{
    // The one instance, for the life of the process.
    static OVPeerStoreTransferHooks hooks;
    OVPeerStoreManager::setHooks(&hooks);
    OVPeerStoreCollectionMakers &makers = OVPeerStoreCollectionMakers::shared();
    makers.makeBriefingManager = OVPeerStoreCollectionManager::factoryOf<OVPeerStoreBriefingManager>();
    makers.makeBriefingDocumentManager = OVPeerStoreCollectionManager::factoryOf<OVPeerStoreBriefingDocumentManager>();
    makers.makeArincDocumentManager = OVPeerStoreCollectionManager::factoryOf<OVPeerStoreArincDocumentManager>();
    makers.makeArincDocumentXMLManager = OVPeerStoreCollectionManager::factoryOf<OVPeerStoreArincDocumentXMLManager>();
    makers.makeBriefingTransferManager = [](OVPeerStore *peerStore) -> std::unique_ptr<OVPeerStoreBriefingTransfers> {
        return std::make_unique<OVPeerStoreBriefingTransferManager>(peerStore);
    };
    // The briefing page's hand-over entries lead to the store's transfer or a device's connection.
    OVBriefingPageTransferMenu::install(&OVPeerStoreBriefingTransferMenuItems::briefingPageItems, &OVPeerStoreBriefingTransferMenuItems::performBriefingPageItem);
    OVPeerStoreBriefingTransferManager::setTargetPickerPresenter([](OVPeerStoreBriefingTransferManager *manager, QWidget *from) {
        auto *picker = new OVPeerStoreBriefingTransferPeersTableViewController;
        picker->setTransferManager(manager);
        if (!picker->showFrom(from))
            delete picker;
    });
}

// Floor 12: the eForms read and reset the stored server status's count of new eForms.
void fillEFormsSeams()
{
    OVEFormsSyncHooks &eForms = OVEFormsSyncHooks::shared();
    eForms.lastServerStatus = []() -> std::optional<OVEFormsSyncHooks::ServerStatusCounts> {
        const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
        if (!status)
            return std::nullopt;
        return OVEFormsSyncHooks::ServerStatusCounts{status->uploadLogs(), status->newContentEForms()};
    };
    eForms.resetNewContentEForms = [] { changeLastServerStatus([](OVServerStatus &status) { status.setNewContentEForms(0); }); };
    // The eForms list reaches the module's indexer and the synchronisation through these.
    eReportingViewController::setReindexHandler([] {
        OVModule *module = OVModuleManager::sharedModuleManager()->moduleByName(QStringLiteral("moduleEReporting"));
        OVModuleIndexer *indexer = module ? module->moduleIndexer() : nullptr;
        if (indexer && indexer->indexState() != OVModuleIndexer::Indexing)
            indexer->startIndexing();
    });
    eReportingViewController::setCanSynchronizeStateProvider([] { return OVSynchronizationManager::shared()->canSynchronizeState(); });
    eReportingViewController::setSynchronizationProvider(&synchronization);
    eReportingViewController::setSynchronizeModulesStarter(&synchronizeModulesByName);
}

// Floor 13: a configuration link that moves a signed-in session signs out as the Logout does.
void fillAppCoreSeams()
{
    OVAppURLHandler::setSignOut([](std::function<void(bool)> done) { OVUserInfoViewController::signOut(std::move(done)); });
}

// Floor 14: Quit (Ctrl+Q, the actions' entry) leaves the event loop as SIGTERM does; queued, so
// that the click or key that asked has been handled first.
void fillShellSeams()
{
    SceneDelegate::setQuitHandler([] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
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
    // Owned by the screens' services: the forwarding ends when either side goes.
    OVSignInScreenServices *services = OVSignInScreenServices::shared();
    QObject::connect(OVSynchronizationManager::shared(), &OVSynchronizationManager::syncStateChanged, services,
                     &OVSignInScreenServices::syncStateChanged, Qt::UniqueConnection);
    // A run that ended as an authentication failure (905, 906, 908, a token refused after its
    // renewal) asks for the login screen, for the same user with the password to type again;
    // the run's end is told in the snackbar. The window owns the connections, so they go with it.
    QObject::connect(OVSynchronizationManager::shared(), &OVSynchronization::loginScreenRequested, window, [] {
        OVLoginViewController::displayLoginForRefusedCredentials(OVSynchronizationManager::shared()->error(), {});
    });
    QPointer<QWidget> snackbarWindow(window);
    QObject::connect(OVSynchronizationManager::shared(), &OVSynchronization::snackbarRequested, window,
                     [snackbarWindow](const QString &text) {
                         if (snackbarWindow)
                             OVUIUtilities::showSnackbarOnViewController(snackbarWindow, text);
                     });
    // At every sign-out what the modules' own clean-up leaves of the user goes too, while the window lives.
    OVSignOutCleanUp::observe(window);
}
