/*
 * Tracks live shared instances and the hooks run around dropping them, all in one mutex-guarded
 * registry. The OVSharedInstance template calls didMake() after it has stored a new instance and
 * didReset() when it drops one; resetAll() runs the settle hooks, then the resets from the newest
 * entry back, then the reset hooks. Hooks and resets run with the registry mutex released, because
 * they may re-enter the registry and QMutex is not recursive.
 */
#include "platform/foundation/OVSharedInstance.h"

#include "platform/logging/OVLog.h"

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <cstdlib>
#include <cxxabi.h>

namespace {

struct OVSharedInstanceEntry
{
    // Address of the template's per-type state, so it identifies one type's instance.
    const void *key;
    void (*reset)();
};

struct OVSharedInstanceRegistry
{
    QMutex mutex;
    // In the order the instances were made.
    QList<OVSharedInstanceEntry> instances;
    QMap<int, std::function<void()>> hooks;
    QMap<int, std::function<void()>> settleHooks;
    // Shared by both hook maps, so a token is found in at most one of them; QMap's key order then
    // runs hooks in the order they were added.
    int nextToken = 1;
};

OVSharedInstanceRegistry &sharedInstanceRegistry()
{
    static auto *registry = new OVSharedInstanceRegistry; // never destroyed, like the instances
    return *registry;
}

// A destructor that asks for an instance dropped before it makes that one again; a few rounds
// drop those too, and a chain that never ends is a fault worth a line in the log.
constexpr int kMaximumResetRounds = 1000;

}

int OVSharedInstances::addResetHook(std::function<void()> hook)
{
    OVSharedInstanceRegistry &registry = sharedInstanceRegistry();
    QMutexLocker lock(&registry.mutex);
    const int token = registry.nextToken++;
    registry.hooks.insert(token, std::move(hook));
    return token;
}

void OVSharedInstances::removeResetHook(int token)
{
    OVSharedInstanceRegistry &registry = sharedInstanceRegistry();
    QMutexLocker lock(&registry.mutex);
    registry.hooks.remove(token);
    registry.settleHooks.remove(token);
}

int OVSharedInstances::addSettleHook(std::function<void()> hook)
{
    OVSharedInstanceRegistry &registry = sharedInstanceRegistry();
    QMutexLocker lock(&registry.mutex);
    const int token = registry.nextToken++;
    registry.settleHooks.insert(token, std::move(hook));
    return token;
}

void OVSharedInstances::resetAll()
{
    OVSharedInstanceRegistry &registry = sharedInstanceRegistry();
    // Workers still using the instances end first: none may find one gone from under it.
    QList<std::function<void()>> settles;
    {
        QMutexLocker lock(&registry.mutex);
        settles = registry.settleHooks.values();
    }
    for (const auto &settle : settles)
        settle();
    for (int round = 0;; ++round) {
        OVSharedInstanceEntry entry{};
        {
            QMutexLocker lock(&registry.mutex);
            if (registry.instances.isEmpty())
                break;
            // Each round drops one instance, so this check at round 1000 comes after 1000 resets;
            // whatever remains stays registered, and the reset hooks still run.
            if (round == kMaximumResetRounds) {
                OVLog::error(QStringLiteral("Shared instances: resets keep making instances again; %1 left")
                                 .arg(registry.instances.size()));
                break;
            }
            // An instance is registered once its maker has returned, so its dependencies stand
            // before it: if A's maker gets B, the list is B, A, and A is taken first.
            entry = registry.instances.takeLast();
        }
        // Outside the lock: the reset runs a destructor.
        entry.reset();
    }
    QList<std::function<void()>> hooks;
    {
        QMutexLocker lock(&registry.mutex);
        hooks = registry.hooks.values();
    }
    for (const auto &hook : hooks)
        hook();
}

int OVSharedInstances::registeredCount()
{
    OVSharedInstanceRegistry &registry = sharedInstanceRegistry();
    QMutexLocker lock(&registry.mutex);
    return int(registry.instances.size());
}

void OVSharedInstances::didMake(const void *key, void (*reset)())
{
    OVSharedInstanceRegistry &registry = sharedInstanceRegistry();
    QMutexLocker lock(&registry.mutex);
    registry.instances.append({key, reset});
}

void OVSharedInstances::didReset(const void *key)
{
    OVSharedInstanceRegistry &registry = sharedInstanceRegistry();
    QMutexLocker lock(&registry.mutex);
    registry.instances.removeIf([key](const OVSharedInstanceEntry &entry) { return entry.key == key; });
}

void OVSharedInstances::adoptMainThread(QObject *object)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Qt lets an object be moved only from the thread it lives in, so this must run on the thread
    // that made it.
    if (object && app && object->thread() != app->thread())
        object->moveToThread(app->thread());
}

void OVSharedInstances::failReentrantMaking(const char *typeName)
{
    int status = 0;
    char *readable = abi::__cxa_demangle(typeName, nullptr, nullptr, &status);
    // A failed demangling falls back to the raw type name.
    qFatal("Shared instance %s was asked for while it was being made", status == 0 && readable ? readable : typeName);
}
