#include "appcore/OVAppURLHandler.h"
#include "appcore/OVOrvantaAppCore.h"
#include "authentication/OVAuthenticationController.h"
#include "authentication/OVOAuthLoopbackFlow.h"
#include "authentication/screens/OVUserInfoViewController.h"
#include "core/OVPathUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/BaseItem.h"
#include "model/Favorite.h"
#include "model/OVPersistency.h"
#include "network/OVLogger.h"
#include "platform/keychain/OVSecretStore.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVKeychainItemWrapper.h"
#include "preferences/OVLoggerProvider.h"
#include "preferences/OVPreferences.h"
#include "support/AssembledApp.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"
#include "support/WindowInput.h"
#include "support/operator/DemoDataSet.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorIdentityProvider.h"
#include "support/operator/OperatorIdentityService.h"
#include "support/operator/OperatorUploadService.h"
#include "sync/screens/OVSynchronizeViewController.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <sqlite3.h>

namespace {

const QStringList signOutUserEntities = {QStringLiteral("EReport"), QStringLiteral("BriefingDefinition"), QStringLiteral("ArincMappingGroup"),
                                             QStringLiteral("ArincMappingSection"), QStringLiteral("ArincMappingTopic"),
                                             QStringLiteral("ArincMappingSectionFile")};

qint64 signOutRowsOf(const QString &entity)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    return context ? qint64(context->executeFetchRequest(OVFetchRequest(entity)).size()) : -1;
}

// The rows of the entity's table, read from the store file itself as another program reads it
// (the backup is never opened by the app); 0 for a file or a table that is not there.
qint64 signOutRowsInFile(const QString &file, const QString &entity)
{
    qint64 rows = 0;
    sqlite3 *db = nullptr;
    if (QFileInfo(file).isFile() && sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt *statement = nullptr;
        const QByteArray query = QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(entity).toUtf8();
        if (sqlite3_prepare_v2(db, query.constData(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

QStringList signOutFilesIn(const QString &folder, const QStringList &patterns)
{
    return QDir(folder).entryList(patterns, QDir::Files | QDir::Hidden);
}

}

// A crew member's whole day on the device, then the sign-out: signed in, synchronised with a
// briefing (and its definition), a signing certificate opened with the app, a cabin report
// filled and sent, a search in the library. After the Logout and its confirmation, a walk of the app's
// files, of the store and its backup, and of the secret store finds nothing of the user.
class SignOutLeavesNothing : public AssembledAppFixture
{
};

TEST_F(SignOutLeavesNothing, TheWalkAfterTheLogoutFindsNoRowFileKeyOrSecretOfTheUser)
{
    publishDemoContent();
    ASSERT_TRUE(startApp(Generation::Second, QSize(1280, 800), {{QStringLiteral("LogoutButtonAtHomeEnabled"), QStringLiteral("true")}}));
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    for (const QString &entity : {QStringLiteral("BriefingDefinition"), QStringLiteral("ArincMappingGroup")})
        ASSERT_GT(signOutRowsOf(entity), 0) << entity.toStdString();
    const QString privateFolder = OVPathUtilities::orvantaPrivateFolderPath();
    for (const QString &metadata : {QStringLiteral("document.json"), QStringLiteral("eform.json")})
        ASSERT_TRUE(QFileInfo::exists(QDir(privateFolder).filePath(metadata))) << metadata.toStdString();
    // A run whose log did not reach the server (the network went before its last step): its
    // usage log waits for the next run.
    OVLogger::sharedLogger()->start();
    OVLogger::sharedLogger()->logDocumentWithDisplayName(QStringLiteral("Operations Manual"), QStringLiteral("ops.pdf"), QStringLiteral("0f3a"),
                                                         QStringLiteral("doc-1"), QStringLiteral("1"), QStringLiteral("1"), QString(),
                                                         QStringLiteral("success"), std::nullopt, std::nullopt);
    ASSERT_FALSE(signOutFilesIn(OVPathUtilities::orvantaLogsFolderPath(), {QStringLiteral("iPad#*")}).isEmpty());
    const QStringList secrets = {OVPreferences::sharedInstance()->accessToken(), OVPreferences::sharedInstance()->refreshToken(), password()};
    for (const QString &secret : secrets)
        ASSERT_FALSE(secret.isEmpty());

    // The signing certificate, opened with the app as the file manager hands it over.
    const QString download = appHome().path(QStringLiteral("Downloads/jdoe.pfx"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(download).absolutePath()));
    ASSERT_TRUE(QFile::copy(TestPaths::dataFile(QStringLiteral("pkcs12/name-1-pwd.p12")), download));
    OVOrvantaAppCore::shared()->appURLHandler()->openURL(QUrl::fromLocalFile(download), {});
    const QString certificate = QDir(OVPathUtilities::orvantaCertificatesFolderPath()).filePath(QStringLiteral("jdoe.pfx"));
    ASSERT_TRUE(waitFor([&certificate] { return QFileInfo::exists(certificate); })) << visibleAlerts().join('\n').toStdString();
    while (visibleAlert())
        clickAlertButton(QStringLiteral("OK"));

    // A filled cabin report, submitted and sent by the next synchronisation, as the eForm screen
    // leaves it in the outbox.
    OVManagedObjectContext *reports = OVPersistency::sharedPersistency()->managedObjectContext();
    EReport *report = EReport::insertNewObjectInContext(reports);
    report->setState(EReport::stateSubmitted());
    report->setOvUIID(QStringLiteral("E0000000-0000-4000-8000-00000000005A"));
    report->setDisplayName(QStringLiteral("Cabin Report"));
    report->setGuid(QStringLiteral("d-1"));
    report->setSubmittedDate(QDateTime::currentDateTimeUtc());
    const QString archive = report->zipFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(archive).absolutePath()));
    {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK archive of jdoe's cabin report, seat 12C");
    }
    ASSERT_TRUE(reports->save());
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    ASSERT_EQ(CoreDataHelper::eReportsWithState(EReport::stateSent(), reports).size(), 1);

    // A search in the library, kept in the recent searches.
    ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
    QLineEdit *search = nullptr;
    ASSERT_TRUE(waitFor([&search] {
        search = findVisible<QLineEdit>([](QLineEdit *field) { return field->placeholderText() == QStringLiteral("Search"); });
        return search != nullptr;
    }));
    click(search);
    typeInto(search, QStringLiteral("cabin"));
    // Return searches, and the search joins the recent ones.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(search, &key);
    }
    ASSERT_TRUE(waitFor([] { return !OVPreferences::sharedInstance()->objectForKey(QStringLiteral("RecentSearchesKey")).toList().isEmpty(); }));
    ASSERT_TRUE(openTab(QStringLiteral("Home")));

    OVUserInfoViewController *area = findVisible<OVUserInfoViewController>(
        [](OVUserInfoViewController *candidate) { return candidate->logoutButton() && candidate->logoutButton()->isVisible(); });
    ASSERT_TRUE(area);
    click(area->logoutButton());
    ASSERT_TRUE(waitFor([] { return visibleAlert() != nullptr; }));
    ASSERT_TRUE(clickAlertButton(QStringLiteral("Logout"))) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(waitFor([] { return OVPreferences::sharedInstance()->signedInUser().isEmpty(); }, 15000));
    TestWait::processEventsFor(300);

    // The store and the backup made again from it.
    OVPersistency *persistency = OVPersistency::sharedPersistency();
    const QString backupStore = QDir(persistency->backupFolderPath()).filePath(QStringLiteral("OrvantaApp2.sqlite"));
    for (const QString &entity : signOutUserEntities) {
        EXPECT_EQ(signOutRowsOf(entity), 0) << entity.toStdString();
        EXPECT_EQ(signOutRowsInFile(persistency->storeFilePath(), entity), 0) << entity.toStdString();
        EXPECT_EQ(signOutRowsInFile(backupStore, entity), 0) << "backup " << entity.toStdString();
    }
    // The files: no certificate, no usage log waiting to be sent, no module's metadata, no
    // package or expanded folder of the definition.
    EXPECT_TRUE(signOutFilesIn(OVPathUtilities::orvantaCertificatesFolderPath(), {QStringLiteral("*")}).isEmpty());
    EXPECT_TRUE(signOutFilesIn(OVPathUtilities::orvantaLogsFolderPath(), {QStringLiteral("iPad#*")}).isEmpty());
    EXPECT_TRUE(signOutFilesIn(privateFolder, {QStringLiteral("*.json"), QStringLiteral("*.json.previous")})
                    .filter(QRegularExpression(QStringLiteral("^(?!environmentVars)")))
                    .isEmpty())
        << signOutFilesIn(privateFolder, {QStringLiteral("*.json")}).join(' ').toStdString();
    EXPECT_FALSE(OVPreferences::sharedInstance()->objectForKey(QStringLiteral("RecentSearchesKey")).isValid());
    QDirIterator walk(homePath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (path.contains(QLatin1String("/demo-server/")) || path.contains(QLatin1String("/Downloads/")))
            continue;
        EXPECT_FALSE(path.contains(QLatin1String("definition-standard")) || path.contains(QLatin1String("def-standard")))
            << path.toStdString();
        EXPECT_FALSE(path.endsWith(QLatin1String(".pfx")) || path.endsWith(QLatin1String(".p12"))) << path.toStdString();
        EXPECT_FALSE(path.contains(QLatin1String("E0000000-0000-4000-8000-00000000005A"), Qt::CaseInsensitive)) << path.toStdString();
    }
    // The secret store keeps no password or token of the user's.
    OVSecretStore *store = OVSecretStore::sharedInstance();
    for (const QString &service : {OVPreferences::secretServiceName(), OVKeychainItemWrapper::secretServiceName()}) {
        for (const QString &account : store->accounts(service)) {
            const QByteArray value = store->secret(service, account).value_or(QByteArray());
            for (const QString &secret : secrets)
                EXPECT_FALSE(value.contains(secret.toUtf8())) << service.toStdString() << " " << account.toStdString();
        }
    }
}

namespace {

enum class SignInRoad { FirstGenerationForm, SecondGenerationPasswordForm, SecondGenerationBrowser };

// The one who signs in second on the same device.
const QString nextUser = QStringLiteral("asmith");
const QString nextPassword = QStringLiteral("n3xt-Pa55");
const QString nextDisplayName = QStringLiteral("Al Smith");

// Plays the desktop's browser for the app's single sign-on: takes the page the app opens, has
// the identity provider answer it (it signs in whoever it accepts) and carries the provider's
// redirect to the app's loopback listener.
class StandInBrowser
{
public:
    StandInBrowser()
    {
        OVOAuthLoopbackFlow::setBrowserOpener([this](const QUrl &url) {
            m_pages << url;
            return true;
        });
        // The provider is reached as the app reaches it (the application's proxy), the app's
        // listener directly.
        m_network.setProxy(QNetworkProxy::NoProxy);
    }
    ~StandInBrowser() { OVOAuthLoopbackFlow::setBrowserOpener(nullptr); }

    // Signs in at the page opened last; false when no page was opened or the provider did not
    // send the browser back to the app.
    bool signInAtOpenedPage()
    {
        if (!TestWait::until([this] { return !m_pages.isEmpty(); }, 15000))
            return false;
        QNetworkRequest page(m_pages.takeLast());
        page.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *answer = m_provider.get(page);
        TestWait::until([answer] { return answer->isFinished(); }, 15000);
        const QUrl redirect = QUrl::fromEncoded(answer->rawHeader("Location"));
        answer->deleteLater();
        if (redirect.host() != QStringLiteral("127.0.0.1"))
            return false;
        QNetworkReply *back = m_network.get(QNetworkRequest(redirect));
        TestWait::until([back] { return back->isFinished(); }, 30000);
        back->deleteLater();
        return back->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    }

private:
    QList<QUrl> m_pages;
    QNetworkAccessManager m_provider;
    QNetworkAccessManager m_network;
};

class SignOutLeavesNothingOnEveryRoad : public AssembledAppFixture, public ::testing::WithParamInterface<SignInRoad>
{
protected:
    Generation generation() const { return GetParam() == SignInRoad::FirstGenerationForm ? Generation::First : Generation::Second; }

    bool startOnTheRoad()
    {
        QVariantMap changes = {{QStringLiteral("LogoutButtonAtHomeEnabled"), QStringLiteral("true")}};
        if (GetParam() == SignInRoad::SecondGenerationBrowser)
            changes.insert(QStringLiteral("DirectKeycloakAuthEnabled"), QStringLiteral("false"));
        return startApp(generation(), QSize(1280, 800), changes) != nullptr;
    }

    // The home panel's Login, then the road's own sign-in: the sheet's form typed, or the
    // browser's page answered by the provider.
    bool signInOnTheRoad(const QString &name, const QString &secret)
    {
        if (GetParam() != SignInRoad::SecondGenerationBrowser)
            return signInByClicks(name, secret);
        OVSynchronizeViewController *panel = findVisible<OVSynchronizeViewController>();
        if (!panel || !waitFor([panel] { return panel->synchronizeButton()->isVisible() && panel->synchronizeButton()->text() == QStringLiteral("Login"); })) {
            ADD_FAILURE() << "the panel offers no Login";
            return false;
        }
        if (!WindowInput::click(panel->synchronizeButton())) {
            ADD_FAILURE() << "the Login click did not reach the panel";
            return false;
        }
        if (!m_browser.signInAtOpenedPage()) {
            ADD_FAILURE() << "the browser's sign-in did not come back to the app";
            return false;
        }
        return waitFor([panel] { return panel->synchronizeButton()->text() == QStringLiteral("Synchronize"); }, 30000);
    }

    void signOutByClicks()
    {
        ASSERT_TRUE(openTab(QStringLiteral("Home")));
        OVUserInfoViewController *area = nullptr;
        ASSERT_TRUE(waitFor([&area] {
            area = findVisible<OVUserInfoViewController>(
                [](OVUserInfoViewController *candidate) { return candidate->logoutButton() && candidate->logoutButton()->isVisible(); });
            return area != nullptr;
        })) << "no Logout in the user area";
        ASSERT_TRUE(WindowInput::click(area->logoutButton()));
        ASSERT_TRUE(waitFor([] { return visibleAlert() != nullptr; }));
        ASSERT_TRUE(clickAlertButton(QStringLiteral("Logout"))) << visibleAlerts().join('\n').toStdString();
        ASSERT_TRUE(waitFor([] { return !OVAuthenticationController::sharedAuthenticationController()->hasCredentials()
                                        && OVPreferences::sharedInstance()->signedInUser().isEmpty(); }, 15000));
        // The clean-up queued behind the modules' saves.
        TestWait::processEventsFor(300);
        OVLog::flush();
    }

    // Every text of the first user's that must not be found after the sign-out.
    static QStringList traces() { return {user(), displayName(), QStringLiteral("Equipment"), QStringLiteral("Operations Manual")}; }
    static QStringList tracesIn(const QByteArray &bytes, const QStringList &texts)
    {
        QStringList found;
        for (const QString &text : texts)
            if (bytes.contains(text.toUtf8()) || bytes.toLower().contains(text.toLower().toUtf8()))
                found << text;
        return found;
    }

    StandInBrowser m_browser;
};

// A crew member's session on each way in: signed in by clicks, synchronised (documents and a
// briefing with its definition), a search in the library and a document opened, signed out by
// clicks. A walk of the app's files (the logs included), of the store and its backup and of the
// secret store then finds nothing of the user; the next user, signed in on the same home, meets
// nothing of the first in any tab, and the server gets nothing of the first under the next
// user's credentials.
TEST_P(SignOutLeavesNothingOnEveryRoad, TheWalkFindsNothingOfTheUserAndTheNextUserMeetsNothingOfThem)
{
    publishDemoContent();
    ASSERT_TRUE(startOnTheRoad());
    ASSERT_TRUE(signInOnTheRoad(user(), password())) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    for (const QString &entity : {QStringLiteral("Document"), QStringLiteral("Folder"), QStringLiteral("BriefingDefinition")})
        ASSERT_GT(signOutRowsOf(entity), 0) << entity.toStdString();
    ASSERT_TRUE(openDocumentByClicks(QStringLiteral("Equipment"), QStringLiteral("Minimum Equipment List")));
    ASSERT_TRUE(waitFor([] { return !OVPreferences::sharedInstance()->objectForKey(QStringLiteral("RecentSearchesKey")).toList().isEmpty(); }))
        << "the search was not kept";
    const QStringList secrets = {OVPreferences::sharedInstance()->accessToken(), OVPreferences::sharedInstance()->refreshToken(),
                                 GetParam() == SignInRoad::SecondGenerationBrowser ? QString() : password()};
    OVLog::info(QStringLiteral("Signed in user: %1, reading Operations Manual Part A").arg(user()));

    // A first-generation run sends the closed text logs: the running one stays and grows.
    if (generation() == Generation::First) {
        ASSERT_TRUE(openTab(QStringLiteral("Home")));
        ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
        const QString running = OVLoggerProvider::shared()->currentLogFilePath();
        ASSERT_TRUE(QFileInfo::exists(running)) << "the running log went with the upload";
        OVLog::flush();
        const qint64 before = QFileInfo(running).size();
        OVLog::warning(QStringLiteral("a line after the upload"));
        OVLog::flush();
        EXPECT_GT(QFileInfo(running).size(), before) << "the running log no longer grows";
    }

    signOutByClicks();
    if (HasFatalFailure())
        return;

    OVPersistency *persistency = OVPersistency::sharedPersistency();
    const QString backupStore = QDir(persistency->backupFolderPath()).filePath(QStringLiteral("OrvantaApp2.sqlite"));
    for (const QString &entity : {QStringLiteral("Document"), QStringLiteral("DocumentVersion"), QStringLiteral("Folder"),
                                  QStringLiteral("BriefingDefinition"), QStringLiteral("Briefing")}) {
        EXPECT_EQ(signOutRowsOf(entity), 0) << entity.toStdString();
        EXPECT_EQ(signOutRowsInFile(persistency->storeFilePath(), entity), 0) << entity.toStdString();
        EXPECT_EQ(signOutRowsInFile(backupStore, entity), 0) << "backup " << entity.toStdString();
    }
    // The operator's system file (and its favourite) is every user's: any other item or
    // favourite left would be the user's.
    for (const QString &entity : {QStringLiteral("BaseItem"), QStringLiteral("Favorite")}) {
        QStringList left;
        for (OVManagedObject *object : persistency->managedObjectContext()->executeFetchRequest(OVFetchRequest(entity))) {
            const BaseItem *item = dynamic_cast<BaseItem *>(object);
            if (auto *favorite = dynamic_cast<Favorite *>(object))
                item = favorite->refEntity();
            if (!item || item->entity()->name() != QStringLiteral("SystemFile"))
                left << object->entity()->name() + (item ? QStringLiteral(" ") + item->displayName() : QString());
        }
        EXPECT_TRUE(left.isEmpty()) << entity.toStdString() << ": " << left.join(", ").toStdString();
    }
    EXPECT_FALSE(OVPreferences::sharedInstance()->objectForKey(QStringLiteral("RecentSearchesKey")).isValid());
    EXPECT_TRUE(signOutFilesIn(OVPathUtilities::orvantaDocumentsFolderPath(), {QStringLiteral("*")}).isEmpty());
    // Every file of the app's but the stores (whose rows are read above) holds none of the
    // user's name, searches or titles: the logs, the settings, the modules' files.
    QDirIterator walk(homePath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (path.contains(QLatin1String("/demo-server/")) || path.contains(QLatin1String(".sqlite")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(tracesIn(bytes, traces()).isEmpty()) << path.toStdString() << " holds " << tracesIn(bytes, traces()).join(", ").toStdString();
        for (const QString &secret : secrets)
            EXPECT_TRUE(secret.isEmpty() || !bytes.contains(secret.toUtf8())) << path.toStdString() << " holds a secret";
    }
    OVSecretStore *store = OVSecretStore::sharedInstance();
    for (const QString &service : {OVPreferences::secretServiceName(), OVKeychainItemWrapper::secretServiceName()}) {
        for (const QString &account : store->accounts(service)) {
            EXPECT_FALSE(account.contains(user())) << service.toStdString() << " " << account.toStdString();
            const QByteArray value = store->secret(service, account).value_or(QByteArray());
            EXPECT_TRUE(tracesIn(value, {user(), displayName()}).isEmpty()) << service.toStdString() << " " << account.toStdString();
            for (const QString &secret : secrets)
                EXPECT_TRUE(secret.isEmpty() || !value.contains(secret.toUtf8())) << service.toStdString() << " " << account.toStdString();
        }
    }

    // The next user, on the same home, against the same server.
    server().identity().acceptUser(nextUser, nextPassword, nextDisplayName);
    server().identityProvider().acceptUser(nextUser, nextPassword);
    server().firstGeneration().acceptUser(nextUser, OVAuthenticationController::encryptWithString(nextPassword), tenant());
    demoContent()->publish(server(), nextDisplayName);
    server().http().clearRequests();
    const qsizetype uploadsBefore = server().uploads().uploads().size();
    ASSERT_TRUE(signInOnTheRoad(nextUser, nextPassword)) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    EXPECT_FALSE(OVPreferences::sharedInstance()->objectForKey(QStringLiteral("RecentSearchesKey")).isValid());
    // The operator's titles are the next user's too: the tabs show no name of the first.
    const QStringList firstUsersName = {user(), displayName()};
    for (const QString &tab : tabTitles()) {
        ASSERT_TRUE(openTab(tab)) << tab.toStdString();
        TestWait::processEventsFor(100);
        for (QWidget *widget : window()->findChildren<QWidget *>()) {
            if (!widget->isVisible())
                continue;
            QString text;
            if (auto *label = qobject_cast<QLabel *>(widget))
                text = label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                text = button->text();
            else if (auto *field = qobject_cast<QLineEdit *>(widget))
                text = field->text();
            EXPECT_TRUE(tracesIn(text.toUtf8(), firstUsersName).isEmpty()) << tab.toStdString() << ": " << text.toStdString();
        }
    }
    // What reached the server since: no line, file name or row of the first user's.
    for (const LocalHttpRequest &request : server().http().requests()) {
        QByteArray seen = request.target + '\n' + request.body;
        for (const auto &header : request.headers)
            seen += '\n' + header.first + ": " + header.second;
        EXPECT_TRUE(tracesIn(seen, firstUsersName).isEmpty()) << request.method.toStdString() << " " << request.target.toStdString() << " carries "
                                                              << tracesIn(seen, firstUsersName).join(", ").toStdString();
    }
    const QList<OperatorUploadService::Upload> uploads = server().uploads().uploads();
    for (qsizetype i = uploadsBefore; i < uploads.size(); ++i)
        EXPECT_TRUE(tracesIn(uploads.at(i).body, firstUsersName).isEmpty())
            << uploads.at(i).type.toStdString() << " " << uploads.at(i).fileName.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, SignOutLeavesNothingOnEveryRoad,
                         ::testing::Values(SignInRoad::FirstGenerationForm, SignInRoad::SecondGenerationPasswordForm,
                                           SignInRoad::SecondGenerationBrowser),
                         [](const ::testing::TestParamInfo<SignInRoad> &road) {
                             switch (road.param) {
                             case SignInRoad::FirstGenerationForm:
                                 return std::string("FirstGenerationForm");
                             case SignInRoad::SecondGenerationPasswordForm:
                                 return std::string("SecondGenerationPasswordForm");
                             case SignInRoad::SecondGenerationBrowser:
                                 break;
                             }
                             return std::string("SecondGenerationBrowser");
                         });

} // namespace
