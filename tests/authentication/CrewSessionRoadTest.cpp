#include "authentication/OVAuthenticationController.h"
#include "authentication/screens/OVLoginViewController.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVPropertyList.h"
#include "preferences/OVPreferences.h"
#include "support/AssembledApp.h"
#include "support/TestPaths.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorIdentityProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

namespace {

qint64 crewRoadDocumentCount()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    return context ? qint64(CoreDataHelper::getAllDocuments(context).size()) : 0;
}

}

// Signing in, staying signed in and signing out as a crew member does: by clicks on the main
// window as app/main.cpp builds it, against the fake operator server.
class CrewSessionRoad : public AssembledAppFixture
{
protected:
    // The sign-in sheet the app opened by itself (after a run's refusal); null when none.
    static OVLoginViewController *openLoginSheet()
    {
        OVLoginViewController *login = OVLoginViewController::lastPresented();
        return login && login->isVisible() ? login : nullptr;
    }
    void changedPasswordRoad(Generation generation, const QString &reason);
};

// The README's road: scripts/run.sh with the server, the tenant and the identity provider writes
// the configuration the app starts with; with exactly that configuration the crew member signs in
// by the app's own form and synchronises the second-generation server.
TEST_F(CrewSessionRoad, TheRunScriptsRoadSignsInAndSynchronisesASecondGenerationServer)
{
    publishDemoContent();
    const QString configHome = appHome().path(QStringLiteral("run-config"));
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANTA_RUN_NO_BUILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ORVANTA_BUILD_DIR"), QFileInfo(TestPaths::appBinary()).absoluteDir().absoluteFilePath(QStringLiteral("..")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANTA_SECRET_BACKEND"), QStringLiteral("file"));
    environment.insert(QStringLiteral("ORVANTA_LOG_QUIET"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), appHome().path(QStringLiteral("run-data")));
    environment.remove(QStringLiteral("ORVANTA_MANAGED_CONFIGURATION"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"), {QDir(TestPaths::sourceRoot()).filePath(QStringLiteral("scripts/run.sh")), QStringLiteral("--server"),
                                       OperatorServer::serverURL().toString(), QStringLiteral("--tenant"), tenant(),
                                       QStringLiteral("--identity-provider"), server().identityProvider().baseURL(),
                                       QStringLiteral("--client-id"), server().identityProvider().clientID(),
                                       QStringLiteral("--password-form"), QStringLiteral("--quit-after-start")});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString output = QString::fromUtf8(run.readAll());
    ASSERT_EQ(run.exitCode(), 0) << output.toStdString();

    const std::optional<QVariant> written =
        OVPropertyList::readFile(QDir(configHome).filePath(QStringLiteral("orvanta/run-managed-configuration.plist")));
    ASSERT_TRUE(written) << output.toStdString();
    const QVariantMap fromScript = written->toMap();
    EXPECT_EQ(fromScript.value(QStringLiteral("KeycloakURL")).toString(), server().identityProvider().baseURL());
    // The app starts with the script's configuration, nothing else.
    QVariantMap changes = fromScript;
    const QVariantMap defaults = managedConfiguration(Generation::Second);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (!fromScript.contains(it.key()))
            changes.insert(it.key(), QVariant());
    }
    ASSERT_TRUE(startApp(Generation::Second, QSize(1280, 800), changes));
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    EXPECT_GT(crewRoadDocumentCount(), 0);
}

// The password was changed at the server after the last run. The next run's refusal opens the
// form for the same user with the server's reason; the new password signs in again and the
// synchronised content stays. On the first generation the menu request carries the usage log's
// connection id.
void CrewSessionRoad::changedPasswordRoad(Generation generation, const QString &reason)
{
    const QString newPassword = QStringLiteral("n3w-pass");
    publishDemoContent();
    // Tokens that are due for renewal at once: every run asks for one with the stored password.
    server().identityProvider().setAccessTokenLifetime(1800);
    ASSERT_TRUE(startApp(generation));
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    const qint64 documents = crewRoadDocumentCount();
    EXPECT_GT(documents, 0);
    if (generation == Generation::First) {
        const QList<LocalHttpRequest> menus = server().firstGeneration().requestsFor(QStringLiteral("GetMenuXml_ConnID_Tenant"))
                                              + server().firstGeneration().requestsFor(QStringLiteral("GetMenuXml_ConnID"));
        ASSERT_FALSE(menus.isEmpty()) << server().firstGeneration().actionsReceived().join(' ').toStdString();
        for (const LocalHttpRequest &menu : menus)
            EXPECT_FALSE(OperatorFirstGenService::argument(menu, QStringLiteral("connectionID")).value_or(QString()).isEmpty())
                << menu.body.toStdString();
    }

    server().identityProvider().acceptUser(user(), newPassword);
    server().firstGeneration().acceptUser(user(), OVAuthenticationController::encryptWithString(newPassword), tenant());
    server().firstGeneration().refuseWrongCredentialsOnEveryAction();
    EXPECT_FALSE(synchroniseByClicks());
    ASSERT_TRUE(waitFor([] { return openLoginSheet() != nullptr; }, 15000)) << lastRunOutcome().toStdString();
    waitFor([] { return !visibleAlerts().isEmpty(); }, 2000);
    for (const QString &alert : visibleAlerts())
        EXPECT_FALSE(alert.contains(QLatin1Char('{'))) << alert.toStdString();
    while (visibleAlert())
        clickAlertButton(QStringLiteral("OK"));
    OVLoginViewController *login = openLoginSheet();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->loginButton()->text(), QStringLiteral("Login"));
    EXPECT_EQ(login->userTextField()->text(), user());
    EXPECT_TRUE(login->refusalLabel()->isVisible());
    EXPECT_TRUE(login->refusalLabel()->text().contains(reason)) << login->refusalLabel()->text().toStdString();
    grab(QStringLiteral("crew-road-password-again-") + QString::number(int(generation)), login->window());
    typeInto(login->passwordTextField(), newPassword);
    click(login->loginButton());
    ASSERT_TRUE(waitFor([] { return !openLoginSheet(); }, 30000)) << visibleAlerts().join('\n').toStdString();
    EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();
    EXPECT_EQ(crewRoadDocumentCount(), documents);
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    EXPECT_EQ(crewRoadDocumentCount(), documents);
}

TEST_F(CrewSessionRoad, AChangedPasswordOfThePasswordFormIsAskedForAgainAndTheContentStays)
{
    changedPasswordRoad(Generation::Second, QStringLiteral("Invalid user credentials"));
}

TEST_F(CrewSessionRoad, AChangedFirstGenerationPasswordIsAskedForAgainAndTheContentStays)
{
    changedPasswordRoad(Generation::First, QStringLiteral("Wrong Password"));
}
