#include "network/OVAsynchronousOperation.h"

bool OVAsynchronousOperation::isExecuting() const
{
    QMutexLocker locker(&m_stateLock);
    return m_executing;
}

bool OVAsynchronousOperation::isFinished() const
{
    QMutexLocker locker(&m_stateLock);
    return m_finished;
}

void OVAsynchronousOperation::setExecuting(bool executing)
{
    const QString key = QStringLiteral("isExecuting");
    willChangeValueForKey(key);
    {
        QMutexLocker locker(&m_stateLock);
        m_executing = executing;
    }
    didChangeValueForKey(key);
}

void OVAsynchronousOperation::setFinished(bool finished)
{
    const QString key = QStringLiteral("isFinished");
    willChangeValueForKey(key);
    {
        QMutexLocker locker(&m_stateLock);
        m_finished = finished;
    }
    didChangeValueForKey(key);
}

void OVAsynchronousOperation::start()
{
    if (!isCancelled()) {
        setExecuting(true);
        main();
        return;
    }
    // A queue waits for every operation it holds to finish, so one cancelled before it began
    // finishes here without doing its work.
    if (!isFinished())
        setFinished(true);
}

void OVAsynchronousOperation::main()
{
    qFatal("subclasses must override `main`");
}

void OVAsynchronousOperation::finish()
{
    if (!isExecuting())
        return;
    setExecuting(false);
    if (!isFinished())
        setFinished(true);
}

std::optional<OVError> OVAsynchronousOperation::error() const
{
    QMutexLocker locker(&m_valuesLock);
    return m_error;
}

void OVAsynchronousOperation::setError(const std::optional<OVError> &error)
{
    QMutexLocker locker(&m_valuesLock);
    m_error = error;
}

std::optional<QDateTime> OVAsynchronousOperation::startTime() const
{
    QMutexLocker locker(&m_valuesLock);
    return m_startTime;
}

void OVAsynchronousOperation::setStartTime(const std::optional<QDateTime> &time)
{
    QMutexLocker locker(&m_valuesLock);
    m_startTime = time;
}

std::optional<QDateTime> OVAsynchronousOperation::endTime() const
{
    QMutexLocker locker(&m_valuesLock);
    return m_endTime;
}

void OVAsynchronousOperation::setEndTime(const std::optional<QDateTime> &time)
{
    QMutexLocker locker(&m_valuesLock);
    m_endTime = time;
}
