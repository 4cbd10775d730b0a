// The message viewer in the web engine, opened as a message row opens it: pushed onto the
// message centre's navigation controller with the message's page, clicked with mouse events.

#include "core/OVUtilities.h"
#include "model/Document.h"
#include "model/Message.h"
#include "model/MessageAttachment.h"
#include "model/OVPersistency.h"
#include "news/OVMessageDataModel.h"
#include "news/screens/OVMessageViewerViewController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "support/LocalHttpServer.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "webforms/bridge/OVWebBridgeHooks.h"

#include <QApplication>
#include <QPointer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Opens stored messages in the real viewer and checks the loaded page by running scripts in it.
// SetUp() replaces the app's link openers with recorders and shows a navigation controller on a
// plain root widget. message() saves a message, open() pushes its viewer and waits for the page,
// and evaluate() and click() then work inside that page. Where a link went is read from appLinks
// and externalLinks, and whether the viewer closed from viewerClosed(). A controller count of 1
// means only the root is left, 2 means a viewer is on top.
class MessageViewerScreen : public TestAppHomeFixture
{
protected:
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // Both hooks capture this fixture but sit in a shared object that outlives it, so
        // TearDown() has to empty them again.
        OVWebBridgeHooks::shared().openAppURL = [this](const QUrl &url) { appLinks.append(url); };
        OVWebBridgeHooks::shared().openExternalURL = [this](const QUrl &url) {
            externalLinks.append(url);
            return true;
        };
        centre = std::make_unique<OVNavigationController>(new QWidget);
        centre->resize(900, 700);
        centre->show();
    }
    void TearDown() override
    {
        // The viewer and its page go while the recorders are still installed; only then are the
        // hooks emptied and remaining events handled.
        centre.reset();
        OVWebBridgeHooks::shared().openAppURL = {};
        OVWebBridgeHooks::shared().openExternalURL = {};
        TestWait::processEventsFor(50);
        TestAppHomeFixture::TearDown();
    }
    // Text of type 1 is encoded to Base64 here, so callers pass readable markup; other types are
    // stored as given. Each attachment is a pair of type and guid. The message is saved at once,
    // and a failed save is reported but still returns it.
    static Message *message(int type, const QString &text, const QList<QPair<QString, QString>> &attachments = {})
    {
        Message *message = Message::insertMessageIntoContext(context());
        message->setType(type);
        message->setIsNew(true);
        message->setText(type == 1 ? OVUtilities::base64FromString(text) : text);
        for (const auto &[kind, guid] : attachments) {
            MessageAttachment *attachment = MessageAttachment::insertNewObjectInContext(context());
            attachment->setType(kind);
            attachment->setGuid(guid);
            message->addAttachmentsObject(attachment);
        }
        EXPECT_TRUE(context()->save());
        return message;
    }
    // Opens the message as its row does and waits for the page.
    void open(Message *shown)
    {
        OVMessageViewerRepresentableVC destination{shown, &model, QStringLiteral("Not all Attachments could not be loaded.")};
        viewer = destination.makeUIViewController();
        centre->pushViewController(viewer, false);
        // The web view does not exist right after the push, so it is awaited before its address is
        // read. A viewer that is deleted meanwhile makes the condition false instead of being
        // dereferenced.
        ASSERT_TRUE(TestWait::until([&] { return viewer && viewer->webView(); }, 10000));
        ASSERT_TRUE(TestWait::until([&] {
            // The view names the new address at once, while the blank page before it still answers.
            return viewer->webView()->url().scheme() == "data"
                && evaluate("document.URL.startsWith('data:') && document.readyState === 'complete' && !!document.body").toBool();
        }, 30000));
    }
    // Gives an invalid QVariant once the viewer is gone, which converts to false, 0 or an empty
    // string, so a polling wait goes on until its timeout.
    QVariant evaluate(const QString &script) { return viewer ? TestScreens::evaluateInPage(viewer->webView(), script) : QVariant(); }
    // A person's click on the element, once the page takes input.
    void click(const QString &selector) { ASSERT_TRUE(TestScreens::clickInPage(viewer->webView(), selector)); }
    // Popped and released (the test's waits run no event loop of their own, so the deferred
    // deletion is delivered here).
    static bool released(const QPointer<OVMessageViewerViewController> &screen)
    {
        return TestWait::until([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !screen;
        }, 15000);
    }
    // Waits for the deletion first and counts afterwards. Being popped is not enough: a viewer
    // that something still keeps alive gives false.
    bool viewerClosed() { return released(viewer) && centre->viewControllers().size() == 1; }

    // The viewer gets this object's address, so it must outlive the controller. Members are
    // destroyed in reverse order, which keeps it alive longer than centre.
    OVMessageDataModel model;
    std::unique_ptr<OVNavigationController> centre;
    QPointer<OVMessageViewerViewController> viewer;
    QList<QUrl> appLinks;
    QList<QUrl> externalLinks;
};

TEST_F(MessageViewerScreen, AStatusMessageShowsThemedAndItsDocumentLinkGoesToTheApp)
{
    Document *document = Document::insertNewObjectInContext(context());
    // The attachment's guid "doc-1" is matched with this file ID; the link itself is then built
    // from the file name.
    document->setFileID("doc-1");
    document->setDisplayName("FCOM");
    document->setFileName("FCOM 1.pdf");
    Message *shown = message(1, "<p id='body'>Gate 4</p>@3%", {{"document", "doc-1"}});
    open(shown);
    EXPECT_FALSE(shown->isNew().toBool());
    EXPECT_EQ(evaluate("getComputedStyle(document.body).fontSize").toString(), "28px");
    // The page's style element holds the theme's CSS without line breaks, so they are removed
    // before comparing. Only the start is compared, since more rules may follow.
    QString css = OVThemeManager::sharedThemeManager()->cssThemesString();
    css.remove('\n');
    EXPECT_TRUE(evaluate("document.head.querySelector('style').textContent").toString().startsWith(css));
    // The body contains no link of its own, so this one comes from the document attachment, and
    // the selector "a" below is unambiguous.
    EXPECT_EQ(evaluate("document.querySelectorAll('a').length").toInt(), 1);
    EXPECT_TRUE(viewer->closeButton());

    for (const bool night : {false, true}) {
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        themes->setCurrentTheme(night ? themes->nightTheme() : themes->dayTheme());
        OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("colorSchemaChanged"));
        TestWait::processEventsFor(400);
        centre->grab().save(QStringLiteral("/tmp/message-viewer-%1.png").arg(night ? "night" : "day"));
    }

    click("a");
    ASSERT_TRUE(viewerClosed());
    ASSERT_EQ(appLinks.size(), 1);
    // The address uses the file name with its space encoded as %20, not the display name "FCOM".
    EXPECT_EQ(appLinks.first(), QUrl("orvanta://documentation/viewer/FCOM%201.pdf?page=1"));
}

TEST_F(MessageViewerScreen, AWebLinkLoadsHereAMailLinkLeavesAndCloses)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.addRoute(LocalHttpRoute::exact("GET", "/notam").respond(LocalHttpResponse::text("<html><body>NOTAM</body></html>", "text/html")));
    open(message(1, QStringLiteral("<a id='web' href='%1'>NOTAM</a> <a id='mail' href='mailto:ops@example.test'>Ops</a>")
                        .arg(server.url("/notam").toString())));
    click("#web");
    // The address can change before the new page has content, so the text is awaited separately.
    ASSERT_TRUE(TestWait::until([&] { return viewer && viewer->webView()->url() == server.url("/notam"); }, 20000));
    ASSERT_TRUE(TestWait::until([&] { return evaluate("document.body && document.body.textContent").toString() == "NOTAM"; }, 20000));
    EXPECT_TRUE(appLinks.isEmpty());
    ASSERT_TRUE(viewer);
    // Back to the message's own page, the only one that holds the mail link.
    viewer->webView()->goBack();
    ASSERT_TRUE(TestWait::until([&] { return evaluate("!!document.querySelector('#mail')").toBool(); }, 20000));
    click("#mail");
    ASSERT_TRUE(viewerClosed());
    // Exactly one entry: the web link was loaded in the viewer and not handed to the external
    // opener.
    EXPECT_EQ(externalLinks, QList<QUrl>({QUrl("mailto:ops@example.test")}));
}

TEST_F(MessageViewerScreen, PageScriptsGetNoAppLinksNoFilesAndAPushTextNoScript)
{
    // A push text is text: its markup shows as it is written and its script never runs.
    open(message(0, "<script>window.ran = 1</script><b>Gate</b>"));
    // typeof gives the string "undefined" for a missing variable, where reading it directly could
    // raise an error.
    EXPECT_EQ(evaluate("typeof window.ran").toString(), "undefined");
    EXPECT_EQ(evaluate("document.body.textContent").toString(), "<script>window.ran = 1</script><b>Gate</b>");
    EXPECT_EQ(evaluate("document.querySelectorAll('b').length").toInt(), 0);
    viewer->closeAction();
    // The first viewer must be gone before open() pushes the next, or the controller count checked
    // further down would be 3 and not 2.
    ASSERT_TRUE(viewerClosed());

    // A status message's own script: an app link it makes is dropped and the viewer stays; a
    // file function gets the bridge's failure.
    open(message(1, "<script>window.replies = [];"
                    "window.resolvePromise = function (id, value, ok, error) { window.replies.push([id, value, ok]); };"
                    "</script><a id='file' href='file:///etc/hostname'>file</a>"));
    // The page's own resolvePromise records each reply as id, value and success flag, so the
    // failure arrives as ["r1",null,false]. The trailing true makes the script end in a plain
    // value.
    evaluate("window.webkit.messageHandlers.readDataFromFile.postMessage({promiseId: 'r1', fileName: 'x.txt'}); true");
    ASSERT_TRUE(TestWait::until([&] { return evaluate("window.replies.length").toInt() == 1; }, 15000));
    EXPECT_EQ(evaluate("JSON.stringify(window.replies[0])").toString(), "[\"r1\",null,false]");
    evaluate("window.location.href = 'orvanta://documentation/viewer/x.pdf?page=1'; true");
    // Nothing signals that a link was dropped, so the test waits a fixed time before checking that
    // nothing happened.
    TestWait::processEventsFor(500);
    EXPECT_TRUE(appLinks.isEmpty());
    // A file link clicked goes nowhere.
    click("#file");
    TestWait::processEventsFor(800);
    ASSERT_TRUE(viewer);
    // The root and the viewer are both still there, and the page is still the message's own data
    // address.
    EXPECT_EQ(centre->viewControllers().size(), 2);
    EXPECT_EQ(viewer->webView()->url().scheme(), "data");
    EXPECT_TRUE(evaluate("!!document.querySelector('#file')").toBool());
}

TEST_F(MessageViewerScreen, OtherTypesAndUndecodableBodiesShowAnEmptyViewer)
{
    Message *other = message(5, "Gate");
    Message *broken = message(1, QString());
    // Set directly because message() would encode this text into valid Base64. The context is
    // therefore saved a second time.
    broken->setText("not base64!");
    ASSERT_TRUE(context()->save());
    for (Message *shown : {other, broken}) {
        OVMessageViewerRepresentableVC destination{shown, &model, QString()};
        QPointer<OVMessageViewerViewController> empty = destination.makeUIViewController();
        EXPECT_FALSE(empty->htmlString());
        // The message is already read once the controller has been made, before it is pushed and
        // even though there is nothing to show.
        EXPECT_FALSE(shown->isNew().toBool());
        centre->pushViewController(empty, false);
        ASSERT_TRUE(TestWait::until([&] { return empty->webView() != nullptr; }, 10000));
        EXPECT_FALSE(empty->htmlString());
        empty->closeAction();
        // Uses released() and not viewerClosed(), which watches the fixture's viewer member; this
        // one is held by the local pointer.
        ASSERT_TRUE(released(empty));
    }
}

}
