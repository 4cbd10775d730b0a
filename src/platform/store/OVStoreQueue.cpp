#include "platform/store/OVStoreQueue_p.h"

#include <QRunnable>
#include <QThreadPool>
#include <future>

namespace {
thread_local const OVStoreQueue *t_current = nullptr;

QThreadPool *storePool()
{
    // Own pool: blocks that wait for the main thread must not starve the app's other work.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(16);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}
}

OVStoreQueue::~OVStoreQueue()
{
    if (!isCurrent())
        waitForIdle();
}

void OVStoreQueue::async(std::function<void()> block)
{
    bool start = false;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_jobs.push_back(std::move(block));
        if (!m_running) {
            m_running = true;
            start = true;
        }
    }
    if (start)
        storePool()->start([this] { drain(); });
}

void OVStoreQueue::drain()
{
    const OVStoreQueue *previous = t_current;
    t_current = this;
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            if (m_jobs.empty()) {
                m_running = false;
                m_idle.notify_all();
                break;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
    t_current = previous;
}

void OVStoreQueue::sync(const std::function<void()> &block)
{
    if (isCurrent()) {
        block();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&block, &done] {
        block();
        done.set_value();
    });
    finished.wait();
}

bool OVStoreQueue::isCurrent() const
{
    return t_current == this;
}

void OVStoreQueue::waitForIdle()
{
    std::unique_lock<std::mutex> g(m_mutex);
    m_idle.wait(g, [this] { return !m_running && m_jobs.empty(); });
}
