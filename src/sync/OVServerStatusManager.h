#pragma once

#include "sync/OVBackgroundFetchResult.h"
#include "sync/OVServerStatus.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class OVBackgroundTask;
class OVNotificationHandler;
class QTimer;

// The first-generation server-status manager: the latest status, the periodic check and the
// checks asked for by notifications and the background refresh.
class OVServerStatusManager : public QObject
{
    Q_OBJECT
public:
    // Fetches the server status; hands nothing to the completion when the request failed.
    using StatusRequester = std::function<void(std::function<void(std::optional<OVServerStatus>)>)>;

    static OVServerStatusManager *sharedServerStatusManager();
    static void resetSharedServerStatusManager();

    // The last server status kept in the settings (none when missing or unreadable, with a log
    // line), and storing one (none removes it).
    static std::optional<OVServerStatus> lastServerStatus();
    static void setLastServerStatus(const std::optional<OVServerStatus> &status);

    std::optional<OVServerStatus> latestServerStatus() const { return m_latestServerStatus; }
    // When the status differs from the stored one, stamps it with now, stores it and posts
    // "serverStatusChanged" on the main queue.
    void setLatestServerStatus(const std::optional<OVServerStatus> &status);
    OVNotificationHandler *notificationHandler() const { return m_notificationHandler.get(); }

    // (Re)starts the check timer at checkStatusIntervalMinutes when that is above 0.
    void checkStatusPeriodically();
    void stopPeriodicCheck();
    bool isPeriodicCheckRunning() const;

    // A check needs the first-generation server, a known server address and a signed-in user;
    // otherwise the handler hears true at once.
    void checkStatusWithCompletionHandler(std::function<void(bool)> handler);
    void checkServerStatusWithCompletionHandler(std::function<void(OVBackgroundFetchResult)> handler);
    // Calls the handler with whether the new status has new content (false on a failed request).
    void checkStatusWithBackgroundTask(const std::shared_ptr<OVBackgroundTask> &task, std::function<void(bool)> handler);

    // How the status is fetched: by default the first-generation "CheckStatus" request
    // (requestStatusFromServer); tests put another in its place.
    void setStatusRequester(StatusRequester requester) { m_requester = std::move(requester); }

    // One status request to the first-generation server. The completion hears the record read
    // from the answer, stamped with now, or nothing when the request failed or the answer is no
    // status document (a login page, a fault, a cut body); it is called once, on the transfer's
    // thread.
    static void requestStatusFromServer(std::function<void(std::optional<OVServerStatus>)> done);

    // "OVUserWillLogoutNotification": with the leaving user's name as its object, forgets the
    // latest and the stored status (and posts "serverStatusChanged" when there was one).
    void userWillLogoutNotification(const QVariant &object);

private:
    OVServerStatusManager();
    ~OVServerStatusManager() override;
    bool isCheckRequired() const;
    // Fetches the status and stores it on the main queue; with keepInterval the interval the
    // server asks for becomes the preference checkStatusIntervalMinutes.
    void requestStatus(bool keepInterval, std::function<void(bool succeeded)> done);

    std::optional<OVServerStatus> m_latestServerStatus;
    std::unique_ptr<OVNotificationHandler> m_notificationHandler;
    QTimer *m_timer = nullptr;
    StatusRequester m_requester;
};
