#pragma once

#include "core/OVLocked.h"
#include "sync/OVBackgroundFetchResult.h"
#include "platform/foundation/OVError.h"
#include "sync/OVServerStatus.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class OVBackgroundTask;
class OVClockTimer;
class OVInternetReachability;
class OVNotificationHandler;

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

    // Any thread (the home widget reads it on a worker).
    std::optional<OVServerStatus> latestServerStatus() const { return m_latestServerStatus.value(); }
    // When the status differs from the stored one, stamps it with now, stores it and posts
    // "serverStatusChanged" on the main queue.
    void setLatestServerStatus(const std::optional<OVServerStatus> &status);
    OVNotificationHandler *notificationHandler() const { return m_notificationHandler.get(); }

    // The periodic check, on the app's clock: one attempt at once, then one every
    // checkIntervalSeconds. A timer already running at that interval keeps its rhythm (a restart
    // after every synchronisation would never let it fire); each attempt checks only when
    // checkRequired says so, and one check runs at a time.
    void checkStatusPeriodically();
    void stopPeriodicCheck();
    bool isPeriodicCheckRunning() const;
    // checkStatusIntervalMinutes in seconds, 600 s when it is below 1.
    static qint64 checkIntervalSeconds();
    // The check is on, the network path is up, and the stored status is older than one interval
    // (or has no time stamp, or there is none).
    bool checkRequired() const;
    // One check of the periodic kind: the first generation's status request, or the second
    // generation's check of all modules (after which the interval is 2 minutes, also when it
    // failed).
    void checkStatus();
    bool isCheckingStatus() const { return m_isCheckingStatus; }

    // The second generation's check of all modules: with OAuth or Keycloak on and a valid token,
    // every module's change check is asked (one at a time), each answer writes its module's
    // new-content count into a copy of the stored status, and the copy is stored when no request
    // failed. The completion hears the error, on the main thread.
    void checkStatusForOrvanta20ForAllModulesWithCompletionHandler(std::function<void(const std::optional<OVError> &)> completion);
    // Where that check gets its token: the session's acquireTokenWithCompletionHandler unless a
    // host puts another in its place.
    using TokenCompletion = std::function<void(const std::optional<QString> &token, const std::optional<OVError> &error)>;
    using TokenSource = std::function<void(TokenCompletion)>;
    void setTokenSource(TokenSource source) { m_tokenSource = std::move(source); }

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

    void checkStatusTimer();
    void executeCheckStatusForOrvanta20WithCompletionHandler(std::function<void(const std::optional<OVError> &)> completion);

    OVLocked<std::optional<OVServerStatus>> m_latestServerStatus;
    std::unique_ptr<OVNotificationHandler> m_notificationHandler;
    OVClockTimer *m_timer = nullptr;
    qint64 m_timerIntervalMs = 0;
    bool m_isCheckingStatus = false;
    std::unique_ptr<OVInternetReachability> m_internetReachability;
    TokenSource m_tokenSource;
    StatusRequester m_requester;
};
