#include "core/OVPathUtilities.h"
#include "home/OVModuleHome.h"
#include "model/CoreDataHelper.h"
#include "model/OVNews.h"
#include "model/OVNewsVersion.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "news/OVNewsPageDocument.h"
#include "news/OVNewsSynchronizer.h"
#include "news/screens/OVNewsViewController.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/web/OVWebView.h"
#include "support/LocalHttpServer.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "ui/OVThemeManager.h"
#include "webforms/bridge/OVWebBridgeHooks.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

QByteArray newsPageRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class NewsPage : public TestAppHomeFixture
{
protected:
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    static OVNews *addNews(const QString &id, const QString &title, const QString &content, qint64 sortOrder, const QDateTime &modified,
                           bool fixed = false)
    {
        OVNews *news = OVNews::insertNewObjectInContext(context());
        news->setNewsEntryID(id);
        news->setTitle(title);
        news->setContent(content);
        news->setSortOrder(sortOrder);
        news->setIsFixed(fixed);
        news->setValidFrom(QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
        OVNewsVersion *version = OVNewsVersion::insertNewObjectInContext(context());
        version->setOvUIID(id + QStringLiteral("-v1"));
        version->setCreatedAt(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC));
        version->setFileModifiedAt(modified);
        news->addNewsVersionObject(version);
        news->setLastVersion(version);
        return news;
    }
    void addThree()
    {
        addNews("n1", "Runway works", "Runway 27 closed <b>until</b> Friday", 1, QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC));
        addNews("n2", "Crew room", "", 1, QDateTime(QDate(2024, 3, 6), QTime(8, 0), Qt::UTC), true);
        addNews("n3", "", "", 0, QDateTime()); // neither title nor content: not shown
        ASSERT_TRUE(context()->save());
    }
};

// The document the page reads, compared with the golden file: order by sortOrder, then the later
// modified first; an item without title and content left out; a title alone with "" content.
TEST_F(NewsPage, TheDocumentEqualsTheGoldenFile)
{
    addThree();
    bool changed = false;
    ASSERT_TRUE(OVNewsPageDocument::writeNewsDocument(context(), &changed));
    EXPECT_TRUE(changed);
    const QJsonDocument written = QJsonDocument::fromJson(newsPageRead(OVNewsPageDocument::documentPath()));
    const QJsonDocument golden = QJsonDocument::fromJson(newsPageRead(TestPaths::dataFile(QStringLiteral("news/news-page.json"))));
    ASSERT_FALSE(golden.isNull());
    EXPECT_EQ(written, golden) << written.toJson().toStdString();

    // The same news again: the file holds them already and is not written again.
    const QDateTime writtenAt = QFileInfo(OVNewsPageDocument::documentPath()).lastModified();
    ASSERT_TRUE(OVNewsPageDocument::writeNewsDocument(context(), &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(QFileInfo(OVNewsPageDocument::documentPath()).lastModified(), writtenAt);

    // No stored news: the file is left as it is.
    CoreDataHelper::deleteAllObjectsForEntity(OVNews::entityName(), context());
    ASSERT_TRUE(context()->save());
    EXPECT_FALSE(OVNewsPageDocument::writeNewsDocument(context()));
    EXPECT_EQ(QJsonDocument::fromJson(newsPageRead(OVNewsPageDocument::documentPath())), golden);
    EXPECT_EQ(OVNewsViewController::pageLanguage("de"), "de");
    EXPECT_EQ(OVNewsViewController::pageLanguage("en"), "en");
    EXPECT_EQ(OVNewsViewController::pageLanguage(""), "en");
    EXPECT_EQ(OVNewsViewController::pageLanguage("fr"), "en");
}

// The page shipped with the app in the web engine, reached as the home module installs it.
class NewsPageScreen : public NewsPage
{
protected:
    void SetUp() override
    {
        NewsPage::SetUp();
        OVModuleHome home;
        home.installNewstickerResourcesWithAppUpdateState(OVAppUpdateState::firstLaunch);
        ASSERT_TRUE(QFile::exists(OVNewsPageDocument::pagePath()));
        OVWebBridgeHooks::shared().openExternalURL = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
    }
    void TearDown() override
    {
        screen.reset();
        OVWebBridgeHooks::shared().openExternalURL = {};
        TestWait::processEventsFor(50);
        NewsPage::TearDown();
    }
    void open()
    {
        screen = std::make_unique<OVNewsViewController>(&synchronizer);
        screen->resize(600, 360);
        screen->show();
        ASSERT_TRUE(TestWait::until([&] { return screen->webView() != nullptr; }, 10000));
        waitForPage();
    }
    void waitForPage()
    {
        ASSERT_TRUE(TestWait::until([&] {
            return TestScreens::evaluateInPage(screen->webView(), "window.newsTickerLoaded === true", 2000).toBool();
        }, 30000));
    }
    QStringList headersShown() const
    {
        return TestScreens::evaluateInPage(screen->webView(),
                                           "Array.prototype.map.call(document.querySelectorAll('.header'), function (h) { return h.textContent; })")
            .toStringList();
    }
    void grab(const QString &name)
    {
        TestWait::processEventsFor(300);
        screen->grab().save(QStringLiteral("/tmp/news-page-%1.png").arg(name));
    }

    OVNewsSynchronizer synchronizer;
    std::unique_ptr<OVNewsViewController> screen;
    QList<QUrl> opened;
};

TEST_F(NewsPageScreen, ThePageShowsTheStoredNewsAndFollowsRunsAndLogins)
{
    addThree();
    open();
    EXPECT_EQ(headersShown(), QStringList({"Crew room", "Runway works"}));
    // The content is shown as text, not as markup.
    EXPECT_EQ(TestScreens::evaluateInPage(screen->webView(), "document.querySelectorAll('.message b').length").toInt(), 0);
    EXPECT_EQ(TestScreens::evaluateInPage(screen->webView(), "document.documentElement.lang").toString(), "en");
    OVThemeManager::sharedThemeManager()->setCurrentTheme(OVThemeManager::sharedThemeManager()->dayTheme());
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("colorSchemaChanged"));
    grab(QStringLiteral("day"));
    OVThemeManager::sharedThemeManager()->setCurrentTheme(OVThemeManager::sharedThemeManager()->nightTheme());
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("colorSchemaChanged"));
    grab(QStringLiteral("night"));

    // A run that ends with the same news leaves the page as it is: it is not loaded again (what
    // was set in it stays), so it is neither covered nor faded in once more.
    ASSERT_TRUE(TestScreens::evaluateInPage(screen->webView(), "window.shownSince = 1; true").toBool());
    synchronizer.setSyncState(OVSyncStateSynchronizing);
    synchronizer.setSyncState(OVSyncStateFinished);
    TestWait::processEventsFor(500);
    EXPECT_TRUE(TestScreens::evaluateInPage(screen->webView(), "window.shownSince === 1").toBool());
    EXPECT_TRUE(screen->isWebViewShown());

    // A run that starts rewrites nothing; one that ends rewrites the document and the page.
    CoreDataHelper::newsById("n1", context())->setTitle("Runway works ended");
    ASSERT_TRUE(context()->save());
    const QByteArray before = newsPageRead(OVNewsPageDocument::documentPath());
    synchronizer.setSyncState(OVSyncStateWaiting);
    synchronizer.setSyncState(OVSyncStateSynchronizing);
    TestWait::processEventsFor(300);
    EXPECT_EQ(newsPageRead(OVNewsPageDocument::documentPath()), before);
    synchronizer.setSyncState(OVSyncStateFinished);
    ASSERT_TRUE(TestWait::until([&] { return newsPageRead(OVNewsPageDocument::documentPath()) != before; }, 10000));
    ASSERT_TRUE(TestWait::until([&] { return headersShown().contains("Runway works ended"); }, 20000));

    // A login clears the news and the document; the page shows none.
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("OVUserDidLoginNotification"));
    ASSERT_TRUE(TestWait::until([&] { return !QFile::exists(OVNewsPageDocument::documentPath()); }, 10000));
    EXPECT_TRUE(CoreDataHelper::allNewsInManagedObjectContext(context()).isEmpty());
    ASSERT_TRUE(TestWait::until([&] { return headersShown().isEmpty(); }, 20000));
}

// Both server generations send a news body as a whole HTML document: the page shows its text,
// a paragraph per block, runs none of its scripts and fetches none of its pictures or styles.
// A plain-text body keeps its line breaks.
TEST_F(NewsPageScreen, AnHTMLBodyShowsAsReadableParagraphsWithNothingRunOrFetched)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    const QString body = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Ops news</title>"
        "<style>p { color: red; }</style><link rel=\"stylesheet\" href=\"%1\">"
        "<script>window.parent.newsBodyRan = 1;</script></head>"
        "<body><h1>Runway  27</h1><p>Closed <b>until</b>\n Friday,<br>then open.</p>"
        "<div>Taxi via <i>B</i></div><img src=\"%2\" onerror=\"window.parent.newsBodyRan = 2\">"
        "<ul><li>Stand 4</li><li>Stand 5</li></ul></body></html>")
                             .arg(server.url("/style.css").toString(), server.url("/picture.png").toString());
    addNews("html", "Runway works", body, 1, QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC));
    addNews("plain", "Crew room", "Line one\nLine two", 2, QDateTime(QDate(2024, 3, 6), QTime(8, 0), Qt::UTC));
    ASSERT_TRUE(context()->save());
    open();

    const auto paragraphs = [&](const QString &id) {
        return TestScreens::evaluateInPage(screen->webView(),
                                           QStringLiteral("Array.prototype.map.call(document.querySelectorAll('[data-id=\"%1\"] .message'),"
                                                          " function (p) { return p.textContent; })")
                                               .arg(id))
            .toStringList();
    };
    EXPECT_EQ(paragraphs("html"), QStringList({"Runway 27", "Closed until Friday,\nthen open.", "Taxi via B", "Stand 4", "Stand 5"}));
    EXPECT_EQ(paragraphs("plain"), QStringList({"Line one\nLine two"}));
    const QString pageText = TestScreens::evaluateInPage(screen->webView(), "document.body.innerText").toString();
    EXPECT_FALSE(pageText.contains("DOCTYPE")) << pageText.toStdString();
    EXPECT_FALSE(pageText.contains("<")) << pageText.toStdString();
    EXPECT_EQ(TestScreens::evaluateInPage(screen->webView(), "document.querySelectorAll('.message *').length").toInt(), 0);
    TestWait::processEventsFor(300);
    EXPECT_TRUE(TestScreens::evaluateInPage(screen->webView(), "window.newsBodyRan === undefined").toBool());
    EXPECT_TRUE(server.requests().isEmpty());
    grab(QStringLiteral("html-body"));
}

// A person's click on a link in the page: an outside web page goes to the opener and the page
// stays; another kind of address (here ftp) is refused.
TEST_F(NewsPageScreen, AnOutsideLinkClickedOpensOutsideTheApp)
{
    addThree();
    open();
    TestScreens::evaluateInPage(screen->webView(),
                                "var a=document.createElement('a');a.id='out';a.href='https://ops.example.test/notam';"
                                "a.textContent='NOTAM';a.style.fontSize='30px';document.body.prepend(a);"
                                "var b=document.createElement('a');b.id='mail';b.href='ftp://ops.example.test/notam.txt';"
                                "b.textContent='MAIL';b.style.fontSize='30px';document.body.prepend(b);true");
    ASSERT_TRUE(TestScreens::clickInPage(screen->webView(), "#out"));
    ASSERT_TRUE(TestWait::until([&] { return !opened.isEmpty(); }, 15000));
    EXPECT_EQ(opened.first(), QUrl("https://ops.example.test/notam"));
    ASSERT_TRUE(TestScreens::clickInPage(screen->webView(), "#mail"));
    TestWait::processEventsFor(500);
    ASSERT_EQ(opened.size(), 1) << opened.last().toString().toStdString();
    EXPECT_TRUE(screen->webView()->url().isLocalFile());
    EXPECT_EQ(headersShown().size(), 2);
}

} // namespace
