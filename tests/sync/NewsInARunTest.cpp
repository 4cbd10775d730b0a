#include "SyncFixture.h"
#include "model/CoreDataHelper.h"
#include "model/OVNews.h"
#include "model/OVPersistency.h"
#include "news/OVNewsSynchronizer.h"
#include "support/operator/OperatorIdentityProvider.h"
#include "support/operator/OperatorIdentityService.h"
#include "support/operator/OperatorNewsService.h"

namespace {

// The news module in a whole run of the second generation: it reports its end, so the module
// step goes on long before its time-out, and the files are on the device.
class NewsInARun : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        OperatorServer::signInSecondGeneration();
        preferences()->setIsKeycloakAuthEnabled(true);
        preferences()->setKeycloakBaseURL(server.identityProvider().baseURL());
        preferences()->setOAuthClientID(server.identityProvider().clientID());
        preferences()->setAccessToken("tok-news");
        server.identity().acceptToken("tok-news");
    }
};

TEST_F(NewsInARun, ARunWithTheNewsTickerEndsWithItsFiles)
{
    server.news().addNews(QStringLiteral("n1"), QStringLiteral("Runway works"),
                          {{QStringLiteral("n1-v1"), QStringLiteral("works.html"), QByteArray("<p>Runway 27 closed</p>")}});
    OVNewsSynchronizer news;
    sync()->registerSynchronizeModule(&news);
    sync()->synchronizeSynchronizeModulesByName({news.name()});
    // Far below the step's time-out.
    ASSERT_TRUE(waitForEnd(30000));
    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished) << (sync()->error() ? sync()->error()->description().toStdString() : "");
    OVNews *entry = CoreDataHelper::newsById(QStringLiteral("n1"), OVPersistency::sharedPersistency()->managedObjectContext());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isDownloaded());
    sync()->unregisterModule(news.name());
}

} // namespace
