// The reader's small browser against a real HTTP server on 127.0.0.1: its bar by the available
// actions, history and reload, the app's error page (escaped, script-free) for a server that went
// away, file addresses only inside the confinement folder, and other schemes for the delegate.
#include "pdf/Helper/PVUtilities.h"
#include "pdfreader/Controller/PVWebViewController.h"
#include "pdfreader/PVActionSheet.h"
#include "platform/web/OVWebView.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"

#include "support/LocalHttpServer.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Accepts each address it is offered and keeps it, so a test can see what the browser passed on
// instead of loading.
class WebScreenDelegate : public PVWebViewControllerDelegate
{
public:
    QWidget *masterViewController() override { return nullptr; }
    bool handleExternalURL(const QUrl &url, const std::function<void()> &done) override
    {
        handed.append(url);
        // Reports completion before it returns, so the browser has to cope with done() running
        // inside the call.
        done();
        return true;
    }
    QList<QUrl> handed;
};

class WebScreenTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
        server.on("GET", "/a", LocalHttpResponse::text("<html><head><title>Page A</title></head><body>"
                                                       "<a id='b' href='/b'>to B</a></body></html>",
                                                       "text/html; charset=utf-8"));
        server.on("GET", "/b", LocalHttpResponse::text("<html><head><title>Page B</title></head><body>B</body></html>",
                                                       "text/html; charset=utf-8"));
    }
    void TearDown() override
    {
        // A sheet is a window of its own and is closed before the navigation that showed it goes.
        // The list is a copy, so closing windows does not disturb the loop.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<PVActionSheet *>(widget))
                widget->close();
        navigation.reset();
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }

    // The returned screen belongs to the navigation, so it lives until the next open() or
    // TearDown().
    PVWebViewController *open(const QUrl &url, const std::function<void(PVWebViewController *)> &configure = {})
    {
        PVWebViewController *screen = nullptr;
        navigation = PVWebViewController::modalWebViewWithURL(url, &screen);
        // Runs before the window is shown, so a delegate, a confinement folder or the actions are
        // in place when the web view comes up.
        if (configure)
            configure(screen);
        navigation->resize(600, 500);
        navigation->show();
        EXPECT_TRUE(TestWait::until([&] { return screen->webView() != nullptr; }, 30000));
        return screen;
    }
    // Waits until the screen's page ended a load and answers the script.
    QVariant evaluate(PVWebViewController *screen, const QString &script)
    {
        QVariant result;
        bool done = false;
        // The answer comes by callback, so the event loop runs until it is there, for at most 30
        // s. Without one the expectation fails, naming the script, and an invalid value is
        // returned.
        screen->webView()->evaluateJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(TestWait::until([&] { return done; }, 30000)) << script.toStdString();
        return result;
    }
    bool waitForTitle(PVWebViewController *screen, const QString &title)
    {
        // The title may arrive while the page is still loading, so both are required.
        return TestWait::until([&] { return screen->titleText() == title && !screen->isLoading(); }, 60000);
    }
    // A page that has no body yet gives an empty text instead of a script error, which lets
    // callers poll this.
    QString bodyText(PVWebViewController *screen) { return evaluate(screen, QStringLiteral("document.body ? document.body.innerText : ''")).toString(); }
    void grab(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        for (const char *theme : {"a", "b"}) {
            // Gives the page and the bar time to repaint, the second time in the theme just
            // switched to.
            TestWait::processEventsFor(200);
            QImage image = navigation->grab().toImage();
            QPainter painter(&image);
            // The sheet is a separate window and missing from the navigation's own picture, so it
            // is painted in at its place on the screen.
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (qobject_cast<PVActionSheet *>(widget) && widget->isVisible())
                    painter.drawPixmap(navigation->mapFromGlobal(widget->pos()), widget->grab());
            painter.end();
            EXPECT_TRUE(image.save(QStringLiteral("%1/%2-%3.png").arg(folder, name, QLatin1String(theme))));
            OVThemeManager::sharedThemeManager()->nextTheme();
        }
    }

    LocalHttpServer server;
    std::unique_ptr<OVNavigationController> navigation;
};

} // namespace

TEST_F(WebScreenTest, TheBarFollowsTheAvailableActions)
{
    PVWebViewController *screen = open(QUrl(QStringLiteral("about:blank")));
    struct Case
    {
        unsigned actions;
        QStringList names;
        int width;
    };
    // The width does not follow the number of buttons: 0x4 has one and is 250 wide, 0x30 has two
    // and is 200. With 0x380 no button is left, only a single fixed space.
    const QList<Case> cases = {
        {0x30, {"fixed", "reload", "flexible", "back", "fixed"}, 200},
        {PVWebViewController::ActionAll,
         {"fixed", "reload", "flexible", "back", "flexible", "forward", "flexible", "action", "fixed"},
         250},
        {0x4, {"fixed", "action", "fixed"}, 250},
        {0x380, {"fixed"}, 200},
    };
    for (const Case &entry : cases) {
        // One screen goes through all cases, so each call also has to clear away the bar of the
        // case before.
        screen->setAvailableActions(entry.actions);
        EXPECT_EQ(screen->toolbarItemNames(), entry.names) << entry.actions;
        EXPECT_EQ(screen->toolbarWidth(), entry.width) << entry.actions;
    }
    screen->setAvailableActions(0x30);
    // The same actions were 200 wide before; on a screen narrower than 400 the bar shrinks to 130.
    navigation->resize(380, 500);
    TestWait::until([&] { return screen->width() < 400; });
    EXPECT_EQ(screen->toolbarWidth(), 130);
}

TEST_F(WebScreenTest, LinksBackAndTheTitleFollowThePage)
{
    PVWebViewController *screen = open(server.url(QStringLiteral("/a")));
    screen->setAvailableActions(0x30);
    ASSERT_TRUE(waitForTitle(screen, QStringLiteral("Page A")));
    EXPECT_FALSE(screen->backItem()->isEnabled());
    // The closing 1 gives the script a plain value to answer with, as click() itself returns
    // nothing.
    evaluate(screen, QStringLiteral("document.getElementById('b').click(); 1"));
    ASSERT_TRUE(waitForTitle(screen, QStringLiteral("Page B")));
    EXPECT_TRUE(screen->backItem()->isEnabled());
    EXPECT_EQ(screen->toolbarItemNames(), QStringList({"fixed", "reload", "flexible", "back", "fixed"}));
    screen->backItem()->trigger();
    ASSERT_TRUE(waitForTitle(screen, QStringLiteral("Page A")));

    screen->setAvailableActions(PVWebViewController::ActionAll);
    // The sheet must exist when the call returns; the later call has to find it open in order to
    // close it.
    screen->action();
    ASSERT_NE(screen->pageActionSheet(), nullptr);
    EXPECT_EQ(screen->pageActionSheet()->buttonTitles(),
              QStringList({"Copy Link", "Open in Browser", "Mail Link to this Page", "Print", "Cancel"}));
    grab(QStringLiteral("web-screen-sheet"));
    // The item again closes the sheet instead of opening a second.
    screen->action();
    EXPECT_EQ(screen->pageActionSheet(), nullptr);
}

TEST_F(WebScreenTest, AServerThatWentAwayShowsTheErrorPageAndReloadRetries)
{
    // The address is taken while the server runs, then the server is stopped, so the first load
    // finds nobody there.
    const QUrl address = server.url(QStringLiteral("/a"));
    server.stop();
    PVWebViewController *screen = open(address);
    ASSERT_TRUE(TestWait::until([&] { return screen->isShowingErrorPage() && !screen->isLoading(); }, 60000));
    ASSERT_TRUE(TestWait::until([&] { return bodyText(screen).contains(PVAppName()); }, 30000)) << bodyText(screen).toStdString();
    // Place 0 is the fixed space at the edge, so the first button is at 1.
    EXPECT_EQ(screen->toolbarItemNames().at(1), QStringLiteral("reload"));
    grab(QStringLiteral("web-screen-error"));

    ASSERT_TRUE(server.restart());
    // Reload has to ask for the address that failed and not load the error page again.
    screen->reloadItem()->trigger();
    ASSERT_TRUE(waitForTitle(screen, QStringLiteral("Page A")));
    EXPECT_FALSE(screen->isShowingErrorPage());
    // The failed attempt never reached the server, so the reload accounts for the single request.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/a")).size(), 1);
}

TEST_F(WebScreenTest, TheErrorPageShowsMarkupAsTextAndRunsNoScript)
{
    PVWebViewController *screen = open(QUrl(QStringLiteral("about:blank")));
    const QString message = QStringLiteral("<script>document.title='owned'; window.injected = 1;</script><b>bold</b>");
    // The finished HTML is checked by itself first: no raw script tag and no placeholder may
    // remain.
    const QString html = PVWebViewController::errorPageHTML(message);
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(html.contains(QStringLiteral("{ERROR_MESSAGE}")));
    screen->showHTMLWithError(message);
    // innerText gives what a reader sees, so finding the tag there means it was shown as text and
    // not parsed.
    ASSERT_TRUE(TestWait::until([&] { return bodyText(screen).contains(QStringLiteral("<script>")); }, 30000));
    EXPECT_EQ(evaluate(screen, QStringLiteral("typeof window.injected")).toString(), QStringLiteral("undefined"));
    EXPECT_NE(evaluate(screen, QStringLiteral("document.title")).toString(), QStringLiteral("owned"));
    // The error page must not have a file address as its origin.
    EXPECT_EQ(evaluate(screen, QStringLiteral("location.protocol")).toString() == QStringLiteral("file:"), false);
}

TEST_F(WebScreenTest, FileAddressesLoadOnlyInsideTheConfinementFolder)
{
    const QString folder = appHome().path(QStringLiteral("manuals"));
    QDir().mkpath(folder);
    QFile page(QDir(folder).filePath(QStringLiteral("help.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>Help</title></head><body>help</body></html>");
    page.close();

    struct Case
    {
        QUrl url;
        bool loads;
    };
    // The third path begins with the allowed folder and climbs out again further on, so comparing
    // beginnings is not enough to refuse it.
    const QList<Case> cases = {
        {QUrl(QStringLiteral("file:///etc/hostname")), false},
        {QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("help.html"))), true},
        {QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("../manuals/../../../../etc/hostname"))), false},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.url.toString().toStdString());
        // Each pass replaces the screen of the last one, and the folder is set before the page can
        // start to load.
        PVWebViewController *screen =
            open(entry.url, [folder](PVWebViewController *made) { made->setFileConfinementFolder(folder); });
        if (entry.loads) {
            EXPECT_TRUE(waitForTitle(screen, QStringLiteral("Help")));
        } else {
            // Nothing signals that an address was refused, so the test gives a wrong load half a
            // second to happen.
            TestWait::processEventsFor(500);
            EXPECT_FALSE(screen->webView()->url().isLocalFile());
            QFile hostname(QStringLiteral("/etc/hostname"));
            const QString secret = hostname.open(QIODevice::ReadOnly) ? QString::fromUtf8(hostname.readAll()).trimmed() : QString();
            // The file may be missing or empty, and each text contains the empty string, so the
            // check is skipped then.
            if (!secret.isEmpty()) {
                EXPECT_FALSE(bodyText(screen).contains(secret));
            }
        }
    }
}

TEST_F(WebScreenTest, AnAddressHandedToAnotherApplicationAtTheStartClosesTheScreen)
{
    WebScreenDelegate delegate;
    PVWebViewController *screen = open(QUrl(QStringLiteral("tel:+15550100")), [&](PVWebViewController *made) { made->setDelegate(&delegate); });
    Q_UNUSED(screen);
    // The address was handed over while the screen opened, exactly once.
    ASSERT_EQ(delegate.handed.size(), 1);
    // With its first address gone elsewhere the screen has nothing to show, so its window closes
    // by itself.
    EXPECT_TRUE(TestWait::until([&] { return !navigation->isVisible(); }));
}

TEST_F(WebScreenTest, ASlowPageShowsStopWhileItLoadsAndStopEndsTheLoad)
{
    // 8 kB in 64-byte pieces, 150 ms apart: about 19 s unless stopped.
    QByteArray page = "<html><head><title>Slow</title></head><body>";
    page += QByteArray(8 * 1024, 'x');
    page += "</body></html>";
    // The slow delivery keeps the load open long enough to see the bar in its loading state and to
    // take two pictures of it.
    server.on("GET", "/slow", LocalHttpResponse::text(page, "text/html; charset=utf-8").withPieces(64, 150));
    PVWebViewController *screen = open(server.url(QStringLiteral("/slow")), [](PVWebViewController *made) { made->setAvailableActions(0x30); });
    // While loading, stop takes the place of reload in the bar; the two are not shown together.
    ASSERT_TRUE(TestWait::until([&] { return screen->isLoading() && screen->toolbarItemNames().contains(QStringLiteral("stop")); }, 30000));
    EXPECT_FALSE(screen->toolbarItemNames().contains(QStringLiteral("reload")));
    grab(QStringLiteral("web-screen-loading"));
    ASSERT_TRUE(screen->isLoading()) << "the page ended before the grab";

    screen->stopItem()->trigger();
    ASSERT_TRUE(TestWait::until([&] { return !screen->isLoading(); }, 30000));
    EXPECT_EQ(screen->toolbarItemNames().at(1), QStringLiteral("reload"));
    EXPECT_FALSE(screen->isShowingErrorPage()) << "a stop is no failure";
    // A stopped load must not be tried again, so the server has seen one request.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/slow")).size(), 1);
}
