/*
 * Checks the views that show pictures, web pages and video players inside link annotations on a
 * PDF page. The first two tests write a small document to disk, add links to its page, open it in
 * a reader and wait until the page has created the matching views. The video test drives its view
 * directly, so that it can choose whether the page is shown before or after the load. Loading and
 * scripts finish asynchronously, so results are polled with a time limit while events are
 * processed. A local server stands in for the web and also counts the requests it receives.
 */
#include "pdfreader/Controller/PVViewController.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Model/PVAction.h"
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Annotations/PVImageAnnotationView.h"
#include "pdfreader/Annotations/PVWebAnnotationView.h"
#include "platform/web/OVWebView.h"
#include "pdfreader/Views/PVPageView.h"
#include "ui/OVThemeManager.h"

#include "support/LocalHttpServer.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Gives each test a folder with a one-page document and a picture next to it, plus a second
// picture outside that folder and a link leading to it. Both pictures are valid images, so a view
// that stays empty was refused its file and did not merely fail to decode it.
class LinkContentViewsTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The theme manager is shared by the whole process, so themes are set up only if no
        // earlier test has done so.
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
        folder = QDir(appHome().rootPath()).filePath(QStringLiteral("flight"));
        QDir().mkpath(folder);
        QFile pdf(QDir(folder).filePath(QStringLiteral("chart.pdf")));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        // The page is blank and 600x800 units large; the link boxes in the tests are laid out
        // within that area.
        pdf.write(PDFFixtureBuilder::classicPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>"}));
        pdf.close();
        // A wide picture: scaled to fit it leaves bands above and below.
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(QColor(20, 120, 220));
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the picture is saved. The left half becomes amber and the right half stays blue.
        QPainter(&picture).fillRect(0, 0, 100, 100, QColor(240, 180, 20));
        ASSERT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("apron.png"))));
        // Outside the document's folder, and a link from inside to it.
        ASSERT_TRUE(picture.save(QDir(appHome().rootPath()).filePath(QStringLiteral("elsewhere.png"))));
        // The link's own path lies inside the folder while its target lies outside, so comparing
        // path text alone would let it through.
        QFile::link(QDir(appHome().rootPath()).filePath(QStringLiteral("elsewhere.png")), QDir(folder).filePath(QStringLiteral("linked.png")));
    }
    void TearDown() override
    {
        // The order matters: queued work is cancelled first, then running jobs and pool threads
        // are waited for, and then events they may have posted are delivered. Only after that does
        // the base fixture take down its part, so no background job is left working during that
        // step.
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        queue->cancelAllJobs();
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }

    // Builds a link of type 6 whose action holds the same URL as the link itself. Tests that need
    // another kind of view overwrite the type afterwards. The content mode goes into the action's
    // options only if one is given, so leaving it out exercises the view's default.
    static std::shared_ptr<PVLinkAnnotation> imageLink(const QUrl &url, const QRectF &box, std::optional<int> contentMode = {})
    {
        auto link = PVLinkAnnotation::createWithURLString(url.toString());
        link->setURL(url);
        link->setLinkType(6);
        link->setBoundingBox(box);
        auto action = std::make_shared<PVActionURL>(url);
        if (contentMode)
            action->setOptions({{QStringLiteral("contentMode"), *contentMode}});
        // A QVariant remembers the exact type put into it, so the pointer is converted to the
        // PVAction base first. Stored as the derived pointer, it would not be found by code asking
        // for the base type.
        link->setValueForKey(QVariant::fromValue(std::shared_ptr<PVAction>(action)), QStringLiteral("action"));
        return link;
    }

    QString folder;
};

TEST_F(LinkContentViewsTest, AnImageLinkShowsItsPictureFromTheDocumentsFolderAndNothingFromElsewhere)
{
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(QDir(folder).filePath("chart.pdf"))));
    const QString home = appHome().rootPath();
    // Only the first entry may be shown. The others leave the folder by parent steps, by an
    // absolute path, through the link inside the folder, or by a remote address. The first entry
    // must stay at index 0, since the content mode checks depend on it.
    const struct
    {
        QUrl url;
        bool shown;
    } cases[] = {
        {QUrl::fromLocalFile(QDir(folder).filePath("apron.png")), true},
        {QUrl::fromLocalFile(QDir(folder).filePath("../elsewhere.png")), false},
        {QUrl::fromLocalFile(QDir(folder).filePath("../../../../etc/hostname")), false},
        {QUrl::fromLocalFile(QStringLiteral("/etc/hostname")), false},
        {QUrl::fromLocalFile(QDir(folder).filePath("linked.png")), false},
        {QUrl(QStringLiteral("https://example.invalid/apron.png")), false},
    };
    QList<std::shared_ptr<PVLinkAnnotation>> links;
    // Boxes are 100 high and start 110 apart, from y 700 for the first down to 150 for the sixth,
    // so all of them fit on the page without overlapping. The first link gets no content mode and
    // the rest get 2.
    for (int i = 0; i < int(std::size(cases)); ++i)
        links << imageLink(cases[i].url, QRectF(50, 700 - i * 110, 200, 100), i == 0 ? std::optional<int>() : std::optional<int>(2));
    // The list is copied into one of base annotation pointers for the document, while the typed
    // list is kept for looking up the views' links later.
    document->addAnnotations(QList<PVAnnotationRef>(links.cbegin(), links.cend()), 0);

    PVViewController reader(document);
    reader.resize(768, 1024);
    reader.show();
    ASSERT_TRUE(TestWait::until([&] { return reader.viewDidAppearCalled() && reader.pageViewForPage(0); }));
    PVPageView *page = reader.pageViewForPage(0);
    QList<PVImageAnnotationView *> views;
    ASSERT_TRUE(TestWait::until([&] {
        // Each poll collects the views afresh; without clearing, views found by an earlier poll
        // would be counted twice.
        views.clear();
        for (PVLinkAnnotationBaseView *view : page->visibleAnnotationViews())
            if (auto *image = qobject_cast<PVImageAnnotationView *>(view))
                views << image;
        return views.size() == int(std::size(cases));
    }, 30000));
    for (PVImageAnnotationView *view : views) {
        // The page may return its views in another order than the links were added, so each view
        // is matched by its annotation. The assertion also stops an unknown link from indexing the
        // table with -1.
        const auto index = links.indexOf(view->linkAnnotation());
        ASSERT_GE(index, 0);
        // A refused link still gets its view and its image view; the frame list alone tells
        // whether a picture was loaded.
        EXPECT_EQ(!view->frames().isEmpty(), cases[index].shown) << cases[index].url.toString().toStdString();
        EXPECT_EQ(view->zIndex(), 10u);
        EXPECT_TRUE(view->hasImageView());
        // Mode 1 is what a view uses without an option, and 2 is the value passed through the
        // action.
        EXPECT_EQ(view->contentMode(), index == 0 ? 1 : 2);
    }

    // Scaled to fit: the picture's middle row shows its two halves, the bands above stay clear.
    PVImageAnnotationView *shown = nullptr;
    for (PVImageAnnotationView *view : views)
        if (!view->frames().isEmpty())
            shown = view;
    ASSERT_NE(shown, nullptr);
    QApplication::processEvents();
    const QImage grabbed = shown->grab().toImage();
    const int middle = grabbed.height() / 2;
    // Sampling at a quarter and three quarters of the width keeps clear of the outer edges and of
    // the join between the two colours.
    EXPECT_EQ(QColor(grabbed.pixel(grabbed.width() / 4, middle)).rgb(), QColor(240, 180, 20).rgb());
    EXPECT_EQ(QColor(grabbed.pixel(grabbed.width() * 3 / 4, middle)).rgb(), QColor(20, 120, 220).rgb());
    // The environment variable redirects the saved screenshots; otherwise they go to a png folder
    // below the test's home path.
    const QString png = qEnvironmentVariable("PDF_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(png);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        // The file name follows the theme active at the time of the grab. Events are processed
        // after each switch so that the views can repaint before the next one.
        EXPECT_TRUE(reader.grab().toImage().save(QStringLiteral("%1/image-links-%2.png").arg(png, themes->isDayMode() ? "day" : "night")));
        themes->nextTheme();
        QApplication::processEvents();
    }
}

TEST_F(LinkContentViewsTest, AWebLinkShowsItsPageLiveAndRefusesLocalFilesOutsideTheDocument)
{
    // Declared before the reader, the server is destroyed after it and can answer for as long as
    // the web view exists.
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.on("GET", QStringLiteral("/notam.html"),
              LocalHttpResponse::text("<html><head><title>NOTAM A1234</title></head><body style='background:#fe8'>"
                                      "<h2>RWY 09L closed</h2></body></html>",
                                      "text/html; charset=utf-8"));
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(QDir(folder).filePath("chart.pdf"))));
    const QUrl urls[] = {server.url(QStringLiteral("/notam.html")), QUrl(QStringLiteral("file:///etc/passwd"))};
    QList<PVAnnotationRef> links;
    for (int i = 0; i < 2; ++i) {
        auto link = imageLink(urls[i], QRectF(50, 500 - i * 250, 400, 200));
        // The type set by the helper is replaced, so that the page creates a web view instead of
        // an image view.
        link->setLinkType(7);
        links << link;
    }
    document->addAnnotations(links, 0);
    PVViewController reader(document);
    reader.resize(768, 1024);
    reader.show();
    ASSERT_TRUE(TestWait::until([&] { return reader.viewDidAppearCalled() && reader.pageViewForPage(0); }));
    PVPageView *page = reader.pageViewForPage(0);
    QList<PVWebAnnotationView *> views;
    ASSERT_TRUE(TestWait::until([&] {
        views.clear();
        for (PVLinkAnnotationBaseView *view : page->visibleAnnotationViews())
            if (auto *web = qobject_cast<PVWebAnnotationView *>(view))
                views << web;
        return views.size() == 2;
    }, 30000));
    // Which of the two views belongs to the served page is decided by its annotation and not by
    // its place in the list.
    PVWebAnnotationView *web = views.at(0)->annotation() == links.at(0) ? views.at(0) : views.at(1);
    PVWebAnnotationView *refused = web == views.at(0) ? views.at(1) : views.at(0);
    // A refused address leaves no trace of a load: the loaded URL is empty and no web view is
    // created at all.
    EXPECT_TRUE(refused->loadedURL().isEmpty());
    EXPECT_EQ(refused->webView(), nullptr);
    ASSERT_NE(web->webView(), nullptr);
    QString title;
    ASSERT_TRUE(TestWait::until([&] {
        // The script's answer arrives through a callback, possibly after this poll has ended. Each
        // poll asks again, processes events and compares whatever answer has come in by then.
        web->webView()->evaluateJavaScript(QStringLiteral("document.title"), [&](const QVariant &result) { title = result.toString(); });
        QApplication::processEvents();
        return title == QStringLiteral("NOTAM A1234");
    }, 60000));
    // The page once (the engine may also ask for the site's icon).
    EXPECT_EQ(server.requestsTo(QStringLiteral("/notam.html")).size(), 1);
    const QString png = qEnvironmentVariable("PDF_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(png);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // The page painted inside the link's rectangle (its yellow background).
    QImage shot;
    // The title can be known before anything is painted, so this is a separate wait. The sample
    // lies 5 pixels in from the bottom right corner, away from the heading, and #fe8 in the page
    // is short for ff, ee, 88. The null check comes first because an empty grab has no pixels to
    // read.
    EXPECT_TRUE(TestWait::until([&] {
        QApplication::processEvents();
        shot = web->webView()->widget()->grab().toImage();
        return !shot.isNull() && QColor(shot.pixel(shot.width() - 5, shot.height() - 5)) == QColor(0xff, 0xee, 0x88);
    }, 30000));
    for (int theme = 0; theme < 2; ++theme) {
        QApplication::processEvents();
        EXPECT_TRUE(web->webView()->widget()->grab().toImage().save(
            QStringLiteral("%1/web-link-%2.png").arg(png, themes->isDayMode() ? "day" : "night")));
        themes->nextTheme();
    }
}

TEST_F(LinkContentViewsTest, VideoServiceLinksLoadTheirPlayerPageAndAutoplayOnlyOnAShownPage)
{
    // Each address is first normalised to its watch form and then turned into the embed form.
    // Upper case V is accepted, and an address already in embed form comes out unchanged. In the
    // last row the text after the id is kept as it stands, so v=abc123&t=42 ends as abc123&t=42.
    const struct
    {
        const char *link;
        const char *embed;
    } rewrites[] = {
        {"https://video.example/v/abc123", "https://video.example/embed/abc123"},
        {"https://video.example/V/abc123", "https://video.example/embed/abc123"},
        {"https://video.example/embed/abc123", "https://video.example/embed/abc123"},
        {"https://video.example/watch?v=abc123&t=42", "https://video.example/embed/abc123&t=42"},
    };
    for (const auto &each : rewrites)
        EXPECT_EQ(PVYouTubeAnnotationView::embedURLForWatchURL(PVYouTubeAnnotationView::watchURLForURL(QUrl(QString::fromLatin1(each.link)))),
                  QUrl(QString::fromLatin1(each.embed)))
            << each.link;

    // The player page: its start element records the click in the title.
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.on("GET", QStringLiteral("/embed/abc123"),
              LocalHttpResponse::text("<html><head><title>ready</title></head><body>"
                                      "<div id='video-player-html5' onclick=\"document.title='playing'\">play</div></body></html>",
                                      "text/html; charset=utf-8"));
    // Turns the asynchronous query into a plain call by waiting until the callback has run. If no
    // answer comes in time the title stays empty, which matches neither of the titles the checks
    // look for.
    const auto titleOf = [](PVYouTubeAnnotationView &view) {
        QString title;
        bool answered = false;
        view.webView()->evaluateJavaScript(QStringLiteral("document.title"), [&](const QVariant &result) {
            title = result.toString();
            answered = true;
        });
        TestWait::until([&] { return answered; }, 30000);
        return title;
    };
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(QDir(folder).filePath("chart.pdf"))));
    // Both passes use the same server and document. Request counts therefore add up, and the
    // second pass waits for 2 requests where the first waits for 1.
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "shown before the load" : "loaded before shown");
        auto link = imageLink(server.url(QStringLiteral("/v/abc123")), QRectF(50, 400, 320, 180));
        link->setLinkType(4);
        link->setAutoplayEnabled(true);
        document->addAnnotations({link}, 0);
        PVYouTubeAnnotationView view;
        view.resize(320, 180);
        // This is the only difference in setup between the passes: the view learns that its page
        // is shown either before the load starts or after it has finished.
        if (shownFirst)
            view.didShowPage(0);
        view.setAnnotation(link);
        ASSERT_NE(view.webView(), nullptr);
        // The link points to the /v/ form while the server answers the /embed/ one, so this also
        // checks that the rewriting happens inside the view.
        EXPECT_EQ(view.loadedURL(), server.url(QStringLiteral("/embed/abc123")));
        ASSERT_TRUE(server.waitForRequests(shownFirst ? 1 : 2, 30000));
        if (shownFirst) {
            // The title changes only when the start element is clicked, so it proves that the
            // script reached the page. The counter then shows that it ran once and was not
            // repeated.
            EXPECT_TRUE(TestWait::until([&] { return titleOf(view) == QStringLiteral("playing"); }, 30000));
            EXPECT_EQ(view.startScriptRuns(), 1);
        } else {
            // Waiting for both the title and an empty request count makes sure that the load is
            // over before the page is shown. Showing it any earlier would test a load still in
            // progress.
            EXPECT_TRUE(TestWait::until([&] { return titleOf(view) == QStringLiteral("ready") && view.requestCount() == 0; }, 30000));
            // Loaded while hidden: showing it later starts nothing.
            view.willShowPage(0);
            view.didShowPage(0);
            EXPECT_EQ(titleOf(view), QStringLiteral("ready"));
            // An unchanged title could also mean that a script had run without effect; the counter
            // shows that none was started.
            EXPECT_EQ(view.startScriptRuns(), 0);
        }
    }
}

}

