// The web page screen against real pages: script injection, loading, the page's panels, HTTP
// authentication, search, text zoom and PDF output.

#include "BridgeTestSupport.h"

#include "core/OVBundle.h"
#include "support/TestScreens.h"
#include "support/LocalHttpServer.h"
#include "support/TestWait.h"
#include "ui/OVBrightnessPopUpButton.h"
#include "ui/OVBrightnessPopUpViewController.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVSearchToolbarController.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVTextZoomViewController.h"
#include "ui/OVUTCTimeView.h"
#include "ui/OVUTCTimer.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "webforms/screens/OVWebFormViewController.h"

#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Drives one real screen and turns its asynchronous events into steps a test can wait for.
// makeScreen() installs a load handler that counts load ends and passes them on to the screen.
// waitForLoad() compares that count before and after, and evaluateNow() then reads the state of
// the page. A panel blocks whatever opened it, so answerNextPanel() must be called before the step
// that brings the panel up.
class WebFormScreenTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The base SetUp() has to run first, because the pages folder is derived from homePath().
        // The folder is only named here; page() writes the files into it.
        pages = QDir(homePath()).filePath(QStringLiteral("pages"));
        makeScreen();
    }
    // Bridge scripts that count their runs, in the test's own resources.
    void useCountingScripts()
    {
        // The shipped search functions go along into the test's own resources.
        const QByteArray searchFunctions = readTestFile(OVBundle::pathForResource(QStringLiteral("OVJSWebViewGlobal.js")));
        // The shipped file has to be read before useOwnResources(), as it is then written back
        // under the new resourcesPath(). An empty read stops here, before the resources are
        // switched.
        ASSERT_FALSE(searchFunctions.isEmpty());
        appHome().useOwnResources();
        ASSERT_TRUE(writeTestFile(QDir(appHome().resourcesPath()).filePath(QStringLiteral("OVJSWebViewGlobal.js")), searchFunctions));
        ASSERT_TRUE(writeTestFile(QDir(appHome().resourcesPath()).filePath(QStringLiteral("orvanta_Handler.js")),
                                  "window.__handlerRuns = (window.__handlerRuns || 0) + 1;"));
        ASSERT_TRUE(writeTestFile(QDir(appHome().resourcesPath()).filePath(QStringLiteral("orvanta.js")),
                                  "window.__helperRuns = (window.__helperRuns || 0) + 1;"));
    }
    void TearDown() override
    {
        // The screen goes before the base fixture is torn down, so it does not outlive the app
        // home it was working in. Its load handler also captures this fixture.
        screen.reset();
        TestAppHomeFixture::TearDown();
    }

    // May be called again in the middle of a test to get a screen with no url, base folder or
    // scripts from earlier loads. The load count runs on across screens. The ASSERT in here ends
    // this helper alone, not the test that called it.
    void makeScreen()
    {
        // Destroys the old screen before the new one is built. With the assignment alone,
        // make_unique would construct the new screen while the old one still existed.
        screen.reset();
        screen = std::make_unique<OVWebFormViewController>();
        screen->resize(500, 400);
        screen->show();
        ASSERT_TRUE(screen->webView());
        // The count and the result are stored before the screen is told, so they are already up to
        // date for anything that runs inside didFinishNavigation() or didFailNavigation().
        screen->webView()->setLoadFinishedHandler([this](bool ok) {
            ++loads;
            lastLoadOK = ok;
            if (ok)
                screen->didFinishNavigation();
            else
                screen->didFailNavigation();
        });
    }

    // The name may contain a subfolder, such as one/index.html. The write is checked with EXPECT
    // because a fatal ASSERT cannot be used in a function that returns a value; a failed write is
    // reported and the path is still returned.
    QString page(const QString &name, const QByteArray &html)
    {
        const QString path = QDir(pages).filePath(name);
        EXPECT_TRUE(writeTestFile(path, html));
        return path;
    }

    // Starts a load and waits for its end.
    bool waitForLoad(const std::function<void()> &start)
    {
        // Taken before start(), so a load that ends while start() is still running counts too.
        // With 2 ends so far, the wait is over once the count reaches 3. The result is false both
        // for a load that failed and for one that did not end within 20 seconds.
        const int before = loads;
        start();
        return TestWait::until([&] { return loads > before; }, 20000) && lastLoadOK;
    }
    bool loadFile(const QString &path)
    {
        return waitForLoad([&] { screen->loadWithUrl(QUrl::fromLocalFile(path)); });
    }

    QVariant evaluateNow(const QString &script) { return TestScreens::evaluateInPage(screen->webView(), script); }

    // Answers the next panel of the screen, as a person would, once it shows: fills the fields
    // (by object name) and clicks the button with the text. The panel runs its own event loop,
    // so the answer comes from a timer.
    void answerNextPanel(const QString &button, const QMap<QString, QString> &fields = {})
    {
        // The timer is a child of the screen, so a screen destroyed before a panel shows takes the
        // timer with it. The guarded pointer covers the same case inside the callback.
        auto *timer = new QTimer(screen.get());
        timer->setInterval(20);
        QPointer<OVWebFormViewController> target(screen.get());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, target, button, fields, this] {
            // Asked for anew on every tick. While there is no visible panel the callback returns
            // and leaves the timer running, so it looks again 20 ms later.
            QDialog *panel = target ? target->alertController() : nullptr;
            if (!panel || !panel->isVisible())
                return;
            // Stopped before anything is typed or clicked, since those steps can process events
            // and a further tick would answer the panel twice. The timer is deleted later because
            // this code runs inside its own signal.
            timer->stop();
            timer->deleteLater();
            // The labels are collected before the click, while the panel still exists. After the
            // answer panelTexts holds the texts of this panel alone, for the test to check.
            panelTexts.clear();
            for (QLabel *label : panel->findChildren<QLabel *>())
                panelTexts.append(label->text());
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                auto *field = panel->findChild<QLineEdit *>(it.key());
                // A name that matches no field is skipped without a failure, so a wrong key shows
                // up only in what the test checks afterwards.
                if (field) {
                    field->setFocus();
                    field->selectAll();
                    QTest_typeText(field, it.value());
                }
            }
            for (QPushButton *candidate : panel->findChildren<QPushButton *>()) {
                // The whole text must match, and the first button that does is clicked. Returning
                // here skips the failure below.
                if (candidate->text() == button) {
                    clickWidget(candidate);
                    return;
                }
            }
            ADD_FAILURE() << "no button " << button.toStdString();
            // Closes the panel even though no button matched. Otherwise its event loop would go on
            // and the test would hang instead of failing.
            panel->reject();
        });
        timer->start();
    }
    // Replaces the whole content through the field's own editing functions; no key events are
    // sent.
    static void QTest_typeText(QLineEdit *field, const QString &text)
    {
        field->clear();
        field->insert(text);
    }

    std::unique_ptr<OVWebFormViewController> screen;
    QString pages;
    // Load ends, good and bad, over all screens of one test. Compare it with an earlier value, as
    // waitForLoad() does, since makeScreen() does not set it back.
    int loads = 0;
    // Result of the latest load end. It means nothing until loads has gone up at least once.
    bool lastLoadOK = false;
    QStringList panelTexts;
};

// Builds a page whose script tag starts at a chosen distance from the start. The markup before the
// tag takes 56 characters besides the padding, so a padding of 100 puts the tag at offset 156 and
// one of 1200 at offset 1256. Without the tag the padding merely makes the page longer.
QByteArray paddedPage(int paddingBeforeTag, bool withTag)
{
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\">";
    html += "<!--" + QByteArray(paddingBeforeTag, 'x') + "-->";
    if (withTag)
        html += "<script src=\"orvanta_Handler.js\"></script>";
    html += "</head><body><p>page</p></body></html>";
    return html;
}

} // namespace

TEST_F(WebFormScreenTest, BridgeScriptsAreInjectedUnlessThePageLoadsThemNearItsStart)
{
    struct Case
    {
        const char *name;
        QByteArray html;
        bool injected;
    };
    // The page's own tag is the folder's orvanta_Handler.js, missing here: only injection runs it.
    const std::vector<Case> cases = {
        {"tag near the start", paddedPage(100, true), false},
        {"tag after 1000 characters", paddedPage(1200, true), true},
        {"no tag", paddedPage(10, false), true},
    };
    // The counting scripts must be in place before the loop creates its screens, so that an
    // injected script is one that leaves a trace on window.
    useCountingScripts();
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new screen for each case, so the user scripts of the case before are not counted
        // again.
        makeScreen();
        const QString path = page(QStringLiteral("%1.html").arg(QString::fromLatin1(testCase.name).replace(' ', '-')), testCase.html);
        // The url is set once and used twice: by load() here and by homeAction() for the second
        // load below.
        screen->setUrl(QUrl::fromLocalFile(path));
        ASSERT_TRUE(waitForLoad([&] { screen->load(); }));
        EXPECT_EQ(evaluateNow(QStringLiteral("window.__handlerRuns || 0")).toInt(), testCase.injected ? 1 : 0);
        EXPECT_EQ(evaluateNow(QStringLiteral("window.__helperRuns || 0")).toInt(), testCase.injected ? 1 : 0);
        // Two scripts when injected, the handler and the helper, or none at all: the page's own
        // handler tag near the start keeps the helper out as well.
        EXPECT_EQ(screen->webView()->userScripts().size(), testCase.injected ? 2 : 0);
        // A second load adds nothing: each script runs once per document.
        ASSERT_TRUE(waitForLoad([&] { screen->homeAction(); }));
        EXPECT_EQ(screen->webView()->userScripts().size(), testCase.injected ? 2 : 0);
        // The second load made a new document, so the counter began again at 0. A script added
        // once more by that load would give 2 here.
        EXPECT_EQ(evaluateNow(QStringLiteral("window.__handlerRuns || 0")).toInt(), testCase.injected ? 1 : 0);
    }
}

TEST_F(WebFormScreenTest, FirstLocalLoadSetsTheBaseFolderAndRemoteOrTextLoadsInjectNothing)
{
    EXPECT_TRUE(screen->baseFolderURL().isEmpty());
    // Covered, not hidden, until a page has loaded.
    EXPECT_FALSE(screen->isWebViewShown());
    EXPECT_TRUE(screen->webView()->widget()->isVisible());
    // No url: home does nothing.
    screen->homeAction();
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 0);

    const QString first = page(QStringLiteral("one/index.html"), paddedPage(0, false));
    const QString second = page(QStringLiteral("two/index.html"), paddedPage(0, false));
    // The folder passed along is the parent of one/, yet the base folder is expected to be one/
    // itself: it comes from the file, not from the second argument.
    ASSERT_TRUE(waitForLoad([&] { screen->loadWithFileURL(QUrl::fromLocalFile(first), QUrl::fromLocalFile(pages)); }));
    EXPECT_EQ(screen->baseFolderURL().toLocalFile(), QFileInfo(first).absolutePath() + QLatin1Char('/'));
    EXPECT_TRUE(screen->isWebViewShown());
    // Loading from two/ leaves the base folder at one/, so the first local load decides it for the
    // life of the screen.
    ASSERT_TRUE(loadFile(second));
    EXPECT_EQ(screen->baseFolderURL().toLocalFile(), QFileInfo(first).absolutePath() + QLatin1Char('/'));

    // The old screen keeps its base folder, so the remote load needs a new screen to show that it
    // sets none.
    makeScreen();
    LocalHttpServer server;
    server.on("GET", "/remote", LocalHttpResponse::text("<html><body>remote</body></html>", "text/html"));
    ASSERT_TRUE(waitForLoad([&] { screen->loadWithUrl(server.url(QStringLiteral("/remote"))); }));
    EXPECT_TRUE(screen->webView()->userScripts().isEmpty());
    EXPECT_TRUE(screen->baseFolderURL().isEmpty());
    // An empty text loads nothing; a text loads without scripts.
    screen->loadHTMLString(QString());
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitForLoad([&] { screen->loadHTMLString(QStringLiteral("<p id='t'>text</p>")); }));
    EXPECT_EQ(evaluateNow(QStringLiteral("document.getElementById('t').textContent")).toString(), QStringLiteral("text"));
    EXPECT_TRUE(screen->webView()->userScripts().isEmpty());
}

TEST_F(WebFormScreenTest, ConfirmAndPromptAreAnsweredThroughPanels)
{
    ASSERT_TRUE(loadFile(page(QStringLiteral("panels.html"), paddedPage(0, false))));
    struct Case
    {
        const char *script;
        QString button;
        QMap<QString, QString> fields;
        QString expected;
    };
    // String() turns a cancelled prompt's null into the text null, which keeps it apart from an
    // empty answer. With no fields given, the prompt's default, pilot, stays in the field and
    // comes back. The apostrophe in the typed answer checks that quotes reach the page unchanged.
    const std::vector<Case> cases = {
        {"String(confirm('Go on?'))", QStringLiteral("OK"), {}, QStringLiteral("true")},
        {"String(confirm('Go on?'))", QStringLiteral("Cancel"), {}, QStringLiteral("false")},
        {"String(prompt('Name?', 'pilot'))", QStringLiteral("OK"), {}, QStringLiteral("pilot")},
        {"String(prompt('Name?', 'pilot'))", QStringLiteral("OK"), {{QStringLiteral("promptField"), QStringLiteral("it's me")}}, QStringLiteral("it's me")},
        {"String(prompt('Name?', 'pilot'))", QStringLiteral("Cancel"), {}, QStringLiteral("null")},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.script);
        // Has to come before the script runs: confirm() and prompt() hold the page until they are
        // answered, so evaluateNow() would not get a result first.
        answerNextPanel(testCase.button, testCase.fields);
        EXPECT_EQ(evaluateNow(QString::fromLatin1(testCase.script)).toString(), testCase.expected);
        // The expected values true and false occur only in the confirm cases, so they tell which
        // question the panel must have shown.
        EXPECT_TRUE(panelTexts.join('|').contains(testCase.expected == QStringLiteral("true") || testCase.expected == QStringLiteral("false")
                                                       ? QStringLiteral("Go on?")
                                                       : QStringLiteral("Name?")));
    }
    answerNextPanel(QStringLiteral("OK"));
    evaluateNow(QStringLiteral("alert('Heads up'); 1"));
    EXPECT_TRUE(panelTexts.contains(QStringLiteral("Heads up")));
}

TEST_F(WebFormScreenTest, BasicChallengeAsksForALoginAndCancelRejects)
{
    LocalHttpServer server;
    const QByteArray expected = "Basic " + QByteArray("crew:s3cret").toBase64();
    // The first request carries no Authorization header and gets the 401 with the Basic challenge,
    // which brings up the panel. The request repeated with the typed login matches the expected
    // header and gets the page.
    server.on("GET", "/secure", [expected](const LocalHttpRequest &request) {
        if (request.header("Authorization") == expected)
            return LocalHttpResponse::text("<html><body id='b'>inside</body></html>", "text/html");
        LocalHttpResponse response = LocalHttpResponse::text("<html><body id='b'>denied</body></html>", "text/html");
        response.status = 401;
        response.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"crew\"")));
        return response;
    });
    answerNextPanel(QStringLiteral("Login"), {{QStringLiteral("userField"), QStringLiteral("crew")}, {QStringLiteral("passwordField"), QStringLiteral("s3cret")}});
    // The load ends only after the panel has been answered, so one wait covers the refused
    // request, the login and the repeated request.
    ASSERT_TRUE(waitForLoad([&] { screen->loadWithUrl(server.url(QStringLiteral("/secure"))); }));
    EXPECT_TRUE(panelTexts.contains(QStringLiteral("Authentication Required")));
    EXPECT_TRUE(panelTexts.contains(QStringLiteral("127.0.0.1")) || panelTexts.contains(QStringLiteral("localhost")));
    EXPECT_EQ(evaluateNow(QStringLiteral("document.body.textContent")).toString(), QStringLiteral("inside"));

    // Cancel shows the server's refusal (another origin: the engine keeps a login per origin
    // for the session).
    LocalHttpServer other;
    other.on("GET", "/secure", [](const LocalHttpRequest &) {
        LocalHttpResponse response = LocalHttpResponse::text("<html><body id='b'>denied</body></html>", "text/html");
        response.status = 401;
        response.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"crew\"")));
        return response;
    });
    makeScreen();
    // The texts of the first login would otherwise still be there and satisfy the check below even
    // if no panel came up.
    panelTexts.clear();
    answerNextPanel(QStringLiteral("Cancel"));
    // The result is left unchecked, because a refused page may count as a finished or as a failed
    // load. What matters is that the panel was shown and that the protected text did not appear,
    // also when there is no body at all.
    waitForLoad([&] { screen->loadWithUrl(other.url(QStringLiteral("/secure"))); });
    EXPECT_TRUE(panelTexts.contains(QStringLiteral("Authentication Required")));
    EXPECT_NE(evaluateNow(QStringLiteral("document.body ? document.body.textContent : ''")).toString(), QStringLiteral("inside"));
}

TEST_F(WebFormScreenTest, SearchHighlightsTextWithAQuoteAndCancelRemovesTheMarks)
{
    ASSERT_TRUE(loadFile(page(QStringLiteral("search.html"),
                              "<html><body><p>it's one, it's two</p><p>'); window.__owned = 1; ('</p></body></html>")));
    // Minus one means that no answer has come yet. The wait tests for 0 or more because 0 is a
    // real answer: nothing found.
    int found = -1;
    screen->highlightAllOccurrences(QStringLiteral("it's"), [&](const QVariant &result) { found = result.toInt(); });
    ASSERT_TRUE(TestWait::until([&] { return found >= 0; }, 10000));
    EXPECT_EQ(found, 2);
    // A text that would end the string and run script is searched for as text.
    found = -1;
    // The page holds this same text once, in its second paragraph, so a literal search finds 1.
    // Had any of it run as script, window.__owned would be set and the check after it would fail.
    screen->highlightAllOccurrences(QStringLiteral("'); window.__owned = 1; ('"), [&](const QVariant &result) { found = result.toInt(); });
    ASSERT_TRUE(TestWait::until([&] { return found >= 0; }, 10000));
    EXPECT_EQ(found, 1);
    EXPECT_FALSE(evaluateNow(QStringLiteral("!!window.__owned")).toBool());

    // Through the toolbar as a person: the search button opens it and disables itself, typing
    // highlights, cancel removes every mark and enables the button again.
    screen->searchButton()->trigger();
    ASSERT_TRUE(screen->searchToolbarController()->isVisible());
    EXPECT_FALSE(screen->searchButton()->isEnabled());
    QLineEdit *field = screen->searchToolbarController()->searchBar();
    field->setFocus();
    field->clear();
    field->insert(QStringLiteral("two"));
    // The word two occurs once on the page, so one highlight span is expected. The count is polled
    // because the marks are made in the page some time after the typing.
    ASSERT_TRUE(TestWait::until([&] { return evaluateNow(QStringLiteral("document.querySelectorAll('span.ovjs-highlight').length")).toInt() == 1; }, 10000));
    clickWidget(screen->searchToolbarController()->cancelButton());
    ASSERT_TRUE(TestWait::until([&] { return evaluateNow(QStringLiteral("document.querySelectorAll('span.ovjs-highlight').length")).toInt() == 0; }, 10000));
    EXPECT_FALSE(screen->searchToolbarController()->isVisible());
    EXPECT_TRUE(screen->searchButton()->isEnabled());
}

TEST_F(WebFormScreenTest, TextZoomSetsTheTextSizeAndTheZoomFactorAndSurvivesNavigation)
{
    ASSERT_TRUE(loadFile(page(QStringLiteral("zoom.html"), "<html><body><p>zoom</p></body></html>")));
    // An unset style gives an empty text instead of undefined, which compares equal to the empty
    // QString of the first case.
    const QString adjust = QStringLiteral("String(document.body.style.webkitTextSizeAdjust || '')");
    struct Case
    {
        double value;
        QString adjustment;
        double factor;
    };
    // Fractions are cut off, not rounded: 120.7 gives 120% and a factor of 1.2. Zero means no
    // adjustment and a factor of 1. The 120.7 case has to stay last, because the page loaded after
    // the loop is expected to take over its 120%.
    const std::vector<Case> cases = {{0, QString(), 1.0}, {150, QStringLiteral("150%"), 1.5}, {120.7, QStringLiteral("120%"), 1.2}};
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.value);
        screen->didChangeTextZoomValue(testCase.value);
        EXPECT_EQ(evaluateNow(adjust).toString(), testCase.adjustment);
        EXPECT_DOUBLE_EQ(screen->webView()->zoomFactor(), testCase.factor);
    }
    ASSERT_TRUE(loadFile(page(QStringLiteral("zoom2.html"), "<html><body><p>other</p></body></html>")));
    EXPECT_EQ(evaluateNow(adjust).toString(), QStringLiteral("120%"));
}

TEST_F(WebFormScreenTest, LongPageBecomesA4PagesAndAFailedWriteReportsBack)
{
    QByteArray html = "<html><body style='margin:0'>";
    for (int i = 0; i < 400; ++i)
        html += "<p>Line " + QByteArray::number(i) + " of the long page</p>";
    html += "</body></html>";
    ASSERT_TRUE(loadFile(page(QStringLiteral("long.html"), html)));
    const QString pdf = QDir(homePath()).filePath(QStringLiteral("out/long.pdf"));
    QDir().mkpath(QFileInfo(pdf).absolutePath());
    // Empty until the completion has run, so a reported failure can be told from no report at all.
    std::optional<bool> written;
    screen->writePDF(pdf, false, QMarginsF(), [&](bool ok) { written = ok; });
    ASSERT_TRUE(TestWait::until([&] { return written.has_value(); }, 30000));
    EXPECT_TRUE(*written);
    // No file with the .part suffix may remain beside the finished PDF.
    EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".part")));

    QProcess info;
    // Reads the PDF back with the external pdfinfo tool, which must be installed and on the path.
    // If it cannot start, waitForFinished() returns false and the test stops here.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch pagesMatch = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    ASSERT_TRUE(pagesMatch.hasMatch()) << text.toStdString();
    EXPECT_GT(pagesMatch.captured(1).toInt(), 3);
    const QRegularExpressionMatch sizeMatch = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(text);
    ASSERT_TRUE(sizeMatch.hasMatch()) << text.toStdString();
    // A4 is 210 by 297 mm, which is about 595.3 by 841.9 points at 72 points to the inch. The
    // tolerance of one point allows for rounding, and width before height means portrait.
    EXPECT_NEAR(sizeMatch.captured(1).toDouble(), 595.2, 1.0);
    EXPECT_NEAR(sizeMatch.captured(2).toDouble(), 841.8, 1.0);

    // A folder that does not exist: the completion still comes, with the failure, and nothing
    // is left behind.
    written.reset();
    // Unlike the out folder above, this one is not created, so the file cannot be opened for
    // writing.
    const QString nowhere = QDir(homePath()).filePath(QStringLiteral("missing/folder/x.pdf"));
    screen->writePDF(nowhere, true, QMarginsF(10, 10, 10, 10), [&](bool ok) { written = ok; });
    ASSERT_TRUE(TestWait::until([&] { return written.has_value(); }, 30000));
    EXPECT_FALSE(*written);
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(WebFormScreenTest, ScreenTakesTheDayAndNightThemes)
{
    ASSERT_TRUE(loadFile(page(QStringLiteral("theme.html"),
                              "<html><head><script>function setTheme(n){ window.__theme = n; }</script></head>"
                              "<body><h1>Briefing</h1><p>Page text</p></body></html>")));
    // Opens the search toolbar first, so that it is part of both pictures.
    screen->searchButton()->trigger();
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    // Starts from a known theme, whatever the shared manager was left with.
    manager->switchToDefaultTheme();
    ASSERT_TRUE(manager->currentTheme());
    QMap<QString, QImage> shots;
    for (const QString &mode : {QStringLiteral("night"), QStringLiteral("day")}) {
        // Moves on only when the current mode is not the wanted one. For night while day is
        // active, false differs from true and the theme changes; for night while night is active,
        // nothing happens.
        if ((mode == QLatin1String("day")) != manager->isDayMode())
            manager->nextTheme();
        ASSERT_TRUE(manager->currentTheme());
        const QString themeName = manager->currentTheme()->name();
        // The page's setTheme() stores the name it is given, so this waits until the screen has
        // handed the new theme to the page.
        ASSERT_TRUE(TestWait::until([&] { return evaluateNow(QStringLiteral("String(window.__theme)")).toString() == themeName; }, 10000));
        // The condition never holds, so this simply runs the event loop for 300 ms and lets the
        // repainting finish before the picture is taken.
        TestWait::until([] { return false; }, 300);
        const QImage image = screen->grab().toImage();
        const QString shot = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!shot.isEmpty())
            image.save(QDir(shot).filePath(QStringLiteral("webform-%1.png").arg(mode)));
        shots.insert(mode, image);
    }
    EXPECT_NE(shots.value(QStringLiteral("day")), shots.value(QStringLiteral("night")));
}

TEST_F(WebFormScreenTest, LocalPageReadsOnlyItsFolderAndNeverTheAppSecrets)
{
    // Every target is a small picture, so the same file serves a request, a fetch and an image.
    QByteArray png;
    {
        // Four pixels wide, which is the number an image that loads reports as its natural width
        // further down.
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "PNG"));
    }
    const QString library = QDir(homePath()).filePath(QStringLiteral("Library"));
    // The keys name the probes in the page. Only inside lies under Library/forms, the folder of
    // the page. All files have the same bytes, so a difference in the results comes from access
    // and not from content.
    const QMap<QString, QString> targets = {
        {QStringLiteral("inside"), QStringLiteral("Library/forms/assets/inside.png")},
        {QStringLiteral("keychain"), QStringLiteral("Library/Keychain/key")},
        {QStringLiteral("settings"), QStringLiteral("Library/Preferences/com.orvanta.app.plist")},
        {QStringLiteral("database"), QStringLiteral("Library/Private/Database/OrvantaApp2.sqlite")},
        {QStringLiteral("backup"), QStringLiteral("Library/Private/Backup/Database/OrvantaApp2.sqlite")},
        {QStringLiteral("logs"), QStringLiteral("Library/Private/Logs/orvanta.log")},
        {QStringLiteral("outside"), QStringLiteral("elsewhere/outside.png")},
    };
    for (const QString &relative : targets)
        ASSERT_TRUE(writeTestFile(QDir(homePath()).filePath(relative), png));
    // A link inside the folder that leads to the secret store is followed before the check.
    const QString link = QDir(library).filePath(QStringLiteral("forms/assets/link.png"));
    ASSERT_TRUE(QFile::link(QDir(homePath()).filePath(targets.value(QStringLiteral("keychain"))), link));

    const QString pagePath = QDir(library).filePath(QStringLiteral("forms/page.html"));
    ASSERT_TRUE(writeTestFile(pagePath, "<html><body>probe</body></html>"));
    ASSERT_TRUE(loadFile(pagePath));

    // Starts an XMLHttpRequest, an image and a fetch for one url and notes how each ends. Null
    // means still pending, -1 an error and -2 a request that threw at once; otherwise it is the
    // number of bytes, or the width for the image. An empty reply gives 0.
    QString script = QStringLiteral(R"JS(
window.__probe = {};
function probe(name, url) {
  var r = { xhr: null, img: null, fetch: null };
  window.__probe[name] = r;
  var x = new XMLHttpRequest();
  x.onload = function () { r.xhr = x.response ? x.response.byteLength : 0; };
  x.onerror = function () { r.xhr = -1; };
  try { x.open('GET', url); x.responseType = 'arraybuffer'; x.send(); } catch (e) { r.xhr = -2; }
  var i = new Image();
  i.onload = function () { r.img = i.naturalWidth; };
  i.onerror = function () { r.img = -1; };
  i.src = url;
  fetch(url).then(function (resp) { return resp.arrayBuffer(); })
            .then(function (b) { r.fetch = b.byteLength; }, function () { r.fetch = -1; });
}
)JS");
    // The link joins the probes here and not in targets, because the files of targets are written
    // one by one while the link is created separately.
    QMap<QString, QString> probes = targets;
    probes.insert(QStringLiteral("link"), QStringLiteral("Library/forms/assets/link.png"));
    for (auto it = probes.begin(); it != probes.end(); ++it)
        script += QStringLiteral("probe('%1', '%2');\n").arg(it.key(), QUrl::fromLocalFile(QDir(homePath()).filePath(it.value())).toString());
    script += QStringLiteral("1");
    evaluateNow(script);
    const QString done = QStringLiteral("Object.keys(window.__probe).every(function (k) { var r = window.__probe[k]; "
                                        "return r.xhr !== null && r.img !== null && r.fetch !== null; })");
    // Waits until no probe has a null left. Reading the results sooner would take a pending
    // request for a refused one.
    ASSERT_TRUE(TestWait::until([&] { return evaluateNow(done).toBool(); }, 20000));
    const QVariantMap results = evaluateNow(QStringLiteral("window.__probe")).toMap();
    for (auto it = probes.begin(); it != probes.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QVariantMap result = results.value(it.key()).toMap();
        if (it.key() == QLatin1String("inside")) {
            EXPECT_EQ(result.value(QStringLiteral("xhr")).toInt(), png.size());
            EXPECT_EQ(result.value(QStringLiteral("img")).toInt(), 4);
        } else {
            // Zero or less covers an error, a thrown exception and an empty reply. A probe missing
            // from the results would also read as 0, but the image must be exactly -1, so it would
            // still fail.
            EXPECT_LE(result.value(QStringLiteral("xhr")).toInt(), 0);
            EXPECT_EQ(result.value(QStringLiteral("img")).toInt(), -1);
            EXPECT_LE(result.value(QStringLiteral("fetch")).toInt(), 0);
        }
    }
    // A page of the folder that navigates to the secret store loads nothing.
    EXPECT_FALSE(waitForLoad([&] {
        // The navigation starts from script inside the page, not through the screen's own load
        // methods. A load that fails and one that does not end within the 20 seconds both count as
        // refused here.
        screen->webView()->evaluateJavaScript(
            QStringLiteral("location.href = '%1'").arg(QUrl::fromLocalFile(QDir(homePath()).filePath(targets.value(QStringLiteral("keychain")))).toString()));
    }));
}

namespace {

// The button a bar shows for the item.
QToolButton *webFormBarButton(QToolBar *bar, QAction *item)
{
    // Null when the bar does not hold the action, or when the action brings a widget of its own
    // that is not a tool button, as the clock does.
    return qobject_cast<QToolButton *>(bar->widgetForAction(item));
}

} // namespace

TEST_F(WebFormScreenTest, BarItemsShowTheClockAndOpenBrightnessTextZoomAndActions)
{
    ASSERT_TRUE(loadFile(page(QStringLiteral("bar.html"), "<html><body><h1>Bar</h1><p>Text of the page</p></body></html>")));
    // The base puts its items in no bar: a subclass does, as here.
    auto *bar = new QToolBar(screen.get());
    bar->setObjectName(QStringLiteral("testBar"));
    bar->addAction(screen->utcTimeButton());
    bar->addAction(screen->brightnessButton());
    bar->addAction(screen->textZoomButton());
    bar->addAction(screen->shareButton());
    // The bar goes to the top of the screen's own layout. This relies on that layout being a
    // QVBoxLayout, as the cast would give null for another kind.
    qobject_cast<QVBoxLayout *>(screen->layout())->insertWidget(0, bar);
    bar->show();
    QCoreApplication::processEvents();

    // The clock.
    ASSERT_TRUE(screen->utcTimeView());
    EXPECT_EQ(bar->widgetForAction(screen->utcTimeButton()), screen->utcTimeView());
    EXPECT_TRUE(screen->utcTimeView()->isVisible());
    EXPECT_EQ(screen->utcTimeView()->timeLabel()->text(), OVUTCTimer::sharedUTCTimer()->currentTimeString());

    // Brightness.
    clickWidget(webFormBarButton(bar, screen->brightnessButton()));
    ASSERT_TRUE(TestWait::until([&] { return screen->brightnessButton()->brightnessPopUpViewController()->isVisible(); }, 3000));
    screen->brightnessButton()->brightnessPopUpViewController()->dismissPopover();

    // Text zoom: the slider moved by keys zooms the page.
    clickWidget(webFormBarButton(bar, screen->textZoomButton()));
    OVTextZoomViewController *zoom = nullptr;
    // The condition also assigns zoom: the cast gives null until the popover is the text zoom one,
    // and the pointer is then used for the rest of this part.
    ASSERT_TRUE(TestWait::until([&] { return (zoom = qobject_cast<OVTextZoomViewController *>(screen->popoverNavigationController())) && zoom->isVisible(); }, 3000));
    // The cast to the delegate type matters, since a base class pointer can have another address
    // than the object it belongs to.
    EXPECT_EQ(zoom->delegate(), static_cast<OVTextZoomViewControllerDelegate *>(screen.get()));
    pressKey(zoom->textZoomSilder(), Qt::Key_PageUp);
    pressKey(zoom->textZoomSilder(), Qt::Key_PageUp);
    // The value is read back from the slider instead of being fixed here, so the checks hold for
    // any page step. The page shows it without its fraction, as int() gives it.
    const double zoomed = zoom->sliderValue();
    EXPECT_GT(zoomed, 0);
    EXPECT_DOUBLE_EQ(screen->textZoomValue(), zoomed);
    EXPECT_EQ(evaluateNow(QStringLiteral("String(document.body.style.webkitTextSizeAdjust || '')")).toString(),
              QStringLiteral("%1%").arg(int(zoomed)));
    zoom->dismissPopover();

    // Actions: one item, Print, which opens the print panel in place of the menu.
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    manager->switchToDefaultTheme();
    QMap<QString, QImage> shots;
    OVPopoverMenuViewController *menu = nullptr;
    for (const QString &mode : {QStringLiteral("night"), QStringLiteral("day")}) {
        if ((mode == QLatin1String("day")) != manager->isDayMode())
            manager->nextTheme();
        // Each opening brings a new menu in place of the last one.
        OVPopoverMenuViewController *previous = menu;
        clickWidget(webFormBarButton(bar, screen->shareButton()));
        // Waits for a menu other than the previous one. Without that comparison the night menu
        // could be taken for the day one on the second round.
        ASSERT_TRUE(TestWait::until([&] {
            menu = qobject_cast<OVPopoverMenuViewController *>(screen->popoverNavigationController());
            return menu && menu != previous && menu->isVisible();
        }, 3000));
        EXPECT_EQ(menu->titleText(), QStringLiteral("Actions"));
        ASSERT_EQ(menu->menuItems().size(), 1);
        EXPECT_EQ(menu->menuItems().first()->itemId(), QStringLiteral("printAction"));
        EXPECT_EQ(menu->menuItems().first()->title(), QStringLiteral("Print"));
        EXPECT_EQ(menu->menuItemIndex(), -1);
        // Closing may delete the menu while the events run, and a plain pointer would then dangle.
        // The guard turns null instead, and the test stops before the menu is used.
        QPointer<OVPopoverMenuViewController> guard(menu);
        TestWait::processEventsFor(300);
        ASSERT_TRUE(guard) << "the menu went away";
        ASSERT_TRUE(guard->isVisible());
        const QImage image = screen->grab().toImage();
        const QImage popover = menu->grab().toImage();
        if (const QString shot = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !shot.isEmpty()) {
            image.save(QDir(shot).filePath(QStringLiteral("webform-bar-%1.png").arg(mode)));
            popover.save(QDir(shot).filePath(QStringLiteral("webform-actions-%1.png").arg(mode)));
        }
        // The picture of the menu alone is kept for the comparison, so a change elsewhere on the
        // screen cannot make the two modes look different.
        shots.insert(mode, popover);
    }
    EXPECT_NE(shots.value(QStringLiteral("day")), shots.value(QStringLiteral("night")));

    // A second opening replaced the first menu; tapping Print closes it and shows the panel.
    bool panelShown = false;
    QPointer<OVWebFormViewController> target(screen.get());
    // Set up before the click, like answerNextPanel(), since the print panel may hold up the code
    // that opens it. The guarded pointer gives no dialog once the screen is gone.
    TestScreens::cancelPrintPanelWhenShown(screen.get(), [target] { return target ? target->printDialog() : nullptr; }, &panelShown);
    OVTableCell *printRow = menu->menuTable()->cellForRowAtIndexPath(OVIndexPath(0, 0));
    ASSERT_TRUE(printRow);
    QPointer<OVPopoverMenuViewController> shownMenu(menu);
    clickWidget(printRow);
    ASSERT_TRUE(TestWait::until([&] { return panelShown; }, 20000));
    // The menu may have been deleted or merely hidden by now, and either counts as closed.
    EXPECT_TRUE(!shownMenu || !shownMenu->isVisible());
}

TEST_F(WebFormScreenTest, PageFadesInWhenItEndsAndOutWhenHidden)
{
    EXPECT_DOUBLE_EQ(screen->webViewAlpha(), 0);
    ASSERT_TRUE(loadFile(page(QStringLiteral("fade.html"), "<html><body><p>fade</p></body></html>")));
    // The fade has begun, not ended, when the load is reported.
    const double rightAfter = screen->webViewAlpha();
    EXPECT_LT(rightAfter, 1.0);
    EXPECT_TRUE(screen->isWebViewShown());
    ASSERT_TRUE(TestWait::until([&] { return screen->webViewAlpha() >= 1.0; }, 5000));

    screen->hideWebView();
    EXPECT_FALSE(screen->isWebViewShown());
    // The shown flag has dropped at once, yet the alpha is still above 0, so the page was not cut
    // off without a fade.
    EXPECT_GT(screen->webViewAlpha(), 0.0) << "hiding fades out";
    ASSERT_TRUE(TestWait::until([&] { return screen->webViewAlpha() <= 0.0; }, 5000));
    // Hidden at once while covered; shown again with a fade.
    screen->hideWebView();
    EXPECT_DOUBLE_EQ(screen->webViewAlpha(), 0);
    screen->showWebView();
    ASSERT_TRUE(TestWait::until([&] { return screen->webViewAlpha() >= 1.0; }, 5000));
    EXPECT_TRUE(screen->isWebViewShown());
}
