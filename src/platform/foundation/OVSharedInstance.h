#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <typeinfo>

// The one way the app keeps a shared instance (a singleton): `OVSharedInstance<T>::get(make)`
// behind the class's own accessor (sharedInstance(), shared(), ...).
//
// Thread contract:
// - Made on first use, by whichever thread asks first; the making runs once, under the
//   instance's lock, and a second thread asking meanwhile waits for it. The maker must not ask
//   for the same instance again: that stops the process with a message naming the type rather
//   than deadlocking.
// - A QObject instance belongs to the main thread: one made on a worker is moved there before
//   anyone else sees it, so its queued signals and timers run on the GUI thread.
// - Reading the accessor afterwards is lock-free and allowed from any thread; what the instance
//   itself allows from which thread is its class's contract.
// - Never destroyed in the app: it lives until the process ends.
// - Tests drop instances through the registry (OVSharedInstances::resetAll, which the test app
//   home runs): every instance registers its reset when it is made, and the latest made is
//   dropped first, so an instance goes before those its construction used. A reset runs on the
//   main thread while no other thread uses the instance; the next get() makes it afresh.
class OVSharedInstances
{
public:
    // Registers a reset of state that is not an instance (a table, an override); it runs after
    // the instances on every resetAll() until removed. Returns a token for removeResetHook.
    static int addResetHook(std::function<void()> hook);
    static void removeResetHook(int token);
    // Registers a step that ends work other threads do with the instances (cancels it and waits
    // for it); it runs before the instances go on every resetAll(). Returns a token for
    // removeResetHook.
    static int addSettleHook(std::function<void()> hook);
    // Settles, drops every registered instance, latest made first, then runs the hooks (tests
    // only).
    static void resetAll();
    // How many instances are registered now (tests of the registry).
    static int registeredCount();

    // For OVSharedInstance: an instance was made or dropped.
    static void didMake(const void *key, void (*reset)());
    static void didReset(const void *key);
    // Moves an object to the application's thread (no-op without an application object).
    static void adoptMainThread(QObject *object);
    // Stops the process when a maker asks for its own instance.
    [[noreturn]] static void failReentrantMaking(const char *typeName);
};

template <typename T>
class OVSharedInstance
{
public:
    using Make = T *(*)();
    using Destroy = void (*)(T *);

    // The instance, made by make() on first use and registered for resets. A class whose
    // destructor is private passes a destroy function written in its own scope.
    static T *get(Make make, Destroy destroy = &deleteInstance) { return obtain(make, destroy, true); }
    // The same for an instance the whole process shares, tests included (it owns a thread or a
    // watch of the system that cannot be restarted): it is never registered for resets.
    static T *getForProcess(Make make) { return obtain(make, &deleteInstance, false); }
    // The instance if it has been made; makes nothing.
    static T *peek() { return state().instance.load(std::memory_order_acquire); }
    // Drops the instance (tests; see the contract above).
    static void reset()
    {
        State &s = state();
        T *instance = nullptr;
        Destroy destroy = nullptr;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            instance = s.instance.exchange(nullptr, std::memory_order_acq_rel);
            destroy = s.destroy;
        }
        if (!instance)
            return;
        OVSharedInstances::didReset(&s);
        // Outside the lock: a destructor may ask for other instances.
        destroy(instance);
    }

private:
    struct State
    {
        std::atomic<T *> instance{nullptr};
        std::mutex mutex;
        Destroy destroy = nullptr;
        std::atomic<std::thread::id> maker{};
    };

    static State &state()
    {
        static State s;
        return s;
    }

    static void deleteInstance(T *instance) { delete instance; }

    static T *obtain(Make make, Destroy destroy, bool registered)
    {
        State &s = state();
        if (T *instance = s.instance.load(std::memory_order_acquire))
            return instance;
        if (s.maker.load(std::memory_order_relaxed) == std::this_thread::get_id())
            OVSharedInstances::failReentrantMaking(typeid(T).name());
        std::lock_guard<std::mutex> lock(s.mutex);
        if (T *instance = s.instance.load(std::memory_order_relaxed))
            return instance;
        s.maker.store(std::this_thread::get_id(), std::memory_order_relaxed);
        T *instance = make();
        s.maker.store(std::thread::id(), std::memory_order_relaxed);
        if constexpr (std::is_base_of_v<QObject, T>)
            OVSharedInstances::adoptMainThread(instance);
        s.destroy = destroy;
        s.instance.store(instance, std::memory_order_release);
        if (registered)
            OVSharedInstances::didMake(&s, &OVSharedInstance<T>::reset);
        return instance;
    }
};
