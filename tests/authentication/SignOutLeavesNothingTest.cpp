#include "appcore/OVAppURLHandler.h"
#include "appcore/OVOrvantaAppCore.h"
#include "authentication/screens/OVUserInfoViewController.h"
#include "core/OVPathUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "network/OVLogger.h"
#include "platform/keychain/OVSecretStore.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVKeychainItemWrapper.h"
#include "preferences/OVPreferences.h"
#include "support/AssembledApp.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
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
