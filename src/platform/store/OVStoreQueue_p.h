#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// A serial queue for a private context: blocks run one after another on a worker thread of a
// shared pool, never two at once.
class OVStoreQueue
{
public:
    OVStoreQueue() = default;
    ~OVStoreQueue();
    OVStoreQueue(const OVStoreQueue &) = delete;
    OVStoreQueue &operator=(const OVStoreQueue &) = delete;

    void async(std::function<void()> block);
    // Runs the block on the queue and waits; inside a block of this queue it runs at once.
    void sync(const std::function<void()> &block);
    bool isCurrent() const;
    void waitForIdle();

private:
    void drain();

    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
};
