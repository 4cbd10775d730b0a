#include "shell/SceneDelegate.h"

#include "appcore/OVAppURLHandler.h"
#include "appcore/OVModuleManager.h"
#include "appcore/OVOrvantaAppCore.h"
#include "appcore/OVStartUpSteps.h"
#include "appcore/OrvantaAppDelegate.h"
#include "authentication/OVPermissionManager.h"
#include "chat/screens/OVPeerStoreChatViewFactory.h"
#include "core/OVBundle.h"
#include "core/OVDeviceLinkNames.h"
#include "core/OVLocalized.h"
#include "model/Favorite.h"
#include "model/OVPersistency.h"
#include "core/OVAppCoreServices.h"
#include "module/OVModule.h"
#include "module/OVModuleFavoritesHandlerProtocol.h"
#include "module/OVModuleRootControllerProtocol.h"
#include "module/OVModuleURLHandler.h"
#include "module/OVServerStatusNames.h"
#include "module/OVSyncState.h"
#include "platform/application/OVApplication.h"
#include "platform/application/OVFontConfigurationLoader.h"
#include "platform/application/OVUserNotificationCenter.h"
#include "platform/application/OVWindowBuffer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVLoggerProvider.h"
#include "preferences/OVPreferences.h"
#include "shell/DeclarativeTabViewWrapper.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "shell/OVAppRoot.h"
#include "shell/OVLongPressGestureRecognizer.h"
#include "shell/OVSplashScreenViewController.h"
#include "shell/OVTabBar.h"
#include "shell/OVTabBarController.h"
#include "shell/OVTabBarItem.h"
#include "shell/SceneDelegateWrapper.h"
#include "shell/OVTabManager.h"
#include "store/OVPeerStoreManager.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "sync/OVDataSeedManager.h"
#include "sync/OVSynchronizationManager.h"
#include "transfer/area/OVTransferURLHandler.h"
#include "ui/OVConnectedCircleView.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVAppStyle.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <cstdio>
#include <ctime>
#include <utility>

namespace {

// Sent to the delegate right behind the first screen's paint.
QEvent::Type firstScreenPaintedEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QList<SceneDelegate *> &liveDelegates()
{
    static QList<SceneDelegate *> delegates;
    return delegates;
}

// What each module gets besides its tab item and root screen, in the order they are bound.
enum class HandlerBinding {
    None,
    Root,            // the root screen when it is such a handler, else none
    Transfer,        // a new transfer-area handler
    ExistingGetRoot, // the module's own handlers are told the root screen
};

struct BindingRow
{
    const char *moduleName;
    qint64 tag;
    const char *tabId;
    HandlerBinding favoritesHandler;
    HandlerBinding urlHandler;
};

using B = HandlerBinding;
const BindingRow bindingRows[] = {
    {"moduleHome", 1, "home", B::None, B::Root},
    {"moduleBriefing", 2, "briefing", B::Root, B::None},
    {"moduleDocumentation", 3, "documentation", B::ExistingGetRoot, B::ExistingGetRoot},
    {"moduleEReporting", 4, "eForms", B::Root, B::Root},
    {"moduleApplications", 5, "applications", B::Root, B::None},
    {"moduleNotices", 6, "notices", B::ExistingGetRoot, B::ExistingGetRoot},
    {"moduleMemo", 10, "memo", B::ExistingGetRoot, B::ExistingGetRoot},
    {"moduleConfirmation", 7, "confirmation", B::Root, B::None},
    {"moduleTransfer", 8, "transfer", B::Root, B::Transfer},
    {"moduleWebInterface", 9, "webInterface", B::Root, B::Root},
};

const BindingRow *sceneBindingRowOfModule(const QString &moduleName)
{
    for (const BindingRow &row : bindingRows) {
        if (moduleName == QLatin1String(row.moduleName))
            return &row;
    }
    return nullptr;
}

}

SceneDelegate::SceneDelegate(QObject *parent) : QObject(parent)
{
    liveDelegates().append(this);
}

SceneDelegate::~SceneDelegate()
{
    liveDelegates().removeAll(this);
    // A window gone before it painted paints no more: what waited for it goes ahead.
    if (m_awaitingFirstPaint && !m_firstScreenPainted && OVFirstPaintGate::isWaiting())
        OVFirstPaintGate::firstPaintDone();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    for (int token : std::as_const(m_observerTokens))
        OVNotificationCenter::defaultCenter()->removeObserver(token);
    delete m_longPressRecognizer;
    if (m_tabbarController && !m_tabbarController->parent())
        delete m_tabbarController.data();
    // The window and its children send events while they are destroyed; this delegate is half
    // gone itself and its filter would read the half-destroyed window.
    for (QObject *watched : {static_cast<QObject *>(m_window.data()), static_cast<QObject *>(m_splash.data()),
                             static_cast<QObject *>(m_firstScreen.data())})
        if (watched)
            watched->removeEventFilter(this);
    delete m_window.data();
}

QList<SceneDelegate *> SceneDelegate::allSceneDelegates()
{
    return liveDelegates();
}

void SceneDelegate::sceneWillConnectToSession(const QList<QUrl> &urlContexts)
{
    OV_ASSERT_MAIN_THREAD();
    // None of this lays out text, so none of it waits for the font worker (the scene waits before
    // its first text): the theme tables (a file read), the synchronisation manager the window's
    // seams follow, and the app's look (style, tap-sized controls, body text size) before the
    // first widget; then what every floor waits for, from the app's root.
    OVThemeManager::sharedThemeManager();
    OVSynchronizationManager::shared();
    OVAppStyle::install();
    OVAppRoot::fillSeams();
    configureTabBarController();
    OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
    applyInterfaceStyle();

    // Background work of start-up waits for the tab shell's first paint from here on.
    OVFirstPaintGate::awaitFirstPaint();
    m_awaitingFirstPaint = true;
    const bool showsSplash = startUpShowsSplash();

    m_window = new QMainWindow;
    m_window->setObjectName(QStringLiteral("mainWindow"));
    m_window->setWindowTitle(QStringLiteral("Orvanta"));
    m_window->setMinimumSize(640, 480);
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        // The offscreen platform's screen is a made-up 800 x 600 that bounds nothing.
        const QRect freeArea = screen && QGuiApplication::platformName() != QLatin1String("offscreen") ? screen->availableGeometry()
                                                                                                        : QRect();
        const WindowPlacement placement =
            windowPlacement(OVUserDefaults::standardUserDefaults()->dictionaryForKey(windowSizeKey()), freeArea);
        if (placement.placed)
            m_window->setGeometry(placement.geometry);
        else
            m_window->resize(placement.geometry.size());
        if (placement.maximized)
            m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    }
    m_quitAction = new QAction(OVLocalizedString("Quit"), m_window);
    m_quitAction->setObjectName(QStringLiteral("quitAction"));
    m_quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quitAction->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_quitAction, &QAction::triggered, this, [] { requestQuit(); });
    m_window->addAction(m_quitAction);
    m_window->installEventFilter(this);
    m_windowSizeTimer = new QTimer(this);
    m_windowSizeTimer->setSingleShot(true);
    m_windowSizeTimer->setInterval(300);
    connect(m_windowSizeTimer, &QTimer::timeout, this, &SceneDelegate::storeWindowSize);
    if (showsSplash) {
        waitForTheFonts();
        m_splash = new OVSplashScreenViewController;
        m_splash->setLogMessage(OVLocalizedString("Starting.."));
        m_window->setCentralWidget(m_splash);
        m_splash->installEventFilter(this);
    }
    // The passcode gate and the single sign-on screens go over this window.
    OVAppRoot::fillWindowSeams(m_window);
    if (showsSplash) {
        m_window->show();
    } else {
        // No splash: the window is shown once, with the tab shell in it (one paint round, not two).
        queueStartUp();
    }

    // The connected-state circles of the kit follow every kind of peer: the peer store's, the
    // radio session's and the device connected by TCP. The notifications may come from any
    // thread: they only schedule a count on the main queue.
    const auto feedConnectedCircles = [] {
        int count = OVPeerStoreManager::shared()->connectedPeersCount();
        count += int(OVMultiPeerHandler::shared()->connectedPeersDict().size());
        if (OVDeviceConnectionManager::shared()->isTCPConnected())
            ++count;
        OVConnectedCircleView::setConnectedPeersCount(count);
    };
    feedConnectedCircles();
    m_connections.append(connect(OVPeerStoreManager::shared(), &OVPeerStoreManager::connectedPeersCountChanged, this,
                                 [feedConnectedCircles](int) { feedConnectedCircles(); }));
    for (const QString &name : {OVDeviceLinkNames::peerSessionDidChangeStateNotification(), OVDeviceLinkNames::tcpDidConnectNotification(),
                                OVDeviceLinkNames::tcpLostConnectionNotification()}) {
        QPointer<SceneDelegate> feeder(this);
        m_observerTokens.append(OVNotificationCenter::defaultCenter()->addObserver(this, name, [feeder, feedConnectedCircles](const OVNotification &) {
            OVDispatch::async([feeder, feedConnectedCircles] {
                if (feeder)
                    feedConnectedCircles();
            });
        }));
    }

    QPointer<SceneDelegate> self(this);
    m_observerTokens.append(OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [self](const OVNotification &notification) {
            if (self)
                self->receiveColorSchemeChangedNotification(notification);
        }));
    // The start-up step blocks the main thread for a while: it waits for the splash's first paint,
    // or, where the window never paints (no screen to show it on), for a second at most.
    QTimer::singleShot(1000, this, [self] {
        if (self)
            self->queueStartUp();
    });
    if (!urlContexts.isEmpty())
        scheduleOpenURL(urlContexts.first());
}

void SceneDelegate::waitForTheFonts()
{
    // Everything before laid out no text: the worker read the font configuration meanwhile, and
    // fills the font database from it (a text laid out before it is done waits for it). Once per
    // start (a start with the splash comes here twice).
    if (m_fontsAwaited)
        return;
    m_fontsAwaited = true;
    OVFontConfigurationLoader::waitUntilLoaded();
    OVThemeFonts::configureFamilySubstitutes();
    OVStartUpSteps::mark("fonts");
}

bool SceneDelegate::startUpShowsSplash() const
{
    // A new version or a changed app may migrate the store for a while, and the passcode gate goes
    // over the window before anything else: those starts show the splash at once. Any other start
    // draws the tab shell straight away, a first launch among them: its store is made ahead on a
    // worker (or taken ready-made) and its seed waits for the first paint, so it has nothing long
    // to cover.
    const OVAppUpdateState state = appUpdateState();
    return state == OVAppUpdateState::newVersion || state == OVAppUpdateState::bundleChanged
        || OVPreferences::sharedInstance()->isPasscodeEnabled();
}

void SceneDelegate::queueStartUp()
{
    if (m_startUpQueued || m_startUpBegun)
        return;
    m_startUpQueued = true;
    QPointer<SceneDelegate> self(this);
    OVDispatch::async([self] {
        if (self && !self->m_startUpBegun)
            self->performStartUp();
    });
}

bool SceneDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_splash && event->type() == QEvent::Paint) {
        // Queued behind this paint: the splash reaches the screen before start-up blocks.
        queueStartUp();
    } else if (watched == m_firstScreen && event->type() == QEvent::Paint && !m_firstScreenPaintQueued) {
        // Posted behind this paint, so that the whole window is painted and flushed first, and
        // ahead of the work posted before the paint (rows that arrived meanwhile, say): that work
        // belongs to the frames after the first one.
        m_firstScreenPaintQueued = true;
        m_firstScreen->removeEventFilter(this);
        QCoreApplication::postEvent(this, new QEvent(firstScreenPaintedEventType()), Qt::HighEventPriority);
    } else if (watched == m_window && event->type() == QEvent::Resize) {
        placeChatButton();
        if (m_windowSizeTimer && !m_window->isMinimized() && !m_window->isFullScreen())
            m_windowSizeTimer->start();
    }
    return QObject::eventFilter(watched, event);
}

void SceneDelegate::customEvent(QEvent *event)
{
    if (event->type() == firstScreenPaintedEventType())
        firstScreenDidPaint();
    else
        QObject::customEvent(event);
}

SceneDelegate::WindowPlacement SceneDelegate::windowPlacement(const QVariantMap &kept, const QRect &freeArea)
{
    const QSize size(kept.value(QStringLiteral("width")).toInt(), kept.value(QStringLiteral("height")).toInt());
    const bool isKept = size.width() >= 640 && size.height() >= 480;
    if (freeArea.isEmpty())
        return {QRect(QPoint(0, 0), isKept ? size : defaultWindowSize()), false, false};
    if (!isKept)
        return {freeArea, true, true};
    const QSize bounded = size.boundedTo(freeArea.size());
    QRect geometry(QPoint(0, 0), bounded);
    geometry.moveCenter(freeArea.center());
    return {geometry, false, true};
}

namespace {

std::function<void()> &sceneQuitHandler()
{
    static std::function<void()> handler;
    return handler;
}

}

void SceneDelegate::requestQuit()
{
    if (const auto &handler = sceneQuitHandler()) {
        handler();
        return;
    }
    OVLog::warning(QStringLiteral("Quit asked for, but no quit handler is installed"));
}

bool SceneDelegate::hasQuitHandler()
{
    return bool(sceneQuitHandler());
}

void SceneDelegate::setQuitHandler(std::function<void()> handler)
{
    sceneQuitHandler() = std::move(handler);
}

void SceneDelegate::storeWindowSize()
{
    if (!m_window)
        return;
    const QSize size = m_window->size();
    OVUserDefaults::standardUserDefaults()->setObject(
        QVariantMap{{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}}, windowSizeKey());
}

void SceneDelegate::sceneOpenURLContexts(const QList<QUrl> &urlContexts)
{
    OV_ASSERT_MAIN_THREAD();
    if (!urlContexts.isEmpty())
        scheduleOpenURL(urlContexts.first());
}

void SceneDelegate::configureTabBarController()
{
    m_tabbarController = MainWindowViewControllerFactory::makeMainTabBarController();
    m_tabbarController->setDelegate(this);
    connect(m_tabbarController, &OVTabBarController::tabBuilt, this, &SceneDelegate::bindModuleToTab);
    for (QWidget *controller : m_tabbarController->viewControllers()) {
        OVTabBarItem *item = OVTabBarItem::tabBarItemOf(controller);
        if (!item)
            continue;
        if (QPointer<OVTabBarItem> *field = itemFieldForTag(item->tag()))
            *field = item;
        m_tabOrder.append(item);
    }
}

QPointer<OVTabBarItem> *SceneDelegate::itemFieldForTag(qint64 tag)
{
    switch (tag) {
    case 1: return &m_homeTabBarItem;
    case 2: return &m_briefingTabBarItem;
    case 3: return &m_documentationTabBarItem;
    case 4: return &m_eReportingTabBarItem;
    case 5: return &m_applicationTabBarItem;
    case 6: return &m_noticesTabBarItem;
    case 7: return &m_confirmationTabBarItem;
    case 8: return &m_transferTabBarItem;
    case 9: return &m_webInterfaceTabBarItem;
    case 10: return &m_memoTabBarItem;
    default: return nullptr;
    }
}

void SceneDelegate::performStartUp()
{
    OV_ASSERT_MAIN_THREAD();
    if (m_startUpBegun)
        return;
    m_startUpBegun = true;
    // What start-up sets lands in the settings file in one write, when it is done.
    const OVUserDefaults::WriteBatch startUpWrites(OVUserDefaults::standardUserDefaults());
    if (m_splash)
        m_splash->removeEventFilter(this);
    Q_EMIT startUpWillBegin();
    OVStartUpSteps::mark("start-up-step");
    const OVAppUpdateState state = appUpdateState();
    OVLoggerProvider::shared()->configureLoggerWithLogLevel(OVLoggerProvider::DefaultLogLevel);
    OVOrvantaAppCore::shared()->configureCore();
    OVStartUpSteps::mark("core");
    // The seed is background work like any other: it starts once the first screen has painted.
    if (state == OVAppUpdateState::firstLaunch)
        OVFirstPaintGate::runAfterFirstPaint(this, [] { OVDataSeedManager().load(); });
    // The tabs and the first screen lay out text from here on.
    waitForTheFonts();
    configureAppModules();
    OVStartUpSteps::mark("tabs-bound");

    OVUserNotificationCenter *notificationCenter = OVUserNotificationCenter::currentNotificationCenter();
    notificationCenter->setDelegate(OrvantaAppDelegate::shared());
    OVFirstPaintGate::runAfterFirstPaint(notificationCenter, [notificationCenter] {
        notificationCenter->requestAuthorization([](bool, std::optional<OVError> error) {
            if (error)
                return;
            OVDispatch::async([] {
                if (OVPreferences::sharedInstance()->pushNotificationsEnabled())
                    OrvantaAppDelegate::shared()->registerForRemoteNotifications();
            });
        });
    });

    QPointer<SceneDelegate> self(this);
    m_connections.append(connect(OVSynchronizationManager::shared(), &OVSynchronizationManager::syncStateChanged, this,
                                 &SceneDelegate::synchronizationStateChanged));
    // The server's permissions switch modules on and off while the app runs.
    m_observerTokens.append(OVNotificationCenter::defaultCenter()->addObserver(
        this, OVPermissionManager::availableModulesDidChangeNotification(), [self](const OVNotification &) {
            if (!self)
                return;
            if (self->m_sidebarShell)
                OVModuleManager::sharedModuleManager()->applyEnabledStatesFromArray(OVPreferences::sharedInstance()->availableModules());
            else
                self->applyAvailableModulesToTabBar();
        }));
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled()) {
        m_observerTokens.append(OVNotificationCenter::defaultCenter()->addObserver(
            this, OVServerStatusNames::serverStatusChangedNotification(), [self](const OVNotification &notification) {
                if (self)
                    self->receiveServerStatusDidChangeNotification(notification);
            }));
    }
    showMainInterface();
    OVStartUpSteps::mark("shown");
    installThemeGesture();
    m_connections.append(connect(OVUserDefaults::standardUserDefaults(), &OVUserDefaults::valueChanged, this,
                                 [self](const QString &key) {
                                     if (self && (key == QLatin1String("peerStoreEnabled")
                                                  || key == QLatin1String("peerStoreChatEnabled")))
                                         self->updateChatButton();
                                 }));
    updateChatButton();
    storeAppVersionStamp();
    m_startUpDone = true;
    OVStartUpSteps::mark("start-up-done");
    OVLog::info(QStringLiteral("Start-up finished, showing the main interface"));
    Q_UNUSED(state);
    // The links that came while the start-up waited, in the order they came.
    const QList<QPair<QUrl, QVariantMap>> waiting = std::exchange(m_urlsAwaitingStartUp, {});
    for (const auto &[url, options] : waiting)
        scheduleOpenURL(url, options);
    Q_EMIT startUpFinished();
}

QString SceneDelegate::buildNumber()
{
    return OVBundle::bundleVersion();
}

std::optional<QDateTime> SceneDelegate::bundleModificationDate()
{
    const QFileInfo info(OVBundle::resourcesFolderPath());
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified().toUTC();
    if (!modified.isValid())
        return std::nullopt;
    // Whole seconds: the stored stamp keeps no fractions, and equal dates must compare equal.
    return QDateTime::fromSecsSinceEpoch(modified.toSecsSinceEpoch(), Qt::UTC);
}

OVAppUpdateState SceneDelegate::appUpdateState() const
{
    const QString build = buildNumber();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QString stored = preferences->currentAppVersion();
    if (stored.isEmpty())
        return OVAppUpdateState::firstLaunch;
    if (stored != build)
        return OVAppUpdateState::newVersion;
    const std::optional<QDateTime> modified = bundleModificationDate();
    if (!modified)
        return OVAppUpdateState::unchanged;
    const QDateTime storedDate = preferences->appFileModificationDate();
    if (storedDate.isValid() && storedDate.toSecsSinceEpoch() == modified->toSecsSinceEpoch())
        return OVAppUpdateState::unchanged;
    return OVAppUpdateState::bundleChanged;
}

void SceneDelegate::storeAppVersionStamp()
{
    const std::optional<QDateTime> modified = bundleModificationDate();
    if (!modified)
        return;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setCurrentAppVersion(buildNumber());
    preferences->setAppFileModificationDate(*modified);
}

void SceneDelegate::showMainInterface()
{
    OV_ASSERT_MAIN_THREAD();
    if (!m_window)
        return;
    QWidget *root = DeclarativeTabViewWrapper::createTabViewController();
    m_sidebarShell = root != nullptr;
    if (!root)
        root = m_tabbarController;
    if (m_splash && m_window->centralWidget() == m_splash)
        m_splash = nullptr; // the window deletes it with the old central widget
    if (root) {
        m_window->setCentralWidget(root);
        root->show();
    }
    m_window->show();
    // The window's pixels are mapped on a worker from here, while the rest of start-up runs up to
    // the first paint, which draws into them.
    OVWindowBuffer::prepareAhead(m_window->backingStore(), m_window->size());
    // Every widget shown posts itself an update for later. Left in the queue they come after the
    // window's first paint and paint the shell a second time; delivered now, they only mark what
    // that first paint covers anyway.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    awaitFirstScreenPaint(root);
}

void SceneDelegate::awaitFirstScreenPaint(QWidget *root)
{
    if (m_firstScreen || m_firstScreenPainted)
        return;
    m_firstScreen = root;
    if (root)
        root->installEventFilter(this);
    // Where the window never paints (no screen to show it on) the background work still starts.
    QPointer<SceneDelegate> self(this);
    QTimer::singleShot(1000, this, [self] {
        if (self && !self->m_firstScreenPainted) {
            OVLog::info(QStringLiteral("The first screen did not paint within a second"));
            self->firstScreenDidPaint();
        }
    });
}

void SceneDelegate::firstScreenDidPaint()
{
    OV_ASSERT_MAIN_THREAD();
    if (m_firstScreenPainted)
        return;
    m_firstScreenPainted = true;
    OVStartUpSteps::mark("first-paint");
    if (m_firstScreen)
        m_firstScreen->removeEventFilter(this);
    OVLog::info(QStringLiteral("First screen painted"));
    Q_EMIT firstScreenPainted();
    if (m_quitsAfterFirstPaint) {
        // The moment of the first paint on the monotonic clock, for whoever measures the start
        // (the start-up benchmark reads it from the app's output).
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first paint at %lld ns\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        // The gate stays shut: what waits for it would only make the quit wait.
        QCoreApplication::exit(0);
        return;
    }
    // Behind whatever the first paint let through (a quit, a link).
    OVDispatch::async([] { OVFirstPaintGate::firstPaintDone(); });
}

void SceneDelegate::scheduleOpenURL(const QUrl &url, const QVariantMap &options)
{
    OV_ASSERT_MAIN_THREAD();
    // A link is opened only after the whole start-up step, which may still wait for the splash.
    if (!m_startUpDone && (m_window || m_startUpBegun)) {
        m_urlsAwaitingStartUp.append({url, options});
        return;
    }
    QPointer<SceneDelegate> self(this);
    OVDispatch::async([self, url, options] {
        if (self)
            self->openIncomingURL(url, options);
    });
}

void SceneDelegate::openIncomingURL(const QUrl &url, const QVariantMap &options)
{
    OV_ASSERT_MAIN_THREAD();
    if (OVAppURLHandler *handler = OVOrvantaAppCore::shared()->appURLHandler())
        handler->openURL(url, options);
}

void SceneDelegate::configureAppModules()
{
    if (DeclarativeTabViewWrapper::isIOS18Available()) {
        bindModulesToTabManager();
        setUpModules();
        return;
    }
    bindModulesToTabBar();
    // A link or favourite for a module whose tab was never shown builds that tab first.
    QPointer<SceneDelegate> self(this);
    OVModuleManager::sharedModuleManager()->setModuleTabBuilder(
        [self](OVModule *module, OVModuleManager::ModuleTabNeed need) { return self && self->buildTabOfModule(module, need); });
    setUpModules();
    // The tab bar measures its titles from here on, and the tab shown first is built: the first
    // text laid out, which waits for the font worker to fill Qt's font database if it has not yet
    // (what comes before lays out none, and so runs meanwhile).
    if (m_tabbarController) {
        m_tabbarController->tabBar()->measureTitles();
        m_tabbarController->buildTab(m_tabbarController->selectedIndex());
    }
}

void SceneDelegate::setUpModules()
{
    const OVAppUpdateState state = appUpdateState();
    if (OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext()) {
        if (state != OVAppUpdateState::unchanged)
            Favorite::configureUUID(context);
        Favorite::cleanupFavoritesInContext(context);
    }
    OVModuleManager::sharedModuleManager()->setupModulesWithAppUpdateState(state);
}

QWidget *SceneDelegate::rootOfNavigationController(QWidget *controller) const
{
    auto *navigation = qobject_cast<OVNavigationController *>(controller);
    return navigation ? navigation->rootViewController() : nullptr;
}

namespace {

// Root screens live as long as their tab, which the shell keeps for the process, so a module
// holding its root screen as a handler must not delete it.
template <typename Handler>
std::shared_ptr<Handler> rootAsHandler(QWidget *root)
{
    auto *handler = dynamic_cast<Handler *>(root);
    return handler ? std::shared_ptr<Handler>(handler, [](Handler *) {}) : std::shared_ptr<Handler>();
}

void bindExtras(OVModule *module, QWidget *root, const BindingRow &row)
{
    QObject *rootController = dynamic_cast<OVModuleRootControllerProtocol *>(root) ? root : nullptr;
    switch (row.favoritesHandler) {
    case B::Root:
        module->setModuleFavoritesHandler(rootAsHandler<OVModuleFavoritesHandlerProtocol>(root));
        break;
    case B::ExistingGetRoot:
        if (OVModuleFavoritesHandlerProtocol *handler = module->moduleFavoritesHandler())
            handler->setModuleRootController(rootController);
        break;
    default:
        break;
    }
    switch (row.urlHandler) {
    case B::Root:
        module->setModuleAppURLHandler(rootAsHandler<OVModuleURLHandler>(root));
        break;
    case B::Transfer:
        module->setModuleAppURLHandler(std::make_shared<OVTransferURLHandler>(module));
        break;
    case B::ExistingGetRoot:
        if (OVModuleURLHandler *handler = module->moduleAppURLHandler())
            handler->setModuleRootController(rootController);
        break;
    case B::None:
        break;
    }
}

}

void SceneDelegate::bindModulesToTabBar()
{
    OVModuleManager *manager = OVModuleManager::sharedModuleManager();
    for (const BindingRow &row : bindingRows) {
        OVModule *module = manager->moduleByName(QString::fromLatin1(row.moduleName));
        QPointer<OVTabBarItem> *field = itemFieldForTag(row.tag);
        if (!module || !field || !*field)
            continue;
        module->setTabItem(field->data());
        followModuleBadge(module);
    }
    // Root screens and handlers come with the tabs: those built already bind now, the others
    // when they are built (shown, or needed by a link or a favourite).
    m_bindsModulesToTabs = true;
    const QList<QWidget *> controllers = tabBarViewControllers();
    for (int index = 0; index < controllers.size(); ++index) {
        if (m_tabbarController->isTabBuilt(index))
            bindModuleToTab(controllers.at(index));
    }
    removeTabBarItemsOfDisabledModules();
}

void SceneDelegate::bindModuleToTab(QWidget *tab)
{
    auto *navigation = qobject_cast<OVNavigationController *>(tab);
    OVTabBarItem *item = OVTabBarItem::tabBarItemOf(tab);
    if (!m_bindsModulesToTabs || !navigation || !item)
        return;
    for (const BindingRow &row : bindingRows) {
        if (row.tag != item->tag())
            continue;
        QPointer<OVTabBarItem> *field = itemFieldForTag(row.tag);
        OVModule *module = OVModuleManager::sharedModuleManager()->moduleByName(QString::fromLatin1(row.moduleName));
        if (!module || !field || field->data() != item)
            return;
        QWidget *root = navigation->rootViewController();
        module->setModuleRootController(root);
        bindExtras(module, root, row);
        return;
    }
}

bool SceneDelegate::buildTabOfModule(OVModule *module, OVModuleManager::ModuleTabNeed need)
{
    OV_ASSERT_MAIN_THREAD();
    if (!module || m_sidebarShell || !m_tabbarController)
        return false;
    // A tab whose root screen cannot bring what is needed stays unbuilt.
    const BindingRow *row = sceneBindingRowOfModule(module->name());
    if (!row)
        return false;
    if (need == OVModuleManager::ModuleTabNeed::linkHandler && row->urlHandler != B::Root && row->urlHandler != B::Transfer)
        return false;
    if (need == OVModuleManager::ModuleTabNeed::favoritesHandler && row->favoritesHandler != B::Root)
        return false;
    const int index = tabBarItemIndexFor(qobject_cast<OVTabBarItem *>(module->tabItem()));
    if (index < 0 || m_tabbarController->isTabBuilt(index))
        return false;
    m_tabbarController->buildTab(index);
    return true;
}

void SceneDelegate::bindModulesToTabManager()
{
    OVModuleManager *manager = OVModuleManager::sharedModuleManager();
    for (const BindingRow &row : bindingRows) {
        QWidget *controller = OVTabManager::shared()->getViewControllerFor(QString::fromLatin1(row.tabId));
        OVModule *module = manager->moduleByName(QString::fromLatin1(row.moduleName));
        if (!module)
            continue;
        QPointer<OVTabBarItem> *field = itemFieldForTag(row.tag);
        module->setTabItem(field ? field->data() : nullptr);
        followModuleBadge(module);
        auto *navigation = qobject_cast<OVNavigationController *>(controller);
        if (!navigation)
            continue;
        QWidget *root = navigation->rootViewController();
        module->setModuleRootController(root);
        bindExtras(module, root, row);
    }
}

namespace {

const QList<QPair<const char *, qint64>> &sceneModuleTabTags()
{
    static const QList<QPair<const char *, qint64>> order = {
        {"moduleEReporting", 4}, {"moduleBriefing", 2}, {"moduleWebInterface", 9}, {"moduleConfirmation", 7},
        {"moduleApplications", 5}, {"moduleTransfer", 8}, {"moduleDocumentation", 3}, {"moduleNotices", 6},
        {"moduleMemo", 10}, {"moduleHome", 1},
    };
    return order;
}

}

void SceneDelegate::applyAvailableModulesToTabBar()
{
    OV_ASSERT_MAIN_THREAD();
    OVModuleManager *manager = OVModuleManager::sharedModuleManager();
    manager->applyEnabledStatesFromArray(OVPreferences::sharedInstance()->availableModules());
    if (!m_tabbarController)
        return;
    const QList<QWidget *> current = tabBarViewControllers();
    QList<QWidget *> wanted;
    for (const QPointer<OVTabBarItem> &item : std::as_const(m_tabOrder)) {
        if (!item)
            continue;
        QWidget *screen = nullptr;
        for (QWidget *controller : current) {
            if (OVTabBarItem::tabBarItemOf(controller) == item)
                screen = controller;
        }
        if (!screen)
            screen = m_removedTabs.value(item.data());
        if (!screen)
            continue;
        bool enabled = false;
        for (const auto &entry : sceneModuleTabTags()) {
            if (entry.second != item->tag())
                continue;
            OVModule *module = manager->moduleByName(QString::fromLatin1(entry.first));
            enabled = module && module->isEnabled();
        }
        if (enabled) {
            wanted.append(screen);
            m_removedTabs.remove(item.data());
        } else {
            m_removedTabs.insert(item.data(), screen);
        }
    }
    if (wanted == current || wanted.isEmpty())
        return;
    m_tabbarController->setViewControllers(wanted, false);
    m_tabbarController->setTabBarHidden(wanted.size() == 1);
}

void SceneDelegate::removeTabBarItemsOfDisabledModules()
{
    OVModuleManager *manager = OVModuleManager::sharedModuleManager();
    for (const auto &entry : sceneModuleTabTags()) {
        OVModule *module = manager->moduleByName(QString::fromLatin1(entry.first));
        if (!module || !module->isEnabled()) {
            QPointer<OVTabBarItem> *field = itemFieldForTag(entry.second);
            removeTabBarViewControllerFor(field ? field->data() : nullptr);
        }
    }
    if (!m_tabbarController)
        return;
    const QList<QWidget *> remaining = m_tabbarController->viewControllers();
    if (remaining.size() != 1)
        return;
    // One module left: its screen fills the window, without a tab bar.
    if (QWidget *root = rootOfNavigationController(m_tabbarController->buildTab(0))) {
        root->setProperty("isStandaloneMode", true);
        root->setProperty("extendedLayoutIncludesOpaqueBars", true);
        root->setProperty("hidesBottomBarWhenPushed", true);
    }
    m_tabbarController->setTabBarHidden(true);
}

void SceneDelegate::removeTabBarViewControllerFor(OVTabBarItem *item)
{
    if (!item || !m_tabbarController)
        return;
    QList<QWidget *> controllers = tabBarViewControllers();
    const int index = tabBarItemIndexFor(item);
    if (index >= 0 && index < controllers.size())
        m_removedTabs.insert(item, controllers.takeAt(index));
    m_tabbarController->setViewControllers(controllers, false);
}

int SceneDelegate::tabBarItemIndexFor(OVTabBarItem *item) const
{
    if (!m_tabbarController || !item)
        return -1;
    const QList<QWidget *> controllers = m_tabbarController->viewControllers();
    for (int index = 0; index < controllers.size(); ++index) {
        if (OVTabBarItem::tabBarItemOf(controllers.at(index)) == item)
            return index;
    }
    return -1;
}

QList<QWidget *> SceneDelegate::tabBarViewControllers() const
{
    return m_tabbarController ? m_tabbarController->viewControllers() : QList<QWidget *>();
}

void SceneDelegate::switchToTab(OVTabBarItem *item)
{
    OV_ASSERT_MAIN_THREAD();
    if (m_sidebarShell) {
        for (OVModule *module : OVModuleManager::sharedModuleManager()->modules()) {
            if (module && item && module->tabItem() == item) {
                if (!module->name().isEmpty())
                    OVTabManager::shared()->switchToTabWithModuleName(module->name());
                return;
            }
        }
        return;
    }
    switchToTabWithTabBarController(item);
}

void SceneDelegate::switchToTabWithTabBarController(OVTabBarItem *item)
{
    const int index = tabBarItemIndexFor(item);
    if (index < 0 || !m_tabbarController || index == m_tabbarController->selectedIndex())
        return;
    m_tabbarController->setSelectedIndex(index);
}

bool SceneDelegate::tabBarControllerShouldSelectViewController(OVTabBarController *controller, QWidget *viewController)
{
    return controller->selectedViewController() != viewController;
}

void SceneDelegate::tabBarControllerDidSelectViewController(OVTabBarController *, QWidget *) {}

void SceneDelegate::applyInterfaceStyle()
{
    if (!m_tabbarController)
        return;
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    m_tabbarController->setOverrideUserInterfaceStyle(manager->currentTheme() == manager->dayTheme()
                                                          ? OVTabBarController::InterfaceStyleLight
                                                          : OVTabBarController::InterfaceStyleDark);
}

void SceneDelegate::receiveColorSchemeChangedNotification(const OVNotification &notification)
{
    if (notification.name == OVThemeManager::colorSchemaChangedNotification())
        applyInterfaceStyle();
}

void SceneDelegate::installThemeGesture()
{
    if (m_longPressRecognizer)
        return;
    m_longPressRecognizer = new OVLongPressGestureRecognizer;
    m_longPressRecognizer->setNumberOfTouchesRequired(2);
    m_longPressRecognizer->setAllowableMovement(100);
    m_longPressRecognizer->setMinimumPressDuration(500);
    connect(m_longPressRecognizer, &OVLongPressGestureRecognizer::stateChanged, this,
            &SceneDelegate::handleLongPressGestures);
    if (m_window)
        m_longPressRecognizer->addToView(m_window);
}

void SceneDelegate::handleLongPressGestures(OVLongPressGestureRecognizer *recognizer)
{
    if (recognizer != m_longPressRecognizer || !recognizer || recognizer->state() != OVLongPressGestureRecognizer::StateBegan
        || recognizer->numberOfTouchesRequired() != 2)
        return;
    OVThemeManager::sharedThemeManager()->nextTheme();
}

void SceneDelegate::updateChatButton()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const bool shown = preferences->peerStoreEnabled() && preferences->peerStoreChatEnabled();
    // Made when first shown: most starts never show it, and its tinted icon and style sheet are
    // work the first screen does not need.
    if (!m_peerStoreChatFloatButton && shown) {
        auto *button = new QPushButton;
        button->setObjectName(QStringLiteral("peerStoreChatFloatButton"));
        button->setFixedSize(56, 56);
        QColor background;
        if (OVUITheme *night = OVThemeManager::sharedThemeManager()->nightTheme())
            background = night->colorForName(QStringLiteral("synchronizeButtonColor"));
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 28px; border: none; }")
                                  .arg(background.name()));
        button->setIcon(OVTemplateImage::tinted(OVUIUtilities::iconImageWithName(QStringLiteral("bubble.right.fill")), Qt::white));
        button->setIconSize(QSize(28, 28));
        button->setToolTip(OVLocalizedString("Chat"));
        connect(button, &QPushButton::clicked, this, &SceneDelegate::floatingButtonTapped);
        m_peerStoreChatFloatButton = button;
    }
    if (shown) {
        if (m_window && m_peerStoreChatFloatButton->parentWidget() != m_window) {
            m_peerStoreChatFloatButton->setParent(m_window);
            placeChatButton();
            m_peerStoreChatFloatButton->show();
            m_peerStoreChatFloatButton->raise();
        }
    } else if (m_peerStoreChatFloatButton && m_peerStoreChatFloatButton->parentWidget()) {
        m_peerStoreChatFloatButton->hide();
        m_peerStoreChatFloatButton->setParent(nullptr);
    }
}

void SceneDelegate::placeChatButton()
{
    // 12 points from the right edge and 100 from the bottom, whatever size the window has now.
    if (!m_window || !m_peerStoreChatFloatButton || m_peerStoreChatFloatButton->parentWidget() != m_window)
        return;
    m_peerStoreChatFloatButton->move(m_window->width() - 56 - 12, m_window->height() - 56 - 100);
    m_peerStoreChatFloatButton->raise();
}

void SceneDelegate::floatingButtonTapped()
{
    // The public room over the whole window, until its close button.
    OVPeerStoreChatViewFactory::presentChat(m_window);
}

void SceneDelegate::receiveServerStatusDidChangeNotification(const OVNotification &notification)
{
    OrvantaAppDelegate::shared()->receiveServerStatusDidChangeNotification(notification);
}

void SceneDelegate::updateHomeTabBadge(qint64 count)
{
    if (m_homeTabBarItem)
        m_homeTabBarItem->setBadgeValue(count < 1 ? QString() : QString::number(count));
}

void SceneDelegate::applyModuleBadgeToTabItem(OVModule *module)
{
    auto *item = module ? qobject_cast<OVTabBarItem *>(module->tabItem()) : nullptr;
    if (!item)
        return;
    const QString text = module->badgeValueText();
    item->setBadgeValue(text.isEmpty() ? QString() : text);
    item->setBadgeColor(module->badgeColor());
}

void SceneDelegate::followModuleBadge(OVModule *module)
{
    connect(module, &OVModule::badgeValueChanged, this, &SceneDelegate::moduleBadgeDidChange, Qt::UniqueConnection);
    connect(module, &OVModule::badgeColorChanged, this, &SceneDelegate::moduleBadgeDidChange, Qt::UniqueConnection);
    applyModuleBadgeToTabItem(module);
}

void SceneDelegate::moduleBadgeDidChange()
{
    applyModuleBadgeToTabItem(qobject_cast<OVModule *>(sender()));
}

void SceneDelegate::synchronizationStateChanged(int oldState, int newState)
{
    if (oldState == OVSyncStateSynchronizing && newState != OVSyncStateSynchronizing
        && !OVSynchronizationManager::shared()->error())
        OVApplication::sharedApplication()->setApplicationIconBadgeNumber(0);
}

OV_SEAM(SceneDelegate::setQuitHandler, SceneDelegate::hasQuitHandler(), SceneDelegate::setQuitHandler({}));
