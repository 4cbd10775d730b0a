/*
 * Keeps a table of observers keyed by token and hands each posted notification to the entries that
 * match it. A post picks its targets under m_mutex and calls the handlers after releasing it, so a
 * handler may itself post, add or remove observers. Each token is looked up again just before its
 * handler runs. Queued work goes through the event loop of the centre's own thread, and an owner's
 * destroyed signal takes its entry out of the table.
 */
#include "platform/foundation/OVNotificationCenter.h"

#include "platform/foundation/OVSharedInstance.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <vector>

namespace {

bool onMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}

OVNotificationCenter *OVNotificationCenter::defaultCenter()
{
    // Queued deliveries run in the centre's thread, the GUI thread (see the helper's contract).
    // Observers outlive a test's app home, so the centre lives as long as the process.
    return OVSharedInstance<OVNotificationCenter>::getForProcess([] { return new OVNotificationCenter; });
}

int OVNotificationCenter::addObserver(QObject *owner, const QString &name, Handler handler, QObject *sender)
{
    return add(owner, name, std::move(handler), sender, false);
}

int OVNotificationCenter::addMainQueueObserver(QObject *owner, const QString &name, Handler handler, QObject *sender)
{
    return add(owner, name, std::move(handler), sender, true);
}

int OVNotificationCenter::add(QObject *owner, const QString &name, Handler handler, QObject *sender, bool mainQueue)
{
    // Tokens start at 1, so 0 tells the caller that nothing was registered; passing 0 to
    // removeObserver finds no entry and does nothing.
    if (!handler)
        return 0;
    Entry entry;
    entry.owner = owner;
    // A QPointer that has gone null looks like one never set, and the flags keep the two apart. An
    // entry whose owner died is skipped, while one added without an owner stays until its token is
    // removed; a dead sender matches nothing, while no sender matches every post.
    entry.hasOwner = owner != nullptr;
    entry.name = name;
    entry.sender = sender;
    entry.hasSender = sender != nullptr;
    entry.mainQueue = mainQueue;
    // Shared so that a post in progress holds the function too: a handler that removes its own
    // entry does not destroy the function it is running in.
    entry.handler = std::make_shared<Handler>(std::move(handler));

    int token = 0;
    {
        QMutexLocker lock(&m_mutex);
        token = m_nextToken++;
        m_entries.emplace(token, entry);
    }
    if (owner) {
        // Direct: the owner may die on any thread, and the entry must be gone before the next post.
        QMetaObject::Connection connection = connect(
            owner, &QObject::destroyed, this, [this, token] { removeObserver(token); }, Qt::DirectConnection);
        // The entry was visible as soon as the first lock was released, so another thread may have
        // removed it before this connection existed. In that case there is nothing left to clean
        // up and the connection is cut.
        QMutexLocker lock(&m_mutex);
        auto it = m_entries.find(token);
        if (it != m_entries.end())
            it->second.ownerConnection = connection;
        else
            disconnect(connection);
    }
    return token;
}

void OVNotificationCenter::removeObserver(int token)
{
    QMetaObject::Connection connection;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_entries.find(token);
        if (it == m_entries.end())
            return;
        connection = it->second.ownerConnection;
        m_entries.erase(it);
    }
    disconnect(connection);
}

void OVNotificationCenter::removeObserver(QObject *owner)
{
    removeMatching(owner, nullptr);
}

void OVNotificationCenter::removeObserver(QObject *owner, const QString &name)
{
    removeMatching(owner, &name);
}

void OVNotificationCenter::removeMatching(QObject *owner, const QString *name)
{
    // Entries without an owner hold a null pointer, so a null argument would otherwise match and
    // erase all of them.
    if (!owner)
        return;
    std::vector<QMetaObject::Connection> connections;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->second.owner.data() == owner && (!name || it->second.name == *name)) {
                connections.push_back(it->second.ownerConnection);
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto &connection : connections)
        disconnect(connection);
}

void OVNotificationCenter::postNotification(const QString &name, QObject *object, const QVariantMap &userInfo)
{
    postNotification(OVNotification{name, object, userInfo, QVariant()});
}

void OVNotificationCenter::postNotificationWithValue(const QString &name, const QVariant &value, const QVariantMap &userInfo)
{
    postNotification(OVNotification{name, nullptr, userInfo, value});
}

void OVNotificationCenter::postNotification(const OVNotification &notification)
{
    struct Target
    {
        int token;
        std::shared_ptr<Handler> handler;
        bool mainQueue;
    };
    std::vector<Target> targets;
    {
        QMutexLocker lock(&m_mutex);
        // The map runs in ascending token order, so direct calls happen in the order the observers
        // were added.
        for (const auto &[token, entry] : m_entries) {
            if (!entry.name.isEmpty() && entry.name != notification.name)
                continue;
            // A post with a null object, one carrying a value included, never passes this test for
            // an observer that named a sender.
            if (entry.hasSender && (entry.sender.isNull() || entry.sender.data() != notification.object))
                continue;
            if (entry.hasOwner && entry.owner.isNull())
                continue;
            targets.push_back({token, entry.handler, entry.mainQueue});
        }
    }

    const bool mainThread = onMainThread();
    for (const Target &target : targets) {
        if (target.mainQueue && !mainThread) {
            QPointer<QObject> object = notification.object;
            const bool hadObject = notification.object != nullptr;
            // The caller's notification may be gone when the queued call runs, so the call owns a
            // copy.
            OVNotification copy = notification;
            QMetaObject::invokeMethod(
                this,
                [this, target, copy, object, hadObject]() mutable {
                    // The posting object may have gone while the call waited in the queue.
                    if (hadObject && object.isNull())
                        copy.object = nullptr;
                    if (isRegistered(target.token))
                        (*target.handler)(copy);
                },
                Qt::QueuedConnection);
            continue;
        }
        // An observer removed by an earlier handler of this same post is not called.
        if (isRegistered(target.token))
            (*target.handler)(notification);
    }
}

// Queued even when called on the main thread, so the caller carries on before any observer runs.
// Observers are matched at delivery: one added in between hears the event, one removed does not.
void OVNotificationCenter::postNotificationOnMainQueue(const QString &name, QObject *object, const QVariantMap &userInfo)
{
    QPointer<QObject> guard = object;
    QMetaObject::invokeMethod(
        this,
        [this, name, guard, userInfo] {
            // A sender that is gone by now is neither matched nor handed out as a dangling pointer;
            // observers of every sender still hear of the event.
            postNotification(name, guard.data(), userInfo);
        },
        Qt::QueuedConnection);
}

bool OVNotificationCenter::isRegistered(int token) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(token);
    return it != m_entries.end() && (!it->second.hasOwner || !it->second.owner.isNull());
}
