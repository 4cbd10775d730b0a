#pragma once

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <memory>

// A callback of a synchronizer, held on its own thread while the test destroys the synchronizer,
// and what it saw meanwhile. Kept outside the synchronizer, which goes while the callback runs.
struct HeldCallback
{
    std::atomic<bool> inside{false};
    std::atomic<bool> destroying{false};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> sawItGone{false};
    std::atomic<bool> held{false};

    // Called from the callback (the first call holds, later ones go on at once): waits until the
    // test destroys the synchronizer, then gives a destructor that does not wait for this
    // callback the time to return.
    void hold()
    {
        if (inside.exchange(true))
            return;
        QDeadlineTimer start(10000);
        while (!destroying && !start.hasExpired())
            QThread::msleep(1);
        QDeadlineTimer end(500);
        while (!destroyed && !end.hasExpired())
            QThread::msleep(1);
        sawItGone = destroyed.load();
        held = true;
    }
    // On the GUI thread, once the callback is inside: destroys the synchronizer.
    template <typename Synchronizer>
    void destroy(std::unique_ptr<Synchronizer> &synchronizer)
    {
        destroying = true;
        synchronizer.reset();
        destroyed = true;
    }
};
