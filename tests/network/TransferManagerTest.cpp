/*
 * Runs real transfers against a local server and checks what callers of the managers see: results
 * per operation, one completion per batch, the files left on disk and the headers that were sent.
 * Operations are appended to a manager, which runs them and calls its completion handler once when
 * the batch is over. Callbacks write into locals of the test, so the tests wait for the batch or
 * the operation to end before reading them. Later fixtures add a proxy, to reach made-up host
 * names, and a TLS server, to check certificate trust.
 */
#include "NetworkTestFixture.h"

#include "network/OVDataTransferManager.h"
#include "network/OVDownloadManager.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "network/OVURLError.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "support/LocalHttpServer.h"
#include "support/TestCertificateAuthority.h"
#include "support/TestLogCapture.h"

#include <QDir>
#include <QMutex>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Repeats 23 consecutive characters from the seed on: seed 'a' runs from a to w and starts again.
// A 16 KiB piece is 712 full rounds plus 8 bytes, so pieces that were swapped would not compare
// equal, and different seeds tell the files apart.
QByteArray pattern(int size, char seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char(seed + i % 23);
    return data;
}

// A missing file and an empty one both give an empty array, so compare the result with contents
// that are not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a batch's completion handler saw.
struct BatchEnd
{
    // Guards the fields below, as the handler may run on a thread other than the one that waits.
    QMutex mutex;
    // A counter rather than a flag, so that a second call would be noticed.
    int calls = 0;
    std::optional<OVError> error;
    // The handler keeps a pointer to this object, which therefore has to outlive every call of it.
    OVDataTransferManager::CompletionHandler handler()
    {
        return [this](const std::optional<OVError> &e) {
            QMutexLocker locker(&mutex);
            ++calls;
            error = e;
        };
    }
    int count()
    {
        QMutexLocker locker(&mutex);
        return calls;
    }
};

class TransferManagerTest : public LoopbackServerFixture
{
protected:
    void SetUp() override
    {
        LoopbackServerFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    // Hidden files are included so that a temporary file cannot go unnoticed. Subfolders are not
    // listed, and the names come sorted, so expected lists have to be in name order.
    QStringList leftovers() const
    {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder;
};

// Each file is 96 KiB sent in pieces of 16 KiB, which makes six pieces per download and gives
// progress something to report.
TEST_F(TransferManagerTest, ThreeDownloadsRunInOrderWithOneCompletionAndProgress)
{
    const QStringList names{"a.pdf", "b.pdf", "c.pdf"};
    for (int i = 0; i < names.size(); ++i)
        server.on("GET", "/files/" + names[i], LocalHttpResponse::bytes(pattern(96 * 1024, char('a' + i))).withPieces(16 * 1024, 2));

    BatchEnd end;
    QMutex mutex;
    QStringList finished;
    QList<double> fractions;
    // Stays at -1 until the batch has ended, which keeps "not ended" apart from "ended with
    // nothing finished".
    int completionsWhenBatchEnded = -1;
    auto manager = std::make_shared<OVDownloadManager>([&](const std::optional<OVError> &error) {
        {
            QMutexLocker locker(&mutex);
            completionsWhenBatchEnded = int(finished.size());
        }
        // Counted last, because the wait below returns as soon as the count is 1 and the number
        // recorded above has to be there by then.
        end.handler()(error);
    });
    QList<std::shared_ptr<OVDownloadOperation>> operations;
    // Taken before the first operation is appended and released after the last, so the batch
    // cannot end while the loop is still adding to it.
    OVDataTransferManager::BatchHold hold = manager->holdBatchEnd();
    for (const QString &name : names) {
        operations << manager->createDownloadOperation(
            server.url("/files/" + name), QUrl::fromLocalFile(path(name)),
            [&](qint64, qint64, qint64, double fraction) {
                QMutexLocker locker(&mutex);
                fractions << fraction;
            },
            [&, name](const OVDownloadResult &result) {
                EXPECT_FALSE(result.error()) << result.error()->description().toStdString();
                EXPECT_EQ(result.fileUrl(), QUrl::fromLocalFile(path(name)));
                EXPECT_TRUE(result.startTime() && result.endTime());
                QMutexLocker locker(&mutex);
                finished << name;
            });
    }
    EXPECT_EQ(manager->operationsInProgress(), 3);
    hold.release();
    // A weak pointer does not keep the manager alive, so it can show later that the manager was
    // really let go.
    std::weak_ptr<OVDataTransferManager> weakManager = manager;
    manager.reset(); // the batch keeps its manager alive

    ASSERT_TRUE(waitFor([&] { return end.count() == 1; }));
    EXPECT_EQ(finished, names);
    // Three means that each operation's own handler had run before the batch's handler did.
    EXPECT_EQ(completionsWhenBatchEnded, 3);
    EXPECT_FALSE(end.error);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(readFile(path(names[i])), pattern(96 * 1024, char('a' + i))) << names[i].toStdString();
    // An operation may not start before the one ahead of it has ended, which shows that downloads
    // run one at a time.
    for (int i = 1; i < operations.size(); ++i)
        EXPECT_LE(*operations[i - 1]->endTime(), *operations[i]->startTime());
    QMutexLocker locker(&mutex);
    ASSERT_GE(fractions.size(), 6);
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
    EXPECT_TRUE(std::all_of(fractions.begin(), fractions.end(), [](double f) { return f > 0 && f <= 1; }));
    // Released before the next wait, because a callback that needs this mutex would otherwise be
    // blocked.
    locker.unlock();
    EXPECT_EQ(leftovers(), names);
    // Once the batch is over, nothing may hold on to the manager any longer; the count is then
    // checked again for a late second call.
    EXPECT_TRUE(waitFor([&] { return weakManager.expired(); }));
    EXPECT_EQ(end.count(), 1);
}

TEST_F(TransferManagerTest, HeldBatchWaitsForOperationsAppendedAfterEarlierOnesFinished)
{
    // A caller appending in a loop can be slower than the downloads: each one is over before the
    // next is appended. Under a hold the batch neither ends nor closes its session in between.
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf"})
        server.on("GET", QStringLiteral("/files/") + name, LocalHttpResponse::bytes(pattern(4096, name[0])));
    for (const bool held : {true, false}) {
        BatchEnd end;
        auto manager = std::make_shared<OVDownloadManager>(end.handler());
        // Optional, so that one loop body serves both passes and the hold can be released at a
        // chosen moment with reset().
        std::optional<OVDataTransferManager::BatchHold> hold;
        if (held)
            hold.emplace(manager->holdBatchEnd());
        QStringList failed;
        QStringList finished;
        QMutex mutex;
        for (const QString name : {"a.pdf", "b.pdf", "c.pdf"}) {
            // The flag becomes part of the name, as in "1-a.pdf" and "0-a.pdf", so the second pass
            // does not find the files of the first.
            const QString target = path(QStringLiteral("%1-%2").arg(held).arg(name));
            std::atomic<bool> done = false;
            manager->createDownloadOperation(server.url("/files/" + name), QUrl::fromLocalFile(target), nullptr,
                                             [&, name](const OVDownloadResult &result) {
                                                 QMutexLocker locker(&mutex);
                                                 (result.error() ? failed : finished) << name;
                                                 // Set after the name has been recorded, so a test
                                                 // that sees the flag also finds the entry in its
                                                 // list.
                                                 done = true;
                                             });
            ASSERT_TRUE(waitFor([&] { return done.load(); }));
            // The result is ignored on purpose. The wait gives the batch up to 200 ms to end:
            // under the hold that time runs out, without it the wait returns once the batch has
            // ended.
            waitFor([&] { return end.count() > 0; }, 200);
        }
        if (held) {
            EXPECT_EQ(end.count(), 0);
            // All operations are finished by now, so giving up the hold is what ends the batch.
            hold.reset();
            ASSERT_TRUE(waitFor([&] { return end.count() == 1; }));
            EXPECT_EQ(finished, QStringList({"a.pdf", "b.pdf", "c.pdf"}));
            EXPECT_TRUE(failed.isEmpty());
        } else {
            // Without one the batch ended after the first: what came later found the session closed.
            EXPECT_EQ(end.count(), 1);
            // b.pdf and c.pdf still got their completion, or the waits above would have failed,
            // but with an error, so they are in the other list.
            EXPECT_EQ(finished, QStringList({"a.pdf"}));
        }
    }
}

// Three operations fail in different ways: a status without a body, a status with a code in its
// text, and a destination that cannot be written.
TEST_F(TransferManagerTest, FailedDownloadKeepsTheOldFileAndReportsTheError)
{
    server.on("GET", "/files/gone.pdf", LocalHttpResponse::withStatus(404));
    server.on("GET", "/files/busy.pdf", LocalHttpResponse::withStatus(401, "Unauthorized [905]"));
    for (const QString &name : {QStringLiteral("gone.pdf"), QStringLiteral("busy.pdf")}) {
        // Old contents under the destination name show whether a failed download touches the
        // existing file.
        QFile old(path(name));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    // A temporary file left by an earlier attempt does not survive either.
    QFile stale(path("gone.pdf.tmp"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    BatchEnd end;
    QList<OVDownloadResult> results;
    QMutex mutex;
    auto manager = std::make_shared<OVDownloadManager>(end.handler());
    for (const QString &name : {QStringLiteral("gone.pdf"), QStringLiteral("busy.pdf")}) {
        manager->createDownloadOperation(server.url("/files/" + name), QUrl::fromLocalFile(path(name)), nullptr,
                                         [&](const OVDownloadResult &result) {
                                             QMutexLocker locker(&mutex);
                                             results << result;
                                         });
    }
    // A destination folder that does not exist is not made.
    server.on("GET", "/files/ok.pdf", LocalHttpResponse::bytes("fine"));
    // The server answers this one properly; the failure comes afterwards, when the file is to be
    // moved into place.
    manager->createDownloadOperation(server.url("/files/ok.pdf"), QUrl::fromLocalFile(path("missing/ok.pdf")), nullptr,
                                     [&](const OVDownloadResult &result) {
                                         QMutexLocker locker(&mutex);
                                         results << result;
                                     });
    ASSERT_TRUE(waitFor([&] { return end.count() == 1; }));
    // Stops the test when a result is missing, since the lines below index the list. Results
    // arrive in the order the operations were appended.
    ASSERT_EQ(results.size(), 3);
    ASSERT_TRUE(results[2].error());
    EXPECT_EQ(results[2].error()->text(), QStringLiteral("Could not move downloaded file to destination"));
    // Checked on its own, because leftovers() lists files and would not show a folder.
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
    ASSERT_TRUE(results[0].error());
    EXPECT_EQ(results[0].error()->code(), 404);
    EXPECT_EQ(results[0].error()->text(), QStringLiteral("HTTP Error: 404"));
    EXPECT_EQ(results[0].fileUrl(), QUrl::fromLocalFile(path("gone.pdf")));
    EXPECT_TRUE(results[0].startTime() && results[0].endTime());
    ASSERT_TRUE(results[1].error());
    // The bracketed number in the body takes the place of the status 401; gone.pdf has no body and
    // keeps its 404.
    EXPECT_EQ(results[1].error()->code(), 905);
    EXPECT_EQ(results[1].error()->text(), QStringLiteral("Unauthorized [905]"));

    EXPECT_EQ(readFile(path("gone.pdf")), QByteArray("old contents"));
    EXPECT_EQ(readFile(path("busy.pdf")), QByteArray("old contents"));
    // Only the two old files remain, so neither the stale temporary file nor a new one is left
    // behind.
    EXPECT_EQ(leftovers(), (QStringList{"busy.pdf", "gone.pdf"}));
    // The batch ends once and without an error: failures stay on their operations.
    EXPECT_FALSE(end.error);
}

TEST_F(TransferManagerTest, CancelledDownloadLeavesNoPartialFile)
{
    // 4 MiB in pieces of 16 KiB makes 256 pieces, so the download is still under way when the
    // first progress arrives.
    server.on("GET", "/files/big.bin", LocalHttpResponse::bytes(pattern(4 * 1024 * 1024, 'z')).withPieces(16 * 1024, 20));
    BatchEnd end;
    std::optional<OVDownloadResult> outcome;
    QMutex mutex;
    std::atomic_int progressCalls{0};
    auto manager = std::make_shared<OVDownloadManager>(end.handler());
    auto operation = manager->createDownloadOperation(
        server.url("/files/big.bin"), QUrl::fromLocalFile(path("big.bin")),
        [&](qint64, qint64, qint64, double) { ++progressCalls; },
        [&](const OVDownloadResult &result) {
            QMutexLocker locker(&mutex);
            outcome = result;
        });
    // Waiting for progress makes sure that a running transfer is cancelled and not one still
    // waiting for its turn.
    ASSERT_TRUE(waitFor([&] { return progressCalls > 0; }));
    EXPECT_FALSE(leftovers().isEmpty()); // the reply is streaming into a file
    operation->cancel();
    // The outcome is read right after this, so an operation may report itself finished only once
    // its completion handler has run.
    ASSERT_TRUE(waitFor([&] { return operation->isFinished(); }));
    QMutexLocker locker(&mutex);
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(outcome->error());
    EXPECT_EQ(outcome->error()->domain(), OVURLError::domain());
    // Cancelling a single operation reports the transport layer's Cancelled code, unlike
    // cancelAll(), which gives the batch an error in the app's own domain.
    EXPECT_EQ(outcome->error()->code(), int(OVURLError::Cancelled));
    locker.unlock();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
    // A cancelled operation counts as done, so the batch still ends.
    ASSERT_TRUE(waitFor([&] { return end.count() == 1; }));
}

TEST_F(TransferManagerTest, CancelAllEndsTheBatchOnceWithTheCancellationError)
{
    server.on("GET", "/files/slow.bin", LocalHttpResponse::bytes(pattern(1024 * 1024, 's')).withPieces(8 * 1024, 30));
    BatchEnd end;
    std::atomic_int operationCompletions{0};
    auto manager = std::make_shared<OVDownloadManager>(end.handler());
    for (int i = 0; i < 3; ++i) {
        manager->createDownloadOperation(server.url("/files/slow.bin"), QUrl::fromLocalFile(path(QString::number(i))),
                                         nullptr, [&](const OVDownloadResult &) { ++operationCompletions; });
    }
    // One request has reached the server by now, so cancelAll() meets a transfer in flight as well
    // as operations that have yet to start.
    ASSERT_TRUE(server.waitForRequests(1));
    manager->cancelAll();
    // The second call finds the batch already ended and must not call the handler again.
    manager->cancelAll();
    // Checked without waiting: the handler has to have run by the time cancelAll() returns.
    ASSERT_EQ(end.count(), 1);
    ASSERT_TRUE(end.error);
    EXPECT_EQ(end.error->title(), QStringLiteral("Download cancelled"));
    EXPECT_EQ(end.error->text(), QStringLiteral("Download cancelled"));
    EXPECT_EQ(end.error->code(), -1);
    EXPECT_EQ(end.error->domain(), OVError::appDomain());
    std::weak_ptr<OVDataTransferManager> weakManager = manager;
    manager.reset();
    // The manager goes away once its cancelled operations have wound down, so the folder is looked
    // at after that and not before.
    ASSERT_TRUE(waitFor([&] { return weakManager.expired(); }));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
    EXPECT_EQ(end.count(), 1);
    // Sets an upper bound, one completion per operation, without requiring that each of them
    // reports.
    EXPECT_LE(operationCompletions.load(), 3);
    // Each kind of manager words its cancellation differently, so the text tells a user what was
    // stopped.
    EXPECT_EQ(OVRequestManager().cancellationError().text(), QStringLiteral("Request cancelled"));
    EXPECT_EQ(OVDataTransferManager().cancellationError().text(), QStringLiteral("Data transfer cancelled"));
}

TEST_F(TransferManagerTest, RequestsCarryServerErrorCodesAndTransportFailures)
{
    // The answer comes with status 200, so the failure can be seen only in the body.
    server.on("POST", "/soap", LocalHttpResponse::xml("<Envelope><Body><Fault><ErrorCode>908</ErrorCode></Fault></Body></Envelope>"));
    server.on("GET", "/denied", LocalHttpResponse::withStatus(401, "Unauthorized [905]"));

    BatchEnd end;
    QMutex mutex;
    QList<OVResponse> responses;
    // Shared by all three operations; the lock protects the list while the handlers append to it.
    auto record = [&](const OVResponse &response) {
        QMutexLocker locker(&mutex);
        responses << response;
    };
    auto manager = std::make_shared<OVRequestManager>(end.handler());
    OVURLRequest soap(server.url("/soap"));
    soap.setHttpMethod("POST");
    soap.setHttpBody("<x/>");
    manager->addWithRequest(soap, record);
    manager->addWithRequest(OVURLRequest(server.url("/denied")), record);
    // A port where nothing listens: the transport fails before any answer.
    auto failing = manager->addWithRequest(OVURLRequest(QUrl(QStringLiteral("http://127.0.0.1:1/none"))), record);
    ASSERT_TRUE(waitFor([&] { return end.count() == 1; }));

    QMutexLocker locker(&mutex);
    ASSERT_EQ(responses.size(), 3);
    ASSERT_TRUE(responses[0].error());
    EXPECT_EQ(responses[0].error()->code(), 908);
    EXPECT_EQ(responses[0].error()->title(), QStringLiteral("Tenant Error"));
    EXPECT_EQ(responses[0].response()->statusCode(), 200);
    ASSERT_TRUE(responses[1].error());
    EXPECT_EQ(responses[1].error()->code(), 905);
    // No answer arrived, so there is no response object. Code that reads the status has to check
    // for this first.
    EXPECT_FALSE(responses[2].response());
    ASSERT_TRUE(responses[2].error());
    EXPECT_EQ(responses[2].error()->domain(), OVURLError::domain());
    EXPECT_TRUE(failing->isFinished());
    // The operation keeps the same error that its handler received, so either can be asked.
    EXPECT_EQ(failing->error(), responses[2].error());
    EXPECT_FALSE(end.error);
}

// Requests to per-tenant hosts reach the loopback server through it acting as the HTTP proxy.
class ServiceHostTest : public TransferManagerTest
{
protected:
    void SetUp() override
    {
        // The base stores the loopback address as the server, so it has to run before that setting
        // is replaced below.
        TransferManagerTest::SetUp();
        // The proxy applies to the whole process, so the previous one is kept for TearDown() to
        // put back. Otherwise later tests would be sent to the port of a server that is gone.
        m_proxy = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
        // The host name need not resolve, because with an HTTP proxy the client passes the name on
        // instead of looking it up.
        preferences()->setLastValidServerUrl(QStringLiteral("http://ops.example.test:%1").arg(server.port()));
        preferences()->setTenant(QStringLiteral("acme"));
        preferences()->setAccessToken(QStringLiteral("tok-42"));
    }
    void TearDown() override
    {
        QNetworkProxy::setApplicationProxy(m_proxy);
        TransferManagerTest::TearDown();
    }
    QNetworkProxy m_proxy;
};

// Two bearer requests go to the tenant's service host and one download goes to a foreign host,
// with the same token set on all of them.
TEST_F(ServiceHostTest, BearerRequestGoesToTheServiceHostAndCredentialsStayWithTheServer)
{
    server.addRoute(LocalHttpRoute::exact("GET", "/api/documents").onHost("documents.acme.ops.example.test")
                        .respond(LocalHttpResponse::json(QByteArray(R"({"items":[]})"))));
    server.addRoute(LocalHttpRoute::exact("GET", "/files/x.pdf").onHost("cdn.elsewhere.test")
                        .respond(LocalHttpResponse::bytes("%PDF-1.4 cdn")));

    OVRequestBuilder builder;
    const std::optional<QUrl> service =
        builder.prependServiceName(QStringLiteral("documents"), QUrl(preferences()->lastValidServerUrl()));
    ASSERT_TRUE(service);
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(preferences()->accessToken());
    // A path with a leading slash replaces the path of the service address and keeps its host and
    // port.
    request.setUrl(service->resolved(QUrl(QStringLiteral("/api/documents"))));
    // The token is put on this request too, so its absence at the server shows that it was removed
    // on the way out.
    OVURLRequest cdn = OVRequestBuilder::getBaseRequestWithToken(preferences()->accessToken());
    cdn.setUrl(QUrl(QStringLiteral("http://cdn.elsewhere.test/files/x.pdf")));

    QMutex logMutex;
    QStringList warnings;
    // The observer refers to locals of this test and is removed before they go out of scope.
    const int observer = OVLog::addObserver([&](OVLog::Level level, const QDateTime &, const QString &message) {
        QMutexLocker locker(&logMutex);
        if (level == OVLog::Warning && message.contains(QStringLiteral("plain http")))
            warnings << message;
    });
    BatchEnd end;
    auto manager = std::make_shared<OVRequestManager>(end.handler());
    std::optional<OVResponse> reply;
    manager->addWithRequest(request, [&](const OVResponse &response) { reply = response; });
    // A second request to the same host shows that the warning is not repeated; it also shows that
    // a handler may be left out.
    manager->addWithRequest(request, nullptr);
    manager->createDownloadOperation(cdn, QUrl::fromLocalFile(path("x.pdf")), nullptr, nullptr);
    ASSERT_TRUE(waitFor([&] { return end.count() == 1; }));
    OVLog::removeObserver(observer);
    EXPECT_FALSE(end.error);
    ASSERT_TRUE(reply && reply->data());
    EXPECT_EQ(*reply->data(), QByteArray(R"({"items":[]})"));
    // Credentials over plain http work, with one warning however often they go.
    EXPECT_EQ(warnings.size(), 1);

    const QList<LocalHttpRequest> received = server.requests();
    // Entries 0 and 1 are the two bearer requests and entry 2 is the download, in the order they
    // were added.
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[0].host, QStringLiteral("documents.acme.ops.example.test"));
    EXPECT_EQ(received[0].header("Authorization"), QByteArray("Bearer tok-42"));
    EXPECT_TRUE(received[0].header("Accept-Encoding").contains("gzip"));
    EXPECT_EQ(received[2].host, QStringLiteral("cdn.elsewhere.test"));
    EXPECT_FALSE(received[2].hasHeader("Authorization"));
    EXPECT_EQ(readFile(path("x.pdf")), QByteArray("%PDF-1.4 cdn"));
}

TEST_F(ServiceHostTest, RedirectToAnotherHostDropsCredentials)
{
    server.addRoute(LocalHttpRoute::exact("GET", "/files/doc.pdf").onHost("ops.example.test")
                        .respond(LocalHttpResponse::withStatus(302).withHeader("Location", "http://cdn.elsewhere.test/blob/1")));
    server.addRoute(LocalHttpRoute::exact("GET", "/blob/1").onHost("cdn.elsewhere.test")
                        .respond(LocalHttpResponse::bytes("blob")));
    OVURLRequest request = OVRequestBuilder().downloadRequestWithURL(
        QUrl(preferences()->lastValidServerUrl() + QStringLiteral("/files/doc.pdf")));
    // The builder has already set the user and password headers, so the request now carries both
    // kinds of credentials.
    request.setValue(QStringLiteral("Bearer tok-42"), QStringLiteral("Authorization"));

    BatchEnd end;
    auto manager = std::make_shared<OVDownloadManager>(end.handler());
    manager->createDownloadOperation(request, QUrl::fromLocalFile(path("doc.pdf")), nullptr, nullptr);
    ASSERT_TRUE(waitFor([&] { return end.count() == 1; }));
    EXPECT_FALSE(end.error);
    EXPECT_EQ(readFile(path("doc.pdf")), QByteArray("blob"));
    const QList<LocalHttpRequest> received = server.requests();
    // Two requests mean that the redirect was followed: first the server's own host, then the one
    // named in Location.
    ASSERT_EQ(received.size(), 2);
    EXPECT_TRUE(received[0].hasHeader("Authorization"));
    EXPECT_TRUE(received[0].hasHeader("isTesting"));
    // Headers the first host was allowed to see must not travel along to the second.
    for (const char *header : {"Authorization", "user", "password", "tenant"})
        EXPECT_FALSE(received[1].hasHeader(header)) << header;
}

class HttpsTest : public NetworkTestFixture
{
protected:
    LocalHttpServer server{LocalHttpServer::Mode::Https};
};

// Each row writes a managed configuration, makes one request and expects either the answer or an
// untrusted certificate error.
TEST_F(HttpsTest, ServerIsTrustedOnlyThroughConfiguredAuthorityOrPin)
{
    ASSERT_TRUE(server.isListening()) << server.errorString().toStdString();
    server.on("GET", "/ping", LocalHttpResponse::text("pong"));
    // The authority is also written to a file, because the setting accepts a path as well as the
    // certificate text itself.
    const QString caPath = appHome().rootPath() + QStringLiteral("/test-ca.pem");
    QFile ca(caPath);
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write(server.caCertificatePem());
    ca.close();
    // The server's own certificate, as opposed to that of the authority which issued it; a pin has
    // to match this one.
    const QString serverPem = QString::fromLatin1(TestCertificateAuthority::shared().serverCertificatePem());

    struct Case
    {
        const char *label;
        QVariantMap configuration;
        bool trusted;
    };
    // The last row pins the authority's certificate. The same text is enough under
    // TrustedCertificateAuthorities, but as a pin it does not match what the server presents, so
    // the connection fails.
    const QList<Case> cases = {
        {"nothing configured", {}, false},
        {"authority file", {{"TrustedCertificateAuthorities", QVariantList{caPath}}}, true},
        {"authority text", {{"TrustedCertificateAuthorities", QVariantList{QString::fromLatin1(server.caCertificatePem())}}}, true},
        {"server certificate pinned", {{"PinnedCertificates", QVariantList{serverPem}}}, true},
        {"unrelated pin", {{"PinnedCertificates", QVariantList{QString::fromLatin1(server.caCertificatePem())}}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(appHome().writeManagedConfiguration(c.configuration));
        // Has to follow the new configuration and come before the request, so that the trust
        // settings are read afresh and not carried over from the row before.
        OVServerTrust::resetSharedInstance();
        BatchEnd end;
        std::optional<OVResponse> reply;
        auto manager = std::make_shared<OVRequestManager>(end.handler());
        manager->addWithRequest(OVURLRequest(server.url("/ping")), [&](const OVResponse &response) { reply = response; });
        ASSERT_TRUE(waitFor([&] { return end.count() == 1; }));
        ASSERT_TRUE(reply);
        if (c.trusted) {
            EXPECT_FALSE(reply->error()) << reply->error()->description().toStdString();
            EXPECT_EQ(reply->data().value_or(QByteArray()), QByteArray("pong"));
        } else {
            ASSERT_TRUE(reply->error());
            EXPECT_EQ(reply->error()->code(), int(OVURLError::ServerCertificateUntrusted));
            EXPECT_TRUE(reply->error()->text().contains(QStringLiteral("is not trusted"))) << reply->error()->text().toStdString();
            // The connection is given up during the TLS handshake, before any HTTP answer, so
            // there is an error but no response.
            EXPECT_FALSE(reply->response());
        }
    }
}


// The retired host list opens nothing: the server is still verified, and the setting is named in
// the log once, with what replaces it.
TEST_F(HttpsTest, TrustedHostsSettingIsIgnoredAndLoggedOnce)
{
    ASSERT_TRUE(server.isListening()) << server.errorString().toStdString();
    server.on("GET", "/ping", LocalHttpResponse::text("pong"));
    // The managed configuration is empty, so no authority and no pin can make the server trusted
    // here.
    ASSERT_TRUE(appHome().writeManagedConfiguration({}));
    OVUserDefaults::standardUserDefaults()->setObject(QStringList{QStringLiteral("127.0.0.1")}, QStringLiteral("trustedHosts"));
    OVServerTrust::resetSharedInstance();
    // Capturing starts before the first request, so a line written when the trust settings are
    // first used is not missed.
    TestLogCapture log;
    // Both attempts use the same shared trust object, with no reset in between, which is what
    // makes "once" worth checking.
    for (int attempt = 0; attempt < 2; ++attempt) {
        BatchEnd end;
        std::optional<OVResponse> reply;
        auto manager = std::make_shared<OVRequestManager>(end.handler());
        manager->addWithRequest(OVURLRequest(server.url("/ping")), [&](const OVResponse &response) { reply = response; });
        ASSERT_TRUE(waitFor([&] { return end.count() == 1; }));
        ASSERT_TRUE(reply && reply->error());
        EXPECT_EQ(reply->error()->code(), int(OVURLError::ServerCertificateUntrusted));
    }
    const QStringList named = log.lines.filter(QStringLiteral("trustedHosts"));
    // On a mismatch the whole captured log is printed, as the filtered list alone would not show
    // what was written instead.
    ASSERT_EQ(named.size(), 1) << log.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(named.first().contains(QStringLiteral("TrustedCertificateAuthorities")));
    EXPECT_TRUE(named.first().contains(QStringLiteral("PinnedCertificates")));
}
}
