#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// One unit of work for an operation queue. States: ready (every dependency finished, or
// cancelled), executing, finished, and cancelled beside them; all are safe to read from any
// thread.
//
// A synchronous operation overrides main(): the base start() runs it between executing and
// finished. An asynchronous one overrides start() (and isAsynchronous()), raises executing with
// setExecuting(true) and ends later, on any thread, with finish(). Either kind that is cancelled
// before it starts finishes when started without running its work.
//
// Every state change is announced with willChangeValue(key) and didChangeValue(key) for the keys
// "isReady", "isExecuting", "isFinished" and "isCancelled"; queues and dependent operations
// follow these. A subclass that keeps its own flags overrides isExecuting()/isFinished() and
// announces its changes with willChangeValueForKey()/didChangeValueForKey().
class OVOperation : public QObject, public std::enable_shared_from_this<OVOperation>
{
    Q_OBJECT
public:
    using Pointer = std::shared_ptr<OVOperation>;

    OVOperation();
    ~OVOperation() override;

    QString name() const;
    void setName(const QString &name);

    virtual void start();
    virtual void main();
    // Marks the operation cancelled; work that runs checks isCancelled() and ends early.
    virtual void cancel();

    bool isCancelled() const;
    virtual bool isExecuting() const;
    virtual bool isFinished() const;
    virtual bool isReady() const;
    virtual bool isAsynchronous() const { return false; }
    bool isConcurrent() const { return isAsynchronous(); }

    // An operation is not ready until every dependency has finished (cancelled ones included).
    void addDependency(const Pointer &operation);
    void removeDependency(const Pointer &operation);
    QList<Pointer> dependencies() const;

    // Called once, on the thread that finishes the operation, right after it has finished and
    // before queues and dependent operations hear of it.
    void setCompletionBlock(std::function<void()> block);
    std::function<void()> completionBlock() const;

    // Blocks until the operation has finished and its completion block has run. Never call it
    // from the operation's own work.
    void waitUntilFinished();

    // The names of the observable state flags, as the change signals carry them.
    static const QString readyKey;
    static const QString executingKey;
    static const QString finishedKey;
    static const QString cancelledKey;

Q_SIGNALS:
    void willChangeValue(const QString &key);
    void didChangeValue(const QString &key);

protected:
    // The flags the base keeps. Both announce the change even when the value stays the same;
    // the announcements never go out while a lock is held.
    void setExecuting(bool executing);
    void setFinished(bool finished);
    // The first step of a start: false when the operation is executing or finished already, or
    // was cancelled before it ran (then it is finished, so queues and dependants move on); else
    // executing is raised and the work may run.
    bool beginExecuting();
    // Ends an executing operation: executing off, then finished on. Does nothing when the
    // operation is not executing.
    void finish();

    void willChangeValueForKey(const QString &key);
    void didChangeValueForKey(const QString &key);

private:
    friend class OVOperationQueue;
    void dependencyChanged(const QString &key);
    // Claims the operation for one queue; false when a queue already holds it.
    bool claimForQueue();

    mutable std::mutex m_mutex;
    std::condition_variable m_finishedCondition;
    QString m_name;
    bool m_executing = false;
    bool m_finished = false;
    bool m_cancelled = false;
    bool m_completionCalled = false;
    bool m_finishAnnounced = false;
    bool m_queued = false;
    std::function<void()> m_completion;
    QList<Pointer> m_dependencies;
    QHash<const OVOperation *, QMetaObject::Connection> m_dependencyConnections;
};
