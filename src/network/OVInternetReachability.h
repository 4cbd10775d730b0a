#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class OVDispatchQueue;
class QObject;

enum class OVInternetReachabilityStatus { reachable = 0, notReachable = 1 };

// One owner's watch over the network path. Path updates and the change handler run on the
// object's own serial queue "OVPathMonitor"; owners that touch screens move to the main queue.
// The queue's thread starts with the first watch. An object made with a handler while start-up
// waits for its first screen starts watching once that screen has painted (its first report
// comes then); status() and the texts read the current path and answer correctly at any time.
class OVInternetReachability
{
public:
    using ChangeHandler = std::function<void(OVInternetReachabilityStatus)>;

    OVInternetReachability();
    // Stores the handler and starts monitoring (after the first paint when start-up waits for it).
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

    OVDispatchQueue *queue() const;

private:
    struct Shared;
    mutable std::once_flag m_queueMade;
    mutable std::unique_ptr<OVDispatchQueue> m_queue;
    std::shared_ptr<Shared> m_shared;
    QMetaObject::Connection m_connection;
    // The context of a start that waits for the first paint; it goes with the object.
    std::unique_ptr<QObject> m_startContext;
};
