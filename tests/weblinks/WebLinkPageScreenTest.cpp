// The web-link page screen pushed in the module's navigation (not a popup): its bar, and a page
// that fails to load.
#include "support/LocalHttpServer.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/OVActivityIndicator.h"
#include "webforms/screens/OVWebLinkWebFormViewController.h"

#include <QAction>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

class WebLinkPageScreen : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        // The screen goes while the test home still stands, before the base class takes that down.
        screen.reset();
        TestAppHomeFixture::TearDown();
    }
    // Shows a fresh screen at the address and counts its finished loads. It returns nothing
    // because ASSERT_TRUE can only be used in a function without a return value.
    void open(const QUrl &url)
    {
        screen = std::make_unique<OVWebLinkWebFormViewController>();
        screen->setUrl(url);
        screen->resize(500, 400);
        screen->show();
        ASSERT_TRUE(screen->webView());
        OVWebLinkWebFormViewController *made = screen.get();
        // The outcome is passed on to the screen by hand. Counting and passing on happen in one
        // call, so a test that waits for the count finds the screen already told.
        screen->webView()->setLoadFinishedHandler([this, made](bool ok) {
            ++finished;
            ok ? made->didFinishNavigation() : made->didFailNavigation();
        });
    }

    LocalHttpServer server;
    std::unique_ptr<OVWebLinkWebFormViewController> screen;
    int finished = 0;
};

} // namespace

TEST_F(WebLinkPageScreen, PushedItShowsForwardBackAndHomeAndFollowsTheHistory)
{
    ASSERT_TRUE(server.isListening());
    server.on("GET", "/a", LocalHttpResponse::text("<html><body><a id=\"next\" href=\"/b\">next</a></body></html>", "text/html"));
    server.on("GET", "/b", LocalHttpResponse::text("<html><body>b</body></html>", "text/html"));
    open(server.url(QStringLiteral("/a")));
    ASSERT_TRUE(TestWait::until([&] { return finished == 1; }, 30000));
    QStringList names;
    for (QAction *item : screen->rightBarItems())
        names << item->objectName();
    // The names are compared in the order of the bar's items, so forward comes before back.
    EXPECT_EQ(names, (QStringList{"forwardButton", "backButton", "homeButton"}));
    EXPECT_EQ(screen->closeButton(), nullptr);
    EXPECT_FALSE(screen->backButton()->isEnabled());
    EXPECT_FALSE(screen->forwardButton()->isEnabled());

    // A click inside the page makes a real history entry, which a second call of setUrl would not
    // show in the same way; the script's result is not needed.
    screen->webView()->evaluateJavaScript(QStringLiteral("document.getElementById('next').click()"), [](const QVariant &) {});
    ASSERT_TRUE(TestWait::until([&] { return finished == 2; }, 30000));
    EXPECT_TRUE(screen->backButton()->isEnabled());
    EXPECT_FALSE(screen->forwardButton()->isEnabled());
}

TEST_F(WebLinkPageScreen, APageThatFailsToLoadEndsTheSpinnerAndShowsTheView)
{
    // A port nobody listens on: the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Read before the close, since a server that no longer listens reports port 0.
    const quint16 port = closed.serverPort();
    closed.close();
    open(QUrl(QStringLiteral("http://127.0.0.1:%1/gone").arg(port)));
    ASSERT_TRUE(TestWait::until([&] { return finished == 1; }, 30000));
    ASSERT_NE(screen->activityIndicator(), nullptr);
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    // The view may appear some time after the failure, so this is waited for, while the spinner
    // must have stopped by the time the load is counted.
    EXPECT_TRUE(TestWait::until([&] { return screen->isWebViewShown(); }, 10000));
}
