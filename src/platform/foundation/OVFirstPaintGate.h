#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <mutex>
#include <vector>

// Start-up's background work waits until the first screen has painted: an aircrew member opens
// the app many times a flight, and every millisecond before the first screen is theirs. Work that
// no first screen needs (core tasks, the store backup, the network watch, indexing, peers) is
// handed to runAfterFirstPaint instead of being started directly.
//
// The shell says when a first screen is on its way (awaitFirstPaint) and when it has painted
// (firstPaintDone). Where no shell waits (tests, tools, later in the run) work runs at once.
//
// Thread contract: runAfterFirstPaint may be called from any thread; the work always runs on
// the context's thread (the main thread for a main-thread object), and not at all if the context
// is gone by then. The shell's calls are main-thread only.
class OVFirstPaintGate
{
public:
    static void runAfterFirstPaint(QObject *context, std::function<void()> work);
    static void awaitFirstPaint();
    // Runs what waited, in the order it came.
    static void firstPaintDone();
    static bool isWaiting();

private:
    struct Waiting
    {
        QPointer<QObject> context;
        std::function<void()> work;
    };
    OVFirstPaintGate() = default;
    static OVFirstPaintGate *shared();

    std::mutex m_mutex;
    bool m_waiting = false;
    std::vector<Waiting> m_work;
};
