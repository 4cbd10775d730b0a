#include "shell/OVAppRoot.h"

#include "appcore/OrvantaAppDelegate.h"
#include "authentication/OVAuthenticationController.h"
#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "platform/application/OVUserNotificationCenter.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "shell/OVMessageBoxAlertPresenter.h"
#include "shell/SceneDelegate.h"
#include "transfer/area/OVTransferURLHandler.h"
#include "transfer/devices/screens/OVDeviceTransferScreenPresenter.h"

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

void OVAppRoot::installSeams()
{
    // Start-up creates the user session here; it installs itself as the transfer layer's
    // credentials.
    OVAppCoreServices::current().configureCredentialsItems = [] {
        OVAuthenticationController::sharedAuthenticationController()->configureCredentialsItems();
    };
    m_alertPresenter = std::make_unique<OVMessageBoxAlertPresenter>();
    OVAlertPresenter::setCurrent(m_alertPresenter.get());
    m_deviceTransferPresenter = std::make_unique<OVDeviceTransferScreenPresenter>();
    OVDeviceTransferPresenter::setCurrent(m_deviceTransferPresenter.get());
}

void OVAppRoot::start(const OVLaunchRequest &launch)
{
    // The first screen is on its way from here: what the launch starts in the background (the
    // battery watch of the application object among it) waits until it has painted.
    OVFirstPaintGate::awaitFirstPaint();
    OrvantaAppDelegate *delegate = OrvantaAppDelegate::shared();
    OVUserNotificationCenter::currentNotificationCenter()->setDelegate(delegate);
    delegate->didFinishLaunching();

    // The window shows the splash at once; start-up runs queued behind it, then the first link
    // that came with the launch.
    m_scene = std::make_unique<SceneDelegate>();
    m_scene->sceneWillConnectToSession();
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
    if (QMainWindow *mainWindow = window()) {
        mainWindow->raise();
        mainWindow->activateWindow();
    }
}

void OVAppRoot::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // Work still running on workers (a seed, a save) ends before what it uses is torn down.
    if (!OVOperationQueue::waitForExecutingOperations(5000))
        OVLog::warning(QStringLiteral("Background work still running at exit"));
    m_scene.reset();
    if (OVAlertPresenter::current() == m_alertPresenter.get())
        OVAlertPresenter::setCurrent(nullptr);
    if (OVDeviceTransferPresenter::current() == m_deviceTransferPresenter.get())
        OVDeviceTransferPresenter::setCurrent(nullptr);
    OVAppCoreServices::current().configureCredentialsItems = nullptr;
}
