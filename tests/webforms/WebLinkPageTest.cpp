// The web link page and the service-account page against a real HTTPS server on loopback: the
// certificate decision, the service account's answer to a Basic challenge, the page closing on
// "no content", and printing a page to a PDF printer.

#include "BridgeTestSupport.h"

#include "authentication/OVAuthenticationController.h"
#include "network/OVServerTrust.h"
#include "preferences/OVPreferences.h"
#include "support/LocalHttpServer.h"
#include "support/TestCertificateAuthority.h"
#include "support/TestWait.h"
#include "ui/OVThemeManager.h"
#include "webforms/screens/OVWayfoldWebFormViewController.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Wraps the text in a bare body so that pageText() gives back just that text, whatever the status:
// webLinkPage("denied", 401) is a refusal, yet reads "denied". The status is set last, over the
// one LocalHttpResponse::text() made.
LocalHttpResponse webLinkPage(const QByteArray &text, int status = 200)
{
    LocalHttpResponse response = LocalHttpResponse::text("<html><body>" + text + "</body></html>", "text/html");
    response.status = status;
    return response;
}

// Holds one page at a time. A test sets up the trust, calls open() and then waits on the two
// counters, which the page's handlers raise meanwhile; open() may be called again for a fresh page
// in the same test.
class WebLinkPageTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        server.on("GET", "/page", webLinkPage("the link's page"));
        server.on("GET", "/empty", LocalHttpResponse::withStatus(204));
        server.on("GET", "/moved", LocalHttpResponse::withStatus(302).withHeader("Location", "/page"));
        // A 401 without a WWW-Authenticate header is no login challenge, so the page simply shows
        // this body. The /account route sends the header and so asks for an account.
        server.on("GET", "/denied", webLinkPage("denied", 401));
        // Basic "svc" / "pa55": anything else is challenged again.
        server.on("GET", "/account", [](const LocalHttpRequest &request) {
            // Basic sends user and password joined by a colon in Base64, so the whole header value
            // can be compared. A missing header fails the comparison and is challenged like a
            // wrong account.
            if (request.header("Authorization") == "Basic " + QByteArray("svc:pa55").toBase64())
                return webLinkPage("service area");
            return webLinkPage("login needed", 401).withHeader("WWW-Authenticate", "Basic realm=\"intranet\"");
        });
    }
    void TearDown() override
    {
        screen.reset();
        TestAppHomeFixture::TearDown();
    }
    void trustTestAuthority() { trustAuthorityOf(server); }
    // The list written names this server's authority alone. The shared objects are dropped after
    // the write, so that their next use starts from the new configuration; call this before
    // open().
    void trustAuthorityOf(const LocalHttpServer &trusted)
    {
        ASSERT_TRUE(appHome().writeManagedConfiguration({{QStringLiteral("TrustedCertificateAuthorities"),
                                                          QVariantList{QString::fromLatin1(trusted.caCertificatePem())}}}));
        OVServerTrust::resetSharedInstance();
        OVPreferences::resetSharedInstance();
    }
    // Shows a new page and returns without waiting for its load. The default is the
    // service-account page; the plain web link page is named as the template argument. Screen has
    // to derive from OVWebLinkWebFormViewController, the type the fixture holds.
    template <class Screen = OVWayfoldWebFormViewController>
    void open(const QUrl &url)
    {
        screen.reset();
        auto *made = new Screen;
        screen.reset(made);
        made->setPopupMode(true);
        made->setUrl(url);
        // Zeroed before the handlers are in place, so a later wait for finished > 0 or dismissed >
        // 0 cannot be met by the page before.
        finished = 0;
        dismissed = 0;
        QObject::connect(made, &OVWebLinkWebFormViewController::dismissed, [this] { ++dismissed; });
        made->resize(500, 400);
        made->show();
        ASSERT_TRUE(made->webView());
        // The test's handler stands between web view and screen and passes the result on itself.
        // Failed loads are counted too, so a test that needs a success also looks at the page
        // text.
        made->webView()->setLoadFinishedHandler([this, made](bool ok) {
            ++finished;
            ok ? made->didFinishNavigation() : made->didFailNavigation();
        });
    }
    // The script's answer comes by callback, so this waits for it, ten seconds at most. An empty
    // string can mean an empty page, a document without a body or no answer in time.
    QString pageText()
    {
        bool done = false;
        QString text;
        screen->webView()->evaluateJavaScript(QStringLiteral("document.body ? document.body.textContent : ''"), [&](const QVariant &value) {
            text = value.toString();
            done = true;
        });
        TestWait::until([&] { return done; }, 10000);
        return text;
    }
    // A load that is challenged and then answered leaves two requests on the path, the first
    // without the header and the second with it, and counts as 1. This looks at the fixture's
    // server; tests with further servers check those themselves.
    int authorizedRequests(const QString &path) const
    {
        int count = 0;
        for (const LocalHttpRequest &request : server.requestsTo(path))
            count += request.hasHeader("Authorization") ? 1 : 0;
        return count;
    }
    // Writes into the shared controller rather than into a page, so the account also applies to
    // pages opened later in the test.
    void storeServiceAccount(const QString &user, const QString &password)
    {
        OVFirstGenAuthentication *stored = OVAuthenticationController::sharedAuthenticationController()->firstGenAuthentication();
        stored->setServiceUser(user);
        stored->setServicePassword(password);
    }

    LocalHttpServer server{LocalHttpServer::Mode::Https};
    std::unique_ptr<OVWebLinkWebFormViewController> screen;
    int finished = 0;
    int dismissed = 0;
};

} // namespace

TEST_F(WebLinkPageTest, HttpsPageIsRefusedUntilTheConfiguredAuthorityVouchesForIt)
{
    // A certificate the web engine has not met in this process: one it accepted for an earlier
    // test stays accepted for the engine's life without being asked about again.
    const TestCertificateAuthority authority = TestCertificateAuthority::generate();
    ASSERT_TRUE(authority.isValid()) << authority.errorString().toStdString();
    LocalHttpServer unmet(authority);
    ASSERT_TRUE(unmet.isListening());
    unmet.on("GET", "/page", webLinkPage("the link's page"));
    open<OVWebLinkWebFormViewController>(unmet.url(QStringLiteral("/page")));
    ASSERT_TRUE(TestWait::until([&] { return finished > 0; }, 20000));
    EXPECT_NE(pageText(), QStringLiteral("the link's page"));
    // The refusal comes during the TLS handshake, before an HTTP request is sent. The page text
    // alone would not show that: it would also differ if the answer had been fetched and then
    // hidden.
    EXPECT_TRUE(unmet.requestsTo(QStringLiteral("/page")).isEmpty());

    // Server, certificate and address stay the same; the configured authority is what differs, so
    // the page loading now is due to it.
    trustAuthorityOf(unmet);
    open<OVWebLinkWebFormViewController>(unmet.url(QStringLiteral("/page")));
    ASSERT_TRUE(TestWait::until([&] { return finished > 0; }, 20000));
    EXPECT_EQ(pageText(), QStringLiteral("the link's page"));

    // The web link page's bar: close (popup mode), forward, back and home.
    QStringList names;
    for (QAction *item : screen->rightBarItems())
        names << item->objectName();
    EXPECT_EQ(names, (QStringList{"closeButton", "forwardButton", "backButton", "homeButton"}));
    screen->closeButton()->trigger();
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(screen->isVisible());
}

TEST_F(WebLinkPageTest, ServiceAccountPageClosesOnNoContentOnly)
{
    trustTestAuthority();
    struct Case
    {
        const char *path;
        bool closes;
        QString text;
    };
    // The 204 is the one that closes. The others are its near neighbours: a normal page, a
    // redirect that has no page of its own but leads to one, and a refusal with a body.
    const std::vector<Case> cases = {
        {"/empty", true, QString()},
        {"/page", false, QStringLiteral("the link's page")},
        {"/moved", false, QStringLiteral("the link's page")},
        {"/denied", false, QStringLiteral("denied")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        open(server.url(QString::fromLatin1(c.path)));
        // Only the close button, in popup mode too.
        ASSERT_EQ(screen->rightBarItems().size(), 1);
        EXPECT_EQ(screen->rightBarItems().first(), screen->closeButton());
        // A 204 brings no document to read, so the closing case waits for the signal and not for
        // page text.
        if (c.closes) {
            ASSERT_TRUE(TestWait::until([&] { return dismissed > 0; }, 20000));
            EXPECT_FALSE(screen->isVisible());
        } else {
            ASSERT_TRUE(TestWait::until([&] { return finished > 0 && pageText() == c.text; }, 20000));
            // The condition is never true, so this is a pause of 300 ms; a close that came late
            // would be counted before the check below.
            TestWait::until([] { return false; }, 300);
            EXPECT_EQ(dismissed, 0);
        }
    }
    // A load the page stops itself does not close it.
    server.on("GET", "/slow", webLinkPage("slow").withDelay(3000));
    server.clearRequests();
    open(server.url(QStringLiteral("/slow")));
    // Once the request has reached the server, and with the answer held back for three seconds, a
    // load is sure to be under way when it is stopped.
    ASSERT_TRUE(TestWait::until([&] { return !server.requestsTo(QStringLiteral("/slow")).isEmpty(); }, 20000));
    screen->webView()->stopLoading();
    ASSERT_TRUE(TestWait::until([&] { return finished > 0; }, 20000));
    TestWait::until([] { return false; }, 300);
    // A stopped load ends without a page just as a 204 does; the screen has to tell the two apart.
    EXPECT_EQ(dismissed, 0);
}

// The parts build on each other: the account stored in the second is still there for the third and
// fourth. What those send or hold back is therefore a decision, not the lack of an account.
TEST_F(WebLinkPageTest, ServiceAccountAnswersItsOwnHostOverHttpsOnce)
{
    trustTestAuthority();
    // Nothing stored or configured: nothing is sent, the server's refusal shows.
    open(server.url(QStringLiteral("/account")));
    ASSERT_TRUE(TestWait::until([&] { return finished > 0; }, 20000));
    EXPECT_EQ(pageText(), QStringLiteral("login needed"));
    EXPECT_EQ(authorizedRequests(QStringLiteral("/account")), 0);

    // The stored account opens the page.
    storeServiceAccount(QStringLiteral("svc"), QStringLiteral("pa55"));
    server.clearRequests();
    open(server.url(QStringLiteral("/account")));
    // The text is part of the wait because finished alone would also be met by a refusal.
    ASSERT_TRUE(TestWait::until([&] { return finished > 0 && pageText() == QStringLiteral("service area"); }, 20000));
    EXPECT_EQ(authorizedRequests(QStringLiteral("/account")), 1);

    // A wrong account is tried once (the engine keeps a login per origin, so a server of its own).
    LocalHttpServer other(LocalHttpServer::Mode::Https);
    other.on("GET", "/account", [](const LocalHttpRequest &) {
        return webLinkPage("login needed", 401).withHeader("WWW-Authenticate", "Basic realm=\"intranet\"");
    });
    ASSERT_TRUE(appHome().writeManagedConfiguration(
        {{QStringLiteral("TrustedCertificateAuthorities"), QVariantList{QString::fromLatin1(server.caCertificatePem()), QString::fromLatin1(other.caCertificatePem())}}}));
    OVServerTrust::resetSharedInstance();
    open(other.url(QStringLiteral("/account")));
    ASSERT_TRUE(TestWait::until([&] { return finished > 0; }, 20000));
    TestWait::until([] { return false; }, 500);
    int tries = 0;
    for (const LocalHttpRequest &request : other.requestsTo(QStringLiteral("/account")))
        tries += request.hasHeader("Authorization") ? 1 : 0;
    // Exactly one: 0 would mean that the account was not offered, 2 or more that a refused account
    // is sent again.
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(pageText(), QStringLiteral("login needed"));

    // A link of another host (localhost, not the link's 127.0.0.1) gets nothing.
    LocalHttpServer third(LocalHttpServer::Mode::Https);
    third.on("GET", "/account", [](const LocalHttpRequest &request) {
        if (request.hasHeader("Authorization"))
            return webLinkPage("leaked");
        return webLinkPage("login needed", 401).withHeader("WWW-Authenticate", "Basic realm=\"intranet\"");
    });
    third.on("GET", "/start", LocalHttpResponse::withStatus(302).withHeader("Location", "/go"));
    ASSERT_TRUE(appHome().writeManagedConfiguration(
        {{QStringLiteral("TrustedCertificateAuthorities"), QVariantList{QString::fromLatin1(third.caCertificatePem())}}}));
    OVServerTrust::resetSharedInstance();
    QUrl elsewhere = third.url(QStringLiteral("/account"));
    elsewhere.setHost(QStringLiteral("localhost"));
    third.on("GET", "/go", LocalHttpResponse::withStatus(302).withHeader("Location", elsewhere.toString().toLatin1()));
    open(third.url(QStringLiteral("/start")));
    ASSERT_TRUE(TestWait::until([&] { return finished > 0 && !pageText().isEmpty(); }, 20000));
    EXPECT_EQ(pageText(), QStringLiteral("login needed"));
    for (const LocalHttpRequest &request : third.requestsTo(QStringLiteral("/account")))
        EXPECT_FALSE(request.hasHeader("Authorization"));
}

// Apart from the scheme this matches the case that works: the right account is stored, the
// challenge is the same and the host is the link's own.
TEST_F(WebLinkPageTest, PlainHttpNeverGetsTheServiceAccount)
{
    storeServiceAccount(QStringLiteral("svc"), QStringLiteral("pa55"));
    LocalHttpServer plain;
    plain.on("GET", "/account", [](const LocalHttpRequest &request) {
        if (request.hasHeader("Authorization"))
            return webLinkPage("leaked");
        return webLinkPage("login needed", 401).withHeader("WWW-Authenticate", "Basic realm=\"intranet\"");
    });
    open(plain.url(QStringLiteral("/account")));
    ASSERT_TRUE(TestWait::until([&] { return finished > 0; }, 20000));
    EXPECT_EQ(pageText(), QStringLiteral("login needed"));
    for (const LocalHttpRequest &request : plain.requestsTo(QStringLiteral("/account")))
        EXPECT_FALSE(request.hasHeader("Authorization"));
}

TEST_F(WebLinkPageTest, PrintGoesToAPdfPrinterChosenInThePrintPanel)
{
    trustTestAuthority();
    // Two hundred paragraphs overflow one sheet, so the page count below shows that the document
    // was printed and not just the part in view.
    QByteArray html = "<html><body>";
    for (int i = 0; i < 200; ++i)
        html += "<p>Printed line " + QByteArray::number(i) + "</p>";
    html += "</body></html>";
    server.on("GET", "/long", LocalHttpResponse::text(html, "text/html"));
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    manager->switchToDefaultTheme();
    // Leaves the theme on night: if the default comes up in day mode, one step on turns it. The
    // check for white paper depends on this.
    if (manager->isDayMode())
        manager->nextTheme();
    open<OVWebLinkWebFormViewController>(server.url(QStringLiteral("/long")));
    ASSERT_TRUE(TestWait::until([&] { return finished > 0; }, 20000));

    const QString output = QDir(homePath()).filePath(QStringLiteral("printed.pdf"));
    // As a person, once the panel shows (it runs its own event loop, so a timer acts): the PDF
    // printer is chosen, the output file named and Print pressed, or the panel cancelled.
    QStringList panelSteps;
    // Has to be called before the print starts, because the panel's event loop holds up the code
    // after it. The timer is a child of the screen and goes with it, and target is null from then
    // on.
    auto answerPanel = [&](bool print) {
        auto *timer = new QTimer(screen.get());
        timer->setInterval(50);
        QPointer<OVWebLinkWebFormViewController> target(screen.get());
        QObject::connect(timer, &QTimer::timeout, timer, [&, timer, target, print] {
            QDialog *panel = target ? target->printDialog() : nullptr;
            if (!panel || !panel->isVisible())
                return;
            // Stopped before anything is pressed, so that a further tick cannot answer the same
            // panel twice; deleted later because the timer is running this very handler.
            timer->stop();
            timer->deleteLater();
            if (!print) {
                panel->reject();
                return;
            }
            if (auto *printers = panel->findChild<QComboBox *>(QStringLiteral("printers"))) {
                // The PDF printer is the last entry, behind those of the machine: with three
                // entries, index 2. A full run logs three steps, the printer's name, "file" and
                // the button's text.
                printers->setCurrentIndex(printers->count() - 1);
                panelSteps << printers->currentText();
            }
            if (auto *fileName = panel->findChild<QLineEdit *>(QStringLiteral("filename"))) {
                fileName->setText(output);
                panelSteps << QStringLiteral("file");
            }
            auto *buttons = panel->findChild<QDialogButtonBox *>();
            for (QPushButton *button : buttons ? buttons->findChildren<QPushButton *>() : QList<QPushButton *>()) {
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                    panelSteps << button->text();
                    clickWidget(button);
                    return;
                }
            }
            // Without an accepting button the panel is closed anyway, so the print can complete
            // with false instead of the test waiting out its full minute.
            panel->reject();
        });
        timer->start();
    };
    // Empty until the completion is called, so "not done yet" and "done, but failed" stay apart.
    std::optional<bool> printed;
    answerPanel(true);
    screen->printDocumentWithCompletion(QStringLiteral("Print"), [&](bool ok) { printed = ok; });
    ASSERT_TRUE(TestWait::until([&] { return printed.has_value(); }, 60000));
    EXPECT_TRUE(*printed) << panelSteps.join(QStringLiteral(", ")).toStdString();

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {output});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    ASSERT_TRUE(pages.hasMatch()) << text.toStdString();
    EXPECT_GT(pages.captured(1).toInt(), 1);
    // The paper is white, also under the night theme's dark page background.
    const QString firstPage = QDir(homePath()).filePath(QStringLiteral("printed-1"));
    QProcess raster;
    // Draws the first page at 10 dots per inch; an A4 sheet would be about 83 by 117 pixels. With
    // -singlefile no page number is added, so the picture is printed-1.png.
    raster.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("10"), QStringLiteral("-f"), QStringLiteral("1"),
                                              QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), QStringLiteral("-png"),
                                              output, firstPage});
    ASSERT_TRUE(raster.waitForFinished(60000));
    const QImage paper(firstPage + QStringLiteral(".png"));
    ASSERT_FALSE(paper.isNull());
    // Near the bottom right corner a dark page background would show. Full white is 255, so 240
    // leaves a little room.
    EXPECT_GT(qGray(paper.pixel(paper.width() - 3, paper.height() - 3)), 240);
    // The engine prints each page as a picture of it: no text to read back, so the paper's look
    // (no header or footer) is checked by eye once.
    if (const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !shots.isEmpty())
        QFile::copy(output, QDir(shots).filePath(QStringLiteral("weblink-printed.pdf")));

    // Cancelling the panel prints nothing and still completes.
    printed.reset();
    answerPanel(false);
    screen->printDocumentWithCompletion(QStringLiteral("Print"), [&](bool ok) { printed = ok; });
    ASSERT_TRUE(TestWait::until([&] { return printed.has_value(); }, 20000));
    EXPECT_FALSE(*printed);

    // The page closed as soon as Print is pressed: the print still ends in a whole file.
    QFile::remove(output);
    panelSteps.clear();
    printed.reset();
    answerPanel(true);
    screen->printDocumentWithCompletion(QStringLiteral("Print"), [&](bool ok) { printed = ok; });
    // Three steps mean that Print was pressed; with the panel hidden too, the page can be dropped
    // in the middle of its job.
    ASSERT_TRUE(TestWait::until([&] { return panelSteps.size() == 3 && !(screen->printDialog() && screen->printDialog()->isVisible()); },
                                20000));
    screen.reset();
    // A PDF's cross-reference data stands at its end, so pdfinfo fails on a half-written file and
    // is simply run again until the printing is through.
    ASSERT_TRUE(TestWait::until(
        [&] {
            QProcess check;
            check.start(QStringLiteral("pdfinfo"), {output});
            return check.waitForFinished(20000) && check.exitCode() == 0;
        },
        60000));
    TestWait::processEventsFor(200);
    // The completion belonged to the closed page and has to stay uncalled; the short pause before
    // gives a late call the chance to show.
    EXPECT_FALSE(printed.has_value());
}

TEST_F(WebLinkPageTest, WebLinkBarTakesTheDayAndNightThemes)
{
    trustTestAuthority();
    open<OVWebLinkWebFormViewController>(server.url(QStringLiteral("/page")));
    ASSERT_TRUE(TestWait::until([&] { return finished > 0; }, 20000));
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    manager->switchToDefaultTheme();
    QMap<QString, QImage> bars;
    for (const QString &mode : {QStringLiteral("night"), QStringLiteral("day")}) {
        // Steps on only if the mode is not the wanted one: for "night" with day mode on, false !=
        // true changes the theme, while with night already on, false != false leaves it.
        if ((mode == QLatin1String("day")) != manager->isDayMode())
            manager->nextTheme();
        TestWait::until([] { return false; }, 300);
        const QImage image = screen->grab().toImage();
        const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            image.save(QDir(shots).filePath(QStringLiteral("weblink-%1.png").arg(mode)));
        ASSERT_TRUE(screen->navigationBar());
        // The bar is grabbed by itself, as the page below it could also make two pictures of the
        // whole screen differ. The whole picture serves only the optional screenshots.
        bars.insert(mode, screen->navigationBar()->grab().toImage());
    }
    EXPECT_NE(bars.value(QStringLiteral("day")), bars.value(QStringLiteral("night")));
}
