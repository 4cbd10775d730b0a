#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The shared reachability monitor. Keeps the flags seen last and posts "FlagsChanged" on the
// main thread when they change. The flags keep the system values: reachable 2, connection
// required 4, transient connection 1, cellular 0x40000.
class OVReachability : public QObject
{
    Q_OBJECT
public:
    // Posted when the reachability flags change.
    static QString flagsChangedNotification() { return QStringLiteral("FlagsChanged"); }
    enum Flag : quint32 {
        TransientConnection = 1u << 0,
        Reachable = 1u << 1,
        ConnectionRequired = 1u << 2,
        IsWWAN = 1u << 18,
    };
    enum class Error { failedToCreateWith, failedToInitializeWith, failedToSetCallout, failedToSetDispatchQueue };

    static OVReachability *shared();

    // Returns the error when the monitor cannot be started; starting a running monitor does nothing.
    std::optional<Error> startObserving();
    void stopObserving();

    int status() const;
    bool isNetworkReachable() const;
    bool isReachableWithoutCellular() const;

    bool isRunning() const { return m_running; }
    bool isReachableOnWWAN() const { return m_reachableOnWWAN; }
    void setReachableOnWWAN(bool v) { m_reachableOnWWAN = v; }
    quint32 reachabilityFlags() const { return m_flags; }
    QString hostname() const { return {}; }

    // The three tests on a given flag set.
    static bool isNetworkReachable(quint32 flags, bool reachableOnWWAN);
    static bool isReachableWithoutCellular(quint32 flags);
    static int status(quint32 flags, bool reachableOnWWAN);

private:
    OVReachability();
    std::optional<quint32> currentFlags() const;
    void checkFlags();

    bool m_hasReference = false;
    bool m_running = false;
    bool m_reachableOnWWAN = false;
    quint32 m_flags = 0;
    QMetaObject::Connection m_connection;
};
