// Uploads from a briefing page ("uploadFile", "uploadBriefing") against the fake operator server
// of both generations: the refusals, what reaches the server, the replies, and the faults (a
// server that fails or lies about what it received, a second upload while one runs, names that
// would leave the briefing's folder).

#include "BridgeTestSupport.h"
#include "briefings/BriefingSectionFixture.h"

#include "authentication/OVAuthenticationController.h"
#include "briefings/bridge/OVBriefingOrvantaHandlerJS20.h"
#include "briefings/model/BriefingPackage.h"
#include "platform/foundation/OVClock.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "preferences/OVPreferences.h"
#include "support/RecordingBriefingBridge.h"
#include "support/TestSignIn.h"
#include "support/TestWait.h"
#include "support/operator/OperatorBriefingService.h"
#include "support/operator/OperatorIdentityProvider.h"
#include "support/operator/OperatorServer.h"
#include "support/operator/OperatorUploadService.h"
#include "ui/OVActivityIndicatorView.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

} // namespace

// The tests drive the bridge with script messages and check both ends: the replies it records for
// the page and the requests the fake server receives. Sending only starts an upload; it finishes
// while the event loop runs, so a test has to wait for the reply before it looks at the server.
class BriefingPageUploadTest : public BriefingSectionFixture
{
protected:
    void SetUp() override
    {
        BriefingSectionFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        definition = expandedDefinition();
        briefing = briefingWithSections(QStringLiteral("H1"), definition);
        // The name is nine characters, "XY1_EDDF_", followed by a twelve-digit time stamp. The
        // package test cuts the new stamp out by that position, so both change together.
        briefing->setServerPath(QStringLiteral("Flights/XY1_EDDF_202403050600.eff"));
        // The id is part of the request path that attachmentUploads() looks for.
        briefing->setOvID(QStringLiteral("B-1"));
        section = sectionNamed(briefing, QStringLiteral("Notams"));
        ASSERT_TRUE(section);
        // A failed assertion in SetUp skips the test body, so the tests use the section, the
        // folder and the bridge without checking them again.
        ASSERT_TRUE(context->save());
        temporary = BriefingPackage::temporaryFolderPath(briefing);
        ASSERT_FALSE(temporary.isEmpty());
        bridge = std::make_unique<RecordingBriefingBridge>();
        bridge->setBriefingSection(section);
    }
    void TearDown() override
    {
        // The bridge goes first, while the server and the briefing still exist. The short run of
        // the event loop then lets calls that are still queued end before the base takes the model
        // down.
        bridge.reset();
        TestWait::processEventsFor(30);
        // The time source is static and would carry over into the next test.
        OVClock::setTimeSource({});
        BriefingSectionFixture::TearDown();
    }

    // Signs in against the fake identity provider. Preferences and session are shared instances,
    // so everything set here applies to a bridge that already exists.
    void secondGeneration()
    {
        OperatorServer::signInSecondGeneration();
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setIsKeycloakAuthEnabled(true);
        preferences->setKeycloakBaseURL(server.identityProvider().baseURL());
        preferences->setOAuthClientID(server.identityProvider().clientID());
        // The provider has to know the same user and password that the session gets below, because
        // the uploads carry a bearer token obtained with them.
        server.identityProvider().acceptUser(QStringLiteral("jdoe"), QStringLiteral("s3cret"));
        OVAuthenticationController *session = OVAuthenticationController::sharedAuthenticationController();
        session->setUser(QStringLiteral("jdoe"));
        session->setPassword(QStringLiteral("s3cret"));
    }
    void firstGeneration() { TestSignIn::signInFirstGeneration(OperatorServer::serverURL().toString()); }
    // The path belongs to a shared monitor and holds until the next call, so a test that depends
    // on it sets it itself.
    static void network(bool up) { OVNetworkPathMonitor::shared()->updatePath({up, false}); }

    // Returns just the replies that arrived during the call itself. A refusal is therefore in the
    // result, while an empty list means that the upload was accepted and its answer comes later
    // through replyTo().
    QStringList send(const QString &name, QVariantMap body, const QString &promise = QStringLiteral("p"))
    {
        // The body is a copy, so adding the promise leaves the caller's map, such as a row of the
        // refusal table, unchanged.
        body.insert(QStringLiteral("promiseId"), promise);
        const qsizetype before = bridge->replies.size();
        bridge->didReceiveScriptMessage(OVScriptMessage{name, QVariant(body), QUrl()});
        return bridge->replies.mid(before);
    }
    // The one reply to the promise, waited for.
    QString replyTo(const QString &promise, int timeoutMs = 15000)
    {
        // The closing quote and comma belong to the prefix, so promise "a" does not match a reply
        // to "ab".
        const QString prefix = QStringLiteral("resolvePromise('%1',").arg(promise);
        QString found;
        // Each pass goes through all recorded replies, so one that came before the wait is found
        // too. On a timeout the result is empty and the caller's comparison fails.
        TestWait::until([&] {
            for (const QString &reply : bridge->replies)
                if (reply.startsWith(prefix))
                    found = reply;
            return !found.isEmpty();
        }, timeoutMs);
        return found;
    }
    // The list covers the whole test, not just the latest upload, so the expected sizes grow from
    // step to step.
    QList<LocalHttpRequest> attachmentUploads()
    {
        return server.briefings().requests("POST", QStringLiteral("/briefings/B-1/attachments/new-file"));
    }
    // The file part of a multipart body: its file name and bytes.
    static QPair<QString, QByteArray> filePart(const QByteArray &body)
    {
        // Latin-1 turns each byte into exactly one character. The match offsets are therefore also
        // byte offsets into the body, even when the file part is a binary package.
        static const QRegularExpression name(QStringLiteral("name=\"file\"; filename=\"([^\"]*)\""));
        const QRegularExpressionMatch match = name.match(QString::fromLatin1(body));
        if (!match.hasMatch())
            return {};
        // The part's headers end with an empty line; the 4 steps over its "\r\n\r\n" to the first
        // byte of the file.
        const qsizetype start = body.indexOf("\r\n\r\n", match.capturedEnd()) + 4;
        // The file's bytes are expected to be followed by two line ends and the dashes of the next
        // boundary. A file containing that same sequence would be cut short here.
        const qsizetype end = body.indexOf("\r\n\r\n--", start);
        return {match.captured(1), body.mid(start, end - start)};
    }

    // The value of a text part of a multipart body.
    static QByteArray fieldValue(const QByteArray &body, const QByteArray &name)
    {
        // The line end straight after the quoted name keeps the file part out, since its header
        // continues with "; filename=".
        const qsizetype at = body.indexOf("name=\"" + name + "\"\r\n");
        // A marker rather than empty bytes, so that a part which is absent differs from one sent
        // with an empty value, as the empty upload type is.
        if (at < 0)
            return "<missing>";
        const qsizetype start = body.indexOf("\r\n\r\n", at) + 4;
        // For an empty value the next line end is at start itself, which gives length 0.
        return body.mid(start, body.indexOf("\r\n", start) - start);
    }

    // Being a member, the server outlives TearDown, and so also the bridge that is released there.
    OperatorServer server;
    BriefingDefinition *definition = nullptr;
    Briefing *briefing = nullptr;
    BriefingSection *section = nullptr;
    QString temporary;
    // Owned through a pointer so that a test can destroy the bridge in the middle of an upload.
    std::unique_ptr<RecordingBriefingBridge> bridge;
};

// Each row breaks one precondition and names the exact script the page gets back. The two handlers
// word similar refusals differently, so the texts cannot be shared between rows.
TEST_F(BriefingPageUploadTest, RefusalsStopBeforeAnythingIsShownOrSent)
{
    secondGeneration();
    ASSERT_TRUE(writeTestFile(QDir(temporary).filePath(QStringLiteral("attach.txt")), "data"));
    struct Case
    {
        const char *label;
        const char *handler;
        QVariantMap body;
        // Runs after the loop has restored the good state; left empty where the body alone causes
        // the refusal.
        std::function<void()> arrange;
        const char *reply;
    };
    const auto noBriefing = [this] { bridge->setBriefingSection(nullptr); };
    const auto noNetwork = [] { network(false); };
    // "uploadFile" is refused here only when the type is absent, whereas "uploadBriefing" also
    // refuses an empty one. In the last row a folder takes the package's name, so no file can be
    // read there.
    const Case cases[] = {
        {"no network, file", "uploadFile", {{"content", "x"}, {"type", "T"}}, noNetwork, "resolvePromise('p',false,false, 'No Internet connectivity');"},
        {"no network, briefing", "uploadBriefing", {{"type", "T"}}, noNetwork, "resolvePromise('p',false,false, 'No Internet connectivity');"},
        {"no type", "uploadFile", {{"content", "x"}}, {}, "resolvePromise('p',false,false, 'Upload type is not set');"},
        {"no briefing, file", "uploadFile", {{"content", "x"}, {"type", "T"}}, noBriefing, "resolvePromise('p',false,false, 'Briefing not set');"},
        {"no data", "uploadFile", {{"type", "T"}}, {}, "resolvePromise('p',false,false, 'No data for upload');"},
        {"missing file", "uploadFile", {{"fileName", "none.txt"}, {"type", "T"}}, {}, "resolvePromise('p',false,false, 'No data for upload');"},
        {"file outside the briefing", "uploadFile", {{"fileName", "../../../../settings.ini"}, {"type", "T"}}, {},
         "resolvePromise('p',false,false, 'No data for upload');"},
        {"absolute file", "uploadFile", {{"fileName", "/etc/hostname"}, {"type", "T"}}, {}, "resolvePromise('p',false,false, 'No data for upload');"},
        {"no briefing, package", "uploadBriefing", {{"type", "T"}}, noBriefing, "resolvePromise('p',false,false, 'No briefing set');"},
        {"no type, package", "uploadBriefing", {}, {}, "resolvePromise('p',false,false, 'Upload type cannot be empty');"},
        {"empty type, package", "uploadBriefing", {{"type", ""}}, {}, "resolvePromise('p',false,false, 'Upload type cannot be empty');"},
        {"no server path, no name", "uploadBriefing", {{"type", "T"}}, [this] { briefing->setServerPath(QString()); },
         "resolvePromise('p',false,false, 'Briefing has no server path');"},
        {"no server id, package", "uploadBriefing", {{"type", "T"}}, [this] { briefing->setOvID(QString()); },
         "resolvePromise('p',false,false, 'Briefing has no server id');"},
        {"no server id, file", "uploadFile", {{"content", "x"}, {"type", "T"}}, [this] { briefing->setOvID(QString()); },
         "resolvePromise('p',false,false, 'Briefing has no server id');"},
        {"unreadable package", "uploadBriefing", {{"type", "T"}}, [this] { QDir(temporary).mkpath(QStringLiteral("workingDir.zip/x")); },
         "resolvePromise('p',false,false, 'Cannot read compressed briefing');"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Everything a row may have changed is put back first: network, section, server path and
        // id. Without this a row could be refused for the reason of the row before it.
        network(true);
        bridge->setBriefingSection(section);
        briefing->setServerPath(QStringLiteral("Flights/XY1_EDDF_202403050600.eff"));
        briefing->setOvID(QStringLiteral("B-1"));
        if (c.arrange)
            c.arrange();
        // Comparing the whole list also catches a second reply to the same promise, and a reply
        // that comes only after the call.
        EXPECT_EQ(send(QString::fromLatin1(c.handler), c.body), QStringList{QString::fromLatin1(c.reply)});
        // No overlay has been created at all, which is stricter than the hidden one that remains
        // after a finished upload.
        EXPECT_FALSE(bridge->ovActivityIndicatorView());
        EXPECT_FALSE(bridge->isUploadRunning());
        // Removes the folder made by the unreadable package row; in the other rows there is
        // nothing to remove.
        QDir(QDir(temporary).filePath(QStringLiteral("workingDir.zip"))).removeRecursively();
    }
    // A request started by mistake needs the event loop to reach the server, so the loop runs
    // before the list is checked for being empty.
    TestWait::processEventsFor(100);
    EXPECT_TRUE(attachmentUploads().isEmpty());
    // A first-generation "uploadFile" without a network path is answered here, not by the base.
    firstGeneration();
    network(false);
    EXPECT_EQ(send(QStringLiteral("uploadFile"), {{"content", "x"}, {"type", "T"}}),
              QStringList{"resolvePromise('p',false,false, 'No Internet connectivity');"});
}

// Each upload is awaited before the next is sent, because a second one would be refused while the
// first runs.
TEST_F(BriefingPageUploadTest, SecondGenerationFileUploadsNameTheirPartAndAnswerWhenDone)
{
    secondGeneration();
    ASSERT_TRUE(writeTestFile(QDir(temporary).filePath(QStringLiteral("attach.txt")), "attached bytes"));

    // Content without any name: five bytes under "Unknown"; an empty type is accepted.
    EXPECT_TRUE(send(QStringLiteral("uploadFile"), {{"content", "hello"}, {"type", ""}}, QStringLiteral("a")).isEmpty());
    ASSERT_TRUE(bridge->ovActivityIndicatorView());
    // The event loop has not run since the send, so this is still the opening text, before any
    // progress report replaces it.
    EXPECT_EQ(bridge->ovActivityIndicatorView()->text().value_or(QString()), QStringLiteral("Uploading Unknown.."));
    EXPECT_EQ(replyTo(QStringLiteral("a")), QStringLiteral("resolvePromise('a', true, false, null);"));
    // Fatal on purpose: first() below needs an element.
    ASSERT_EQ(attachmentUploads().size(), 1);
    const LocalHttpRequest first = attachmentUploads().first();
    // Here the content travels as the plain text the page gave; the first generation's content
    // further down is Base64.
    EXPECT_EQ(filePart(first.body), qMakePair(QStringLiteral("Unknown"), QByteArray("hello")));
    EXPECT_EQ(fieldValue(first.body, "type"), QByteArray());
    EXPECT_EQ(fieldValue(first.body, "name"), QByteArray("Unknown"));
    // Only the scheme is compared, since the token is issued at run time.
    EXPECT_EQ(first.header("Authorization").left(7), QByteArray("Bearer "));
    // The overlay object stays after the upload and is merely hidden, which is why its text can
    // still be read at the end of this test.
    EXPECT_FALSE(bridge->ovActivityIndicatorView()->isShown());
    EXPECT_FALSE(bridge->isUploadRunning());

    // "fileName" names the upload and gives its bytes; "uploadFileName" wins over it.
    send(QStringLiteral("uploadFile"), {{"fileName", "attach.txt"}, {"type", "NOTE"}}, QStringLiteral("b"));
    EXPECT_EQ(replyTo(QStringLiteral("b")), QStringLiteral("resolvePromise('b', true, false, null);"));
    send(QStringLiteral("uploadFile"), {{"fileName", "attach.txt"}, {"uploadFileName", "renamed.txt"}, {"type", "NOTE"}}, QStringLiteral("c"));
    EXPECT_EQ(replyTo(QStringLiteral("c")), QStringLiteral("resolvePromise('c', true, false, null);"));
    const QList<LocalHttpRequest> uploads = attachmentUploads();
    ASSERT_EQ(uploads.size(), 3);
    // Index 0 is the upload for promise "a", so "b" is at 1 and "c" at 2.
    EXPECT_EQ(filePart(uploads.at(1).body), qMakePair(QStringLiteral("attach.txt"), QByteArray("attached bytes")));
    EXPECT_EQ(fieldValue(uploads.at(1).body, "type"), QByteArray("NOTE"));
    EXPECT_EQ(filePart(uploads.at(2).body).first, QStringLiteral("renamed.txt"));

    // The overlay follows the transfer: sent of expected, and the speed.
    send(QStringLiteral("uploadFile"), {{"content", QString(300 * 1024, QLatin1Char('x'))}, {"type", "T"}}, QStringLiteral("d"));
    EXPECT_EQ(replyTo(QStringLiteral("d")), QStringLiteral("resolvePromise('d', true, false, null);"));
    const QString text = bridge->ovActivityIndicatorView()->text().value_or(QString());
    // Amounts and speed depend on timing, so the pattern fixes just the wording around them. The
    // content is 300 * 1024 = 307200 bytes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Uploading .+ from .+\\. Upload speed: .+/sec$")).match(text).hasMatch()) << text.toStdString();
}

TEST_F(BriefingPageUploadTest, SecondGenerationFaultsReachThePageAndOneUploadRunsAtATime)
{
    secondGeneration();
    // A second upload while one runs is refused; the first still ends.
    send(QStringLiteral("uploadFile"), {{"content", "one"}, {"type", "T"}}, QStringLiteral("a"));
    // Nothing runs the event loop between the two sends, so the first upload cannot have ended yet
    // and the refusal does not depend on timing.
    EXPECT_EQ(send(QStringLiteral("uploadFile"), {{"content", "two"}, {"type", "T"}}, QStringLiteral("b")),
              QStringList{"resolvePromise('b',false,false, 'Upload already running');"});
    // Both handlers share one running flag, so a file upload blocks a package upload as well.
    EXPECT_EQ(send(QStringLiteral("uploadBriefing"), {{"type", "T"}}, QStringLiteral("c")),
              QStringList{"resolvePromise('c',false,false, 'Upload already running');"});
    EXPECT_EQ(replyTo(QStringLiteral("a")), QStringLiteral("resolvePromise('a', true, false, null);"));

    // The server fails: the description and the reason, each escaped, reach the page.
    server.briefings().answer("POST", QStringLiteral("/briefings/[^/]+/attachments/new-file"), LocalHttpResponse::withStatus(500, "broken"), 1);
    send(QStringLiteral("uploadFile"), {{"content", "three"}, {"type", "T"}}, QStringLiteral("d"));
    const QString failed = replyTo(QStringLiteral("d"));
    EXPECT_TRUE(failed.startsWith(QStringLiteral("resolvePromise('d', false, false, '"))) << failed.toStdString();
    // Only letters, digits and underscores may stand on either side of the single space. A quote
    // from an error text would otherwise end the script's string early.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^resolvePromise\\('d', false, false, '[A-Za-z0-9_]* [A-Za-z0-9_]*'\\);$")).match(failed).hasMatch())
        << failed.toStdString();
    // A failure has to clear the flag too; the next send relies on it.
    EXPECT_FALSE(bridge->isUploadRunning());

    // The bridge goes while an upload runs: nothing is answered afterwards, nothing crashes.
    send(QStringLiteral("uploadFile"), {{"content", "four"}, {"type", "T"}}, QStringLiteral("e"));
    // From here the pointer is empty and must not be used; the reset in TearDown then does
    // nothing. Callbacks of the abandoned upload get their chance during the wait below.
    bridge.reset();
    TestWait::processEventsFor(300);
}

TEST_F(BriefingPageUploadTest, SecondGenerationBriefingUploadSendsThePackageUnderTheTimeStampedName)
{
    secondGeneration();
    // Taken before the send and in UTC, so it is a lower bound for the stamp in the uploaded name.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // An empty "uploadFileName" counts as none, so the name is built from the server path.
    send(QStringLiteral("uploadBriefing"), {{"type", "BRIEFING"}, {"uploadFileName", ""}}, QStringLiteral("a"));
    EXPECT_EQ(replyTo(QStringLiteral("a")), QStringLiteral("resolvePromise('a', true, false, null);"));
    const QString package = QDir(temporary).filePath(QStringLiteral("workingDir.zip"));
    ASSERT_TRUE(QFileInfo(package).isFile()); // it stays after the upload
    ASSERT_EQ(attachmentUploads().size(), 1);
    const auto part = filePart(attachmentUploads().first().body);
    EXPECT_EQ(part.second, readTestFile(package));
    // The server path's name less its old time stamp, with the time of the upload.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^XY1_EDDF_\\d{12}\\.eff$")).match(part.first).hasMatch()) << part.first.toStdString();
    // Skips the nine characters of "XY1_EDDF_" and takes the twelve digits. With a fixed width and
    // the year first, text order is time order. Equality is allowed because the upload may fall
    // into the same minute, and the old stamp 202403050600 would fail.
    EXPECT_GE(part.first.mid(9, 12), before.toString(QStringLiteral("yyyyMMddHHmm")));

    // A finalised briefing is uploaded like an active one, under the page's name when it gives one.
    briefing->setState(BriefingState::Finalized);
    send(QStringLiteral("uploadBriefing"), {{"type", "BRIEFING"}, {"uploadFileName", "mine.eff"}}, QStringLiteral("b"));
    EXPECT_EQ(replyTo(QStringLiteral("b")), QStringLiteral("resolvePromise('b', true, false, null);"));
    ASSERT_EQ(attachmentUploads().size(), 2);
    EXPECT_EQ(filePart(attachmentUploads().at(1).body).first, QStringLiteral("mine.eff"));
}

// First-generation uploads arrive at the server's upload service, not at the attachment path, so
// they are read from server.uploads().
TEST_F(BriefingPageUploadTest, FirstGenerationUploadsRunWithoutBlockingAndCheckTheServersDigest)
{
    firstGeneration();
    network(true);
    // The package: answered later, from the event loop.
    EXPECT_TRUE(send(QStringLiteral("uploadBriefing"), {{"type", "BRIEFING"}}, QStringLiteral("a")).isEmpty());
    // The flag is set before send() returns, although no reply exists yet; the refusal below
    // depends on that.
    EXPECT_TRUE(bridge->isUploadRunning());
    EXPECT_EQ(send(QStringLiteral("uploadBriefing"), {{"type", "BRIEFING"}}, QStringLiteral("b")),
              QStringList{"resolvePromise('b',false,false, 'Upload already running');"});
    EXPECT_EQ(replyTo(QStringLiteral("a")), QStringLiteral("resolvePromise('a', true, false, null);"));
    QList<OperatorUploadService::Upload> uploads = server.uploads().uploads();
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads.first().type, QStringLiteral("BRIEFING"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^XY1_EDDF_\\d{12}\\.eff$")).match(uploads.first().fileName).hasMatch());
    EXPECT_EQ(uploads.first().body, readTestFile(QDir(temporary).filePath(QStringLiteral("workingDir.zip"))));

    // "uploadFile" of the base: Base64 content, then a file of the briefing's folder.
    std::optional<std::optional<OVError>> outcome;
    // The outer optional tells whether the callback has run, the inner one whether it brought an
    // error. Success is thus an outer value holding an empty inner one.
    bridge->uploadFileAsynchronously(QString(), QStringLiteral("hello.txt"), QStringLiteral("aGVsbG8="), QStringLiteral("T"),
                                     [&outcome](const std::optional<OVError> &error) { outcome = error; });
    ASSERT_TRUE(TestWait::until([&] { return outcome.has_value(); }, 15000));
    EXPECT_FALSE(outcome->has_value());
    uploads = server.uploads().uploads();
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(uploads.at(1).body, QByteArray("hello"));
    EXPECT_EQ(uploads.at(1).fileName, QStringLiteral("hello.txt"));
    // A name leaving the briefing's folder sends nothing.
    outcome.reset();
    // There is no wait after this call: the refusal has to reach the callback before the call
    // returns. The outcome was emptied first, so the earlier success cannot be mistaken for it.
    bridge->uploadFileAsynchronously(QStringLiteral("../../x.txt"), QString(), QVariant(), QStringLiteral("T"),
                                     [&outcome](const std::optional<OVError> &error) { outcome = error; });
    ASSERT_TRUE(outcome.has_value() && outcome->has_value());
    EXPECT_EQ((*outcome)->text(), QStringLiteral("Unknown file data format"));

    // A server that confirms other bytes than it was sent, and one that fails.
    server.uploads().answer(LocalHttpResponse::text("0123456789abcdef0123456789abcdef"), 1);
    send(QStringLiteral("uploadBriefing"), {{"type", "BRIEFING"}, {"uploadFileName", "x.eff"}}, QStringLiteral("c"));
    // The description and the reason, each escaped, follow each other directly.
    EXPECT_EQ(replyTo(QStringLiteral("c")).left(48), QStringLiteral("resolvePromise('c',false,false, 'ErrorCheck_sum_"));
    server.uploads().answer(LocalHttpResponse::withStatus(503), 1);
    send(QStringLiteral("uploadBriefing"), {{"type", "BRIEFING"}, {"uploadFileName", "x.eff"}}, QStringLiteral("d"));
    EXPECT_TRUE(replyTo(QStringLiteral("d")).startsWith(QStringLiteral("resolvePromise('d',false,false, '")));
    // Both failures must leave the bridge ready for another upload, with the overlay hidden.
    EXPECT_FALSE(bridge->isUploadRunning());
    EXPECT_FALSE(bridge->ovActivityIndicatorView()->isShown());
}

TEST(BriefingPageUploadSpeedTest, SpeedIsTheBytesOfAReportOverTheTimeSinceThePreviousOne)
{
    // Fixed times make the result independent of the clock.
    const QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const struct
    {
        qint64 bytes;
        // Milliseconds from the previous report to this one; negative when the clock went back.
        int afterMs;
        qint64 speed;
    } cases[] = {
        {1000, 500, 2000}, // N bytes half a second after the start: 2N per second
        {1000, 0, 0},      // in the same instant as the previous report
        {1000, -10, 0},    // a clock that went back
        {999, 1000, 999},
        {10, 3000, 3},     // truncated, not rounded
    };
    // The arguments are the bytes, the previous report's time and this report's time. For example,
    // 10 bytes in 3000 ms are 10 * 1000 / 3000 = 3.33, given as 3. An interval of zero or less
    // gives 0 instead of a division by zero or a negative speed.
    for (const auto &c : cases)
        EXPECT_EQ(OVBriefingOrvantaHandlerJS20::uploadSpeed(c.bytes, start, start.addMSecs(c.afterMs)), c.speed) << c.bytes << " " << c.afterMs;
    // An invalid time stands for no previous report, and the speed is then 0.
    EXPECT_EQ(OVBriefingOrvantaHandlerJS20::uploadSpeed(1000, QDateTime(), start), 0);
}
