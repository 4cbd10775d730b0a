#pragma once

#include <atomic>
#include <functional>

// A piece of delayed work that can be cancelled before it runs: the receive time-out of a
// briefing package. perform() runs the work at most once and never after cancel(). Any thread.
class OVPeerStoreBriefingTimeoutWorkItem
{
public:
    explicit OVPeerStoreBriefingTimeoutWorkItem(std::function<void()> work) : m_work(std::move(work)) {}

    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }
    void perform()
    {
        if (!m_cancelled.exchange(true) && m_work)
            m_work();
    }

private:
    std::function<void()> m_work;
    std::atomic<bool> m_cancelled{false};
};
