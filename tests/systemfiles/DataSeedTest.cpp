#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVNews.h"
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
    void TearDown() override
    {
        OVDataSeedManager::setNewsSeedParser({});
        OVDataSeedManager::setWeblinksSeedParser({});
        TestAppHomeFixture::TearDown();
    }
    static void load()
    {
        bool done = false;
        OVDataSeedManager().load([&] { done = true; });
        ASSERT_TRUE(TestWait::until([&] { return done; }, 15000));
        TestWait::processEventsFor(30);
    }
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
};

TEST_F(DataSeed, FirstLaunchSeedsTheStarterDocumentOnceAndItOpensWithoutANetwork)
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
    EXPECT_EQ(FixtureBuilders::readFile(version->filePath()), FixtureBuilders::readFile(shipped));

    // A second seed adds nothing.
    load();
    EXPECT_EQ(CoreDataHelper::getAllDocuments(context()).size(), 1);
    EXPECT_EQ(context()->fetchObjectsForEntityName(DocumentVersion::entityName()).size(), 1);
}

TEST_F(DataSeed, NewsTextsFollowTheSortOrderAndAMissingResourceSkipsOnlyItsSeed)
{
    // Only the news seed is shipped in this home; its parser stands for the news module's.
    appHome().useOwnResources();
    QDir().mkpath(appHome().resourcesPath() + QStringLiteral("/seed"));
    ASSERT_TRUE(FixtureBuilders::writeFile(appHome().resourcesPath() + QStringLiteral("/seed/news_firstAppLaunch.json"), "[2,1]"));
    int weblinkParses = 0;
    OVDataSeedManager::setNewsSeedParser([](const QByteArray &data) -> std::optional<OVError> {
        for (const QByteArray &order : data.mid(1, data.size() - 2).split(',')) {
            OVNews *news = OVNews::insertNewObjectInContext(context());
            news->setSortOrder(order.toInt());
            news->setContent(QStringLiteral("server text %1").arg(QString::fromLatin1(order)));
        }
        return std::nullopt;
    });
    OVDataSeedManager::setWeblinksSeedParser([&](const QByteArray &) -> std::optional<OVError> {
        ++weblinkParses;
        return std::nullopt;
    });
    load();
    QList<OVNews *> news = CoreDataHelper::allNewsInManagedObjectContext(context());
    ASSERT_EQ(news.size(), 2);
    for (OVNews *item : news) {
        if (item->sortOrder().toInt() == 1)
            EXPECT_EQ(item->content(), "Your Electronic Flight Bag");
        else
            EXPECT_TRUE(item->content().startsWith("To start using Orvanta just sign in")) << qPrintable(item->content());
    }
    EXPECT_TRUE(CoreDataHelper::getAllDocuments(context()).isEmpty());
    EXPECT_EQ(weblinkParses, 0);
}

} // namespace
