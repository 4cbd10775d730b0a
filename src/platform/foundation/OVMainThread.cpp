/*
 * Compares the calling thread with the application object's thread and ends the process through
 * qFatal when they differ.
 */
#include "platform/foundation/OVMainThread.h"

#include <QCoreApplication>
#include <QThread>

void OVMainThread::assertOnMainThread(const char *function)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        qFatal("%s must be called on the main thread", function);
}
