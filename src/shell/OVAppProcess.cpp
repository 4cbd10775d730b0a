#include "shell/OVAppProcess.h"

#include "appcore/OVStartUpSteps.h"
#include "core/OVPathUtilities.h"
#include "model/OVDatastoreModel.h"
#include "platform/application/OVSingleInstance.h"
#include "platform/application/OVTerminationSignals.h"
#include "platform/files/OVPrivateFiles.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/keychain/OVSecretStore.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "shell/OVAppRoot.h"
#include "shell/SceneDelegate.h"
#include "ui/OVKeptDrawing.h"

#include <QApplication>
#include <QFileInfo>

OVAppProcess::OVAppProcess()
{
    OVStartUpSteps::mark("main");
    // The workers below log (which store keeps the secrets, say) before the app opens its log
    // file: their lines wait for it.
    OVLog::holdUntilFileLogging();
    // The system's font configuration and Qt's font database from it take long to read and fill,
    // and only the first text laid out needs them: a worker reads the configuration from here,
    // first of all (its reading is what the first text waits for), and fills the database once
    // the application object exists, while the delegate launches, the scene is made and the core
    // configured, which wait for it before their first text (SceneDelegate).
    OVFontConfigurationLoader::startLoading();
    // The store's object model takes a while to build and needs nothing of the application: a
    // worker builds it from here, while the window is set up (the store, which is opened ahead
    // on a worker of its own, waits for it there).
    m_objectModelBuilder = std::jthread([] {
        OVDatastoreModel::currentModel();
        // SQLite too, which loads with its first call: the store's opening finds it loaded.
        OVPersistentStoreCoordinator::loadSQLite();
    });
    // Everything the app writes is the user's alone (0700 folders, 0600 files): the mask is set
    // before anything is written, and what an earlier version left readable is closed off by a
    // worker, which walks the whole home once the first screen has painted (the home itself is
    // closed from here on, so nobody else reaches what is below it meanwhile). A first start makes
    // the home on a worker while the application object is made: making a new folder may wait for
    // the disk (the file system reads where it will put it). Nothing is written into the home
    // before the single-instance socket, which waits for that worker.
    m_home = OVPathUtilities::applicationHomeFolderPath();
    if (QFileInfo(m_home).isDir()) {
        m_previousMask = OVPrivateFiles::restrictToUser(m_home);
    } else {
        m_previousMask = OVPrivateFiles::restrictToUser(QString());
        m_homeMaker = std::jthread([home = m_home] { OVPrivateFiles::restrictToUser(home); });
    }
}

OVAppProcess::~OVAppProcess()
{
    shutDown();
}

OVAppProcess::Start OVAppProcess::start(const QStringList &arguments)
{
    Q_ASSERT(!m_started);
    m_started = true;
    // The font worker fills Qt's font database from here on, and is done before the application
    // object goes.
    m_fontDatabaseFill.emplace();
    OVStartUpSteps::mark("application");
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    QApplication::setOrganizationName(QStringLiteral("orvanta"));
    // The settings and the shipped tables the start reads are parsed on a worker meanwhile.
    OVAppRoot::readStartUpFilesAhead();

    // SIGTERM and SIGINT leave through the event loop like a quit from the window: the log is
    // flushed and the single-instance socket removed on the way out.
    m_terminationSignals = std::make_unique<OVTerminationSignals>();
    QObject::connect(m_terminationSignals.get(), &OVTerminationSignals::terminationRequested, qApp, [] { QApplication::quit(); });

    // Links of the app's scheme and files handed to the app come as arguments (the desktop
    // passes them as URLs, "--source-app ID" names the application that handed the files over).
    const OVLaunchRequest launch = OVLaunchRequest::fromArguments(arguments);
    if (m_homeMaker.joinable())
        m_homeMaker.join();
    m_instance = std::make_unique<OVSingleInstance>();
    if (!m_instance->listen()) {
        if (OVSingleInstance::sendToRunningInstance(m_instance->serverName(), launch)) {
            m_terminationSignals.reset();
            m_instance.reset();
            m_fontDatabaseFill.reset();
            m_shutDown = true;
            return Start::HandedOver;
        }
        // Nobody took the request: this launch carries on by itself.
    }

    // This launch is the app's: its store opens (or, on a first launch, is made) on a worker from
    // here, the first of the workers, the one the start waits for first.
    m_root = std::make_unique<OVAppRoot>();
    m_root->prepareLaunch();
    // The drawings the build prepared for the first screen are read on a worker meanwhile.
    const bool drawingsPrepared = OVKeptDrawing::readPreparedAhead();
    // A start with nothing drawn for it draws its icons and logos from their SVG files: the SVG
    // library loads on a worker meanwhile (a start with kept or prepared drawings loads none
    // before its first paint, and starts no worker for it).
    if (!drawingsPrepared)
        m_svgLibraryLoader = std::jthread([] { OVKeptDrawing::loadRendererWhenNothingKept(); });
    // Which store keeps the secrets is a question to the session bus (and, when a Secret Service
    // answers, the loading of its library): asked on a worker meanwhile, the user session finds
    // the answer made when it reads its credentials.
    m_secretStoreChooser = std::jthread([] { OVSecretStore::sharedInstance(); });

    // The app itself (its root installed every seam the floors wait for): the delegate's launch,
    // the scene with its window, then the launch's links and files. Later requests come from the
    // running instance's socket.
    m_root->start(launch);
    OVFirstPaintGate::runAfterFirstPaint(m_root.get(), [this] {
        m_homeTightener = std::jthread([home = m_home] { OVPrivateFiles::tightenTree(home); });
    });
    QObject::connect(m_instance.get(), &OVSingleInstance::urlReceived, m_root.get(), &OVAppRoot::openLink);
    QObject::connect(m_instance.get(), &OVSingleInstance::filesReceived, m_root.get(), &OVAppRoot::openFiles);

    // Once the main interface has painted: what a start costs the user, and nothing of the
    // background work that follows it (the scene leaves the event loop before that work starts).
    m_root->scene()->setQuitsAfterFirstPaint(arguments.contains(QStringLiteral("--quit-after-start")));
    return Start::Started;
}

void OVAppProcess::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    if (m_root)
        m_root->shutDown();
    if (m_started) {
        OVLog::info(QStringLiteral("==== OrvantaApp stopped ===="));
        OVLog::stopFileLogging();
    }
    if (m_instance)
        m_instance->close();
    if (m_secretStoreChooser.joinable())
        m_secretStoreChooser.join();
    if (m_svgLibraryLoader.joinable())
        m_svgLibraryLoader.join();
    m_root.reset();
    m_instance.reset();
    m_terminationSignals.reset();
    m_fontDatabaseFill.reset();
    // The walk over the home and the workers of the start end before the home may go.
    if (m_homeTightener.joinable())
        m_homeTightener.join();
    if (m_homeMaker.joinable())
        m_homeMaker.join();
    if (m_objectModelBuilder.joinable())
        m_objectModelBuilder.join();
}
