#pragma once

#include "appcore/OVModuleManager.h"
#include "module/OVAppUpdateState.h"
#include "shell/OVTabBarControllerDelegate.h"

#include "shell/OVSplashScreenViewController.h"
#include "shell/OVTabBarController.h"

#include <QAction>
#include <QDateTime>
#include <QMainWindow>
#include <QPushButton>
#include <QList>
#include <QObject>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>

class OVLongPressGestureRecognizer;
class OVModule;
class QWidget;
struct OVNotification;

// The delegate of the app's window: builds the main tab bar controller, shows the window with
// the splash at once and, once the splash has been painted, queues the real start-up on the main
// queue (app-update state, log level, the app core, the binding of modules to tabs, notification
// permission, observers), then puts the tab shell in place of the splash. A start that needs no
// splash (startUpShowsSplash) runs the start-up step first and shows the window once, with the
// tab shell. URLs reaching the
// window are opened only after that step. Work that the first screen does not need (core tasks,
// store backup, notification permission) starts only once the tab shell has painted. The window can be resized; its size is kept in the
// user defaults for the next start, and the floating chat button stays at its corner. It also binds modules to tabs, removes the tabs of disabled modules, switches tabs,
// and reacts to theme, badges, synchronisation ends and the chat switches.
class SceneDelegate : public QObject, public OVTabBarControllerDelegate
{
    Q_OBJECT
public:
    explicit SceneDelegate(QObject *parent = nullptr);
    ~SceneDelegate() override;

    // Every delegate alive, oldest first.
    static QList<SceneDelegate *> allSceneDelegates();

    QMainWindow *window() const { return m_window; }
    void setWindow(QMainWindow *window) { m_window = window; }
    OVTabBarController *tabbarController() const { return m_tabbarController; }
    void setTabbarController(OVTabBarController *controller) { m_tabbarController = controller; }

    OVTabBarItem *homeTabBarItem() const { return m_homeTabBarItem; }
    OVTabBarItem *briefingTabBarItem() const { return m_briefingTabBarItem; }
    OVTabBarItem *documentationTabBarItem() const { return m_documentationTabBarItem; }
    OVTabBarItem *eReportingTabBarItem() const { return m_eReportingTabBarItem; }
    OVTabBarItem *applicationTabBarItem() const { return m_applicationTabBarItem; }
    OVTabBarItem *noticesTabBarItem() const { return m_noticesTabBarItem; }
    OVTabBarItem *memoTabBarItem() const { return m_memoTabBarItem; }
    OVTabBarItem *confirmationTabBarItem() const { return m_confirmationTabBarItem; }
    OVTabBarItem *transferTabBarItem() const { return m_transferTabBarItem; }
    OVTabBarItem *webInterfaceTabBarItem() const { return m_webInterfaceTabBarItem; }
    OVLongPressGestureRecognizer *longPressRecognizer() const { return m_longPressRecognizer; }
    QPushButton *peerStoreChatFloatButton() const { return m_peerStoreChatFloatButton; }
    OVSplashScreenViewController *splashScreen() const { return m_splash; }
    bool isStartUpDone() const { return m_startUpDone; }
    // Whether the main interface has painted (or, where the window cannot paint, the wait for
    // it has ended) and start-up's background work has begun.
    bool hasFirstScreenPainted() const { return m_firstScreenPainted; }
    // Start-up measurements (`orvanta --quit-after-start`): the app leaves its event loop as soon
    // as the main interface has painted, and start-up's background work is never started, so a
    // quit does not wait for work that only follows the first screen. The moment of that paint
    // goes to the standard output ("first paint at N ns", the monotonic clock).
    void setQuitsAfterFirstPaint(bool quits) { m_quitsAfterFirstPaint = quits; }
    bool quitsAfterFirstPaint() const { return m_quitsAfterFirstPaint; }

    // The window connects: tab bar controller, theme, splash "Starting..", window shown; once the
    // splash has painted the start-up step runs, and after it the first of the URLs (one launched
    // the app). A start without splash (startUpShowsSplash) queues the start-up step at once and
    // shows the window with the tab shell.
    void sceneWillConnectToSession(const QList<QUrl> &urlContexts = {});
    // Opens one of the URLs, after everything already queued.
    void sceneOpenURLContexts(const QList<QUrl> &urlContexts);

    // Whether this start shows the splash while start-up runs (first launch, new version,
    // passcode gate) or draws the tab shell as the window's first screen.
    bool startUpShowsSplash() const;
    void configureTabBarController();
    void performStartUp();
    OVAppUpdateState appUpdateState() const;
    void storeAppVersionStamp();
    void showMainInterface();
    // Opens the URL after everything queued, with the open options the modules' handlers read
    // (a file's source application among them).
    void scheduleOpenURL(const QUrl &url, const QVariantMap &options = {});
    void openIncomingURL(const QUrl &url, const QVariantMap &options = {});

    // The module binding.
    void configureAppModules();
    void bindModulesToTabBar();
    void bindModulesToTabManager();
    // Gives the module of a tab just built its root screen and handlers (tab bar shell).
    void bindModuleToTab(QWidget *tab);
    // Builds the tab of the module when it is in the tab bar, not built yet and building it gives
    // what is needed (which binds the module); false when nothing was built.
    bool buildTabOfModule(OVModule *module, OVModuleManager::ModuleTabNeed need);
    void removeTabBarItemsOfDisabledModules();
    // The module list changed while the app runs (the server's permissions): the tab bar shows
    // the tabs of the enabled modules again, in the table's order, the others set aside.
    void applyAvailableModulesToTabBar();
    void removeTabBarViewControllerFor(OVTabBarItem *item);
    // The index of the screen carrying this very item, or -1.
    int tabBarItemIndexFor(OVTabBarItem *item) const;
    QList<QWidget *> tabBarViewControllers() const;
    void switchToTab(OVTabBarItem *item);
    void switchToTabWithTabBarController(OVTabBarItem *item);
    bool tabBarControllerShouldSelectViewController(OVTabBarController *controller, QWidget *viewController) override;
    void tabBarControllerDidSelectViewController(OVTabBarController *controller, QWidget *viewController) override;

    // Reactions.
    void applyInterfaceStyle();
    void receiveColorSchemeChangedNotification(const OVNotification &notification);
    void installThemeGesture();
    void handleLongPressGestures(OVLongPressGestureRecognizer *recognizer);
    void updateChatButton();
    void floatingButtonTapped();
    void receiveServerStatusDidChangeNotification(const OVNotification &notification);
    void updateHomeTabBadge(qint64 count);
    // A module's badge (text and colour) shown on its tab bar item; no text or the empty text
    // shows none. Bound modules keep their item in step from then on.
    static void applyModuleBadgeToTabItem(OVModule *module);
    void synchronizationStateChanged(int oldState, int newState);

    // The app's version from the build (OVBundle::bundleVersion()): stored as the preference
    // "currentAppVersion" at start-up, so a new build is seen and the update check compares it.
    static QString buildNumber();
    // The modification date of the app's resources folder, whole seconds; none when unreadable.
    static std::optional<QDateTime> bundleModificationDate();
    // Whether the sidebar shell is the window's root.
    bool isSidebarShell() const { return m_sidebarShell; }

    // The window's size at the first start where the screen's free area is not known, and the
    // user-defaults key that keeps the last one.
    static QSize defaultWindowSize() { return QSize(1280, 800); }
    static QString windowSizeKey() { return QStringLiteral("mainWindowSize"); }
    // Where the window opens: the first start (no kept size) fills the screen's free area, a later
    // one opens at the kept size (never larger than that area) in its middle. Without a known free
    // area (freeArea empty) the window keeps its place and takes the kept or the default size.
    struct WindowPlacement
    {
        QRect geometry;
        bool maximized = false;
        bool placed = false; // geometry's position counts, not only its size
    };
    static WindowPlacement windowPlacement(const QVariantMap &kept, const QRect &freeArea);

    // Quit, as the crew asks for it with Ctrl+Q or the actions' "Quit": the handler the app's
    // root installs (it leaves the event loop by the same road as on SIGTERM); without one the
    // request is logged and nothing quits.
    static void requestQuit();
    static void setQuitHandler(std::function<void()> handler);
    static bool hasQuitHandler();
    // The window's Quit action (Ctrl+Q, reaching every sheet of the window).
    QAction *quitAction() const { return m_quitAction; }

Q_SIGNALS:
    // The start-up step begins: the splash has been shown (and painted, when the window could
    // paint at all).
    void startUpWillBegin();
    void startUpFinished();
    // The main interface has painted; start-up's background work (OVFirstPaintGate: core tasks,
    // store backup, network watch, notification permission) starts right after this.
    void firstScreenPainted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    QPointer<OVTabBarItem> *itemFieldForTag(qint64 tag);
    // Before the scene's first text: waits for the font worker (OVFontConfigurationLoader) to have
    // read the font configuration.
    void waitForTheFonts();
    // The favourites tidied and every module set up for this start (its badge among them).
    void setUpModules();
    void queueStartUp();
    void awaitFirstScreenPaint(QWidget *root);
    void firstScreenDidPaint();
    void placeChatButton();
    void storeWindowSize();
    void followModuleBadge(OVModule *module);
    void moduleBadgeDidChange();
    QWidget *rootOfNavigationController(QWidget *controller) const;

    QPointer<QMainWindow> m_window;
    QPointer<QAction> m_quitAction;
    QPointer<OVTabBarController> m_tabbarController;
    QPointer<OVSplashScreenViewController> m_splash;
    QPointer<OVTabBarItem> m_homeTabBarItem;
    QPointer<OVTabBarItem> m_briefingTabBarItem;
    QPointer<OVTabBarItem> m_documentationTabBarItem;
    QPointer<OVTabBarItem> m_eReportingTabBarItem;
    QPointer<OVTabBarItem> m_applicationTabBarItem;
    QPointer<OVTabBarItem> m_noticesTabBarItem;
    QPointer<OVTabBarItem> m_memoTabBarItem;
    QPointer<OVTabBarItem> m_confirmationTabBarItem;
    QPointer<OVTabBarItem> m_transferTabBarItem;
    QPointer<OVTabBarItem> m_webInterfaceTabBarItem;
    // The module tabs' items in the table's order, and the screens of tabs taken off the bar.
    QList<QPointer<OVTabBarItem>> m_tabOrder;
    QHash<OVTabBarItem *, QPointer<QWidget>> m_removedTabs;
    OVLongPressGestureRecognizer *m_longPressRecognizer = nullptr;
    QPointer<QPushButton> m_peerStoreChatFloatButton;
    bool m_startUpDone = false;
    bool m_startUpQueued = false;
    bool m_fontsAwaited = false;
    bool m_startUpBegun = false;
    QPointer<QWidget> m_firstScreen;
    bool m_firstScreenPaintQueued = false;
    bool m_awaitingFirstPaint = false;
    bool m_firstScreenPainted = false;
    bool m_quitsAfterFirstPaint = false;
    QList<QPair<QUrl, QVariantMap>> m_urlsAwaitingStartUp;
    QTimer *m_windowSizeTimer = nullptr;
    bool m_sidebarShell = false;
    // Set once the modules have their tab items: tabs built from then on bind their module.
    bool m_bindsModulesToTabs = false;
    QList<int> m_observerTokens;
    QList<QMetaObject::Connection> m_connections;
};
