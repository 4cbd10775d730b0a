#include "shell/OVAppRoot.h"

#include "appcore/OVStartUpSteps.h"
#include "appcore/OrvantaAppDelegate.h"
#include "authentication/OVAuthenticationController.h"
#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "documentation/screens/download/OVDocumentGridDownloadViewController.h"
#include "documentation/screens/favorites/OVFavoritesViewController.h"
#include "documentation/screens/folders/OVFolderViewController.h"
#include "documentation/screens/versions/DetailDocumentViewController.h"
#include "epub/screens/OVBookReader.h"
#include "home/screens/OVHomeContextMenuHandlers.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "module/OVSyncState.h"
#include "network/OVLogger.h"
#include "network/OVRequestBuilder.h"
#include "pdf/Cache/PVCache.h"
#include "platform/application/OVUserNotificationCenter.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "shell/OVBookReaderShellHooks.h"
#include "shell/OVCustomTabGroupAction.h"
#include "shell/OVDiagnosticsShellHooks.h"
#include "shell/OVMessageBoxAlertPresenter.h"
#include "shell/OVSynchronizeShellHooks.h"
#include "shell/OVTabBarItem.h"
#include "shell/SceneDelegate.h"
#include "shell/SceneDelegateWrapper.h"
#include "sync/OVSynchronizationManager.h"
#include "transfer/area/OVTransferURLHandler.h"
#include "transfer/area/screens/OVFilePickerViewController.h"
#include "transfer/devices/screens/OVDeviceTransferScreenPresenter.h"
#include "ui/OVAppStyle.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QVariantMap>

OVAppRoot::OVAppRoot(QObject *parent) : QObject(parent)
{
    installSeams();
}

OVAppRoot::~OVAppRoot()
{
    shutDown();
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
void OVAppRoot::installSeams()
{
    // Start-up creates the user session here; it installs itself as the transfer layer's
    // credentials.
    OVAppCoreServices::current().configureCredentialsItems = [] {
        OVAuthenticationController::sharedAuthenticationController()->configureCredentialsItems();
    };
    // Connection id: the first generation's menu requests carry the usage log's connection id.
    OVRequestBuilder::setConnectionIDProvider([] { return OVLogger::sharedLogger()->connectionID(); });
    m_alertPresenter = std::make_unique<OVMessageBoxAlertPresenter>();
    OVAlertPresenter::setCurrent(m_alertPresenter.get());
    m_deviceTransferPresenter = std::make_unique<OVDeviceTransferScreenPresenter>();
    OVDeviceTransferPresenter::setCurrent(m_deviceTransferPresenter.get());
    // Quit (Ctrl+Q, the actions' entry) leaves the event loop as SIGTERM does; queued, so that the
    // click or key that asked has been handled first.
    SceneDelegate::setQuitHandler([] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    // A context menu asks whether the shared synchronisation runs.
    OVContextMenuController::setSynchingProvider(
        [] { return OVSynchronizationManager::shared()->syncState() == OVSyncStateSynchronizing; });
}

void OVAppRoot::installScreenSeams()
{
    // None of this lays out text, so none of it waits for the font worker (the scene waits before
    // its first text): the theme tables (a file read), the synchronisation manager the sign-in
    // hooks follow, and the app's look (style, tap-sized controls, body text size) before the
    // first widget.
    OVThemeManager::sharedThemeManager();
    OVSynchronizationManager::shared();
    OVAppStyle::install();
    OVCustomTabGroupAction::installKitPresenters();
    // Settings, system information and bug report in place of the placeholders.
    OVDiagnosticsShellHooks::install();
    OVSynchronizeShellHooks::install();
    // The transfer-area file picker that pages open over the bridge.
    OVFilePickerViewController::installForPages();
    // The documentation split screen's folder pane, versions screen and download list; the star
    // of every split screen's bar opens the favourites popover.
    OVFolderViewController::registerAsFolderScreen();
    DetailDocumentViewController::registerAsVersionsScreen();
    OVDocumentGridDownloadViewController::registerAsDownloadList();
    OVFavoritesViewController::registerAsSplitViewFavorites();
    // The notices, memo and confirmation tabs' own document menus and sort columns.
    OVHomeDocumentScreenParts::install();
    // ePub versions of the documentation tabs open in the app's book reader.
    OVBookReader::registerAsDocumentBookOpener();
    OVBookReaderShellHooks::install();
    // A module brings its own tab to the front (a favourite or a link it opens) through the shell.
    OVAppCoreServices::current().switchToModuleTab = [](OVModule *module) {
        if (module)
            SceneDelegateWrapper::shared()->switchToItem(qobject_cast<OVTabBarItem *>(module->tabItem()));
    };
}

void OVAppRoot::readStartUpFilesAhead()
{
    // In the order the start reads them: the settings, their defaults, the operator's
    // configuration, the themes' colours, the icons' names, the bundle's information.
    OVPropertyList::readAhead(QStringList{OVUserDefaults::standardStorePath(), OVPreferences::rootSettingsPlistPath(),
                                          OVPreferences::globalConfigPath(), OVThemeManager::themeTablePath()}
                              + OVUIUtilities::iconTablePaths() + QStringList{OVBundle::infoDictionaryPath()});
}

void OVAppRoot::prepareLaunch()
{
    if (m_launchPrepared)
        return;
    m_launchPrepared = true;
    // The first screen is on its way from here: what the launch starts in the background (the
    // battery watch of the application object among it) waits until it has painted.
    OVFirstPaintGate::awaitFirstPaint();
    // An existing store file opens on a worker from here (its place is in the settings file,
    // which is only read for it); the core takes it when it opens the store.
    OVPersistency::sharedPersistency()->openStoreAhead();
    // A first launch sets up some fifty settings, the start-up a few more: one synced write of
    // the file, once the first screen is on it, instead of one before it and one more inside it.
    m_startUpWrites = std::make_unique<OVUserDefaults::WriteBatch>(OVUserDefaults::standardUserDefaults());
    OVFirstPaintGate::runAfterFirstPaint(this, [this] { m_startUpWrites.reset(); });
    // The settings are read from here on (the store's place is among them): a first launch's
    // store is made on a worker while the delegate launches and the scene is built, and its
    // folders on another.
    OVPersistency::sharedPersistency()->createStoreAhead();
    m_foldersAhead = std::jthread([] { OVPathUtilities::createOrvantaFolders(); });
}

void OVAppRoot::start(const OVLaunchRequest &launch)
{
    prepareLaunch();
    OrvantaAppDelegate *delegate = OrvantaAppDelegate::shared();
    OVUserNotificationCenter::currentNotificationCenter()->setDelegate(delegate);
    delegate->didFinishLaunching();
    OVStartUpSteps::mark("delegate");

    // The window shows the splash at once; start-up runs queued behind it, then the first link
    // that came with the launch.
    m_scene = std::make_unique<SceneDelegate>();
    m_scene->sceneWillConnectToSession();
    OVStartUpSteps::mark("scene");
    for (const QString &link : launch.links)
        m_scene->scheduleOpenURL(QUrl(link));
    openFiles(launch.files, launch.sourceApplication);
}

void OVAppRoot::openLink(const QString &link)
{
    if (!m_scene)
        return;
    raiseWindow();
    m_scene->sceneOpenURLContexts({QUrl(link)});
}

void OVAppRoot::openFiles(const QStringList &files, const QString &sourceApplication)
{
    if (!m_scene || files.isEmpty())
        return;
    raiseWindow();
    QVariantMap options;
    if (!sourceApplication.isEmpty())
        options.insert(OVTransferURLHandler::sourceApplicationOptionKey(), sourceApplication);
    for (const QString &file : files)
        m_scene->scheduleOpenURL(QUrl::fromLocalFile(file), options);
}

QMainWindow *OVAppRoot::window() const
{
    return m_scene ? m_scene->window() : nullptr;
}

void OVAppRoot::raiseWindow()
{
    QMainWindow *mainWindow = window();
    if (!mainWindow)
        return;
    mainWindow->raise();
    // The app's own alerts and sheets stay above the window they belong to, and the one the crew
    // must answer keeps the keyboard: a window raised over them would take every click.
    QWidget *answer = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == mainWindow || !top->isVisible() || !top->isWindow())
            continue;
        const Qt::WindowType type = top->windowType();
        if (type != Qt::Dialog && type != Qt::Sheet && !top->isModal())
            continue;
        top->raise();
        if (top->isModal())
            answer = top;
    }
    if (QWidget *modal = QApplication::activeModalWidget())
        answer = modal;
    (answer ? answer : static_cast<QWidget *>(mainWindow))->activateWindow();
}

void OVAppRoot::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    if (m_foldersAhead.joinable())
        m_foldersAhead.join();
    // A quit before the first paint, or one right behind it (the gate stays shut for it), still
    // writes what the start-up set.
    m_startUpWrites.reset();
    // Pages still rendering end before their documents and the window go; queued ones are dropped.
    if (!PVCache::settleForExit(5000))
        OVLog::warning(QStringLiteral("Page renders still running at exit"));
    // Work still running on workers (a seed, a save) ends before what it uses is torn down.
    if (!OVOperationQueue::waitForExecutingOperations(5000))
        OVLog::warning(QStringLiteral("Background work still running at exit"));
    m_scene.reset();
    if (OVAlertPresenter::current() == m_alertPresenter.get())
        OVAlertPresenter::setCurrent(nullptr);
    if (OVDeviceTransferPresenter::current() == m_deviceTransferPresenter.get())
        OVDeviceTransferPresenter::setCurrent(nullptr);
    OVAppCoreServices::current().configureCredentialsItems = nullptr;
    OVContextMenuController::setSynchingProvider(nullptr);
    SceneDelegate::setQuitHandler({});
    OVRequestBuilder::setConnectionIDProvider({});
}

QStringList OVAppRoot::emptySeams()
{
    return OVSeams::emptyNames();
}

QList<OVSeams::Seam> OVAppRoot::seams()
{
    return OVSeams::all();
}
