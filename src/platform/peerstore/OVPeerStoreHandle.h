#pragma once

#include <atomic>
#include <functional>
#include <utility>

// The handle of something registered on a store instance: a live query, a sync subscription, a
// presence observer or an attachment fetch. cancel() ends it; letting the last reference go
// ends it too. Call cancel() on the instance's thread; isCancelled() from anywhere.
class OVPeerStoreHandle
{
public:
    explicit OVPeerStoreHandle(std::function<void()> onCancel) : m_onCancel(std::move(onCancel)) {}
    ~OVPeerStoreHandle() { cancel(); }
    OVPeerStoreHandle(const OVPeerStoreHandle &) = delete;
    OVPeerStoreHandle &operator=(const OVPeerStoreHandle &) = delete;

    void cancel()
    {
        if (m_cancelled.exchange(true))
            return;
        if (m_onCancel)
            std::exchange(m_onCancel, nullptr)();
    }
    bool isCancelled() const { return m_cancelled.load(); }

private:
    std::function<void()> m_onCancel;
    std::atomic_bool m_cancelled{false};
};
