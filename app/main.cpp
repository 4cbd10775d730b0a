#include "appcore/OVStartUpSteps.h"
#include "core/OVPathUtilities.h"
#include "model/OVDatastoreModel.h"
#include "platform/application/OVFontConfigurationLoader.h"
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
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <thread>

namespace {

// The app from its application object to the end of its event loop: the window and the
// application object are gone when it returns.
int runApp(int argc, char *argv[])
{
    OVStartUpSteps::mark("main");
    // Qt Multimedia's ffmpeg backend, chosen before any thread starts (the environment is not
    // written while others read it): the GStreamer backend crashes where its plug-ins are
    // missing. A choice made in the environment stands.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The system's font configuration and Qt's font database from it take long to read and fill,
    // and only the first text laid out needs them: a worker reads the configuration from here,
    // first of all (its reading is what the first text waits for), and fills the database once
    // the application object exists, while the delegate launches, the scene is made and the core
    // configured, which wait for it before their first text (SceneDelegate).
    OVFontConfigurationLoader::startLoading();
    // The store's object model takes a while to build and needs nothing of the application: a
    // worker builds it from here, while the window is set up (the store, which is opened ahead
    // on a worker of its own, waits for it there).
    std::jthread objectModelBuilder([] {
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
    const QString home = OVPathUtilities::applicationHomeFolderPath();
    std::jthread homeMaker;
    if (QFileInfo(home).isDir()) {
        OVPrivateFiles::restrictToUser(home);
    } else {
        OVPrivateFiles::restrictToUser(QString());
        homeMaker = std::jthread([home] { OVPrivateFiles::restrictToUser(home); });
    }
    std::jthread homeTightener;

    // No Qt::AA_ShareOpenGLContexts: the context the web engine shares with the app's windows is
    // made when the on-demand module loads (OVOnDemandModule), where a display without OpenGL
    // gets none, not before the first paint of every start.
    QApplication app(argc, argv);
    // The font worker fills Qt's font database from here on, and is done before the application
    // object goes.
    const OVFontConfigurationLoader::ApplicationScope fontDatabaseFill;
    OVStartUpSteps::mark("application");
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    QApplication::setOrganizationName(QStringLiteral("orvanta"));
    // The settings and the shipped tables the start reads are parsed on a worker meanwhile.
    OVAppRoot::readStartUpFilesAhead();

    // SIGTERM and SIGINT leave through the event loop like a quit from the window: the log is
    // flushed and the single-instance socket removed on the way out.
    OVTerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &OVTerminationSignals::terminationRequested, &app, [] { QApplication::quit(); });

    // Links of the app's scheme and files handed to the app come as arguments (the desktop
    // passes them as URLs, "--source-app ID" names the application that handed the files over).
    const OVLaunchRequest launch = OVLaunchRequest::fromArguments(app.arguments());
    if (homeMaker.joinable())
        homeMaker.join();
    OVSingleInstance instance;
    if (!instance.listen()) {
        if (OVSingleInstance::sendToRunningInstance(instance.serverName(), launch))
            return 0;
        // Nobody took the request: this launch carries on by itself.
    }

    // This launch is the app's: its store opens (or, on a first launch, is made) on a worker from
    // here, the first of the workers, the one the start waits for first.
    OVAppRoot root;
    root.prepareLaunch();
    // The drawings the build prepared for the first screen are read on a worker meanwhile.
    const bool drawingsPrepared = OVKeptDrawing::readPreparedAhead();
    // A start with nothing drawn for it draws its icons and logos from their SVG files: the SVG
    // library loads on a worker meanwhile (a start with kept or prepared drawings loads none
    // before its first paint, and starts no worker for it).
    std::jthread svgLibraryLoader;
    if (!drawingsPrepared)
        svgLibraryLoader = std::jthread([] { OVKeptDrawing::loadRendererWhenNothingKept(); });
    // Which store keeps the secrets is a question to the session bus (and, when a Secret Service
    // answers, the loading of its library): asked on a worker meanwhile, the user session finds
    // the answer made when it reads its credentials.
    std::jthread secretStoreChooser([] { OVSecretStore::sharedInstance(); });

    // The app itself (its root installed every seam the floors wait for): the delegate's launch,
    // the scene with its window, then the launch's links and files. Later requests come from the
    // running instance's socket.
    root.start(launch);
    OVFirstPaintGate::runAfterFirstPaint(&app, [&homeTightener, home] {
        homeTightener = std::jthread([home] { OVPrivateFiles::tightenTree(home); });
    });
    QObject::connect(&instance, &OVSingleInstance::urlReceived, &root, &OVAppRoot::openLink);
    QObject::connect(&instance, &OVSingleInstance::filesReceived, &root, &OVAppRoot::openFiles);

    // Once the main interface has painted: what a start costs the user, and nothing of the
    // background work that follows it (the scene leaves the event loop before that work starts).
    root.scene()->setQuitsAfterFirstPaint(app.arguments().contains(QStringLiteral("--quit-after-start")));
    const int result = app.exec();
    root.shutDown();
    OVLog::info(QStringLiteral("==== OrvantaApp stopped ===="));
    OVLog::stopFileLogging();
    instance.close();
    return result;
}

}

int main(int argc, char *argv[])
{
    // Each worker of the start (the font configuration, the store, the object model, the files
    // read ahead) allocates in a heap of its own, which the C library makes 128 KiB large and
    // then grows a few pages at a time, each growth a call that holds the process's memory map
    // while the other threads fault in their pages: some four hundred of them before the first
    // paint. Heaps made and grown 4 MiB at a time take a handful. The pages are handed over only
    // when written, so what the process holds is the same. (Setting it also keeps the size above
    // which blocks are mapped on their own at its default, 128 KiB, for the whole run.)
    mallopt(M_TOP_PAD, 4 << 20);
    const int result = runApp(argc, argv);
    // What the app keeps is on disk by now: the store saves as it goes, settings are written when
    // set, the log is flushed and closed, the window and its screens are gone. What is left is the
    // teardown of every library's static objects, which changes nothing on disk and would make a
    // quit several milliseconds longer: the process ends without it. (Lines logged on the way
    // out still reach the console.)
    OVLog::flush();
    std::fflush(nullptr);
    std::_Exit(result);
}
