// The log upload against the fake operator server: the two requests per file, what they carry,
// the first error kept, the report only after every file is done, and nothing deleted.

#include "SettingsFixture.h"

#include "authentication/OVAuthenticationController.h"
#include "diagnostics/metadata/OVLogFileUploader.h"
#include "diagnostics/screens/InformationViewController.h"
#include "support/operator/OperatorServer.h"
#include "ui/OVAlertController.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

namespace {

// Holds what the completion handler reported. The handler may run on another thread than the
// waiting test, so the count is atomic and the error is written under the lock.
struct UploadOutcome
{
    QAtomicInt calls;
    QMutex lock;
    // Empty after a report without failure; it means something only once calls is above zero.
    std::optional<OVError> error;
};

}

class LogFileUploaderTest : public SettingsFixture
{
protected:
    // The server address, tenant, token and user are stored before the shared session is fetched,
    // so that they are in place when it is first used.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
        preferences()->setTenant(server->tenant());
        preferences()->setAccessToken(QStringLiteral("tok-secret-42"));
        preferences()->setSignedInUser(QStringLiteral("pilot1"));
        // The session the request builder and the transfers take the tenant and token from.
        OVAuthenticationController::sharedAuthenticationController();
        // Uploads take their time stamp from this clock: 2025-01-31 09:05:07 UTC becomes
        // 250131090507 in each linked name.
        OVLogFileUploader::setClock([] { return QDateTime(QDate(2025, 1, 31), QTime(9, 5, 7), Qt::UTC); });
    }
    void TearDown() override
    {
        // The session the request builder and the transfers take the tenant and token from.
        OVAuthenticationController::sharedAuthenticationController();
        // The clock is static and would otherwise stay fixed for the tests that follow.
        OVLogFileUploader::setClock(nullptr);
        // Stopped here by hand, because as a member it would be destroyed only after the base
        // class has cleaned up.
        server.reset();
        SettingsFixture::TearDown();
    }

    QString host() const { return server->serviceHost(QStringLiteral("systemfile")); }

    // Answers every upload with a new guid ("guid-1", ...), and every link with 201.
    void answerAll()
    {
        // The route's handler outlives this method, so it shares ownership of the counter.
        // fetchAndAddOrdered returns the value before the addition, hence the + 1 that makes the
        // first guid "guid-1".
        auto counter = std::make_shared<QAtomicInt>(0);
        server->http().addRoute(LocalHttpRoute::exact("POST", "/file-upload").onHost(host()).handle([counter](const LocalHttpRequest &) {
            return LocalHttpResponse::json(QStringLiteral(R"({"guid":"guid-%1"})").arg(counter->fetchAndAddOrdered(1) + 1).toUtf8());
        }));
        server->http().addRoute(LocalHttpRoute::exact("POST", "/debug-files/linked-file").onHost(host())
                                    .respond(LocalHttpResponse::json(QByteArray("{}"), 201)));
    }

    // Starts the upload and waits up to 15 seconds for its report. The handler shares ownership of
    // the outcome, so a report that comes after the wait has ended still writes to valid memory.
    std::shared_ptr<UploadOutcome> run(OVLogFileUploader &uploader)
    {
        auto outcome = std::make_shared<UploadOutcome>();
        uploader.transferLogFilesWithCompletionHandler([outcome](const std::optional<OVError> &error) {
            QMutexLocker locker(&outcome->lock);
            // The error is stored before the count goes up; a waiter that sees the count can
            // therefore rely on the error being there.
            outcome->error = error;
            outcome->calls.fetchAndAddOrdered(1);
        });
        EXPECT_TRUE(TestWait::until([&] { return outcome->calls.loadAcquire() > 0; }, 15000));
        return outcome;
    }

    std::unique_ptr<OperatorServer> server = std::make_unique<OperatorServer>();
};

TEST_F(LogFileUploaderTest, EachFileIsUploadedThenLinkedAndStaysOnTheDevice)
{
    answerAll();
    const QString older = writeLogFile(QStringLiteral("20250130-1"), "line one\nAuthorization: Bearer tok-secret-42\n");
    const QString newer = writeLogFile(QStringLiteral("20250131-1"), "line two password=hunter2 done\n");
    OVLogFileUploader uploader;
    const auto outcome = run(uploader);
    EXPECT_FALSE(outcome->error.has_value()) << (outcome->error ? outcome->error->description().toStdString() : "");
    // Gives a wrongly repeated report the chance to arrive before the calls are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(outcome->calls.loadAcquire(), 1);

    const QList<LocalHttpRequest> uploads = server->http().requestsTo(QStringLiteral("/file-upload"));
    const QList<LocalHttpRequest> links = server->http().requestsTo(QStringLiteral("/debug-files/linked-file"));
    ASSERT_EQ(uploads.size(), 2);
    ASSERT_EQ(links.size(), 2);
    // Newest first, as the logger lists them; each a multipart body with the file part only.
    EXPECT_TRUE(uploads[0].body.contains("filename=\"orvanta-20250131-1.log\"")) << uploads[0].body.toStdString();
    EXPECT_TRUE(uploads[1].body.contains("filename=\"orvanta-20250130-1.log\""));
    for (const LocalHttpRequest &upload : uploads) {
        EXPECT_EQ(upload.host, host());
        EXPECT_EQ(upload.bearerToken(), QByteArray("tok-secret-42"));
        EXPECT_TRUE(upload.header("Content-Type").startsWith("multipart/form-data"));
        // The log leaves the device without its secrets.
        EXPECT_FALSE(upload.body.contains("tok-secret-42"));
        EXPECT_FALSE(upload.body.contains("hunter2"));
    }
    // Only the password's value is replaced; the words on both sides of it are still sent.
    EXPECT_TRUE(uploads[0].body.contains("line two password=<redacted> done"));
    QStringList names;
    QStringList guids;
    for (const LocalHttpRequest &link : links) {
        EXPECT_EQ(link.header("Content-Type"), QByteArray("application/json"));
        EXPECT_EQ(link.bearerToken(), QByteArray("tok-secret-42"));
        const QJsonObject body = QJsonDocument::fromJson(link.body).object();
        EXPECT_EQ(body.value("type").toString(), QStringLiteral("IOSDebug"));
        names << body.value("name").toString();
        guids << body.value("file_guid").toString();
    }
    // The links may be answered in any order, so names and guids are sorted and compared as sets.
    // Which guid goes with which name is not checked.
    names.sort();
    guids.sort();
    // A name is made of the user, the stamp of the fixed clock and the file's own name, joined by
    // underscores.
    EXPECT_EQ(names, QStringList({"pilot1_250131090507_orvanta-20250130-1.log", "pilot1_250131090507_orvanta-20250131-1.log"}));
    EXPECT_EQ(guids, QStringList({"guid-1", "guid-2"}));
    // Uploading deletes nothing: the log stays until the user resets it.
    EXPECT_TRUE(QFileInfo::exists(older));
    EXPECT_TRUE(QFileInfo::exists(newer));
}

TEST_F(LogFileUploaderTest, TheFirstErrorIsKeptAndTheReportWaitsForEveryLink)
{
    // The first upload fails, the second goes through; its link is slow and succeeds last.
    server->http().addRoute(LocalHttpRoute::exact("POST", "/file-upload").onHost(host())
                                .respond(LocalHttpResponse::json(QByteArray(R"({"guid":"guid-ok"})"))));
    // This route answers one request only and is used ahead of the one above: the first upload
    // gets the 500 and the second falls through to "guid-ok".
    server->http().addRoute(LocalHttpRoute::exact("POST", "/file-upload").onHost(host()).times(1)
                                .respond(LocalHttpResponse::withStatus(500, "broken")));
    server->http().addRoute(LocalHttpRoute::exact("POST", "/debug-files/linked-file").onHost(host()).handle([](const LocalHttpRequest &) {
        // The delay leaves time for a report that does not wait for the link to show itself.
        QThread::msleep(300);
        return LocalHttpResponse::json(QByteArray("{}"), 201);
    }));
    writeLogFile(QStringLiteral("20250130-1"), "a\n");
    writeLogFile(QStringLiteral("20250131-1"), "b\n");
    OVLogFileUploader uploader;
    const auto outcome = run(uploader);
    // By the time the report comes, the link of the second file has been answered.
    EXPECT_EQ(server->http().requestsTo(QStringLiteral("/debug-files/linked-file")).size(), 1);
    ASSERT_TRUE(outcome->error.has_value());
    // Two files, one failed and one good, still give a single report.
    EXPECT_EQ(outcome->calls.loadAcquire(), 1);
}

TEST_F(LogFileUploaderTest, WithoutFilesOrWithoutServerOrUserTheReportComesAtOnce)
{
    // The routes are in place so that the final count of 0 shows that nothing was asked, not that
    // nothing could be answered.
    answerAll();
    {
        OVLogFileUploader uploader;
        const auto outcome = run(uploader);
        EXPECT_FALSE(outcome->error.has_value()) << (outcome->error ? outcome->error->description().toStdString() : ""); // nothing to send is no failure
    }
    // From here on there is something to send, so a missing user or server has to be reported;
    // without a file the upload ends without an error.
    writeLogFile(QStringLiteral("20250131-1"), "a\n");
    preferences()->setSignedInUser(QString());
    {
        OVLogFileUploader uploader;
        EXPECT_TRUE(run(uploader)->error.has_value());
    }
    // The user is put back so that the server address is the one thing missing in the next round.
    preferences()->setSignedInUser(QStringLiteral("pilot1"));
    preferences()->setLastValidServerUrl(QString());
    {
        OVLogFileUploader uploader;
        EXPECT_TRUE(run(uploader)->error.has_value());
    }
    // Counts across all three runs: the missing settings are noticed before the first request goes
    // out.
    EXPECT_EQ(server->http().requestCount(), 0);
}

TEST_F(LogFileUploaderTest, TheInformationScreenUploadsUnderItsOverlayAndTellsTheOutcome)
{
    answerAll();
    writeLogFile(QStringLiteral("20250131-1"), "a\n");
    // The upload is offered in the sheet only with this setting.
    preferences()->setIsOAuthEnabled(true);
    InformationViewController screen;
    screen.show();
    ASSERT_TRUE(screen.systemActionTitles().contains(QStringLiteral("Upload Logs")));
    // Connected before the action starts, so that even an immediate end of the upload is recorded.
    SignalRecorder finished(&screen, &InformationViewController::logUploadFinished);
    screen.performSystemAction(QStringLiteral("Upload Logs"));
    ASSERT_TRUE(TestWait::until([&] { return finished.count() == 1; }, 15000));
    // The signal's first argument tells whether the upload succeeded.
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(server->http().requestsTo(QStringLiteral("/debug-files/linked-file")).size(), 1);
    bool told = false;
    // The alert is looked for by its message among all open windows. The cast gives null for a
    // window of another kind, so it is tested before use.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *alert = qobject_cast<OVAlertController *>(window);
        told = told || (alert && alert->isVisible() && alert->message() == QStringLiteral("Log files have been successfully uploaded"));
    }
    EXPECT_TRUE(told);
}

TEST(LogFileUploaderNamesTest, LinkNamesAndMimeTypes)
{
    // The folders of the path are dropped and only "app.log" goes into the name.
    EXPECT_EQ(OVLogFileUploader::linkedFileName("pilot1", QDateTime(QDate(2025, 1, 31), QTime(9, 5, 7), Qt::UTC),
                                                "/x/Logs/app.log"),
              QStringLiteral("pilot1_250131090507_app.log"));
    // Another zone gives the same UTC stamp.
    EXPECT_EQ(OVLogFileUploader::linkedFileName("u", QDateTime(QDate(2025, 1, 31), QTime(10, 5, 7), QTimeZone(3600)), "a"),
              QStringLiteral("u_250131090507_a"));
    // The ending is compared with its case: ".erp" counts as a zip archive, while ".ERP" is
    // unknown and, like a name without an ending, falls back to the general binary type.
    const QList<QPair<QString, QString>> types = {
        {"report.erp", "application/zip"},
        {"report.ERP", "application/octet-stream"},
        {"app.log", "text/x-log"},
        {"noextension", "application/octet-stream"},
    };
    for (const auto &[name, type] : types)
        EXPECT_EQ(OVLogFileUploader::mimeTypeForFileName(name), type) << name.toStdString();
}

