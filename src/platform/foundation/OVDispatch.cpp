/*
 * Hands functions to the application object's thread as queued calls, or to Qt's global thread
 * pool. An empty function is ignored, and without an application object main-queue work is logged
 * and dropped.
 */
#include "platform/foundation/OVDispatch.h"

#include "platform/logging/OVLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace {

QCoreApplication *application()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        OVLog::error(QStringLiteral("Dispatch: no application object, main-queue work is dropped."));
    return app;
}

}

bool OVDispatch::isMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void OVDispatch::async(std::function<void()> function)
{
    if (!function)
        return;
    if (QCoreApplication *app = application())
        QMetaObject::invokeMethod(app, std::move(function), Qt::QueuedConnection);
}

void OVDispatch::after(int milliseconds, std::function<void()> function, QObject *context)
{
    if (!function)
        return;
    QCoreApplication *app = application();
    if (!app)
        return;
    // A null guard alone is ambiguous: either no context was given or the context has died. The
    // flag tells them apart, so work without a context still runs.
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard = context;
    // The timer is armed on the GUI thread: a worker thread may have no event loop to run it.
    auto arm = [milliseconds, function = std::move(function), hasContext, guard, app]() mutable {
        QTimer::singleShot(std::max(0, milliseconds), app, [function = std::move(function), hasContext, guard] {
            if (hasContext && guard.isNull())
                return;
            function();
        });
    };
    // From a worker the delay starts only when the GUI thread reaches the queued call: 100 ms
    // requested while that thread is busy for 50 ms takes at least 150.
    if (isMainThread())
        arm();
    else
        QMetaObject::invokeMethod(app, std::move(arm), Qt::QueuedConnection);
}

void OVDispatch::sync(std::function<void()> function)
{
    if (!function)
        return;
    // A blocking queued call to the caller's own thread would deadlock, hence the direct call.
    if (isMainThread()) {
        function();
        return;
    }
    if (QCoreApplication *app = application())
        QMetaObject::invokeMethod(app, std::move(function), Qt::BlockingQueuedConnection);
}

void OVDispatch::asyncGlobal(std::function<void()> function)
{
    if (function)
        QThreadPool::globalInstance()->start(std::move(function));
}
