// The device functions a page of the web page screen reaches through its bridge: mail with
// attachments, the QR code reader and the upload to the server, each against real parts (the
// message file read back by python3's email package, a qrencode picture, a loopback server).

#include "BridgeTestSupport.h"

#include "core/OVDataExtensions.h"
#include "preferences/OVMailComposer.h"
#include "preferences/OVPreferences.h"
#include "support/TestScreens.h"
#include "support/LocalHttpServer.h"
#include "ui/OVActivityIndicatorView.h"
#include "support/TestWait.h"
#include "webforms/screens/OVWebFormOrvantaHandlerJS.h"
#include "webforms/screens/OVWebFormViewController.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <atomic>
#include <gtest/gtest.h>

namespace {

// Stands in for a real form page. The bridge answers by calling the page's resolvePromise, which
// here just appends the answer to window.__replies for replyFor() to find. call() posts to a
// native handler by name and returns true, so that the evaluated script has a simple result.
const char *kDevicePageHTML = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>
window.__replies = [];
function resolvePromise(id, value, isBase64, error) {
  window.__replies.push({ id: id, value: value, b64: isBase64, error: error });
}
function call(name, body) { window.webkit.messageHandlers[name].postMessage(body); return true; }
</script></head><body><p>device page</p></body></html>
)HTML";

// Each test starts with the device page loaded from the working folder and the bridge at hand.
// Requests go in through call() and answers are read back out of the page, so both directions of
// the bridge are used.
class WebPageDeviceTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // Starts no mail program and reports false; the tests read the message file instead. The
        // launcher is set for the whole process, hence the reset in TearDown().
        OVMailComposer::setLauncher([](const QString &, const QStringList &) { return false; });
        working = QDir(homePath()).filePath(QStringLiteral("Library/forms"));
        ASSERT_TRUE(writeTestFile(QDir(working).filePath(QStringLiteral("index.html")), kDevicePageHTML));
        screen = std::make_unique<OVWebFormViewController>();
        screen->resize(500, 400);
        screen->show();
        ASSERT_TRUE(screen->webView());
        bool finished = false;
        bool ok = false;
        screen->webView()->setLoadFinishedHandler([&](bool success) {
            finished = true;
            ok = success;
            screen->didFinishNavigation();
        });
        screen->loadWithUrl(QUrl::fromLocalFile(QDir(working).filePath(QStringLiteral("index.html"))));
        ASSERT_TRUE(TestWait::until([&] { return finished; }, 20000));
        ASSERT_TRUE(ok);
        // The handler refers to the two local flags, so it has to be taken off before SetUp()
        // returns and they are gone.
        screen->webView()->setLoadFinishedHandler({});
        // Borrowed from the screen, not owned: the pointer must not be used after the screen is
        // reset.
        bridge = dynamic_cast<OVWebFormOrvantaHandlerJS *>(screen->orvantaHandlerJS());
        ASSERT_TRUE(bridge);
    }
    void TearDown() override
    {
        screen.reset();
        OVMailComposer::resetLauncher();
        TestAppHomeFixture::TearDown();
    }

    QVariant evaluateNow(const QString &script) { return TestScreens::evaluateInPage(screen->webView(), script); }
    // Posts from the page and waits for the page's resolvePromise of that id.
    QJsonObject callAndWait(const QString &name, const QString &bodyJS, const QString &id, int timeoutMs = 20000)
    {
        evaluateNow(QStringLiteral("call('%1', %2)").arg(name, bodyJS));
        return replyFor(id, timeoutMs);
    }
    // Asks the page again and again, since the answer arrives whenever the native side is done.
    // Replies stay in the list and the first match wins, so an id must not be used twice in a
    // test. After the timeout the object is empty, which callers check before reading fields.
    QJsonObject replyFor(const QString &id, int timeoutMs = 20000)
    {
        QJsonObject found;
        TestWait::until([&] {
            const QJsonArray replies = QJsonDocument::fromJson(evaluateNow(QStringLiteral("JSON.stringify(window.__replies)")).toString().toUtf8()).array();
            for (const QJsonValue &value : replies) {
                if (value.toObject().value(QStringLiteral("id")).toString() == id) {
                    found = value.toObject();
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return found;
    }
    // Searches the subfolders too; comparing the count before and after shows whether a message
    // was written.
    QStringList messageFiles() const
    {
        QStringList files;
        QDirIterator it(OVMailComposer::mailFolderPath(), {QStringLiteral("*.eml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    std::unique_ptr<OVWebFormViewController> screen;
    OVWebFormOrvantaHandlerJS *bridge = nullptr;
    QString working;
};

// What python3's email package reads from the message file.
QJsonObject parsedMessage(const QString &path)
{
    const QString script = QStringLiteral(R"PY(
import email, email.policy, hashlib, json, sys
message = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
parts = []
body = None
for part in message.walk():
    if part.get_content_maintype() == 'multipart':
        continue
    if part.get_filename():
        parts.append({'name': part.get_filename(), 'type': part.get_content_type(), 'md5': hashlib.md5(part.get_payload(decode=True)).hexdigest()})
    elif body is None:
        body = part.get_content()
print(json.dumps({'to': message['To'], 'cc': message['Cc'], 'bcc': message['Bcc'], 'subject': message['Subject'], 'body': body, 'attachments': parts}))
)PY");
    QProcess python;
    // Script and path are passed as separate arguments without a shell, so neither needs quoting.
    // A timeout or unreadable output gives an empty object, on which the caller's comparisons
    // fail.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    if (!python.waitForFinished(20000))
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

TEST_F(WebPageDeviceTest, ComposeEmailWritesAMessageWithRecipientsByPrefixAndAttachments)
{
    const QByteArray pdf = "%PDF-1.4 not really a pdf";
    const QByteArray notes = "crew notes\n";
    ASSERT_TRUE(writeTestFile(QDir(working).filePath(QStringLiteral("report.pdf")), pdf));
    ASSERT_TRUE(writeTestFile(QDir(working).filePath(QStringLiteral("notes.txt")), notes));

    // The prefix counts in either case and only with its colon: "BCC:hidden@..." goes to Bcc and
    // "Cc:copy@..." to Cc, both without the prefix, while "bccfirst@..." merely begins with the
    // letters and stays in To.
    const QJsonObject reply = callAndWait(
        QStringLiteral("composeEmail"),
        QStringLiteral("{promiseId:'mail', recipients:['ops@example.test','BCC:hidden@example.test','Cc:copy@example.test','bccfirst@example.test'],"
                       " subject:'Flight 12', body:'Fuel figures attached.',"
                       " attachments:{'report.pdf':'application/pdf','notes.txt':'text/plain'}}"),
        QStringLiteral("mail"));
    ASSERT_FALSE(reply.isEmpty());
    // isNull() is true for an explicit null and not for a missing key, so the bridge has to pass
    // null as the error on success.
    EXPECT_TRUE(reply.value(QStringLiteral("error")).isNull()) << reply.value(QStringLiteral("error")).toString().toStdString();
    ASSERT_FALSE(bridge->lastMessagePath().isEmpty());

    const QJsonObject message = parsedMessage(bridge->lastMessagePath());
    EXPECT_EQ(message.value(QStringLiteral("to")).toString(), QStringLiteral("ops@example.test, bccfirst@example.test"));
    EXPECT_EQ(message.value(QStringLiteral("cc")).toString(), QStringLiteral("copy@example.test"));
    EXPECT_EQ(message.value(QStringLiteral("bcc")).toString(), QStringLiteral("hidden@example.test"));
    EXPECT_EQ(message.value(QStringLiteral("subject")).toString(), QStringLiteral("Flight 12"));
    EXPECT_EQ(message.value(QStringLiteral("body")).toString(), QStringLiteral("Fuel figures attached."));
    // Keyed by name, so the order of the attachments in the message does not matter.
    QMap<QString, QPair<QString, QString>> attachments;
    for (const QJsonValue &part : message.value(QStringLiteral("attachments")).toArray())
        attachments.insert(part[QStringLiteral("name")].toString(), {part[QStringLiteral("type")].toString(), part[QStringLiteral("md5")].toString()});
    EXPECT_EQ(attachments.value(QStringLiteral("report.pdf")), qMakePair(QStringLiteral("application/pdf"), OVDataExtensions::md5HexString(pdf)));
    EXPECT_EQ(attachments.value(QStringLiteral("notes.txt")), qMakePair(QStringLiteral("text/plain"), OVDataExtensions::md5HexString(notes)));

    // An attachment without a MIME type, a missing one, or one outside the working folder: no
    // message is written and the page hears why.
    const int written = messageFiles().size();
    // The file really exists, so the third case is refused for where it lies and not because it is
    // missing.
    ASSERT_TRUE(writeTestFile(QDir(homePath()).filePath(QStringLiteral("Library/secret.txt")), "secret"));
    const QStringList failing = {QStringLiteral("{'notes.txt':''}"), QStringLiteral("{'missing.txt':'text/plain'}"),
                                 QStringLiteral("{'../secret.txt':'text/plain'}")};
    for (int i = 0; i < failing.size(); ++i) {
        SCOPED_TRACE(failing.at(i).toStdString());
        // A new id for each round, bad0 to bad2; with one id for all, replyFor() would return the
        // first refusal again.
        const QString id = QStringLiteral("bad%1").arg(i);
        const QJsonObject refused = callAndWait(QStringLiteral("composeEmail"),
                                                QStringLiteral("{promiseId:'%1', recipients:['ops@example.test'], attachments:%2}").arg(id, failing.at(i)), id);
        EXPECT_EQ(refused.value(QStringLiteral("error")).toString(), QStringLiteral("Could not compose email: Cannot attach file"));
    }
    EXPECT_EQ(messageFiles().size(), written);
}

TEST_F(WebPageDeviceTest, QRCodePictureResolvesThePromiseAndCancelResolvesNothing)
{
    const QString picture = QDir(homePath()).filePath(QStringLiteral("code.png"));
    // The apostrophe would end a single-quoted JavaScript string if the text were passed on as it
    // is; the answer is expected in Base64, marked by b64.
    const QString text = QStringLiteral("ORV-QR-42 it's");
    QProcess qrencode;
    qrencode.start(QStringLiteral("qrencode"), {QStringLiteral("-o"), picture, QStringLiteral("-s"), QStringLiteral("8"), text});
    ASSERT_TRUE(qrencode.waitForFinished(20000));
    ASSERT_EQ(qrencode.exitCode(), 0);

    // As a person: the picker opens, the file's name is typed and the choice confirmed.
    auto chooseInReader = [this](const QString &path) {
        QFileDialog *picker = nullptr;
        if (!TestWait::until([&] {
                picker = bridge->qrCodeReaderWrapper() ? qobject_cast<QFileDialog *>(bridge->qrCodeReaderWrapper()->qrCoderReader()) : nullptr;
                return picker && picker->isVisible();
            }, 20000))
            return false;
        if (path.isEmpty()) {
            for (QPushButton *button : picker->findChild<QDialogButtonBox *>()->findChildren<QPushButton *>()) {
                if (picker->findChild<QDialogButtonBox *>()->buttonRole(button) == QDialogButtonBox::RejectRole) {
                    clickWidget(button);
                    return true;
                }
            }
            return false;
        }
        auto *field = picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!field)
            return false;
        field->setFocus();
        field->setText(path);
        pressKey(field, Qt::Key_Return);
        return true;
    };

    // Posted without waiting for the reply: that comes only after the picker has been answered,
    // which is the next step here.
    evaluateNow(QStringLiteral("call('startQRCodeReader', {promiseId:'qr1'})"));
    ASSERT_TRUE(chooseInReader(picture));
    const QJsonObject scanned = replyFor(QStringLiteral("qr1"));
    ASSERT_FALSE(scanned.isEmpty());
    EXPECT_EQ(scanned.value(QStringLiteral("value")).toString(), QString::fromLatin1(text.toUtf8().toBase64()));
    EXPECT_TRUE(scanned.value(QStringLiteral("b64")).toBool());
    EXPECT_FALSE(bridge->qrCodeReaderWrapper()->qrCoderReader()->isVisible());

    evaluateNow(QStringLiteral("call('startQRCodeReader', {promiseId:'qr2'})"));
    ASSERT_TRUE(chooseInReader(QString()));
    const QJsonObject cancelled = replyFor(QStringLiteral("qr2"));
    // A cancel is still answered, with a null value and b64 false, so the page is not left waiting
    // for its promise.
    ASSERT_FALSE(cancelled.isEmpty());
    EXPECT_TRUE(cancelled.value(QStringLiteral("value")).isNull());
    EXPECT_FALSE(cancelled.value(QStringLiteral("b64")).toBool());
}

TEST_F(WebPageDeviceTest, UploadNeedsA2xxAnswerNamingTheDigestAndNeverBlocksThePage)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    // The upload address is built from this URL, so it has to be set before the path for the route
    // is read.
    OVPreferences::sharedInstance()->setLastValidServerUrl(server.url().toString());
    const QString putPath = OVPreferences::sharedInstance()->putDataAbsoluteUrl().path();
    enum Answer { UpperDigest, OtherDigest, OK, ServerError };
    // Atomic, so that the test can change the answer between cases even if the server's handler
    // runs on another thread.
    std::atomic<int> answer{UpperDigest};
    server.on("PUT", putPath, [&answer](const LocalHttpRequest &request) {
        const QByteArray digest = QCryptographicHash::hash(request.body, QCryptographicHash::Md5).toHex();
        switch (answer.load()) {
        case UpperDigest:
            // Capitals check that the digests are compared without regard to case. The delay keeps
            // the reply back long enough to look at the page in between.
            return LocalHttpResponse::text(digest.toUpper()).withDelay(300);
        case OtherDigest:
            return LocalHttpResponse::text(QCryptographicHash::hash("other", QCryptographicHash::Md5).toHex());
        case OK:
            return LocalHttpResponse::text("OK");
        default:
            // The right digest comes with a failing status, so it is the status that has to make
            // the upload fail.
            return LocalHttpResponse::withStatus(500, digest);
        }
    });
    const QByteArray file(3 * 1024 * 1024, 'f');
    ASSERT_TRUE(writeTestFile(QDir(working).filePath(QStringLiteral("form.xml")), file));

    struct Case
    {
        const char *name;
        Answer answer;
        QString body;
        QByteArray sent;     // what the server must have received; empty: no request
        QString error;       // part of the page's error; empty: success
    };
    // With content given, that is sent and not a file: "AAECAw==" is decoded to the four bytes 0 1
    // 2 3, while text with spaces and a comma is no Base64 and goes out as it stands. The byte
    // array needs its length of 4, as its first byte is zero and would end a C string.
    const std::vector<Case> cases = {
        {"file of the working folder, digest in capitals", UpperDigest, QStringLiteral("fileName:'form.xml', uploadFileName:'up.xml'"), file, QString()},
        {"Base64 content", UpperDigest, QStringLiteral("fileName:'x', content:'AAECAw=='"), QByteArray("\x00\x01\x02\x03", 4), QString()},
        {"plain text content", UpperDigest, QStringLiteral("fileName:'x', content:'not base64, plain text'"), "not base64, plain text", QString()},
        {"another digest", OtherDigest, QStringLiteral("fileName:'form.xml'"), file, QStringLiteral("Check sum error")},
        {"OK only", OK, QStringLiteral("fileName:'form.xml'"), file, QStringLiteral("Check sum error")},
        {"server error", ServerError, QStringLiteral("fileName:'form.xml'"), file, QStringLiteral("Could not upload file")},
        {"file outside the folder", UpperDigest, QStringLiteral("fileName:'../index.html'"), QByteArray(), QStringLiteral("Unknown file data format")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        server.clearRequests();
        const QString id = QStringLiteral("up%1").arg(n++);
        evaluateNow(QStringLiteral("call('uploadFile', {promiseId:'%1', type:'EReport', %2})").arg(id, c.body));
        if (c.answer == UpperDigest && !c.sent.isEmpty()) {
            // The page goes on while the server takes its time.
            EXPECT_EQ(evaluateNow(QStringLiteral("window.__replies.length + 40")).toInt(), 40 + n - 1);
        }
        const QJsonObject reply = replyFor(id);
        ASSERT_FALSE(reply.isEmpty());
        if (c.error.isEmpty())
            EXPECT_TRUE(reply.value(QStringLiteral("error")).isNull()) << reply.value(QStringLiteral("error")).toString().toStdString();
        else
            EXPECT_TRUE(reply.value(QStringLiteral("error")).toString().replace('_', ' ').contains(c.error))
                << reply.value(QStringLiteral("error")).toString().toStdString();
        if (c.sent.isEmpty()) {
            EXPECT_EQ(server.requestCount(), 0);
        } else {
            // Exactly one request, so a refused upload is not repeated by itself.
            ASSERT_EQ(server.requestCount(), 1);
            EXPECT_EQ(server.lastRequest().body, c.sent);
            EXPECT_EQ(server.lastRequest().header("PutType"), QByteArray("EReport"));
        }
        EXPECT_FALSE(bridge->ovActivityIndicatorView() && bridge->ovActivityIndicatorView()->isShown());
        // The first case is the one with an uploadFileName: form.xml is read from disk, but the
        // server is told up.xml.
        if (n == 1) {
            EXPECT_EQ(server.lastRequest().header("FileName"), QByteArray("up.xml"));
            EXPECT_GT(bridge->highestUploadProgress(), 0.f);
        }
        EXPECT_LE(bridge->highestUploadProgress(), 0.9f);
    }

    // No server to reach.
    server.stop();
    // The preferences still hold the address of the stopped server, so the upload runs into a
    // closed port. The longer limit leaves the network layer time to give up; the page has to get
    // an answer even then.
    const QJsonObject unreachable = callAndWait(QStringLiteral("uploadFile"), QStringLiteral("{promiseId:'gone', type:'EReport', fileName:'form.xml'}"),
                                                QStringLiteral("gone"), 60000);
    ASSERT_FALSE(unreachable.isEmpty());
    EXPECT_FALSE(unreachable.value(QStringLiteral("error")).isNull());
}
