/*
 * Links app-level events to the server status, the badge and the alerts. Push payloads go to the
 * notification handler of the status manager first; then either a fresh server check starts or the
 * badge is worked out again from the stored status. When a status change is announced, the stored
 * status is read back and leads to a cleared badge, an alert in the active app or a local
 * notification. The last status shown in an alert is kept so that the same news does not raise a
 * second one. Work that must not run inside the caller is queued through OVDispatch.
 */
#include "appcore/OrvantaAppDelegate.h"

#include "appcore/OVAppURLHandler.h"
#include "appcore/OVOrvantaAppCore.h"
#include "core/OVAlertPresenter.h"
#include "core/OVBundle.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "news/OVNotificationHandler.h"
#include "platform/application/OVApplication.h"
#include "platform/application/OVUserNotificationCenter.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "sync/OVServerStatusManager.h"

#include <QCoreApplication>

// Creation and disposal are given together, so the holder builds the delegate on first use and
// runs the second function when it is dropped. The notification centre is looked at with peek(),
// which matters because disposal must not bring a new centre into being just to clear its
// delegate.
OrvantaAppDelegate *OrvantaAppDelegate::shared()
{
    return OVSharedInstance<OrvantaAppDelegate>::get([] { return new OrvantaAppDelegate; },
                                                     [](OrvantaAppDelegate *delegate) {
        // The notification centre must not call a dropped delegate; one already dropped is left alone.
        if (OVUserNotificationCenter *center = OVSharedInstance<OVUserNotificationCenter>::peek();
            center && center->delegate() == delegate)
            center->setDelegate(nullptr);
        delete delegate;
    });
}

void OrvantaAppDelegate::resetShared()
{
    OVSharedInstance<OrvantaAppDelegate>::reset();
}

OrvantaAppDelegate::OrvantaAppDelegate() = default;

// Looked up at each call and not stored, so no pointer to the shared manager is held here that
// could outlive it.
OVServerStatusManager *OrvantaAppDelegate::serverStatusManager() const
{
    return OVServerStatusManager::sharedServerStatusManager();
}

bool OrvantaAppDelegate::didFinishLaunching()
{
    // The crash and usage reporter the user may allow (sendStatisticsToServerEnabled) does not
    // exist on this platform: nothing starts here.
    OVOrvantaAppCore::shared()->registerCheckServerChangesBackgroundTask();
    return true;
}

void OrvantaAppDelegate::registerForRemoteNotifications()
{
    // The answer is queued, so it arrives after this method has returned, as a real registration
    // would. The QPointer turns null if the delegate is deleted in between, and the queued block
    // then does nothing.
    QPointer<OrvantaAppDelegate> self = this;
    OVDispatch::async([self] {
        if (self)
            self->didRegisterForRemoteNotificationsWithDeviceToken(QByteArray());
    });
}

// The token is stored as text. The empty token that registration delivers here becomes an empty
// string, which replaces whatever token the preferences held.
void OrvantaAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &deviceToken)
{
    OVPreferences::sharedInstance()->setDeviceToken(stringWithDeviceToken(deviceToken));
}

void OrvantaAppDelegate::didFailToRegisterForRemoteNotificationsWithError(const OVError &error)
{
    OVAlertPresenter::presentAlert(OVLocalizedString("Remote Notifications"),
                                   QStringLiteral("%1 \n %2").arg(OVLocalizedString("Could not register for remote notifications"),
                                                                  error.title()));
}

QString OrvantaAppDelegate::stringWithDeviceToken(const QByteArray &deviceToken)
{
    // The bytes 0x0a 0xff give "0AFF": toHex() keeps the leading zero of each byte, so the text is
    // twice as long as the token.
    return QString::fromLatin1(deviceToken.toHex()).toUpper();
}

void OrvantaAppDelegate::handleNotificationUserInfo(const QVariantMap &userInfo)
{
    serverStatusManager()->notificationHandler()->handleRemoteNotificationWithUserInfo(userInfo);
}

// The completion handler is used on exactly one of two paths: it is moved into the server check,
// or it is called here with NoData. Calling it after the move would be wrong, hence the early
// return.
void OrvantaAppDelegate::didReceiveRemoteNotification(const QVariantMap &userInfo,
                                                      std::function<void(OVBackgroundFetchResult)> completionHandler)
{
    handleNotificationUserInfo(userInfo);
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Both the switch and an interval above 0 are needed for a check; with the switch on and an
    // interval of 0, the badge is just recomputed from the status already stored.
    if (preferences->checkServerStatusEnabled() && preferences->checkStatusIntervalMinutes() > 0) {
        checkServerStatusWithCompletionHandler(std::move(completionHandler));
        return;
    }
    incrementBadgesAfterCheckStatus();
    if (completionHandler)
        completionHandler(OVBackgroundFetchResult::NoData);
}

void OrvantaAppDelegate::willPresentNotification(const OVNotificationRequest &request,
                                                 std::function<void(int)> completionHandler)
{
    handleNotificationUserInfo(request.userInfo);
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // The check is started with an empty callback because nothing here waits for it: the
    // presentation options are handed back below while its result may still be outstanding.
    if (preferences->checkServerStatusEnabled() && preferences->checkStatusIntervalMinutes() >= 1)
        serverStatusManager()->checkStatusWithCompletionHandler([](bool) {});
    else
        incrementBadgesAfterCheckStatus();
    if (completionHandler)
        completionHandler(OVUserNotificationCenterDelegate::Badge | OVUserNotificationCenterDelegate::Sound
                          | OVUserNotificationCenterDelegate::Alert);
}

void OrvantaAppDelegate::didReceiveNotificationResponse(const OVNotificationRequest &request,
                                                        std::function<void()> completionHandler)
{
    // A response gets the same payload handling and status check as a notification arriving in the
    // foreground. The empty handler is deliberate: there are no presentation options to report,
    // and the null test in willPresentNotification skips the call.
    willPresentNotification(request, {});
    if (completionHandler)
        completionHandler();
}

bool OrvantaAppDelegate::openURL(const QUrl &url, const QVariantMap &options)
{
    // The URL and options are captured by value since the block runs after the caller's references
    // may be gone. The result is true before the URL has been handled, so it does not tell whether
    // anything opened it.
    OVDispatch::async([url, options] { OVOrvantaAppCore::shared()->appURLHandler()->openURL(url, options); });
    return true;
}

void OrvantaAppDelegate::checkServerStatusWithCompletionHandler(std::function<void(OVBackgroundFetchResult)> completionHandler)
{
    serverStatusManager()->checkServerStatusWithCompletionHandler(std::move(completionHandler));
}

bool OrvantaAppDelegate::isNewContentAvailable(const OVServerStatus &status)
{
    // The alert and the badges also announce a required app update, which the status itself
    // does not count as new content.
    if (status.isNewContentAvailable())
        return true;
    // An empty minimum version means no requirement. Otherwise a result of 1 means the minimum is
    // above the running version, as with a minimum of 3.2 and an app at 3.1; an equal version
    // announces nothing.
    return !status.minAppVersion().isEmpty()
        && OVUtilities::compareVersion(status.minAppVersion(), OVBundle::shortVersionString()) == 1;
}

void OrvantaAppDelegate::receiveServerStatusDidChangeNotification(const OVNotification &)
{
    const std::optional<OVServerStatus> latest = serverStatusManager()->latestServerStatus();
    // No stored status is treated like one without news: the badge goes to 0 and no alert or
    // notification follows.
    if (!latest || !isNewContentAvailable(*latest)) {
        resetBadgesAfterSync();
        return;
    }
    incrementBadgesAfterCheckStatus();
    if (OVApplication::sharedApplication()->applicationState() == OVApplication::State::Active) {
        // The badge has been refreshed by now, so leaving here suppresses the repeated alert
        // alone. The comparison ignores the environment, so a status that differs in nothing else
        // counts as already announced.
        if (m_alertServerStatus && m_alertServerStatus->isEqualWithoutEnvironment(*latest))
            return;
        m_alertServerStatus = latest;
        OVAlertPresenter::presentMessageAlertOnTop();
        return;
    }
    // Reached when the app is not active. The status is not remembered as alerted on this path, so
    // the alert can still appear once the app is active and the status is announced again.
    showCheckStatusLocalNotification();
}

void OrvantaAppDelegate::incrementBadgesAfterCheckStatus()
{
    // Without the status check, or before a status is stored, nothing is known to be new: a
    // badge of 1 there would announce new content after every complete synchronisation.
    int badge = 0;
    const std::optional<OVServerStatus> latest = serverStatusManager()->latestServerStatus();
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled() && latest) {
        const qint64 sum = latest->newContentLibrary() + latest->newContentBriefing() + latest->newContentEForms()
            + latest->newContentAppStore() + latest->newContentWebLinks() + latest->newContentNewsTicker()
            + latest->newContentNotices() + latest->newContentCrewMemo() + latest->newContentStatusMessages();
        // The counts are added in 64 bits and then fitted to the int the badge takes: 3 library
        // items and 2 notices give 5, a negative sum gives 0, and a sum above the int range gives
        // its maximum.
        badge = static_cast<int>(std::clamp<qint64>(sum, 0, std::numeric_limits<int>::max()));
    }
    OVApplication::sharedApplication()->setApplicationIconBadgeNumber(badge);
}

void OrvantaAppDelegate::resetBadgesAfterSync()
{
    OVApplication::sharedApplication()->setApplicationIconBadgeNumber(0);
}

void OrvantaAppDelegate::showCheckStatusLocalNotification()
{
    OVNotificationRequest request;
    request.identifier = QStringLiteral("Notification");
    request.title = OVLocalizedString("Server Status");
    request.body = OVLocalizedString("New content available");
    request.defaultSound = true;
    request.timeInterval = 1.0;
    OVUserNotificationCenter::currentNotificationCenter()->addNotificationRequest(request);
}
