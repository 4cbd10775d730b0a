#include "authentication/AuthenticationFixture.h"

#include "applications/OVModuleApplications.h"
#include "briefings/OVModuleBriefing.h"
#include "briefings/model/BriefingDescriptionOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "core/OVPathUtilities.h"
#include "documentation/OVModuleDocumentation.h"
#include "eforms/OVModuleEForms.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/EReport.h"
#include "model/Favorite.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/store/OVManagedObjectContext.h"
#include "sync/OVEnvironmentVars.h"
#include "sync/OVServerStatus.h"
#include "sync/OVServerStatusManager.h"
#include "sync/OVSynchronization.h"
#include "sync/OVSynchronizeEnvironment.h"
#include "transfer/area/OVModuleTransfer.h"
#include "weblinks/OVModuleWebInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

OVManagedObjectContext *mainContext() { return OVPersistency::sharedPersistency()->managedObjectContext(); }

qint64 countOf(const QString &entity) { return CoreDataHelper::countForEntity(entity, mainContext()); }

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A menu XML whose environment section names the TLC the crew member's server gave.
QByteArray menuWithTLC(const QString &tlc)
{
    return QStringLiteral("<OrvantaContent><EnvironmentVars type=\"dict\"><TLC>%1</TLC></EnvironmentVars></OrvantaContent>")
        .arg(tlc)
        .toUtf8();
}

// What the first-generation environment module keeps on disk: the TLC of its stored section.
QString storedTLC()
{
    const std::optional<QVariant> stored = OVPropertyList::readFile(OVPathUtilities::orvantaEnvironmentVarsPlistFilePath());
    if (!stored)
        return QString();
    return stored->toMap().value(QStringLiteral("EnvironmentVars")).toMap().value(QStringLiteral("TLC")).toString();
}

class LogoutTest : public AuthenticationFixture
{
protected:
    void SetUp() override
    {
        AuthenticationFixture::SetUp();
        OVPathUtilities::createOrvantaFolders();
        useFirstGeneration();
        storeCredentials();
        preferences()->setSignedInUser(QStringLiteral("jdoe"));
    }
};

// Every module's data is the leaving user's: the session's own logout removes it, row and file,
// so that the next user starts from nothing of it (and no row is left naming a removed one).
TEST_F(LogoutTest, TheSessionsLogoutLeavesNothingOfTheUserInAnyModule)
{
    OVModuleBriefing briefings;
    OVModuleDocumentation documentation;
    OVModuleEForms eForms;
    OVModuleApplications applications;
    OVModuleWebInterface webInterface;
    OVModuleTransfer transfer;
    for (OVModule *module : QList<OVModule *>{&briefings, &documentation, &eForms, &applications, &webInterface, &transfer})
        module->setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);

    OVManagedObjectContext *main = mainContext();
    ASSERT_TRUE(main);
    // A flight with its briefing and the briefing's package on disk.
    BriefingDescription *flight = BriefingDescriptionOperations::insertNewObjectInContext(main);
    flight->setOvID(QStringLiteral("LO1"));
    Briefing *briefing = Briefing::insertNewObjectInContext(main);
    briefing->setPackageHash(QStringLiteral("hash-LO1"));
    briefing->setState(BriefingState::Ready);
    briefing->setBriefingDescription(flight);
    const QString package = BriefingPackage::localPath(briefing);
    briefing->setLocalURL_(package);
    ASSERT_TRUE(writeFile(package, "zip"));
    const QString effFolder = BriefingPackage::effWorkingFolderPath(briefing);
    ASSERT_TRUE(writeFile(QDir(effFolder).filePath(QStringLiteral("eff.xml")), "<eff/>"));
    // A document in its folder, marked as a favourite, with its file.
    auto *folder = static_cast<Folder *>(main->insertNewObjectForEntityForName(QStringLiteral("Folder")));
    auto *document = static_cast<Document *>(main->insertNewObjectForEntityForName(QStringLiteral("Document")));
    document->setParentFolder(folder);
    auto *favorite = static_cast<Favorite *>(main->insertNewObjectForEntityForName(QStringLiteral("Favorite")));
    favorite->setRefEntity(document);
    const QString documentFile = QDir(OVPathUtilities::orvantaDocumentsFolderPath()).filePath(QStringLiteral("manual.pdf"));
    ASSERT_TRUE(writeFile(documentFile, "%PDF-1.4"));
    ASSERT_TRUE(writeFile(OVPathUtilities::orvantaMenuXMLFilePath(), menuWithTLC(QStringLiteral("AAA"))));
    // A report, a catalogue entry, a web link; a file in the transfer area and the peer store's folder.
    EReport::insertNewObjectInContext(main);
    main->insertNewObjectForEntityForName(QStringLiteral("DeploymentItem"));
    main->insertNewObjectForEntityForName(QStringLiteral("LinkListItem"));
    ASSERT_TRUE(main->save());
    const QString transferFile = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("crew-notes.txt"));
    const QString peerStoreFile = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("peerStore/store.db"));
    ASSERT_TRUE(writeFile(transferFile, "notes"));
    ASSERT_TRUE(writeFile(peerStoreFile, "store"));
    // The server's status of this user, and the time of the last synchronisation.
    OVServerStatus status;
    status.setNewContentBriefing(2);
    OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
    ASSERT_TRUE(OVServerStatusManager::lastServerStatus());
    preferences()->setSynchronizeLastSuccessfulSyncDate(QDateTime::currentDateTimeUtc());
    OVSynchronization::sharedSynchronize(); // as the app has it from its start

    session()->logout();
    TestWait::processEventsFor(50);

    for (const char *entity : {"BriefingDescription", "Briefing", "Document", "DocumentVersion", "Folder", "Favorite", "EReport",
                               "DeploymentItem", "LinkListItem"}) {
        SCOPED_TRACE(entity);
        EXPECT_EQ(countOf(QString::fromLatin1(entity)), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(package)) << "the briefing's package";
    EXPECT_FALSE(QFileInfo::exists(effFolder)) << "the briefing's expanded folder";
    EXPECT_FALSE(QFileInfo::exists(documentFile));
    EXPECT_FALSE(QFileInfo::exists(OVPathUtilities::orvantaMenuXMLFilePath()));
    EXPECT_FALSE(QFileInfo::exists(transferFile));
    EXPECT_TRUE(QFileInfo::exists(peerStoreFile)) << "the peer store keeps its own folder";
    EXPECT_FALSE(OVServerStatusManager::lastServerStatus());
    EXPECT_FALSE(OVServerStatusManager::sharedServerStatusManager()->latestServerStatus());
    EXPECT_FALSE(preferences()->synchronizeLastSuccessfulSyncDate().isValid());
}

// User A's environment section must not come back for user B: the first-generation module's copy
// goes with the logout, so B's first run, whose menu has no section, writes none of A's.
TEST_F(LogoutTest, TheEnvironmentOfTheLastUserIsNotWrittenBackForTheNext)
{
    OVSynchronizeEnvironment environment;
    environment.setEnvironmentData(menuWithTLC(QStringLiteral("AAA")));
    environment.handleData();
    ASSERT_EQ(storedTLC(), QStringLiteral("AAA"));

    session()->logout();
    // What the app core's logout handler does with the files.
    OVEnvironmentVars::resetEnvironmentVars();
    EXPECT_FALSE(QFileInfo::exists(OVPathUtilities::orvantaEnvironmentVarsPlistFilePath()));

    storeCredentials(QStringLiteral("bsmith"), QStringLiteral("pw"));
    environment.setEnvironmentData(QByteArrayLiteral("<OrvantaContent/>"));
    environment.handleData();
    EXPECT_TRUE(storedTLC().isEmpty());
    EXPECT_FALSE(environment.environmentVars().value(QStringLiteral("EnvironmentVars")).isValid());
}

// The stored status (badges, messages, new content) is the last user's; only a logout that
// names its user forgets it.
TEST_F(LogoutTest, TheServerStatusGoesWithTheUser)
{
    OVServerStatus status;
    status.setNewContentBriefing(3);
    OVServerStatusManager *manager = OVServerStatusManager::sharedServerStatusManager();
    manager->setLatestServerStatus(status);
    TestWait::processEventsFor(20);
    int changes = 0;
    QObject owner;
    OVNotificationCenter::defaultCenter()->addObserver(&owner, QStringLiteral("serverStatusChanged"),
                                                       [&changes](const OVNotification &) { ++changes; });
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("OVUserWillLogoutNotification"));
    EXPECT_TRUE(OVServerStatusManager::lastServerStatus());
    session()->logout();
    TestWait::processEventsFor(20);
    EXPECT_FALSE(OVServerStatusManager::lastServerStatus());
    EXPECT_FALSE(manager->latestServerStatus());
    EXPECT_EQ(changes, 1);
}

}
