/*
 * Each test scripts replies on a loopback server, sends them through the real request, download or
 * upload managers, and checks the error, the data and the destination file. The fixture turns the
 * callback style of the managers into plain calls: it starts an operation, waits up to 20 seconds
 * for the completion, and returns the result by value. Downloads first plant a known file at the
 * destination, so a failure can be shown to have left it untouched. Limits are set through the
 * shared preferences before the requests that they should govern.
 */
#include "NetworkTestFixture.h"

#include "network/OVDataTransferManager.h"
#include "network/OVDownloadManager.h"
#include "network/OVRequestManager.h"
#include "network/OVURLError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Second-generation requests, downloads and uploads against a server that sends what it should
// not: bodies that cannot be decoded or end early, gigabytes, a byte now and then, parts of files.
namespace {

// A file that cannot be opened reads as empty, so a missing destination shows up as a mismatch
// wherever contents are expected.
QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A JSON-like text that compresses well but not absurdly.
QByteArray sampleText(int records)
{
    QByteArray text = "[";
    for (int i = 0; i < records; ++i)
        text += "{\"id\":" + QByteArray::number(i) + ",\"hash\":\"" + QByteArray::number(qHash(i), 16) + "\"},";
    // Each record ends in a comma, so an empty object closes the array.
    text += "{}]";
    return text;
}

// Damages the half-open range from..to and stops at the end of the data; flipped(gzip, 100, 200)
// changes bytes 100 to 199. The array is taken by value, so the caller's copy stays intact, and
// XOR with a non-zero constant is sure to change each byte that it touches.
QByteArray flipped(QByteArray data, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to && i < data.size(); ++i)
        data[i] = char(data[i] ^ 0x5a);
    return data;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder of its
// own.
class MisbehavingServerTest : public LoopbackServerFixture
{
protected:
    void SetUp() override
    {
        LoopbackServerFixture::SetUp();
        // A fatal failure here keeps the test body from running without a usable folder.
        ASSERT_TRUE(folder.isValid());
    }

    // One request through a request manager: what its completion saw.
    OVResponse send(const OVURLRequest &request)
    {
        // The completion writes to these locals by reference, and the mutex guards them in case it
        // runs on another thread. They are declared before the manager, so they are destroyed
        // after it.
        QMutex mutex;
        std::optional<OVResponse> reply;
        auto manager = std::make_shared<OVRequestManager>();
        manager->addWithRequest(request, [&](const OVResponse &response) {
            QMutexLocker locker(&mutex);
            reply = response;
        });
        EXPECT_TRUE(waitFor([&] {
            QMutexLocker locker(&mutex);
            return reply.has_value();
        }, 20000));
        QMutexLocker locker(&mutex);
        // After a time-out the expectation above has already failed the test; the blank response
        // only gives the caller something to inspect.
        return reply.value_or(OVResponse(std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    }
    OVResponse get(const QString &path) { return send(OVURLRequest(server.url(path))); }

    // Downloads over a destination that holds a good file.
    OVDownloadResult download(const OVURLRequest &request, const QString &name)
    {
        // Opening with WriteOnly truncates, so the planted contents are back even when an earlier
        // case downloaded to the same name.
        QFile good(destination(name));
        EXPECT_TRUE(good.open(QIODevice::WriteOnly));
        good.write(goodContents);
        // Closing flushes the contents to disk before the download can look at or replace the
        // file.
        good.close();
        QMutex mutex;
        std::optional<OVDownloadResult> outcome;
        auto manager = std::make_shared<OVDownloadManager>();
        manager->createDownloadOperation(request, QUrl::fromLocalFile(destination(name)), nullptr,
                                         [&](const OVDownloadResult &result) {
                                             QMutexLocker locker(&mutex);
                                             outcome = result;
                                         });
        EXPECT_TRUE(waitFor([&] {
            QMutexLocker locker(&mutex);
            return outcome.has_value();
        }, 20000));
        QMutexLocker locker(&mutex);
        return outcome.value_or(OVDownloadResult());
    }
    OVDownloadResult download(const QString &path, const QString &name)
    {
        return download(OVURLRequest(server.url(path)), name);
    }

    QString destination(const QString &name) const { return folder.filePath(name); }
    QStringList filesInFolder() const
    {
        // Hidden files are listed too, so a leftover temporary file with a dot name is also
        // noticed.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // A failed download leaves the good file as it was and nothing beside it.
    void expectDestinationKept(const QString &name)
    {
        EXPECT_EQ(readWholeFile(destination(name)), goodContents);
        // This holds only while the test has used a single name in the folder, so call it before
        // downloading to a second one.
        EXPECT_EQ(filesInFolder(), QStringList{name});
    }

    static void expectTransportError(const std::optional<OVError> &error, OVURLError::Code code)
    {
        // Guards the dereferences below. ASSERT returns from this helper only, and the calling
        // test carries on with its next check.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->domain(), OVURLError::domain()) << error->description().toStdString();
        EXPECT_EQ(error->code(), int(code)) << error->description().toStdString();
    }

    const QByteArray goodContents = "%PDF-1.7 the good file";
    QTemporaryDir folder;
};

}

TEST_F(MisbehavingServerTest, BodiesThatCannotBeReadAreTransportErrors)
{
    const QByteArray plain = sampleText(20000);
    const QByteArray gzip = LocalHttpResponse::gzip(plain);
    // Keeps the damaged range, bytes 100 to 199, well inside the stream; with a shorter one the
    // corrupt case could send intact data.
    ASSERT_GT(gzip.size(), 1000);
    struct Case
    {
        const char *label;
        LocalHttpResponse reply;
        OVURLError::Code code;
    };
    // A gzip trailer is 8 bytes, checksum and length, so dropping it leaves the compressed data
    // complete but unverified. The 64 MiB of zeros shrink about a thousandfold, to tens of
    // kilobytes. The cut connection stops after 4000 bytes of a text of at least 400,000, as
    // 20,000 records take 20 bytes or more each.
    const QList<Case> cases = {
        {"corrupt gzip", LocalHttpResponse::bytes(flipped(gzip, 100, 200)).withHeader("Content-Encoding", "gzip"),
         OVURLError::CannotDecodeContentData},
        // The announced length matches what is sent: only the coded stream shows the cut.
        {"gzip cut in half", LocalHttpResponse::bytes(gzip.left(gzip.size() / 2)).withHeader("Content-Encoding", "gzip"),
         OVURLError::CannotDecodeContentData},
        {"gzip without its trailer", LocalHttpResponse::bytes(gzip.left(gzip.size() - 8)).withHeader("Content-Encoding", "gzip"),
         OVURLError::CannotDecodeContentData},
        {"gzip past the expansion limit", LocalHttpResponse::gzipped(QByteArray(64 * 1024 * 1024, '\0')),
         OVURLError::CannotDecodeContentData},
        {"corrupt deflate", LocalHttpResponse::bytes(flipped(LocalHttpResponse::zlibDeflate(plain), 50, 90))
                                .withHeader("Content-Encoding", "deflate"),
         OVURLError::CannotDecodeContentData},
        {"gzip with junk after it", LocalHttpResponse::bytes(gzip + "trailing junk").withHeader("Content-Encoding", "gzip"),
         OVURLError::CannotDecodeContentData},
        {"coding never asked for", LocalHttpResponse::bytes(plain).withHeader("Content-Encoding", "br"),
         OVURLError::CannotDecodeContentData},
        {"connection cut before the announced length", LocalHttpResponse::bytes(plain).withCloseAfterBodyBytes(4000),
         OVURLError::NetworkConnectionLost},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        server.clearRoutes();
        server.on("GET", "/reply", c.reply);

        const OVResponse response = get("/reply");
        expectTransportError(response.error(), c.code);
        // What was decoded before the fault must not reach the caller as if it were a body.
        EXPECT_FALSE(response.data().has_value());

        const OVDownloadResult result = download("/reply", "manual.pdf");
        expectTransportError(result.error(), c.code);
        expectDestinationKept("manual.pdf");
    }
}

TEST_F(MisbehavingServerTest, EveryCodingAskedForDecodes)
{
    const QByteArray plain = sampleText(20000);
    // Members of a gzip stream may follow one another and decode to their joined contents, here
    // split at byte 5000. Servers send "deflate" both with and without the zlib wrapper, so both
    // forms have to work. The small pieces and chunks make the coded stream arrive in fragments.
    const QList<QPair<const char *, LocalHttpResponse>> cases = {
        {"plain", LocalHttpResponse::bytes(plain)},
        {"gzip", LocalHttpResponse::gzipped(plain)},
        {"gzip in small pieces", LocalHttpResponse::gzipped(plain).withPieces(333, 0)},
        {"gzip chunked", LocalHttpResponse::gzipped(plain).withChunkedEncoding(1000)},
        {"two gzip members", LocalHttpResponse::bytes(LocalHttpResponse::gzip(plain.left(5000)) + LocalHttpResponse::gzip(plain.mid(5000)))
                                 .withHeader("Content-Encoding", "gzip")},
        {"zlib deflate", LocalHttpResponse::bytes(LocalHttpResponse::zlibDeflate(plain)).withHeader("Content-Encoding", "deflate")},
        {"bare deflate", LocalHttpResponse::bytes(LocalHttpResponse::rawDeflate(plain)).withHeader("Content-Encoding", "deflate")},
    };
    for (const auto &[label, reply] : cases) {
        SCOPED_TRACE(label);
        server.clearRoutes();
        server.on("GET", "/reply", reply);
        const OVResponse response = get("/reply");
        // The streamed message is evaluated only when the expectation fails, so the error is
        // dereferenced only when there is one.
        EXPECT_FALSE(response.error()) << response.error()->description().toStdString();
        EXPECT_EQ(response.data().value_or(QByteArray()), plain);
        const OVDownloadResult result = download("/reply", "list.json");
        EXPECT_FALSE(result.error()) << result.error()->description().toStdString();
        EXPECT_EQ(readWholeFile(destination("list.json")), plain);
    }
    // The last request so far is the download that ended the loop, so this has to stay ahead of
    // the next get.
    EXPECT_EQ(server.lastRequest().header("Accept-Encoding"), QByteArray("gzip, deflate"));

    // An empty body that says it is compressed is an empty body.
    server.on("GET", "/empty", LocalHttpResponse::bytes({}).withHeader("Content-Encoding", "gzip"));
    const OVResponse empty = get("/empty");
    EXPECT_FALSE(empty.error());
    // The fallback "x" tells missing data from empty data: a response without a body would compare
    // as "x" and fail.
    EXPECT_EQ(empty.data().value_or("x"), QByteArray());
}

TEST_F(MisbehavingServerTest, DataRepliesPastTheirCapFailAndHandNothingBack)
{
    const qint64 cap = 1024 * 1024;
    preferences()->setMaximumResponseSize(cap);
    // The LL suffix makes the product 64-bit; 2147483648 is one more than a 32-bit int can hold.
    const qint64 twoGigabytes = 2LL * 1024 * 1024 * 1024;
    struct Case
    {
        const char *label;
        LocalHttpResponse reply;
        bool fails;
    };
    // The 4 MiB of one letter travel as a few kilobytes, far below the cap of 1 MiB, so that case
    // passes only if decoded bytes are counted. A body of exactly 1048576 bytes must succeed,
    // which makes the cap inclusive.
    const QList<Case> cases = {
        {"2 GB announced", LocalHttpResponse::generated(twoGigabytes), true},
        {"2 GB chunked, no length announced", LocalHttpResponse::generated(twoGigabytes).withChunkedEncoding(64 * 1024), true},
        {"small when compressed, large when decoded", LocalHttpResponse::gzipped(QByteArray(4 * 1024 * 1024, 'a')), true},
        {"exactly the cap", LocalHttpResponse::generated(cap), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        server.clearRoutes();
        server.on("GET", "/huge", c.reply);
        // The reply to an upload is held to the same cap, so the same body is served to a POST.
        server.on("POST", "/upload", c.reply);

        const OVResponse response = get("/huge");
        OVURLRequest post(server.url("/upload"));
        post.setHttpMethod(QStringLiteral("POST"));
        std::optional<OVResponse> uploadReply;
        QMutex mutex;
        auto manager = std::make_shared<OVDataTransferManager>();
        manager->createUploadOperation(post, QByteArray("form"), nullptr, nullptr, [&](const OVResponse &r) {
            QMutexLocker locker(&mutex);
            uploadReply = r;
        });
        // Fatal, because the reply is dereferenced below.
        ASSERT_TRUE(waitFor([&] {
            QMutexLocker locker(&mutex);
            return uploadReply.has_value();
        }, 20000));

        for (const OVResponse &r : {response, *uploadReply}) {
            if (c.fails) {
                expectTransportError(r.error(), OVURLError::DataLengthExceedsMaximum);
                EXPECT_FALSE(r.data().has_value());
            } else {
                EXPECT_FALSE(r.error());
                EXPECT_EQ(r.data().value_or(QByteArray()).size(), cap);
            }
        }
    }
    // A download is not held in memory and so has no such cap.
    server.on("GET", "/file", LocalHttpResponse::generated(3 * cap));
    const OVDownloadResult result = download("/file", "big.bin");
    EXPECT_FALSE(result.error());
    // Compares the contents and not just the length, so lost or reordered blocks are noticed as
    // well.
    EXPECT_EQ(readWholeFile(destination("big.bin")), LocalHttpResponse::generatedBytes(0, 3 * cap));
}

TEST_F(MisbehavingServerTest, RequestsHaveADeadlineAndTransfersARateFloor)
{
    // The trickle sends 4096 bytes in 256 pieces 100 ms apart: about 25 seconds at 160 bytes per
    // second, over the deadline and under the floor. The steady file sends 32 pieces 45 ms apart:
    // about 1.4 seconds at some 700 KB per second, over the deadline but well above the floor.
    preferences()->setRequestDeadline(1.0);
    preferences()->setTransferMinimumRate(4096);
    preferences()->setTransferRateWindow(1.0);
    // A byte now and then: never idle long enough for the idle time-out, never done.
    server.on("GET", "/trickle", LocalHttpResponse::generated(4096).withPieces(16, 100));
    // Above the floor, and longer than a request may take.
    server.on("GET", "/steady", LocalHttpResponse::generated(1024 * 1024).withPieces(32 * 1024, 45));

    QElapsedTimer clock;
    clock.start();
    const OVResponse response = get("/trickle");
    expectTransportError(response.error(), OVURLError::TimedOut);
    EXPECT_FALSE(response.data().has_value());
    // Five seconds leaves room for a slow machine and is still far short of the 25 that the whole
    // body would take.
    EXPECT_LT(clock.elapsed(), 5000);

    // The first window lasts as long as the idle time-out at least.
    OVURLRequest trickle(server.url("/trickle"));
    trickle.setTimeoutInterval(1.0);
    clock.restart();
    const OVDownloadResult slow = download(trickle, "slow.pdf");
    expectTransportError(slow.error(), OVURLError::TimedOut);
    // The deadline and the rate floor share the TimedOut code, so only the text shows that the
    // floor ended this download.
    EXPECT_TRUE(slow.error()->text().contains(QStringLiteral("bytes per second"))) << slow.error()->text().toStdString();
    EXPECT_LT(clock.elapsed(), 5000);
    expectDestinationKept("slow.pdf");

    // A download keeps going as long as it moves: the request deadline is not its limit.
    clock.restart();
    const OVDownloadResult steady = download("/steady", "steady.pdf");
    EXPECT_FALSE(steady.error()) << steady.error()->description().toStdString();
    // Without this the success would prove little: the transfer must really have outlasted the
    // one-second deadline.
    EXPECT_GT(clock.elapsed(), 1000);
    EXPECT_EQ(readWholeFile(destination("steady.pdf")), LocalHttpResponse::generatedBytes(0, 1024 * 1024));

    // A request may carry its own limits.
    OVURLRequest patient(server.url("/trickle"));
    OVTransferLimits limits;
    limits.deadline = 60;
    patient.setTransferLimits(limits);
    // Four pieces 400 ms apart take more than the one second allowed by the preferences, so
    // success shows that the request's own 60 seconds won. The rate, about 40 bytes per second, is
    // also far below the floor set above. This route must take the place of the earlier one, as
    // the size check expects 64 bytes and not 4096.
    server.on("GET", "/trickle", LocalHttpResponse::generated(64).withPieces(16, 400));
    const OVResponse waited = send(patient);
    EXPECT_FALSE(waited.error());
    EXPECT_EQ(waited.data().value_or(QByteArray()).size(), 64);
}

TEST_F(MisbehavingServerTest, PartOfABodyIsOnlyAnAnswerToARangeRequest)
{
    // The body is ten bytes long, matching the range 0-9 that it claims out of 100.
    LocalHttpResponse partial = LocalHttpResponse::bytes("part of it").withHeader("Content-Range", "bytes 0-9/100");
    partial.status = 206;
    server.on("GET", "/partial", partial);

    const OVResponse response = get("/partial");
    expectTransportError(response.error(), OVURLError::BadServerResponse);
    EXPECT_FALSE(response.data().has_value());

    const OVDownloadResult result = download("/partial", "part.pdf");
    expectTransportError(result.error(), OVURLError::BadServerResponse);
    expectDestinationKept("part.pdf");

    OVURLRequest ranged(server.url("/partial"));
    // The value comes first and the field name second. The server's reply is unchanged, so this
    // header alone turns the 206 from an error into an answer.
    ranged.setValue(QStringLiteral("bytes=0-9"), QStringLiteral("Range"));
    const OVResponse answered = send(ranged);
    EXPECT_FALSE(answered.error());
    EXPECT_EQ(answered.response()->statusCode(), 206);
    EXPECT_EQ(answered.data().value_or(QByteArray()), QByteArray("part of it"));
}
