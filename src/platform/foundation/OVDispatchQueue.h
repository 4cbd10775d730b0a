#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThread;

// A serial queue: one worker thread of its own that runs the queued functions one at a time, in
// the order they were queued. The thread runs a Qt event loop, so objects that live on the queue
// (timers, sockets) work there too; context() is such an object.
class OVDispatchQueue
{
public:
    explicit OVDispatchQueue(const QString &name = {});
    // Runs what is still queued, then stops the thread. Destroying a queue from a function that
    // runs on it leaves the thread to stop by itself.
    ~OVDispatchQueue();
    OVDispatchQueue(const OVDispatchQueue &) = delete;
    OVDispatchQueue &operator=(const OVDispatchQueue &) = delete;

    QString name() const { return m_name; }

    void async(std::function<void()> function);
    // Runs the function on the queue and returns once it has run. Called from the queue's own
    // thread it runs at once instead of waiting for itself.
    void sync(std::function<void()> function);
    // Runs the function once the delay has passed, on the queue.
    void after(int milliseconds, std::function<void()> function);

    // Whether the caller runs on this queue.
    bool isCurrent() const;
    QThread *thread() const;
    // An object living on the queue's thread, as context for connections and timers.
    QObject *context() const;

private:
    QString m_name;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr;
};
