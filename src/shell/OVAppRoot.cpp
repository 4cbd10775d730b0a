#include "shell/OVAppRoot.h"

#include "appcore/OVStartUpSteps.h"
#include "appcore/OrvantaAppDelegate.h"
#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "model/OVPersistency.h"
#include "network/OVRequestBuilder.h"
#include "pdf/Cache/PVCache.h"
#include "platform/application/OVUserNotificationCenter.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "shell/OVMessageBoxAlertPresenter.h"
#include "shell/SceneDelegate.h"
#include "transfer/area/OVTransferURLHandler.h"
#include "transfer/devices/screens/OVDeviceTransferScreenPresenter.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QVariantMap>

OVAppRoot::OVAppRoot(QObject *parent) : QObject(parent)
{
    m_alertPresenter = std::make_unique<OVMessageBoxAlertPresenter>();
    OVAlertPresenter::setCurrent(m_alertPresenter.get());
    m_deviceTransferPresenter = std::make_unique<OVDeviceTransferScreenPresenter>();
    OVDeviceTransferPresenter::setCurrent(m_deviceTransferPresenter.get());
}

OVAppRoot::~OVAppRoot()
{
    shutDown();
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
