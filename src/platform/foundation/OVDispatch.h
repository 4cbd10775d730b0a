#pragma once

#include <functional>

class QObject;

// Work handed to the main queue (the GUI thread's event loop) or to the shared worker pool.
// Functions queued to the main queue run in the order they were queued.
class OVDispatch
{
public:
    // True on the GUI thread (the thread of the application object).
    static bool isMainThread();

    // Queues the function to the main queue; it runs on a later turn of the event loop, also
    // when called from the GUI thread itself.
    static void async(std::function<void()> function);
    // Runs the function on the main queue once at least the delay has passed. With a context,
    // nothing runs when the context object has been destroyed meanwhile.
    static void after(int milliseconds, std::function<void()> function, QObject *context = nullptr);
    // Runs the function on the main queue and returns once it has run. On the GUI thread it runs
    // at once. Waiting for a main thread that itself waits for the caller deadlocks: callers on a
    // worker must not hold what the GUI thread needs.
    static void sync(std::function<void()> function);

    // Runs the function on a thread of the process-wide worker pool.
    static void asyncGlobal(std::function<void()> function);
};
