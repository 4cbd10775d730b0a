#pragma once

#include "platform/application/OVFontConfigurationLoader.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <thread>

class OVAppRoot;
class OVSingleInstance;
class OVTerminationSignals;

// The app's start-up steps around its root, in the order a process must take them: app/main.cpp
// and the tests that click through the main window make one the same way, so both start the same
// app (the mask of the files, the single-instance socket, the workers of the start and the
// root's seams alike).
//
//   OVAppProcess process;                   // before the application object: workers, mask
//   QApplication app(argc, argv);
//   if (process.start(app.arguments()) == OVAppProcess::Start::HandedOver)
//       return 0;                           // the running instance took the request
//   const int result = app.exec();
//   process.shutDown();                     // before the application object goes
//
// What stays in main is the process alone: the allocator's tuning and the end of the process.
// Main thread only; one at a time.
class OVAppProcess
{
public:
    enum class Start { Started, HandedOver };

    // The steps that need no application object: the font configuration and the store's object
    // model read on workers, the files' mask set and the app home made and closed to others.
    OVAppProcess();
    ~OVAppProcess();
    OVAppProcess(const OVAppProcess &) = delete;
    OVAppProcess &operator=(const OVAppProcess &) = delete;

    // The rest, once the application object exists: the termination signals, the single-instance
    // socket (a launch whose request another instance takes ends here, HandedOver), the root's
    // launch and start with the workers that run beside them, and, once the first screen has
    // painted, the walk that closes off what an earlier version left readable. The arguments are
    // the process's, its own name first ("--quit-after-start" leaves after the first paint).
    Start start(const QStringList &arguments);

    // After the event loop, before the application object goes: the root shut down, the log
    // flushed and closed, the single-instance socket removed, the workers of the start awaited.
    // Called once; the destructor calls it when nobody did.
    void shutDown();

    OVAppRoot *root() const { return m_root.get(); }
    OVSingleInstance *singleInstance() const { return m_instance.get(); }
    // The file-creation mask the process had before this one set its own (tests put it back).
    unsigned previousFileModeMask() const { return m_previousMask; }

private:
    QString m_home;
    unsigned m_previousMask = 0;
    std::jthread m_objectModelBuilder;
    std::jthread m_homeMaker;
    std::jthread m_homeTightener;
    std::jthread m_svgLibraryLoader;
    std::jthread m_secretStoreChooser;
    std::optional<OVFontConfigurationLoader::ApplicationScope> m_fontDatabaseFill;
    std::unique_ptr<OVTerminationSignals> m_terminationSignals;
    std::unique_ptr<OVSingleInstance> m_instance;
    std::unique_ptr<OVAppRoot> m_root;
    bool m_started = false;
    bool m_shutDown = false;
};
