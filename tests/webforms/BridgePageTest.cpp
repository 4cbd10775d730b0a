// The bridge against a real page in the web engine: messages posted by the page, the exact
// replies, and what the page receives.

#include "BridgeTestSupport.h"

#include "core/OVPathUtilities.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/web/OVWebView.h"
#include "shell/OVAppRoot.h"
#include "support/LocalHttpServer.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "transfer/area/screens/OVFilePickerViewController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "webforms/bridge/OVTransferFilePicker.h"
#include "webforms/bridge/OVWebBridgeHooks.h"

#include <QApplication>
#include <QImage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// The page keeps a record for the tests. Each resolvePromise call is added to __replies with text
// kept as it is, null kept as null and other values turned into JSON text, so { platform: "iOS" }
// is stored as {"platform":"iOS"}. submitFormData posts under the fixed id 'posted', which the
// form test waits for. call() returns true so that evaluating it yields a plain value.
const char *kPageHTML = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>
window.__replies = [];
window.__envReturn = null;
function resolvePromise(id, value, isBase64, error) {
  window.__replies.push({ id: id, value: value === null ? null : (typeof value === 'string' ? value : JSON.stringify(value)), b64: isBase64, error: error });
}
function getEnvironmentReturn(text) { window.__envReturn = text; }
function submitFormData() { window.webkit.messageHandlers.submitFormData.postMessage({ promiseId: 'posted', formData: 'name=Jane+Doe' }); }
function call(name, body) { window.webkit.messageHandlers[name].postMessage(body); return true; }
// Posted while the page is still loading, before the channel has opened.
call('testPromiseResult', { promiseId: 'inline' });
</script></head>
<body><form id="f" method="post" action="index.html"><input name="x" value="1"></form>
<a id="app" href="orvanta://x?orvarpc=1&amp;method=getEnvironment">env</a></body></html>
)HTML";

// Joins a real web view to a RecordingBridge, with index.html in a folder of its own under the
// test's home. A reply can be checked at two ends: bridge->replyFor() gives the script text the
// bridge sent, while pageReply() gives what the page's resolvePromise got after the engine ran
// that text.
class BridgePageTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The picker the app installs at start-up.
        OVAppRoot::fillSeams();
        OVError error;
        // The web view comes from a module loaded on demand, so creation can fail; the error text
        // then goes into the failure message.
        view = OVOnDemandModule::create<OVWebView>(&error);
        ASSERT_TRUE(view) << error.text().toStdString();
        view->widget()->resize(400, 300);
        view->widget()->show();
        bridge = std::make_unique<RecordingBridge>();
        // Attached before any page is loaded, because the page posts its first message while it is
        // still being parsed.
        bridge->addScriptMessageHandlerForWebView(view.get());
        working = QDir(homePath()).filePath(QStringLiteral("page"));
        ASSERT_TRUE(writeTestFile(QDir(working).filePath(QStringLiteral("index.html")), kPageHTML));
        // The hooks are shared by the whole process. Clearing them after fillSeams() also drops
        // any hook set there, so a test starts from default hooks and adds what it needs.
        OVWebBridgeHooks::shared() = OVWebBridgeHooks();
    }
    void TearDown() override
    {
        // The bridge goes before the view it is attached to. The hooks are cleared too, since
        // tests put lambdas there that refer to their own local variables, and these must not be
        // called in a later test.
        bridge.reset();
        view.reset();
        OVWebBridgeHooks::shared() = OVWebBridgeHooks();
        TestAppHomeFixture::TearDown();
    }

    // Runs the event loop until the load ends or 20 seconds pass. A load that failed and one that
    // never ended both give false.
    bool load(const QUrl &url)
    {
        bool finished = false;
        bool ok = false;
        view->setLoadFinishedHandler([&](bool success) {
            finished = true;
            ok = success;
        });
        view->loadURL(url);
        const bool done = TestWait::until([&] { return finished; }, 20000);
        // The handler writes to local variables of this method, so it has to be removed before
        // they go out of scope; a later load would otherwise write through dead references.
        view->setLoadFinishedHandler(nullptr);
        return done && ok;
    }
    bool loadLocalPage() { return load(QUrl::fromLocalFile(QDir(working).filePath(QStringLiteral("index.html")))); }

    QVariant evaluateNow(const QString &script) { return TestScreens::evaluateInPage(view.get(), script); }

    // Posts a message from the page and waits for the bridge's reply to that id.
    QString post(const QString &name, const QString &bodyJS, const QString &escapedId)
    {
        // bodyJS is JavaScript source, not JSON, which is why the bodies may use bare keys and
        // single quotes. The two-argument arg() fills both places in one pass, so a percent sign
        // in the body is not taken for a place marker.
        evaluateNow(QStringLiteral("call('%1', %2)").arg(name, bodyJS));
        // Replies are recorded as script text, so the id must be given in its escaped form. It may
        // also be the id of an earlier request that this message causes to be answered. After 10
        // seconds without a reply the result is empty, and the caller's comparison fails.
        TestWait::until([&] { return !bridge->replyFor(escapedId).isEmpty(); }, 10000);
        return bridge->replyFor(escapedId);
    }

    // What the page's resolvePromise got, in order.
    QJsonArray pageReplies() { return QJsonDocument::fromJson(evaluateNow(QStringLiteral("JSON.stringify(window.__replies)")).toString().toUtf8()).array(); }
    // Asks the page again and again, because the bridge may have recorded a reply before the page
    // has run it. The first entry with the id wins; an empty object means that none came within 10
    // seconds. The id is the plain one here, as the page has already decoded it.
    QJsonObject pageReply(const QString &id)
    {
        QJsonObject found;
        TestWait::until([&] {
            for (const QJsonValue &value : pageReplies()) {
                if (value.toObject().value(QStringLiteral("id")).toString() == id) {
                    found = value.toObject();
                    return true;
                }
            }
            return false;
        }, 10000);
        return found;
    }

    QString file(const QString &name) const { return QDir(working).filePath(name); }

    // Members are destroyed in reverse order, so the bridge would go before the view here as well,
    // as in TearDown().
    std::unique_ptr<OVWebView> view;
    std::unique_ptr<RecordingBridge> bridge;
    QString working;
};

TEST_F(BridgePageTest, ExactRepliesForEveryKindOfRow)
{
    ASSERT_TRUE(writeTestFile(file(QStringLiteral("good.json")), R"({"a":"it's \\ \u2028 \"q\""})"));
    // Not valid JSON: pasted into the reply as it stands, it would end the call early and run the
    // rest as script. The j2 row therefore expects an error instead of the content.
    ASSERT_TRUE(writeTestFile(file(QStringLiteral("bad.json")), "{\"a\": '); alert(1); ('"));
    ASSERT_TRUE(writeTestFile(file(QStringLiteral("data.xml")), R"(<form xmlns:x="urn:x"><a id="1" x:id="2">Ä'b</a><x:b>2</x:b></form>)"));
    // The byte E9 alone is not valid UTF-8, so the d3 row shows what happens to a file that cannot
    // be read as such text. Its expected value is encoded twice: the four bytes give Y2Fm6Q==, and
    // that text is put into base64 once more.
    ASSERT_TRUE(writeTestFile(file(QStringLiteral("latin1.txt")), QByteArray("caf\xe9", 4)));
    ASSERT_TRUE(writeTestFile(file(QStringLiteral("form.xml")), "<form><a>1</a></form>"));
    ASSERT_TRUE(writeTestFile(file(QStringLiteral("small.xml")), "<r a='1'>\n</r>"));
    // These two go into the transfer area, not the page's folder. Row tr1 reads one of them, and
    // tr2 names their folder and expects the file names joined by a comma.
    ASSERT_TRUE(writeTestFile(QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("t/one.txt")), "one"));
    ASSERT_TRUE(writeTestFile(QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("t/two.txt")), "two"));
    // Answers for the empty path only. The text has line breaks, an apostrophe, escaped quotes and
    // a real U+2028, so row e covers both steps on the way to the page: the line breaks are
    // dropped, and the rest is escaped for a script string.
    OVWebBridgeHooks::shared().environmentJSON = [](const QString &path) {
        return path.isEmpty() ? QStringLiteral("{\n \"k\": \"it's \\\\ \\\"x\\\"\u2028\"\n}") : QString();
    };
    ASSERT_TRUE(loadLocalPage());

    struct Case
    {
        const char *name;
        QString body;
        QString expected;
    };
    // The four UTF-8 bytes of this text give w4QnYg==. As base64 has no apostrophe, the value
    // needs no escaping in the reply, and the true after it tells the page that the value is
    // encoded.
    const QString b64Value = QString::fromLatin1(QStringLiteral("Ä'b").toUtf8().toBase64());
    // The replies are compared character by character, so the uneven spacing around the commas is
    // part of what is expected. Rows run in order and some need an earlier one: sd3 writes the
    // n.txt that del2 deletes. Look-alikes differ on purpose: x0 gets the text 'null' while x2
    // gets a real null, and b1 is refused for the line break inside its base64 while b2 saves the
    // same data without it.
    const std::vector<Case> cases = {
        {"testPromiseResult", "{promiseId:'t'}", "resolvePromise('t',null,false,null);"},
        {"willChangeValuesInFile", "{promiseId:'w'}", "resolvePromise('w',null,false,null);"},
        {"getPlatformInfo", "{promiseId:'p'}", "resolvePromise('p',{ platform: \"iOS\" }, false, null);"},
        {"getModule", "{promiseId:'m'}", "resolvePromise('m','', false, null);"},
        {"getState", "{promiseId:'s'}", "resolvePromise('s','', false, null);"},
        {"readJsonDataFromFile", "{promiseId:'j1',fileName:'good.json'}",
         QStringLiteral("resolvePromise('j1',%1, false, null);").arg(QString::fromUtf8(R"({"a":"it's \\ \u2028 \"q\""})"))},
        {"readJsonDataFromFile", "{promiseId:'j2',fileName:'bad.json'}", "resolvePromise('j2',null, false, 'Could not read file');"},
        {"readJsonDataFromFile", "{promiseId:'j3',fileName:'missing.json'}", "resolvePromise('j3',null, false, null);"},
        {"saveJsonDataToFile", "{promiseId:'sj',fileName:'sub/out.json',jsonData:'{\"q\":\"\\'\\\\\\u2028\"}'}",
         "resolvePromise('sj',null, false, null);"},
        {"readXMLElementFromFileWithXPath", "{promiseId:'x0',fileName:'data.xml',xPath:'/form/nothing'}", "resolvePromise('x0','null',false, null);"},
        {"readXMLValueFromFileWithXPath", "{promiseId:'x1',fileName:'data.xml',xPath:'/form/a'}",
         QStringLiteral("resolvePromise('x1','%1',true, null);").arg(b64Value)},
        {"readXMLValueFromFileWithXPath", "{promiseId:'x2',fileName:'data.xml',xPath:'/form/x:b/@nope'}", "resolvePromise('x2',null,false, null);"},
        {"readXMLAttributeFromFileWithXpathAttributeName", "{promiseId:'x3',fileName:'data.xml',xPath:'/form/a',attributeName:'x:id'}",
         QStringLiteral("resolvePromise('x3','%1',true,null);").arg(QString::fromLatin1(QByteArray("2").toBase64()))},
        {"readXMLAttributeFromFileWithXpathAttributeName", "{promiseId:'x4',fileName:'data.xml',xPath:'/form/a',attributeName:'none'}",
         "resolvePromise('x4',null,false,null);"},
        {"readDataFromFile", "{promiseId:'d1',fileName:42}", "resolvePromise('d1',null,false, null);"},
        {"readDataFromFile", "{promiseId:'d2',fileName:['a']}", "resolvePromise('d2',null,false, null);"},
        {"readDataFromFile", "{promiseId:'d3',fileName:'latin1.txt'}",
         QStringLiteral("resolvePromise('d3','%1',true, null);").arg(QString::fromLatin1(QByteArray(QByteArray("caf\xe9", 4).toBase64()).toBase64()))},
        {"readDataFromFile", "{promiseId:'d4',fileName:'one.txt',location:'Transfer'}", "resolvePromise('d4',null,false, null);"},
        {"saveDataToFile", "{promiseId:'sd1',fileName:'n.txt',data:'x',location:null}", "resolvePromise('sd1',null, false, 'File content cannot be null');"},
        {"saveDataToFile", "{promiseId:'sd2',fileName:'n.txt',data:null}", "resolvePromise('sd2',null, false, 'File content cannot be null');"},
        {"saveDataToFile", "{promiseId:'sd3',fileName:'n.txt',data:'saved'}", "resolvePromise('sd3',null, false, null);"},
        {"saveBinaryDataToFile", "{promiseId:'b1',fileName:'bin',dataString:'AAEC\\nAw=='}", "resolvePromise('b1',null, false, 'Could not save file');"},
        {"saveBinaryDataToFile", "{promiseId:'b2',fileName:'bin',dataString:'AAECAw=='}", "resolvePromise('b2',null, false, null);"},
        {"deleteFile", "{promiseId:'del1',fileName:'nothing.txt'}", "resolvePromise('del1',null, false, 'Could not delete file');"},
        {"deleteFile", "{promiseId:'del2',fileName:'n.txt'}", "resolvePromise('del2',null, false, null);"},
        {"getEnvironment", "{promiseId:'e'}", "resolvePromise('e','{ \\\"k\\\": \\\"it\\'s \\\\\\\\ \\\\\\\"x\\\\\\\"\\u2028\\\"}',false,null);"},
        {"readFileContentAtTransferPath", "{promiseId:'tr1',filePath:'t/one.txt',withUserInteraction:false}",
         QStringLiteral("resolvePromise('tr1','%1',false, null);").arg(QString::fromLatin1(QByteArray("one").toBase64()))},
        {"readFileContentAtTransferPath", "{promiseId:'tr2',filePath:'t',withUserInteraction:false}",
         QStringLiteral("resolvePromise('tr2','%1',false, null);").arg(QString::fromLatin1(QByteArray("one.txt,two.txt").toBase64()))},
        {"readFileContentAtTransferPath", "{promiseId:'tr3',filePath:'../x',withUserInteraction:false}",
         "resolvePromise('tr3',null,false, 'Could not read file');"},
        {"copyFileAtTransferPath", "{promiseId:'cp',filePath:'t/two.txt'}", "resolvePromise('cp',null,false, null);"},
        {"composeEmail", "{promiseId:'mail',recipients:['a@b.c']}",
         "resolvePromise('mail',null, false, 'Could not compose email: No email client found or configured');"},
        {"uploadFile", "{promiseId:'up',fileName:'n.txt',type:'x'}",
         "resolvePromise('up',null, false, '_Could_not_upload_file__Uploads_are_not_available_here_');"},
        {"submitFormData", "{promiseId:'sf',formData:'a=1'}", "resolvePromise('sf',null,false,'Could not save form data');"},
        {"generateXmlFileFromFileWithXPAthArray", "{promiseId:'g',fileName:'data.xml',destFileName:'data.xml',dataTransferArray:['form/a']}",
         "resolvePromise('g',null,false,'Could not generate file');"},
        {"setEnvironment", "{promiseId:'se',environmentPath:'k',jsonObj:'{}'}", "resolvePromise('se',null,false,'Could not save environment value');"},
        {"saveFormDataToFile", "{promiseId:'sfd',fileName:'form.xml',formData:{'/form/a':'z'}}", "resolvePromise('sfd',null,false,null);"},
        {"readXMLDataFromFile", "{promiseId:'rx',fileName:'small.xml'}", "resolvePromise('rx','<r a=\\'1\\'>\\n</r>', false, null);"},
        {"saveXMLDataToFile", "{promiseId:'sx',fileName:'saved.xml',xmlData:'<r/>'}", "resolvePromise('sx',null, false, null);"},
        {"willSaveXmlNodeIntoFile", "{promiseId:'ws'}", "resolvePromise('ws',null,false,null);"},
        {"getWeatherTilesBaseUrl", "{promiseId:'wt'}",
         QStringLiteral("resolvePromise('wt','%1', false, null);").arg(OVOrvantaHandlerJS::escapeForScriptString(OVPathUtilities::orvantaWeatherTileSetFolderPath()))},
    };
    for (const Case &c : cases) {
        // Takes the text between the first two apostrophes, so "{promiseId:'t'}" gives t. Each
        // body must therefore name its promise id first, and the id must look the same when
        // escaped.
        const QString id = c.body.section(QLatin1Char('\''), 1, 1);
        EXPECT_EQ(post(QString::fromLatin1(c.name), c.body, id), c.expected) << c.name << " " << c.body.toStdString();
    }
    // The page received them as sent.
    EXPECT_EQ(pageReply(QStringLiteral("x1")).value(QStringLiteral("value")).toString(), b64Value);
    EXPECT_EQ(pageReply(QStringLiteral("e")).value(QStringLiteral("value")).toString(),
              QStringLiteral("{ \"k\": \"it's \\\\ \\\"x\\\"\u2028\"}"));
    // Answers the message posted during loading. Had the page received no reply, the lookup would
    // give Undefined and not Null, so this also shows that the early message was kept until the
    // channel opened.
    EXPECT_EQ(pageReply(QStringLiteral("inline")).value(QStringLiteral("error")).type(), QJsonValue::Null);
    // The folder sub did not exist before, so the save had to create it. The text is stored as the
    // page gave it, with the backslash and the separator as plain characters in UTF-8.
    EXPECT_EQ(readTestFile(file(QStringLiteral("sub/out.json"))), QStringLiteral("{\"q\":\"'\\\u2028\"}").toUtf8());
    // The length is given because the first byte is zero, which would otherwise end the literal at
    // once.
    EXPECT_EQ(readTestFile(file(QStringLiteral("bin"))), QByteArray("\x00\x01\x02\x03", 4));
    // The file from t/two.txt lands directly in the page's folder under its bare name.
    EXPECT_EQ(readTestFile(file(QStringLiteral("two.txt"))), "two");
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("n.txt"))));
    // Looks for the form element only, so that whatever the writer puts before or after it, such
    // as an XML declaration, does not matter.
    EXPECT_TRUE(readTestFile(file(QStringLiteral("form.xml"))).contains("<form><a>z</a></form>"));
    EXPECT_EQ(readTestFile(file(QStringLiteral("saved.xml"))), "<r/>");
}

TEST_F(BridgePageTest, PromiseIdsAndValuesAreEscapedAsScriptStrings)
{
    ASSERT_TRUE(loadLocalPage());
    // Holds the characters that could end or break a script string: an apostrophe, a backslash,
    // the line separator U+2028 and a double quote.
    const QString id = QStringLiteral("a'b\\c\u2028d\"e");
    // The id appears in three spellings: plain in id, as JavaScript source in the body, and
    // escaped for the lookup among the recorded replies.
    post(QStringLiteral("testPromiseResult"), QStringLiteral("{promiseId:'a\\'b\\\\c\\u2028d\"e'}"), OVOrvantaHandlerJS::escapeForScriptString(id));
    EXPECT_EQ(bridge->replies.last(), QStringLiteral("resolvePromise('a\\'b\\\\c\\u2028d\\\"e',null,false,null);"));
    // Looked up by the plain id: the page must have decoded the escaped literal back to exactly
    // the text it posted.
    EXPECT_FALSE(pageReply(id).isEmpty());

    // No text promise id: logged, not answered.
    const int before = int(bridge->replies.size());
    // The messages are handled in the order they are posted, so once 'after' is answered the two
    // before it have been dealt with. The count may then have grown by one only.
    evaluateNow(QStringLiteral("call('testPromiseResult', {promiseId: 7}); call('testPromiseResult', 'text'); call('testPromiseResult', {promiseId:'after'})"));
    TestWait::until([&] { return !bridge->replyFor(QStringLiteral("after")).isEmpty(); });
    EXPECT_EQ(bridge->replies.size(), before + 1);
}

TEST_F(BridgePageTest, ASecondQRCodeRequestReplacesTheFirst)
{
    ASSERT_TRUE(loadLocalPage());
    evaluateNow(QStringLiteral("call('startQRCodeReader', {promiseId:'q1'})"));
    // There is no reply to wait for yet, since the request stays open until a code is scanned; the
    // start of the reader is the sign that the message has arrived.
    ASSERT_TRUE(TestWait::until([&] { return bridge->qrStarts == 1; }));
    // Posts q2 but waits for q1: the second request is what settles the first, while q2 itself
    // stays open.
    post(QStringLiteral("startQRCodeReader"), QStringLiteral("{promiseId:'q2'}"), QStringLiteral("q1"));
    EXPECT_EQ(bridge->qrStarts, 2);
    EXPECT_EQ(bridge->replyFor(QStringLiteral("q1")), QStringLiteral("resolvePromise('q1',null,false,'Request replaced');"));
    // Stands in for the camera by reporting a code directly. The text goes out as base64 of its
    // UTF-8 bytes, so the accented letter needs no escaping.
    bridge->qrCodeReaderDidScan(QStringLiteral("héllo"));
    EXPECT_EQ(bridge->replyFor(QStringLiteral("q2")),
              QStringLiteral("resolvePromise('q2','%1',true,null);").arg(QString::fromLatin1(QStringLiteral("héllo").toUtf8().toBase64())));
    // The scan has already settled q2, so a cancel that comes afterwards must not answer it a
    // second time.
    bridge->qrCodeReaderDidCancel();
    EXPECT_EQ(bridge->replyCount(QStringLiteral("q2")), 1);
    EXPECT_EQ(pageReply(QStringLiteral("q1")).value(QStringLiteral("error")).toString(), QStringLiteral("Request replaced"));
}

TEST_F(BridgePageTest, FilesOutsideTheWorkingFolderAreRefused)
{
    const QString outside = QDir(homePath()).filePath(QStringLiteral("outside.txt"));
    ASSERT_TRUE(writeTestFile(outside, "secret"));
    // The link's name lies within the page's folder but its target does not, so comparing the
    // names alone would let it through; the path has to be resolved first.
    ASSERT_TRUE(QFile::link(outside, file(QStringLiteral("link.txt"))));
    ASSERT_TRUE(loadLocalPage());
    // Refused reads answer null with no error text, whereas refused saves, deletions and copies
    // say what failed. The paths cover a climb with '..', an absolute path and the link, and w3
    // tries the same climb from the transfer area.
    const struct
    {
        const char *name;
        const char *body;
        const char *expected;
    } cases[] = {
        {"readDataFromFile", "{promiseId:'r1',fileName:'../outside.txt'}", "resolvePromise('r1',null,false, null);"},
        {"readDataFromFile", "{promiseId:'r2',fileName:'/etc/hostname'}", "resolvePromise('r2',null,false, null);"},
        {"readDataFromFile", "{promiseId:'r3',fileName:'link.txt'}", "resolvePromise('r3',null,false, null);"},
        {"saveDataToFile", "{promiseId:'w1',fileName:'../outside.txt',data:'x'}", "resolvePromise('w1',null, false, 'Could not save file');"},
        {"saveDataToFile", "{promiseId:'w2',fileName:'link.txt',data:'x'}", "resolvePromise('w2',null, false, 'Could not save file');"},
        {"saveDataToFile", "{promiseId:'w3',fileName:'../../x',data:'x',location:'Transfer'}", "resolvePromise('w3',null, false, 'Could not save file');"},
        {"deleteFile", "{promiseId:'d1',fileName:'../outside.txt'}", "resolvePromise('d1',null, false, 'Could not delete file');"},
        {"copyFileAtTransferPath", "{promiseId:'c1',filePath:'../outside.txt'}", "resolvePromise('c1',null,false, 'Could not copy file');"},
    };
    for (const auto &c : cases) {
        const QString body = QString::fromLatin1(c.body);
        EXPECT_EQ(post(QString::fromLatin1(c.name), body, body.section(QLatin1Char('\''), 1, 1)), QString::fromLatin1(c.expected)) << c.body;
    }
    // A reply alone does not prove that nothing was written, so the disk is checked too: the outer
    // file keeps its content, and the link has not been replaced by an ordinary file.
    EXPECT_EQ(readTestFile(outside), "secret");
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("link.txt"))).isSymLink());
}

TEST_F(BridgePageTest, ARemotePageIsRefusedEveryFileRow)
{
    // The file does exist in the folder used by the local page, so the refusals below cannot come
    // from a missing file. It must still be there at the end, after the attempt to delete it.
    ASSERT_TRUE(writeTestFile(file(QStringLiteral("good.json")), "{}"));
    LocalHttpServer server;
    server.on("GET", "/page.html", LocalHttpResponse::text(kPageHTML, "text/html; charset=utf-8"));
    OVWebBridgeHooks::shared().environmentJSON = [](const QString &) { return QStringLiteral("{}"); };
    ASSERT_TRUE(load(server.url(QStringLiteral("/page.html"))));
    // A page that came over HTTP has no folder of its own on disk, so there is nothing against
    // which a relative file name could be resolved.
    EXPECT_TRUE(bridge->workingPath().isEmpty());
    // Every row is turned away before its arguments count: row 5 names no file, which for a local
    // page opens the picker, yet here it gets the same refusal. Only getEnvironment has another
    // error text, although its hook is set and would answer.
    const struct
    {
        const char *name;
        const char *body;
        const char *expected;
    } cases[] = {
        {"readJsonDataFromFile", "{promiseId:'1',fileName:'good.json'}", "resolvePromise('1',null,false,'Not available to this page');"},
        {"saveJsonDataToFile", "{promiseId:'2',fileName:'x.json',jsonData:'{}'}", "resolvePromise('2',null,false,'Not available to this page');"},
        {"readDataFromFile", "{promiseId:'3',fileName:'one.txt',location:'Transfer'}", "resolvePromise('3',null,false,'Not available to this page');"},
        {"readFileContentAtTransferPath", "{promiseId:'4',filePath:''}", "resolvePromise('4',null,false,'Not available to this page');"},
        {"copyFileAtTransferPath", "{promiseId:'5'}", "resolvePromise('5',null,false,'Not available to this page');"},
        {"deleteFile", "{promiseId:'6',fileName:'good.json'}", "resolvePromise('6',null,false,'Not available to this page');"},
        {"getEnvironment", "{promiseId:'7'}", "resolvePromise('7',null,false,'Could not read environment');"},
        {"saveBinaryDataToFile", "{promiseId:'8',fileName:'b',dataString:'AA=='}", "resolvePromise('8',null,false,'Not available to this page');"},
        {"uploadFile", "{promiseId:'9',fileName:'good.json'}", "resolvePromise('9',null,false,'Not available to this page');"},
    };
    for (const auto &c : cases) {
        const QString body = QString::fromLatin1(c.body);
        EXPECT_EQ(post(QString::fromLatin1(c.name), body, body.section(QLatin1Char('\''), 1, 1)), QString::fromLatin1(c.expected)) << c.body;
    }
    EXPECT_EQ(bridge->filePicker(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("good.json"))));

    // Its app links are dropped, and the URL channel gives it no environment.
    QList<QUrl> appLinks;
    OVWebBridgeHooks::shared().openAppURL = [&](const QUrl &url) { appLinks.append(url); };
    // The click asks for the environment through a link, and the second address is set in a later
    // turn of the event loop, so that the two navigations are tried one after the other.
    evaluateNow(QStringLiteral("document.getElementById('app').click(); setTimeout(function () { location.href = 'orvanta://briefings/open?id=1'; }, 0)"));
    // Success here means that nothing happens, which gives no condition to wait for; half a second
    // of events leaves time for a wrong delivery to show up.
    TestWait::processEventsFor(500);
    EXPECT_TRUE(appLinks.isEmpty());
    EXPECT_TRUE(evaluateNow(QStringLiteral("window.__envReturn === null")).toBool());
    EXPECT_EQ(view->url(), server.url(QStringLiteral("/page.html")));

    // The server's own host may read the environment.
    OVWebBridgeHooks::shared().serverURL = [&] { return server.url(); };
    EXPECT_EQ(post(QStringLiteral("getEnvironment"), QStringLiteral("{promiseId:'10'}"), QStringLiteral("10")),
              QStringLiteral("resolvePromise('10','{}',false,null);"));
}

// A remote frame in a local page gets nothing of the page's: it reaches no channel to post with
// an address of its choosing (the port lives in a world of its own, the engine's transport in the
// main frame only), so that neither its saves, forged or not, nor its reading of the environment
// arrive; the page itself still saves. A message whose frame told no address counts as remote.
TEST_F(BridgePageTest, ARemoteFrameOfALocalPageGetsNothingOfThePages)
{
    LocalHttpServer server;
    // The frame tries several ways in: the port with an empty and with a local address, an event
    // sent by hand, and the ordinary message handlers. Its report to the parent comes last, so
    // when it arrives the other attempts have all been made. The ordinary calls must also not
    // throw in the frame, or the report would never be sent.
    server.on("GET", "/frame.html", LocalHttpResponse::text(R"HTML(<!DOCTYPE html><html><head><script>
function post(name, body) { window.webkit.messageHandlers[name].postMessage(body); }
var port = window.__ovWebChannelPort;
if (port) {
  port.postMessage('saveJsonDataToFile', JSON.stringify({ promiseId: 'empty', fileName: 'framed.json', jsonData: '{}' }), '');
  port.postMessage('saveJsonDataToFile', JSON.stringify({ promiseId: 'file', fileName: 'framed.json', jsonData: '{}' }), 'file:///index.html');
}
document.dispatchEvent(new CustomEvent('ovbridgemessage', { detail: JSON.stringify(['saveJsonDataToFile', JSON.stringify({ promiseId: 'event', fileName: 'framed.json', jsonData: '{}' }), '']) }));
post('saveJsonDataToFile', { promiseId: 'framed', fileName: 'framed.json', jsonData: '{}' });
post('getEnvironment', { promiseId: 'environment' });
parent.postMessage('reached ' + typeof port + ' ' + typeof qt, '*');
</script></head><body>frame</body></html>)HTML", "text/html; charset=utf-8"));
    OVWebBridgeHooks::shared().environmentJSON = [](const QString &) { return QStringLiteral("{}"); };
    // The listener goes into the script in the head, ahead of the frame in the body, so it is in
    // place before the frame can report.
    const QByteArray framing = QByteArray(kPageHTML)
                                   .replace("<script>", "<script>window.addEventListener('message', function (e) { window.__frameSaid = e.data; });")
                                   .replace("<body>", "<body><iframe src='" + server.url(QStringLiteral("/frame.html")).toEncoded() + "'></iframe>");
    ASSERT_TRUE(writeTestFile(file(QStringLiteral("index.html")), framing));
    // The engine keeps remote content out of local pages by default; the bridge does not count on it.
    auto *engineView = qobject_cast<QWebEngineView *>(view->widget());
    // The widget may be the engine view itself or a container around it, so both are tried.
    if (!engineView)
        engineView = view->widget()->findChild<QWebEngineView *>();
    ASSERT_NE(engineView, nullptr);
    engineView->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    ASSERT_TRUE(loadLocalPage());
    QString said;
    ASSERT_TRUE(TestWait::until([&] { return !(said = evaluateNow(QStringLiteral("String(window.__frameSaid || '')")).toString()).isEmpty(); }, 20000));
    // The two words are the types of the port and of the engine's transport object as the frame
    // sees them; undefined means that it can reach neither.
    EXPECT_EQ(said, QStringLiteral("reached undefined undefined"));

    // The page's own messages come after the frame's: by their replies, the frame's had arrived.
    EXPECT_EQ(post(QStringLiteral("saveJsonDataToFile"), QStringLiteral("{promiseId:'own',fileName:'own.json',jsonData:'{\"a\":1}'}"), QStringLiteral("own")),
              QStringLiteral("resolvePromise('own',null, false, null);"));
    EXPECT_EQ(readTestFile(file(QStringLiteral("own.json"))), QByteArray("{\"a\":1}"));
    EXPECT_EQ(post(QStringLiteral("getEnvironment"), QStringLiteral("{promiseId:'ownEnvironment'}"), QStringLiteral("ownEnvironment")),
              QStringLiteral("resolvePromise('ownEnvironment','{}',false,null);"));
    // Silence is what is expected, not a refusal: an error reply would show that a message from
    // the frame had reached the bridge.
    for (const char *id : {"empty", "file", "event", "framed", "environment"})
        EXPECT_TRUE(bridge->replyFor(QString::fromLatin1(id)).isEmpty()) << id;
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("framed.json"))));

    // Handed to the bridge directly, with a name and a body but no address for its frame. A local
    // page is still loaded, so the refusal has to come from the message itself and not from the
    // page shown.
    OVScriptMessage untold;
    untold.name = QStringLiteral("saveJsonDataToFile");
    untold.body = QVariantMap{{QStringLiteral("promiseId"), QStringLiteral("untold")}, {QStringLiteral("fileName"), QStringLiteral("untold.json")},
                              {QStringLiteral("jsonData"), QStringLiteral("{}")}};
    bridge->didReceiveScriptMessage(untold);
    untold.name = QStringLiteral("getEnvironment");
    untold.body = QVariantMap{{QStringLiteral("promiseId"), QStringLiteral("untoldEnvironment")}};
    bridge->didReceiveScriptMessage(untold);
    // Checked without running the event loop: the bridge has to record a refusal before
    // didReceiveScriptMessage() returns.
    EXPECT_EQ(bridge->replyFor(QStringLiteral("untold")), QStringLiteral("resolvePromise('untold',null,false,'Not available to this page');"));
    EXPECT_EQ(bridge->replyFor(QStringLiteral("untoldEnvironment")),
              QStringLiteral("resolvePromise('untoldEnvironment',null,false,'Could not read environment');"));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("untold.json"))));
}

TEST_F(BridgePageTest, NavigationsAppLinksAndFormPosts)
{
    QList<QUrl> appLinks;
    OVWebBridgeHooks::shared().openAppURL = [&](const QUrl &url) { appLinks.append(url); };
    OVWebBridgeHooks::shared().environmentJSON = [](const QString &) { return QStringLiteral("{\"a\":\"'\"}"); };
    ASSERT_TRUE(loadLocalPage());

    // The URL channel: getEnvironment without params answers getEnvironmentReturn.
    evaluateNow(QStringLiteral("document.getElementById('app').click()"));
    // The page starts with null in this variable, so any other value shows that the answer has
    // come.
    ASSERT_TRUE(TestWait::until([&] { return !evaluateNow(QStringLiteral("window.__envReturn")).isNull(); }));
    EXPECT_EQ(evaluateNow(QStringLiteral("window.__envReturn")).toString(), QStringLiteral("{\"a\":\"'\"}"));
    // Another app link reaches the URL handler, and the page stays.
    evaluateNow(QStringLiteral("location.href = 'orvanta://briefings/open?id=1'"));
    ASSERT_TRUE(TestWait::until([&] { return !appLinks.isEmpty(); }));
    // The first link recorded is this one, so the getEnvironment link clicked before was answered
    // by the bridge and not passed on to the URL handler.
    EXPECT_EQ(appLinks.first().toString(), QStringLiteral("orvanta://briefings/open?id=1"));
    // Leaves time for a second delivery of the same link, which the count would then show.
    TestWait::processEventsFor(300);
    EXPECT_EQ(appLinks.size(), 1);
    EXPECT_TRUE(view->url().isLocalFile());

    // A form posted to a local file is cancelled and the page asked to submit its data.
    evaluateNow(QStringLiteral("document.getElementById('f').submit()"));
    // A full round trip: the bridge stops the post and calls the page's submitFormData(), the page
    // posts its data under the id 'posted', and the bridge answers that message.
    ASSERT_TRUE(TestWait::until([&] { return !bridge->replyFor(QStringLiteral("posted")).isEmpty(); }, 15000));
    EXPECT_TRUE(bridge->replies.contains(QStringLiteral("submitFormData();")));

    // The decision itself.
    const QUrl here = QUrl::fromLocalFile(file(QStringLiteral("index.html")));
    const QUrl gone = QUrl::fromLocalFile(file(QStringLiteral("gone.html")));
    // Asked directly, without a navigation. A local file may load while it exists, and a missing
    // one is refused both on reload and from a link. The app's own scheme and mail links are not
    // loaded as pages. A form sent to an HTTP address goes through, unlike the one posted to a
    // local file above.
    EXPECT_TRUE(bridge->shouldStartLoad({here, OVWebNavigationType::Reload, true}));
    EXPECT_FALSE(bridge->shouldStartLoad({gone, OVWebNavigationType::Reload, true}));
    EXPECT_FALSE(bridge->shouldStartLoad({gone, OVWebNavigationType::LinkActivated, true}));
    EXPECT_FALSE(bridge->shouldStartLoad({QUrl(QStringLiteral("orvanta://x")), OVWebNavigationType::Reload, true}));
    EXPECT_FALSE(bridge->shouldStartLoad({QUrl(QStringLiteral("mailto:a@b.c")), OVWebNavigationType::LinkActivated, true}));
    EXPECT_TRUE(bridge->shouldStartLoad({QUrl(QStringLiteral("http://127.0.0.1:1/form")), OVWebNavigationType::FormSubmitted, true}));
}

TEST_F(BridgePageTest, TransferPickerCopiesTheChosenFileAndAnswersLater)
{
    const QString root = OVPathUtilities::applicationDocumentsFolderPath();
    ASSERT_TRUE(writeTestFile(QDir(root).filePath(QStringLiteral("in/pick.txt")), "picked"));
    ASSERT_TRUE(loadLocalPage());

    evaluateNow(QStringLiteral("call('copyFileAtTransferPath', {promiseId:'c1'})"));
    // Without a file path the request opens a picker and gets no reply yet, so the picker's
    // appearance is what can be waited for.
    ASSERT_TRUE(TestWait::until([&] { return bridge->filePicker() != nullptr; }));
    // A QPointer turns null when its object is destroyed, which is how the wait below notices that
    // the first picker is really gone.
    QPointer<QObject> first = bridge->filePicker();
    // A second request replaces the first: its promise is answered, its picker closed.
    post(QStringLiteral("copyFileAtTransferPath"), QStringLiteral("{promiseId:'c2'}"), QStringLiteral("c1"));
    EXPECT_EQ(bridge->replyFor(QStringLiteral("c1")), QStringLiteral("resolvePromise('c1',null,false,'Request replaced');"));
    ASSERT_TRUE(TestWait::until([&] { return !first; }));
    // From here on this is the picker of the second request. The sheet holds a stack of folder
    // screens, and topPickerOfSheet() gives the one in front.
    QObject *sheet = bridge->filePicker();
    OVFilePickerViewController *picker = OVFilePickerViewController::topPickerOfSheet(sheet);
    ASSERT_NE(picker, nullptr);
    // Into the folder, then the file, like a person would.
    auto tapRowNamed = [](OVFilePickerViewController *screen, const QString &name) {
        // The row is found by name, so the test does not depend on how the list is sorted. An
        // ASSERT in this lambda leaves the lambda only; the test then goes on and fails at a later
        // check.
        const QList<OVFileItem> &items = screen->documentFileItems();
        int row = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).name() == name)
                row = i;
        ASSERT_GE(row, 0) << name.toStdString();
        OVTableCell *cell = screen->tableView()->cellForRowAtIndexPath(OVIndexPath(0, row));
        ASSERT_NE(cell, nullptr);
        QWidget *viewport = screen->tableView()->viewport();
        // A finger meets the row where the list lays it out, a turn of the event loop after a reload.
        TestWait::until([&] {
            // Waits until the list and the cell agree: the index at the cell's centre must carry
            // this very cell at this very place. A click before that could meet a different row or
            // none.
            const QModelIndex index = screen->tableView()->indexAt(cell->geometry().center());
            return index.isValid() && screen->tableView()->indexWidget(index) == cell
                   && screen->tableView()->visualRect(index) == cell->geometry();
        });
        // The click goes to the viewport, so the cell's centre has to be converted to the
        // viewport's coordinates first.
        clickWidget(viewport, cell->mapTo(viewport, cell->rect().center()));
    };
    ASSERT_TRUE(TestWait::until([&] { return picker->isVisible(); }));
    tapRowNamed(picker, QStringLiteral("in"));
    // Opening a folder puts a new screen in front, so a change of the top picker shows that the
    // tap worked. The pointer must then be fetched again, as the old one still stands for the
    // parent folder.
    ASSERT_TRUE(TestWait::until([&] { return OVFilePickerViewController::topPickerOfSheet(sheet) != picker; }));
    picker = OVFilePickerViewController::topPickerOfSheet(sheet);
    ASSERT_TRUE(TestWait::until([&] { return picker->isVisible(); }));
    EXPECT_EQ(picker->currentFolderPath(), QDir(root).filePath(QStringLiteral("in")));
    tapRowNamed(picker, QStringLiteral("pick.txt"));
    ASSERT_TRUE(picker->doneButton()->isEnabled());
    auto *navigation = OVNavigationController::navigationControllerOf(picker);
    // The done button is a bar item, and the navigation controller supplies the widget that shows
    // it and can be clicked.
    clickWidget(navigation->widgetForBarButtonItem(picker->doneButton()));
    ASSERT_TRUE(TestWait::until([&] { return !bridge->replyFor(QStringLiteral("c2")).isEmpty(); }));
    EXPECT_EQ(bridge->replyFor(QStringLiteral("c2")), QStringLiteral("resolvePromise('c2',null,false, null);"));
    EXPECT_EQ(readTestFile(file(QStringLiteral("pick.txt"))), "picked");

    // Reading with the picker: an existing file answers at once; a missing one opens the picker
    // at the nearest folder, and a cancel answers an empty value.
    EXPECT_EQ(post(QStringLiteral("readFileContentAtTransferPath"), QStringLiteral("{promiseId:'r1',filePath:'in/pick.txt',withUserInteraction:true}"), QStringLiteral("r1")),
              QStringLiteral("resolvePromise('r1','%1',false, null);").arg(QString::fromLatin1(QByteArray("picked").toBase64())));
    // Neither deeper nor none.txt exists, so the picker has to go up from in/deeper to in, the
    // nearest folder that is there.
    evaluateNow(QStringLiteral("call('readFileContentAtTransferPath', {promiseId:'r2',filePath:'in/deeper/none.txt',withUserInteraction:true})"));
    ASSERT_TRUE(TestWait::until([&] { return bridge->filePicker() != nullptr; }));
    auto *inFolder = OVFilePickerViewController::topPickerOfSheet(bridge->filePicker());
    ASSERT_NE(inFolder, nullptr);
    EXPECT_EQ(inFolder->currentFolderPath(), QDir(root).filePath(QStringLiteral("in")));
    ASSERT_TRUE(TestWait::until([&] { return inFolder->isVisible(); }));
    clickWidget(OVNavigationController::navigationControllerOf(inFolder)->widgetForBarButtonItem(inFolder->pickerCancelButton()));
    ASSERT_TRUE(TestWait::until([&] { return !bridge->replyFor(QStringLiteral("r2")).isEmpty(); }));
    // A cancel gives an empty text without an error, so the page can tell it from a refused path,
    // which gets null and an error text.
    EXPECT_EQ(bridge->replyFor(QStringLiteral("r2")), QStringLiteral("resolvePromise('r2','',false, null);"));

    // Where no picker is installed the page still gets its answer, as for a cancel.
    OVTransferFilePicker::install(nullptr, nullptr);
    EXPECT_EQ(post(QStringLiteral("readFileContentAtTransferPath"), QStringLiteral("{promiseId:'r3',filePath:'in/none.txt',withUserInteraction:true}"), QStringLiteral("r3")),
              QStringLiteral("resolvePromise('r3','',false, null);"));
    EXPECT_EQ(bridge->filePicker(), nullptr);
}

TEST_F(BridgePageTest, PickerTakesTheDayAndNightThemes)
{
    const QString root = OVPathUtilities::applicationDocumentsFolderPath();
    ASSERT_TRUE(writeTestFile(QDir(root).filePath(QStringLiteral("Manuals/ops.pdf")), "x"));
    ASSERT_TRUE(writeTestFile(QDir(root).filePath(QStringLiteral("notes.txt")), "x"));
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    // Starts from a known theme, whatever an earlier test has left behind.
    manager->switchToDefaultTheme();
    auto *picker = new OVFilePickerViewController;
    picker->setCurrentFolderPath(root);
    OVNavigationController navigation(picker);
    navigation.resize(540, 620);
    navigation.show();
    // The folder Manuals and the file notes.txt make two items. They may come in later than the
    // window, and a picture of a list still empty would not show the rows in either theme.
    ASSERT_TRUE(TestWait::until([&] { return picker->documentFileItems().size() == 2; }));
    QMap<QString, QImage> shots;
    for (const QString &mode : {QStringLiteral("night"), QStringLiteral("day")}) {
        // Moves on only if the present mode is not the wanted one: for "night" in day mode, false
        // differs from true, so the theme changes; for "night" in night mode nothing happens. One
        // step of nextTheme() has to be enough to reach the other mode.
        if ((mode == QLatin1String("day")) != manager->isDayMode())
            manager->nextTheme();
        // Lets pending theme changes and layout run before the picture is taken.
        QCoreApplication::processEvents();
        const QImage image = navigation.grab().toImage();
        // Saving the pictures is optional and has no part in the result: without this variable
        // nothing is written.
        const QString shot = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!shot.isEmpty())
            image.save(QDir(shot).filePath(QStringLiteral("picker-%1.png").arg(mode)));
        shots.insert(mode, image);
    }
    // Shows only that the theme changes the look somewhere; which colours are used is not checked.
    EXPECT_NE(shots.value(QStringLiteral("day")), shots.value(QStringLiteral("night")));
}

TEST_F(BridgePageTest, RepliesForAReleasedWebViewAreDropped)
{
    ASSERT_TRUE(loadLocalPage());
    // The reverse of the order in TearDown(): the view goes first and the bridge lives on, so the
    // bridge has to notice that its view is gone.
    view.reset();
    EXPECT_EQ(bridge->webView(), nullptr);
    OVScriptMessage message;
    message.name = QStringLiteral("testPromiseResult");
    message.body = QVariantMap{{QStringLiteral("promiseId"), QStringLiteral("late")}};
    // With no page left to post, the messages are handed to the bridge directly. The second keeps
    // the body and changes only the name, so both replies carry the id 'late'.
    bridge->didReceiveScriptMessage(message);
    message.name = QStringLiteral("getPlatformInfo");
    bridge->didReceiveScriptMessage(message);
    // Gives anything put off to a later turn of the event loop the chance to run while the view is
    // already gone.
    TestWait::processEventsFor(50);
    // Both replies are still made and recorded; dropping them concerns only the delivery to the
    // page.
    EXPECT_EQ(bridge->replyCount(QStringLiteral("late")), 2);
}

} // namespace
