#pragma once

#include "platform/application/OVUserNotificationCenterDelegate.h"
#include "platform/foundation/OVError.h"
#include "sync/OVBackgroundFetchResult.h"
#include "sync/OVServerStatus.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <optional>

class OVServerStatusManager;
struct OVNotification;

// The thin application delegate: launch (crash reporter with consent, the background refresh
// task), the device token and remote notifications, the icon badge from the server status, the
// new-content banner or local notification, and URLs handed to the app. Remote push
// notifications cannot reach a desktop app: the registration path runs with an empty token.
class OrvantaAppDelegate : public QObject, public OVUserNotificationCenterDelegate
{
    Q_OBJECT
public:
    static OrvantaAppDelegate *shared();
    static void resetShared();

    // Kept for the user session's sign-in flow; the delegate never reads them.
    QVariant authState() const { return m_authState; }
    void setAuthState(const QVariant &state) { m_authState = state; }
    QObject *currentAuthorizationFlow() const { return m_currentAuthorizationFlow; }
    void setCurrentAuthorizationFlow(QObject *flow) { m_currentAuthorizationFlow = flow; }
    const std::optional<OVServerStatus> &alertServerStatus() const { return m_alertServerStatus; }

    OVServerStatusManager *serverStatusManager() const;

    bool didFinishLaunching();
    // Asks for remote notifications; here the registration ends at once with an empty token.
    void registerForRemoteNotifications();
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &deviceToken);
    void didFailToRegisterForRemoteNotificationsWithError(const OVError &error);
    // Upper-case hexadecimal, two digits per byte, no separators.
    static QString stringWithDeviceToken(const QByteArray &deviceToken);
    void didReceiveRemoteNotification(const QVariantMap &userInfo,
                                      std::function<void(OVBackgroundFetchResult)> completionHandler);

    void willPresentNotification(const OVNotificationRequest &request, std::function<void(int options)> completionHandler) override;
    void didReceiveNotificationResponse(const OVNotificationRequest &request, std::function<void()> completionHandler) override;

    // Queued to the main queue: the app core's URL handler opens the URL.
    bool openURL(const QUrl &url, const QVariantMap &options = {});
    void checkServerStatusWithCompletionHandler(std::function<void(OVBackgroundFetchResult)> completionHandler);
    void receiveServerStatusDidChangeNotification(const OVNotification &notification);
    void incrementBadgesAfterCheckStatus();
    void resetBadgesAfterSync();
    void showCheckStatusLocalNotification();

    // Whether the status announces anything new: a count above 0, status messages, an
    // environment change not synchronised automatically, or a minimum version above this one.
    static bool isNewContentAvailable(const OVServerStatus &status);

private:
    OrvantaAppDelegate();
    void handleNotificationUserInfo(const QVariantMap &userInfo);

    QVariant m_authState;
    QPointer<QObject> m_currentAuthorizationFlow;
    std::optional<OVServerStatus> m_alertServerStatus;
};
