/*
 * Answers a link page's HTTP authentication challenges with a service account instead of asking
 * the user. A single flag holds the state: giving an answer sets it and the start of a navigation
 * clears it, so one navigation sends the account at most once. The end of a load goes to the base
 * class first and may then close the page.
 */
#include "webforms/screens/OVWayfoldWebFormViewController.h"

#include "authentication/OVAuthenticationController.h"
#include "authentication/OVFirstGenAuthentication.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

OVWayfoldWebFormViewController::OVWayfoldWebFormViewController(QWidget *parent) : OVWebLinkWebFormViewController(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVWayfoldWebFormViewController"));
}

void OVWayfoldWebFormViewController::configureNavigationItems()
{
    setRightBarItems({makeCloseButton()});
}

// User name and password fall back separately: a stored user name with an empty stored password is
// paired with the configured password.
std::pair<QString, QString> OVWayfoldWebFormViewController::serviceAccount()
{
    QString user;
    QString password;
    if (OVFirstGenAuthentication *stored = OVAuthenticationController::sharedAuthenticationController()->firstGenAuthentication()) {
        user = stored->serviceUser();
        password = stored->servicePassword();
    }
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (user.isEmpty())
        user = preferences->serviceUser();
    if (password.isEmpty())
        password = preferences->servicePassword();
    return {user, password};
}

std::optional<std::pair<QString, QString>> OVWayfoldWebFormViewController::answerAuthenticationChallenge(const QUrl &challengeURL,
                                                                                                          const QString &)
{
    // The service account goes only to the link's own server, encrypted, and once: a repeated
    // challenge means the account was refused.
    const QUrl link = url();
    if (challengeURL.scheme() != QLatin1String("https") || link.scheme() != QLatin1String("https")
        || challengeURL.host().compare(link.host(), Qt::CaseInsensitive) != 0) {
        OVLog::info(QStringLiteral("Service-account page: a challenge of %1 was not answered (not the link's server over HTTPS).")
                        .arg(challengeURL.host()));
        return std::nullopt;
    }
    if (m_answeredThisNavigation) {
        OVLog::info(QStringLiteral("Service-account page: the server refused the service account."));
        return std::nullopt;
    }
    const auto [user, password] = serviceAccount();
    // Only a missing user name stops the answer; an empty password is sent as it is.
    if (user.isEmpty()) {
        OVLog::info(QStringLiteral("Service-account page: no service account is stored or configured."));
        return std::nullopt;
    }
    // Set after all the refusals above, so a challenge left unanswered does not use up the
    // navigation's one answer.
    m_answeredThisNavigation = true;
    return std::make_pair(user, password);
}

void OVWayfoldWebFormViewController::didStartProvisionalNavigation()
{
    m_answeredThisNavigation = false;
    OVWebLinkWebFormViewController::didStartProvisionalNavigation();
}

void OVWayfoldWebFormViewController::didEndLoad(const OVWebLoadResult &result)
{
    // A load stopped by the view itself or replaced by a newer one also ends as Stopped; the two
    // flags keep those from closing the page.
    OVWebLinkWebFormViewController::didEndLoad(result);
    // An answer without content ends the load as stopped by the engine, the page before kept.
    if (result.status == OVWebLoadResult::Status::Stopped && !result.stoppedByView && !result.superseded)
        dismiss();
}
