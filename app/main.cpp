#include "platform/logging/OVLog.h"
#include "shell/OVAppProcess.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

// The app from its application object to the end of its event loop: the window and the
// application object are gone when it returns. Its start-up steps are OVAppProcess's, which the
// tests that click through the main window take the same way.
int runApp(int argc, char *argv[])
{
    // Qt Multimedia's ffmpeg backend, chosen before any thread starts (the environment is not
    // written while others read it): the GStreamer backend crashes where its plug-ins are
    // missing. A choice made in the environment stands.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    OVAppProcess process;
    // No Qt::AA_ShareOpenGLContexts: the context the web engine shares with the app's windows is
    // made when the on-demand module loads (OVOnDemandModule), where a display without OpenGL
    // gets none, not before the first paint of every start.
    QApplication app(argc, argv);
    if (process.start(app.arguments()) == OVAppProcess::Start::HandedOver)
        return 0;
    const int result = app.exec();
    process.shutDown();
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
