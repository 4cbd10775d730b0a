#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>

class OVDispatchQueue;

enum class OVInternetReachabilityStatus { reachable = 0, notReachable = 1 };

// One owner's watch over the network path. Path updates and the change handler run on the
// object's own serial queue "OVPathMonitor"; owners that touch screens move to the main queue.
class OVInternetReachability
{
public:
    using ChangeHandler = std::function<void(OVInternetReachabilityStatus)>;

    OVInternetReachability();
    // Stores the handler and starts monitoring at once.
    explicit OVInternetReachability(ChangeHandler reachabilityChangeHandler);
    ~OVInternetReachability();
    OVInternetReachability(const OVInternetReachability &) = delete;
    OVInternetReachability &operator=(const OVInternetReachability &) = delete;

    void startMonitoring();
    void stopMonitoring();

    OVInternetReachabilityStatus status() const;
    bool isCellular() const;
    // "disconnected", "cellular" or "wifi", through the translation table.
    QString stringForReachability() const;

    ChangeHandler reachabilityChangeHandler() const;
    void setReachabilityChangeHandler(ChangeHandler handler);

    OVDispatchQueue *queue() const { return m_queue.get(); }

private:
    struct Shared;
    std::unique_ptr<OVDispatchQueue> m_queue;
    std::shared_ptr<Shared> m_shared;
    QMetaObject::Connection m_connection;
};
