// A link given to a second start of the app opens in the app already running: two real
// processes of the shipped binary on one app home, the link's document read back from the store
// the running app saved.
#include "core/OVPathUtilities.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "shell/SceneDelegate.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

const QString handOverPdf = QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");

QProcessEnvironment handOverEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The stored lastOpened of the favourite mark with this identifier, read as another program
// reads the file (empty while there is none).
QString storedLastOpened(const QString &storePath, const QString &ovUUID)
{
    sqlite3 *db = nullptr;
    QString value;
    if (sqlite3_open_v2(storePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT lastOpened FROM Favorite WHERE ovUUID = ?1", -1, &statement, nullptr) == SQLITE_OK) {
            const QByteArray id = ovUUID.toUtf8();
            sqlite3_bind_text(statement, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
                value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

class LinkHandOver : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        TestPaths::stopApp(primary);
        TestAppHomeFixture::TearDown();
    }

    QProcess primary;
};

} // namespace

TEST_F(LinkHandOver, ASecondStartsLinkOpensTheDocumentInTheRunningApp)
{
    ASSERT_TRUE(QFile::exists(handOverPdf)) << "scripts/setup.sh installs shared-mime-info";
    // The running app's store: one downloaded manual, never opened.
    OVPathUtilities::createOrvantaFolders();
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    ASSERT_TRUE(context);
    Document *manual = Document::insertNewObjectInContext(context);
    manual->setFileID(QStringLiteral("fcom"));
    manual->setDisplayName(QStringLiteral("Flight crew manual"));
    manual->setFileName(QStringLiteral("fcom.pdf"));
    DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
    version->setVersion(QStringLiteral("1"));
    version->setFileHash(QStringLiteral("fcomhash"));
    version->setIsDownloaded(true);
    manual->addVersionsObject(version);
    manual->setLastVersion(version);
    Favorite *mark = manual->insertFavorite();
    mark->setType(QStringLiteral("Document"));
    const QString markID = QStringLiteral("fcom-mark");
    mark->setOvUUID(markID);
    ASSERT_TRUE(context->save());
    QDir().mkpath(QFileInfo(version->filePath()).absolutePath());
    ASSERT_TRUE(QFile::copy(handOverPdf, version->filePath()));
    OVPreferences::sharedInstance()->setAvailableModules(
        {QVariantMap{{"class", "OVModuleHome"}, {"name", "moduleHome"}, {"title", "Home"}, {"enabled", 1}},
         QVariantMap{{"class", "OVModuleDocumentation"}, {"name", "moduleDocumentation"}, {"title", "Documentation"}, {"enabled", 1}}});
    // Not the first start on this device, which begins from the shipped sample data.
    OVPreferences::sharedInstance()->setCurrentAppVersion(SceneDelegate::buildNumber());
    const QString store = OVPersistency::sharedPersistency()->storeFilePath();
    // This process lets go of the store and the settings before the app takes them.
    TestAppHome::runResetHooks();
    ASSERT_TRUE(storedLastOpened(store, markID).isEmpty());

    primary.setProcessEnvironment(handOverEnvironment());
    primary.start(TestPaths::appBinary(), {});
    ASSERT_TRUE(primary.waitForStarted(10000));
    ASSERT_TRUE(TestWait::until([&] { return logText().contains(QStringLiteral("Start-up finished")); }, 60000))
        << primary.readAllStandardError().toStdString();

    // The second start hands the link over and quits by itself; the first opens the manual.
    QProcess second;
    second.setProcessEnvironment(handOverEnvironment());
    second.start(TestPaths::appBinary(), {QStringLiteral("orvanta://documentation/viewer?serverid=fcom&page=2")});
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second start does not quit: " << logText().toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("Could not find resource"))) << logText().toStdString();
    EXPECT_TRUE(TestWait::until([&] { return !storedLastOpened(store, markID).isEmpty(); }, 30000))
        << "the running app opened the manual and stamped its history: " << logText().toStdString();
    EXPECT_EQ(primary.state(), QProcess::Running);

    // A link that finds nothing is the running app's to refuse, not a second window's.
    second.start(TestPaths::appBinary(), {QStringLiteral("orvanta://documentation/viewer?serverid=absent")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(TestWait::until([&] { return logText().contains(QStringLiteral("Could not find resource: documentation/viewer")); }, 30000));
    EXPECT_EQ(primary.state(), QProcess::Running);
}
