/*
 * Runs functions on an owned thread by posting queued calls to a context object that lives there;
 * Qt delivers them in posting order, which makes the queue serial. Destruction posts the quit
 * behind them.
 */
#include "platform/foundation/OVDispatchQueue.h"

#include "platform/logging/OVLog.h"

#include <QObject>
#include <QThread>
#include <QTimer>

OVDispatchQueue::OVDispatchQueue(const QString &name)
    : m_name(name)
{
    m_thread = new QThread;
    m_thread->setObjectName(name.isEmpty() ? QStringLiteral("OVDispatchQueue") : name);
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    // The context dies on its own thread when the loop ends, and the thread object after it.
    QObject::connect(m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread->start();
}

OVDispatchQueue::~OVDispatchQueue()
{
    // A local copy, since on the self-destroying path the lambda runs after this object is gone.
    QThread *thread = m_thread;
    // Queued after everything already queued: the queue drains before its loop ends.
    QMetaObject::invokeMethod(m_context, [thread] { thread->quit(); }, Qt::QueuedConnection);
    // A thread cannot wait for itself, so here its object is deleted once it has finished.
    if (isCurrent()) {
        OVLog::warning(QStringLiteral("Dispatch queue \"%1\" destroyed from its own thread.").arg(m_name));
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        return;
    }
    thread->wait();
    delete thread;
}

void OVDispatchQueue::async(std::function<void()> function)
{
    if (function)
        QMetaObject::invokeMethod(m_context, std::move(function), Qt::QueuedConnection);
}

void OVDispatchQueue::sync(std::function<void()> function)
{
    if (!function)
        return;
    if (isCurrent()) {
        function();
        return;
    }
    QMetaObject::invokeMethod(m_context, std::move(function), Qt::BlockingQueuedConnection);
}

void OVDispatchQueue::after(int milliseconds, std::function<void()> function)
{
    if (!function)
        return;
    // The lambda captures the context, not this, because it may still be queued when the queue
    // object is gone. A delay that is still running when the loop ends is cut off, and its
    // function does not run.
    QObject *context = m_context;
    async([milliseconds, context, function = std::move(function)] {
        QTimer::singleShot(std::max(0, milliseconds), context, function);
    });
}

bool OVDispatchQueue::isCurrent() const
{
    return QThread::currentThread() == m_thread;
}

QThread *OVDispatchQueue::thread() const
{
    return m_thread;
}

QObject *OVDispatchQueue::context() const
{
    return m_context;
}
