/*
 * Runs the first-launch seeding against a fresh app home and checks the news, document and web
 * links it leaves in the store. A test may first lay out its own seed folder with useSeedFiles(),
 * then calls load(), which waits for the seeding to report its end, and reads the result through
 * the shared context. The seed folder has to be in place before load().
 */
#include "core/OVBundle.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/LinkListItem.h"
#include "model/OVNews.h"
#include "model/OVNewsVersion.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "sync/OVDataSeedManager.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class DataSeed : public TestAppHomeFixture
{
protected:
    static void load()
    {
        bool done = false;
        // The manager is a temporary and may be gone before the callback comes, so the wait rests
        // on the flag alone.
        OVDataSeedManager().load([&] { done = true; });
        ASSERT_TRUE(TestWait::until([&] { return done; }, 15000));
        TestWait::processEventsFor(30);
    }
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    static QStringList linkIDs()
    {
        QStringList ids;
        for (OVManagedObject *object : context()->fetchObjectsForEntityName(LinkListItem::entityName()))
            ids.append(static_cast<LinkListItem *>(object)->linkEntryID());
        // The fetch asks for no order, so the ids are sorted to compare with a fixed list.
        ids.sort();
        return ids;
    }
    // This home's own resources: the shipped seed files, with the given ones replaced (an empty
    // content leaves the file out).
    void useSeedFiles(const QMap<QString, QByteArray> &replaced)
    {
        // Looked up before useOwnResources(), so that the source of the copy cannot come out as
        // this home's own folder.
        const QString shipped = QDir(OVBundle::resourcesFolderPath()).filePath(QStringLiteral("seed"));
        appHome().useOwnResources();
        const QString seed = appHome().resourcesPath() + QStringLiteral("/seed");
        QDir().mkpath(seed);
        for (const QString &name : QDir(shipped).entryList(QDir::Files)) {
            // A replaced name must not be copied: QFile::copy does not overwrite, and a file that
            // is to be left out would be there after all.
            if (!replaced.contains(name)) {
                ASSERT_TRUE(QFile::copy(QDir(shipped).filePath(name), QDir(seed).filePath(name))) << qPrintable(name);
            }
        }
        // Names that are not among the shipped files are written too, so a test can also add a
        // seed file.
        for (auto it = replaced.cbegin(); it != replaced.cend(); ++it) {
            if (!it.value().isEmpty()) {
                ASSERT_TRUE(FixtureBuilders::writeFile(QDir(seed).filePath(it.key()), it.value()));
            }
        }
    }
};

TEST_F(DataSeed, FirstLaunchSeedsNewsDocumentsAndLinksOnceAndTheDocumentOpensWithoutANetwork)
{
    load();
    QList<Document *> documents = CoreDataHelper::getAllDocuments(context());
    ASSERT_EQ(documents.size(), 1);
    DocumentVersion *version = documents.first()->lastVersion();
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->isDownloaded().toBool());
    EXPECT_TRUE(documents.first()->downloadedAt().isValid());
    const QString shipped = OVDataSeedManager::resourcePath(version->fileHash(), QStringLiteral("pdf"));
    ASSERT_FALSE(shipped.isEmpty());
    // The stored file is compared byte for byte with the resource named after the version's hash,
    // so the document is really on disk and not just marked as downloaded.
    EXPECT_EQ(FixtureBuilders::readFile(version->filePath()), FixtureBuilders::readFile(shipped));

    QList<OVNews *> news = CoreDataHelper::allNewsInManagedObjectContext(context());
    ASSERT_EQ(news.size(), 2);
    // Compares two truths, so it holds both ways: the welcome item has this text, and the other
    // item must not have it.
    for (OVNews *item : news)
        EXPECT_EQ(item->content() == "Your Electronic Flight Bag", item->newsEntryID() == "seed-news-welcome");
    EXPECT_EQ(linkIDs(), QStringList({"seed-weblink-operator", "seed-weblink-support"}));
    // The seeding has to save its own work; unsaved objects would still be pending in the context
    // here.
    EXPECT_FALSE(context()->hasChanges());

    // A second seed adds nothing.
    load();
    EXPECT_EQ(CoreDataHelper::getAllDocuments(context()).size(), 1);
    // Versions are counted as well as their parents, since a second seed could add a version to an
    // existing document or news item without raising the other counts.
    EXPECT_EQ(context()->fetchObjectsForEntityName(DocumentVersion::entityName()).size(), 1);
    EXPECT_EQ(CoreDataHelper::allNewsInManagedObjectContext(context()).size(), 2);
    EXPECT_EQ(context()->fetchObjectsForEntityName(OVNewsVersion::entityName()).size(), 2);
    EXPECT_EQ(linkIDs().size(), 2);
}

TEST_F(DataSeed, NewsTextsFollowTheSortOrderAndAMissingLinksResourceSkipsOnlyItsSeed)
{
    // The item with sort order 1 comes second in the list; the web-link resource is not shipped.
    const QByteArray news = R"({"news":[
        {"guid":"later","sort_order":2,"versions":[{"guid":"l1","state":"prod","news_guid":"later"}]},
        {"guid":"first","sort_order":1,"versions":[{"guid":"f1","state":"prod","news_guid":"first"}]}]})";
    // The news file is replaced and the web-link file left out; the document seed is the shipped
    // one.
    useSeedFiles({{QStringLiteral("news_firstAppLaunch.json"), news}, {QStringLiteral("weblinks_firstAppLaunch.json"), {}}});
    load();
    const QList<OVNews *> seeded = CoreDataHelper::allNewsInManagedObjectContext(context());
    ASSERT_EQ(seeded.size(), 2);
    // The seed items carry no text of their own, so it has to come from the seeding. By place in
    // the file "later" would get the first text; by sort order it has 2 and gets the second.
    for (OVNews *item : seeded) {
        if (item->newsEntryID() == "first")
            EXPECT_EQ(item->content(), "Your Electronic Flight Bag");
        else
            EXPECT_TRUE(item->content().startsWith("To start using Orvanta just sign in")) << qPrintable(item->content());
    }
    EXPECT_EQ(CoreDataHelper::getAllDocuments(context()).size(), 1);
    EXPECT_TRUE(linkIDs().isEmpty());
}

TEST_F(DataSeed, AnUnreadableNewsResourceLeavesTheOtherSeeds)
{
    // The JSON breaks off inside the array, so the file exists but does not parse. That costs the
    // news alone: the document and both links are still seeded.
    useSeedFiles({{QStringLiteral("news_firstAppLaunch.json"), "{\"news\":["}});
    load();
    EXPECT_TRUE(CoreDataHelper::allNewsInManagedObjectContext(context()).isEmpty());
    EXPECT_EQ(CoreDataHelper::getAllDocuments(context()).size(), 1);
    EXPECT_EQ(linkIDs().size(), 2);
}

} // namespace
