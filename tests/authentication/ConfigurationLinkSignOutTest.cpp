#include "core/OVAppCoreServices.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "preferences/OVPreferences.h"
#include "support/AssembledApp.h"
#include "support/TestWait.h"
#include "ui/OVAlertController.h"
#include "support/operator/OperatorIdentityProvider.h"

#include <QUrl>

namespace {

const QString otherOperator = QStringLiteral("other-operator.example");

qint64 configurationLinkDocumentCount()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    return context ? qint64(CoreDataHelper::getAllDocuments(context).size()) : 0;
}

}

// A configuration link arrives (a second start hands it over) while a crew member is signed in
// and synchronised. Its confirmation says that the user will be signed out and the content
// removed; "Change" runs the whole sign-out before anything names the new server, so none of the
// session's tokens ever reaches it.
class ConfigurationLinkWhileSignedIn : public AssembledAppFixture
{
};

TEST_F(ConfigurationLinkWhileSignedIn, ChangeSignsOutWhollyFirstAndTheNewServerHearsNoToken)
{
    publishDemoContent();
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    ASSERT_GT(configurationLinkDocumentCount(), 0);
    const QByteArray token = OVPreferences::sharedInstance()->accessToken().toUtf8();
    ASSERT_FALSE(token.isEmpty());

    OVAppCoreServices::current().openAppURL(
        QUrl(QStringLiteral("orvanta://config?serverurl=http%3A%2F%2F") + otherOperator + QStringLiteral("&forceopenid=true")));
    ASSERT_TRUE(waitFor([] { return visibleAlert() != nullptr; })) << "no confirmation";
    const QString confirmation = visibleAlerts().join('\n');
    EXPECT_TRUE(confirmation.contains(otherOperator)) << confirmation.toStdString();
    EXPECT_TRUE(confirmation.contains(QStringLiteral("You will be signed out and your content will be permanently removed from device.")))
        << confirmation.toStdString();
    for (const bool day : {false, true}) {
        useTheme(day);
        TestWait::processEventsFor(50);
        grab(QStringLiteral("configuration-link-sign-out-") + (day ? QStringLiteral("day") : QStringLiteral("night")), visibleAlert());
    }
    ASSERT_TRUE(clickAlertButton(QStringLiteral("Change")));

    ASSERT_TRUE(waitFor([] { return OVPreferences::sharedInstance()->signedInUser().isEmpty(); }, 15000))
        << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(waitFor([] { return OVPreferences::sharedInstance()->defaultServerUrl().contains(otherOperator); }, 15000));
    TestWait::processEventsFor(300);
    // Signed out wholly: the identity provider's session ended, the content gone, no token kept.
    EXPECT_FALSE(server().identityProvider().requestsTo(QStringLiteral("logout")).isEmpty());
    EXPECT_EQ(configurationLinkDocumentCount(), 0);
    EXPECT_TRUE(OVPreferences::sharedInstance()->accessToken().isEmpty());
    EXPECT_TRUE(OVPreferences::sharedInstance()->isOAuthEnabled());
    // The panel asks for a sign-in at the new server: nothing was sent there with the old token.
    for (const LocalHttpRequest &request : server().http().requests()) {
        if (!request.host.contains(otherOperator))
            continue;
        EXPECT_FALSE(request.header("Authorization").contains(token)) << request.path.toStdString();
        EXPECT_FALSE(request.body.contains(token)) << request.path.toStdString();
    }
}

// Not signed in, the same link changes the server at once, with no word of a sign-out.
TEST_F(ConfigurationLinkWhileSignedIn, SignedOutTheLinkIsAppliedWithoutASignOut)
{
    ASSERT_TRUE(startApp());
    OVAppCoreServices::current().openAppURL(
        QUrl(QStringLiteral("orvanta://config?serverurl=http%3A%2F%2F") + otherOperator + QStringLiteral("&forceopenid=true")));
    ASSERT_TRUE(waitFor([] { return visibleAlert() != nullptr; })) << "no confirmation";
    EXPECT_FALSE(visibleAlerts().join('\n').contains(QStringLiteral("signed out"))) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(clickAlertButton(QStringLiteral("Change")));
    EXPECT_TRUE(waitFor([] { return OVPreferences::sharedInstance()->defaultServerUrl().contains(otherOperator); }));
}
