/*
 * Runs one unit of work through the states ready, executing and finished, and announces each
 * change by key before and after it happens. The flags, dependencies and completion block sit
 * behind m_mutex, which is released before any announcement so that listeners can read the state.
 * A dependency's finished announcement makes the waiting operation announce its own readiness.
 * Work either runs whole inside start(), or is opened with beginExecuting() and closed later with
 * finish().
 */
#include "platform/foundation/OVOperation.h"

const QString OVOperation::readyKey = QStringLiteral("isReady");
const QString OVOperation::executingKey = QStringLiteral("isExecuting");
const QString OVOperation::finishedKey = QStringLiteral("isFinished");
const QString OVOperation::cancelledKey = QStringLiteral("isCancelled");

OVOperation::OVOperation() = default;

// Connections made through a weak reference have the dependency as their context, so Qt would keep
// them after this operation has gone; they are cut by hand.
OVOperation::~OVOperation()
{
    std::lock_guard lock(m_mutex);
    for (const QMetaObject::Connection &connection : std::as_const(m_dependencyConnections))
        QObject::disconnect(connection);
}

QString OVOperation::name() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

void OVOperation::setName(const QString &name)
{
    std::lock_guard lock(m_mutex);
    m_name = name;
}

bool OVOperation::beginExecuting()
{
    if (isFinished() || isExecuting())
        return false;
    // An operation cancelled before it began goes straight to finished without executing. Those
    // that depend on it and those waiting for it look at the finished state, so cancelling alone
    // does not release them.
    if (isCancelled()) {
        setFinished(true);
        return false;
    }
    setExecuting(true);
    return true;
}

void OVOperation::start()
{
    if (!beginExecuting())
        return;
    main();
    willChangeValueForKey(executingKey);
    willChangeValueForKey(finishedKey);
    {
        // Both flags change under one lock before either announcement, so a listener to the
        // finished key already sees isExecuting() as false.
        std::lock_guard lock(m_mutex);
        m_executing = false;
        m_finished = true;
    }
    didChangeValueForKey(finishedKey);
    didChangeValueForKey(executingKey);
}

void OVOperation::main()
{
}

void OVOperation::cancel()
{
    // Only the flag is set: a main() that is already running is not interrupted and has to look at
    // isCancelled() itself.
    if (isCancelled() || isFinished())
        return;
    // Read before the flag is set, since isReady() is true for any cancelled operation. With one
    // unfinished dependency this gives false, so the change to ready is announced below.
    const bool wasReady = isReady();
    willChangeValueForKey(cancelledKey);
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    didChangeValueForKey(cancelledKey);
    // A cancelled operation no longer waits for its dependencies.
    if (!wasReady) {
        willChangeValueForKey(readyKey);
        didChangeValueForKey(readyKey);
    }
}

bool OVOperation::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool OVOperation::isExecuting() const
{
    std::lock_guard lock(m_mutex);
    return m_executing;
}

bool OVOperation::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

bool OVOperation::isReady() const
{
    QList<Pointer> dependencies;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return true;
        // Copied so that the dependencies are asked without this lock held; isFinished() takes
        // each dependency's own lock, and holding two at once could deadlock.
        dependencies = m_dependencies;
    }
    for (const Pointer &dependency : std::as_const(dependencies))
        if (!dependency->isFinished())
            return false;
    return true;
}

void OVOperation::addDependency(const Pointer &operation)
{
    if (!operation || operation.get() == this)
        return;
    const bool wasReady = isReady();
    {
        // Looked up in the table of connections rather than the list: an operation that waits
        // for thousands of others would otherwise look through all of them for each added one.
        std::lock_guard lock(m_mutex);
        if (m_dependencyConnections.contains(operation.get()))
            return;
        m_dependencies.append(operation);
        // The empty connection reserves the key, so a second add of the same operation returns
        // early while the real connection is still being made.
        m_dependencyConnections.insert(operation.get(), QMetaObject::Connection());
    }
    // A dependency announces on whatever thread finishes it, possibly while the last reference
    // to this operation is being dropped elsewhere: the announcement reaches this operation only
    // through a reference it takes first, never through a pointer to a dying object.
    QMetaObject::Connection connection;
    const std::weak_ptr<OVOperation> weakSelf = weak_from_this();
    // Nothing owns this operation through a shared pointer here, so there is no reference to take
    // and the connection is made to the object directly.
    if (weakSelf.expired()) {
        connection = connect(operation.get(), &OVOperation::didChangeValue, this, &OVOperation::dependencyChanged,
                             Qt::DirectConnection);
    } else {
        connection = connect(operation.get(), &OVOperation::didChangeValue, operation.get(),
                             [weakSelf](const QString &key) {
                                 if (const Pointer self = weakSelf.lock())
                                     self->dependencyChanged(key);
                             }, Qt::DirectConnection);
    }
    {
        std::lock_guard lock(m_mutex);
        const auto slot = m_dependencyConnections.find(operation.get());
        if (slot != m_dependencyConnections.end())
            *slot = connection;
        else
            QObject::disconnect(connection); // removed again meanwhile
    }
    // Adding an unfinished dependency to a ready operation turns true into false and is announced;
    // adding one that has finished leaves true and is not.
    if (wasReady != isReady()) {
        willChangeValueForKey(readyKey);
        didChangeValueForKey(readyKey);
    }
}

void OVOperation::removeDependency(const Pointer &operation)
{
    if (!operation)
        return;
    const bool wasReady = isReady();
    {
        std::lock_guard lock(m_mutex);
        // One removal is enough, as addDependency() never lets the same operation into the list
        // twice.
        if (!m_dependencies.removeOne(operation))
            return;
    }
    QMetaObject::Connection connection;
    {
        std::lock_guard lock(m_mutex);
        connection = m_dependencyConnections.take(operation.get());
    }
    QObject::disconnect(connection);
    if (wasReady != isReady()) {
        willChangeValueForKey(readyKey);
        didChangeValueForKey(readyKey);
    }
}

QList<OVOperation::Pointer> OVOperation::dependencies() const
{
    std::lock_guard lock(m_mutex);
    return m_dependencies;
}

void OVOperation::dependencyChanged(const QString &key)
{
    // With three dependencies, readiness is announced as each one finishes, though isReady() turns
    // true only with the last.
    if (key != finishedKey)
        return;
    // Readiness is re-read by whoever listens; a spurious announcement is harmless.
    willChangeValueForKey(readyKey);
    didChangeValueForKey(readyKey);
}

bool OVOperation::claimForQueue()
{
    std::lock_guard lock(m_mutex);
    // Only the first caller gets true, so an operation cannot be claimed by two queues.
    if (m_queued)
        return false;
    m_queued = true;
    return true;
}

void OVOperation::setCompletionBlock(std::function<void()> block)
{
    // A block set after the finish has been announced is never called, because the announcement
    // marks the completion as done even when there was no block.
    std::lock_guard lock(m_mutex);
    m_completion = std::move(block);
}

std::function<void()> OVOperation::completionBlock() const
{
    std::lock_guard lock(m_mutex);
    return m_completion;
}

void OVOperation::waitUntilFinished()
{
    std::unique_lock lock(m_mutex);
    // Waits for the announcement rather than m_finished, so the completion block and directly
    // connected listeners have run by the time this returns. Calling it from either of those, on
    // this same operation, would wait forever.
    m_finishedCondition.wait(lock, [this] { return m_finishAnnounced; });
}

void OVOperation::setExecuting(bool executing)
{
    willChangeValueForKey(executingKey);
    {
        std::lock_guard lock(m_mutex);
        m_executing = executing;
    }
    didChangeValueForKey(executingKey);
}

void OVOperation::setFinished(bool finished)
{
    willChangeValueForKey(finishedKey);
    {
        std::lock_guard lock(m_mutex);
        m_finished = finished;
    }
    didChangeValueForKey(finishedKey);
}

void OVOperation::finish()
{
    // Does nothing for an operation that has not begun or has already been finished, so a repeated
    // call announces nothing.
    if (!isExecuting())
        return;
    setExecuting(false);
    if (!isFinished())
        setFinished(true);
}

void OVOperation::willChangeValueForKey(const QString &key)
{
    Q_EMIT willChangeValue(key);
}

void OVOperation::didChangeValueForKey(const QString &key)
{
    if (key == finishedKey && isFinished()) {
        std::function<void()> completion;
        {
            std::lock_guard lock(m_mutex);
            // The finished key can be announced twice, as when main() calls finish() and start()
            // then announces it again; the flag keeps the block to one call.
            if (!m_completionCalled) {
                m_completionCalled = true;
                completion = m_completion;
            }
        }
        if (completion)
            completion();
        // Keep the operation alive while its listeners react: a queue may drop its last
        // reference to it from within the announcement.
        std::shared_ptr<OVOperation> self = weak_from_this().lock();
        Q_EMIT didChangeValue(key);
        {
            std::lock_guard lock(m_mutex);
            m_finishAnnounced = true;
            m_finishedCondition.notify_all();
        }
        return;
    }
    Q_EMIT didChangeValue(key);
}
