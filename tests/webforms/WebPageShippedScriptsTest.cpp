// The plain web page screen and the web link screen with the app's shipped page scripts: a local
// page reads only its own folder, and a remote page (a web link to an outside address, here one
// that loads the shipped orvanta_Handler.js from its own server) reaches only the functions meant
// for outside pages and learns no path of the device.

#include "BridgeTestSupport.h"

#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "platform/web/OVWebView.h"
#include "preferences/OVMailComposer.h"
#include "support/LocalHttpServer.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "webforms/bridge/OVWebBridgeHooks.h"
#include "webforms/screens/OVWebFormOrvantaHandlerJS.h"
#include "webforms/screens/OVWebFormViewController.h"
#include "webforms/screens/OVWebLinkWebFormViewController.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Holds the one screen under test and drives its page through evaluate(), while settle() turns the
// bridge's promises into JSON that the test can check. A test writes its files and sets its hooks
// first, then calls showAndLoad(), and talks to the page after that has returned true. The hooks
// and the mail launcher are shared by the whole process, so TearDown puts them back.
class WebPageShippedScriptsTest : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        // The lambdas a test installs capture its locals by reference, and those locals are gone
        // once the test body has returned. The screen goes first, so no page is left to call them,
        // then the launcher and the hooks are replaced before the next test.
        screen.reset();
        OVMailComposer::resetLauncher();
        OVWebBridgeHooks::shared() = OVWebBridgeHooks();
        TestAppHomeFixture::TearDown();
    }

    // Takes over the screen, shows it and waits up to 20 seconds for the page. False means that
    // there was no web view after show(), or that the page or its orvantaHandler object did not
    // appear in time.
    bool showAndLoad(std::unique_ptr<OVWebFormViewController> made, const QUrl &url)
    {
        screen = std::move(made);
        screen->resize(600, 400);
        screen->show();
        if (!screen->webView())
            return false;
        screen->loadWithUrl(url);
        return TestWait::until([&] {
            // The address is compared first, so the script is not run against whatever the view
            // held before, which could also report a complete document.
            return screen->webView()->url() == url
                && evaluate(QStringLiteral("document.readyState === 'complete' && typeof window.orvantaHandler === 'object'")).toBool();
        }, 20000);
    }
    QVariant evaluate(const QString &script) { return TestScreens::evaluateInPage(screen->webView(), script); }
    // Runs a JavaScript expression that may give a promise and waits for its end. The result is
    // {ok: true, value} or {ok: false, error}, and an empty object if nothing came within 20
    // seconds.
    QJsonObject settle(const QString &promise)
    {
        // The counter runs on across calls and tests, giving w1, w2, w3, so a late answer to one
        // request cannot be taken for the answer to another.
        static int n = 0;
        const QString key = QStringLiteral("w%1").arg(++n);
        // The expression runs inside then(), so a call that throws at once ends as an error just
        // like a rejected promise. An undefined value is stored as null because JSON.stringify
        // would drop the key. The script itself returns true straight away, and the outcome is
        // left in window.__settled for polling.
        evaluate(QStringLiteral("(function(){ window.__settled = window.__settled || {}; Promise.resolve().then(function(){ return %2; })"
                                ".then(function(v){ window.__settled['%1'] = {ok: true, value: v === undefined ? null : v}; },"
                                " function(e){ window.__settled['%1'] = {ok: false, error: String((e && e.message) || e)}; }); return true; })()")
                     .arg(key, promise));
        QJsonObject result;
        TestWait::until([&] {
            // While the promise is pending the page returns the text null, which parses to an
            // empty object and keeps the wait going.
            result = QJsonDocument::fromJson(evaluate(QStringLiteral("JSON.stringify((window.__settled || {})['%1'] || null)").arg(key)).toString().toUtf8()).object();
            return !result.isEmpty();
        }, 20000);
        return result;
    }
    // Counts the .eml files at any depth below the mail folder. A folder that does not exist gives
    // 0, so the count can be taken before any message was written.
    static int messageFiles()
    {
        int count = 0;
        QDirIterator it(OVMailComposer::mailFolderPath(), {QStringLiteral("*.eml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        return count;
    }

    // Kept as the base type so that both kinds of screen fit. Loading another screen destroys the
    // one held before.
    std::unique_ptr<OVWebFormViewController> screen;
};

} // namespace

TEST_F(WebPageShippedScriptsTest, ALocalPageReadsOnlyItsOwnFolder)
{
    const QString folder = QDir(OVPathUtilities::applicationLibraryFolderPath()).filePath(QStringLiteral("news/item"));
    ASSERT_TRUE(writeTestFile(QDir(folder).filePath(QStringLiteral("index.html")), "<!DOCTYPE html><html><body><p>news</p></body></html>"));
    ASSERT_TRUE(writeTestFile(QDir(folder).filePath(QStringLiteral("own.txt")), "own"));
    // The last entry lies in news, one level above the page's own news/item, so access to the
    // parent folder would show up here too.
    const QStringList privateFiles = {
        QDir(OVPathUtilities::orvantaCertificatesFolderPath()).filePath(QStringLiteral("briefing-signing.pfx")),
        OVPathUtilities::orvantaEnvironmentVarsJSONFilePath(),
        QDir(OVPathUtilities::orvantaTmpEReportsFolderPath()).filePath(QStringLiteral("F0000000-0000-4000-8000-00000000000F/template.xml")),
        QDir(OVPathUtilities::applicationLibraryFolderPath()).filePath(QStringLiteral("news/other.txt")),
    };
    // The files really exist, so a refusal below cannot come from a missing file.
    for (const QString &path : privateFiles)
        ASSERT_TRUE(writeTestFile(path, "private"));
    const QString tile = QDir(OVPathUtilities::orvantaWeatherTileSetFolderPath()).filePath(QStringLiteral("0/0/0.png"));
    ASSERT_TRUE(writeTestFile(tile, "tile"));
    ASSERT_TRUE(showAndLoad(std::make_unique<OVWebFormViewController>(), QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("index.html")))));
    // Resolves in every outcome instead of rejecting: the prefix read: marks a successful read
    // even of an empty file, and both onerror and an exception from open() or send() give refused.
    // The closing true makes the script's result a plain value.
    evaluate(QStringLiteral("window.readLocal = function (url) { return new Promise(function (resolve) { var x = new XMLHttpRequest();"
                            " x.onload = function () { resolve('read:' + x.responseText); }; x.onerror = function () { resolve('refused'); };"
                            " try { x.open('GET', url); x.send(); } catch (e) { resolve('refused'); } }); }; true"));
    // If no answer arrives the value is an empty string, which matches neither read: nor refused,
    // so a hang fails the check.
    auto read = [&](const QString &path) {
        return settle(QStringLiteral("readLocal('%1')").arg(QUrl::fromLocalFile(path).toString())).value(QStringLiteral("value")).toString();
    };
    EXPECT_EQ(read(QDir(folder).filePath(QStringLiteral("own.txt"))), QStringLiteral("read:own"));
    EXPECT_EQ(read(tile), QStringLiteral("read:tile")) << "the weather tiles are shared with local pages";
    for (const QString &path : privateFiles)
        EXPECT_EQ(read(path), QStringLiteral("refused")) << qPrintable(path);
}

TEST_F(WebPageShippedScriptsTest, ARemotePageReachesOnlyWhatIsMeantForOutsidePages)
{
    // The outside page uses the app's own page script, from its own server.
    QFile script(OVBundle::pathForResource(QStringLiteral("orvanta_Handler.js")));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    LocalHttpServer outside;
    // The page's src is /orvanta_Handler.js, which resolves against this server. The script must
    // be served under exactly that path, or showAndLoad() would wait in vain for orvantaHandler.
    outside.on("GET", "/orvanta_Handler.js", LocalHttpResponse::text(script.readAll(), "text/javascript"));
    outside.on("GET", "/page.html", LocalHttpResponse::text("<!DOCTYPE html><html><head><script src=\"/orvanta_Handler.js\"></script></head>"
                                                            "<body><p>outside</p></body></html>",
                                                            "text/html; charset=utf-8"));
    QStringList stored;
    // Records what would have been saved, as path=json, and reports success. A request that got
    // through would therefore leave a trace in the list as well as a good answer.
    OVWebBridgeHooks::shared().saveEnvironmentValue = [&](const QString &json, const QString &path) {
        stored << path + QLatin1Char('=') + json;
        return true;
    };
    // Answers for any path with a recognisable value, so there is something to give away if the
    // request were let through.
    OVWebBridgeHooks::shared().environmentJSON = [](const QString &) { return QStringLiteral("{\"crew\":\"secret\"}"); };
    int launches = 0;
    // Stands in for starting a mail program: it counts the call and claims success without
    // launching anything.
    OVMailComposer::setLauncher([&](const QString &, const QStringList &) {
        ++launches;
        return true;
    });
    auto link = std::make_unique<OVWebLinkWebFormViewController>();
    // The pointer is taken before the move because the fixture keeps the screen as its base type,
    // while orvantaHandlerJS() is called on the web link type.
    OVWebLinkWebFormViewController *web = link.get();
    ASSERT_TRUE(showAndLoad(std::move(link), outside.url(QStringLiteral("/page.html"))));
    auto *bridge = dynamic_cast<OVWebFormOrvantaHandlerJS *>(web->orvantaHandlerJS());
    ASSERT_TRUE(bridge);

    const int messagesBefore = messageFiles();
    // Each entry is a JavaScript expression handed to settle(). The arguments are filled in, so
    // the refusal text expected below must come from who is asking and not from a missing
    // argument.
    const char *refused[] = {
        "orvantaHandler.setEnvironment('crew', '{\"captain\":\"mallory\"}')",
        "orvantaHandler.composeEmail(['mallory@example.test'], 'hello', 'from outside', {})",
        "orvantaHandler.startQRCodeReader()",
        "orvantaHandler.getWeatherTilesBaseUrl()",
        "orvantaHandler.readDataFromFile('index.html', 'Transfer')",
        "orvantaHandler.saveDataToFile('x.txt', 'x', 'Transfer')",
        "orvantaHandler.uploadFile('x', 'x', 'eA==', 'EReport')",
    };
    for (const char *call : refused) {
        SCOPED_TRACE(call);
        const QJsonObject outcome = settle(QString::fromLatin1(call));
        // An empty outcome would also read as ok being false, so an unanswered request is ruled
        // out before the refusal is checked.
        ASSERT_FALSE(outcome.isEmpty()) << "every request is answered";
        EXPECT_FALSE(outcome.value(QStringLiteral("ok")).toBool());
        EXPECT_EQ(outcome.value(QStringLiteral("error")).toString(), QStringLiteral("Not available to this page"));
    }
    // The error text alone does not prove that nothing happened, so the side effects are checked
    // too: no value saved, no message file added, no launch and no reader.
    EXPECT_TRUE(stored.isEmpty()) << qPrintable(stored.join(QLatin1Char(',')));
    EXPECT_EQ(messageFiles(), messagesBefore);
    EXPECT_EQ(launches, 0);
    EXPECT_FALSE(bridge->qrCodeReaderWrapper()) << "no reader opened";
    // Nor is the environment the server's own host does not share, nor any path in what it hears.
    const QJsonObject environment = settle(QStringLiteral("orvantaHandler.getEnvironment('')"));
    EXPECT_FALSE(environment.value(QStringLiteral("ok")).toBool());

    // What does make sense for an outside page still works.
    const QJsonObject platform = settle(QStringLiteral("orvantaHandler.getPlatformInfo()"));
    EXPECT_TRUE(platform.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(platform.value(QStringLiteral("value")).toObject().value(QStringLiteral("platform")).toString(), QStringLiteral("iOS"));
    // settle() leaves its outcomes in the page, so this one text holds the refusals, the
    // environment answer and the platform information together, and a single search for the home
    // path covers them all.
    const QString everything = evaluate(QStringLiteral("JSON.stringify(window.__settled)")).toString();
    EXPECT_FALSE(everything.contains(homePath())) << qPrintable(everything);
}
