/*
 * Tests the local HTTP server of the test support by sending it real requests over loopback and
 * checking both sides: what the client received and what the server recorded. Most tests register
 * routes, send through the helpers send or get, and compare the returned Result. One test writes
 * raw bytes to a socket to control the exact form of the requests, and the HTTPS test sets up its
 * own server and clients. Routes are tried from the newest to the oldest, and several tests depend
 * on that order.
 */
#include "support/LocalHttpServer.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QCryptographicHash>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QElapsedTimer>
#include <QSslError>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// What a test wants to know about one answer. The reply is kept along with the copied values so
// that headers can still be read after the call, and it is deleted with the Result.
struct Result
{
    // Stays 0 when no HTTP answer came at all, for example after a refused connection.
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray reason;
    std::unique_ptr<QNetworkReply> reply;
};

// Sends one request and waits until it has ended, so calls from a test run strictly one after the
// other.
Result send(QNetworkAccessManager &nam, QNetworkRequest request, const QByteArray &method = "GET",
            const QByteArray &body = {}, int timeoutMs = 10000)
{
    Result r;
    // A custom "HEAD" would leave the client waiting for the body the headers announce.
    r.reply.reset(method == "HEAD" ? nam.head(request) : nam.sendCustomRequest(request, method, body));
    // An EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a Result.
    EXPECT_TRUE(TestWait::forReply(r.reply.get(), timeoutMs)) << "no reply from the server";
    r.status = r.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.reason = r.reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    r.error = r.reply->error();
    // A reply that was cancelled may already be closed, and reading it would only give a Qt
    // warning. The body then stays empty.
    if (r.reply->isOpen())
        r.body = r.reply->readAll();
    return r;
}

Result get(QNetworkAccessManager &nam, const QUrl &url) { return send(nam, QNetworkRequest(url)); }

// GoogleTest builds a new fixture for each test, so routes, recorded requests and connection
// numbers start fresh. The client is declared after the server and is therefore destroyed before
// it.
class LocalHttpServerTest : public TestAppHomeFixture
{
protected:
    LocalHttpServer server;
    QNetworkAccessManager nam;
};

TEST_F(LocalHttpServerTest, ListensOnLoopbackAndAnswersUnmatchedWith404)
{
    ASSERT_TRUE(server.isListening()) << server.errorString().toStdString();
    EXPECT_EQ(server.url().host(), "127.0.0.1");
    EXPECT_GT(server.port(), 0);
    const Result r = get(nam, server.url("/nothing-here"));
    EXPECT_EQ(r.status, 404);
    // A request that matches no route is recorded like any other.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(LocalHttpServerTest, RoutesByMethodPathPrefixRegexAndHost)
{
    server.on("GET", "/exact", LocalHttpResponse::text("exact"));
    server.onPrefix("GET", "/files/", LocalHttpResponse::text("prefix"));
    // The star accepts any method, which the PUT case below uses. The captures of "/docs/12/v3"
    // are "12" and "3", joined to "12,3".
    server.onRegex("*", "/docs/(\\d+)/v(\\d+)",
                   [](const LocalHttpRequest &req) { return LocalHttpResponse::text(req.pathCaptures.join(',').toUtf8()); });
    server.addRoute(LocalHttpRoute::exact("GET", "/tenant").onHost("documents.tenant.host").respond(LocalHttpResponse::text("documents")));
    server.addRoute(LocalHttpRoute::exact("GET", "/tenant").onHost("briefings.tenant.host").respond(LocalHttpResponse::text("briefings")));
    // Added last, tried first: overrides the prefix route for this one file.
    server.on("GET", "/files/special", LocalHttpResponse::text("override"));

    struct Case { QByteArray method; QString path; QByteArray host; int status; QByteArray body; };
    // The refused cases mark the limits: an exact path does not cover "/exact/more", and the
    // expression must match the whole path, so "v3x" fails. Host names match without regard to
    // case or port, as "BRIEFINGS.tenant.host:8443" shows.
    const QList<Case> cases = {
        {"GET", "/exact", {}, 200, "exact"},
        {"GET", "/exact/more", {}, 404, {}},
        {"POST", "/exact", {}, 404, {}},
        {"GET", "/files/a/b.pdf", {}, 200, "prefix"},
        {"GET", "/files/special", {}, 200, "override"},
        {"PUT", "/docs/12/v3", {}, 200, "12,3"},
        {"GET", "/docs/12/v3x", {}, 404, {}},
        {"GET", "/tenant", "documents.tenant.host", 200, "documents"},
        {"GET", "/tenant", "BRIEFINGS.tenant.host:8443", 200, "briefings"},
        {"GET", "/tenant", "other.tenant.host", 404, {}},
    };
    for (const Case &c : cases) {
        QNetworkRequest request(server.url(c.path));
        // Only the Host header changes. The connection still goes to the loopback address in the
        // URL.
        if (!c.host.isEmpty())
            request.setRawHeader("Host", c.host);
        const Result r = send(nam, request, c.method, c.method == "GET" ? QByteArray() : QByteArray("x"));
        EXPECT_EQ(r.status, c.status) << c.method.constData() << ' ' << c.path.toStdString() << ' ' << c.host.constData();
        if (c.status == 200) {
            EXPECT_EQ(r.body, c.body) << c.path.toStdString();
        }
    }
    // Three requests, because the one for the unknown host was answered with 404 but still
    // recorded. The second one shows that the host is stored in lower case and without its port.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/tenant")).size(), 3);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/tenant")).at(1).host, "briefings.tenant.host");
}

TEST_F(LocalHttpServerTest, ConditionsLimitsAndRemovedRoutes)
{
    // The plain 401 route is added first, so it is tried last and catches what the token condition
    // of the next route turns away.
    server.on("GET", "/api", LocalHttpResponse::withStatus(401));
    server.addRoute(LocalHttpRoute::exact("GET", "/api")
                        .when([](const LocalHttpRequest &r) { return r.bearerToken() == "good-token"; })
                        .respond(LocalHttpResponse::json(R"({"ok":true})")));
    server.on("GET", "/flaky", LocalHttpResponse::text("fine"));
    // Newer than the 200 route and good for one use: the first request gets 503, the second falls
    // through to "fine".
    server.addRoute(LocalHttpRoute::exact("GET", "/flaky").times(1).respond(LocalHttpResponse::withStatus(503)));
    // As the newest route this one would answer each GET of /api. Removing it by its ID brings the
    // two routes beneath it back into play.
    const LocalHttpServer::RouteId temporary = server.on("GET", "/api", LocalHttpResponse::text("temporary"));
    server.removeRoute(temporary);

    QNetworkRequest authorised(server.url("/api"));
    authorised.setRawHeader("Authorization", "Bearer good-token");
    EXPECT_EQ(send(nam, authorised).status, 200);
    QNetworkRequest wrong(server.url("/api"));
    wrong.setRawHeader("Authorization", "Bearer stale");
    EXPECT_EQ(send(nam, wrong).status, 401);

    EXPECT_EQ(get(nam, server.url("/flaky")).status, 503);
    EXPECT_EQ(get(nam, server.url("/flaky")).status, 200);

    // The path that gave 200 and 401 above now gives 404, so no route is left for it.
    server.clearRoutes();
    EXPECT_EQ(get(nam, server.url("/api")).status, 404);
}

TEST_F(LocalHttpServerTest, AnyStatusWithItsReasonAndHeaders)
{
    // 906 and 901 are outside the usual status classes, which shows that the server sends any
    // number it is given and the client hands it on unchanged.
    server.on("GET", "/gone", LocalHttpResponse::withStatus(906).withHeader("X-Reason", "unchanged"));
    LocalHttpResponse custom = LocalHttpResponse::withStatus(901, "body");
    custom.reason = "Already There";
    server.on("GET", "/custom", custom);
    Result r = get(nam, server.url("/gone"));
    EXPECT_EQ(r.status, 906);
    // Header names ignore case, so the lower-case name finds "X-Reason". This has to be read
    // before r is assigned again, which deletes the first reply.
    EXPECT_EQ(r.reply->rawHeader("x-reason"), "unchanged");
    r = get(nam, server.url("/custom"));
    EXPECT_EQ(r.status, 901);
    EXPECT_EQ(r.reason, "Already There");
    EXPECT_EQ(r.body, "body");
}

TEST_F(LocalHttpServerTest, RecordsRequestsWithQueryHeadersAndBody)
{
    server.on("POST", "/soap", LocalHttpResponse::xml("<ok/>"));
    // The session value is sent encoded. The recorded query keeps "a%20b" as it was sent, while
    // queryItem returns the decoded "a b".
    QNetworkRequest request(server.url("/soap?session=a%20b&x=1"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/xml; charset=utf-8");
    request.setRawHeader("SOAPAction", "\"urn:GetStatus\"");
    const QByteArray body = "<Envelope><Body>status</Body></Envelope>";
    const Result r = send(nam, request, "POST", body);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "<ok/>");

    ASSERT_EQ(server.requestCount(), 1);
    const LocalHttpRequest got = server.lastRequest();
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.path, "/soap");
    EXPECT_EQ(got.query, "session=a%20b&x=1");
    EXPECT_EQ(got.queryItem(QStringLiteral("session")), "a b");
    // The quotation marks are part of the header value and must survive. This name and the next
    // are written in another case than they were sent, to show that the lookup ignores it.
    EXPECT_EQ(got.header("soapaction"), "\"urn:GetStatus\"");
    EXPECT_EQ(got.header("CONTENT-TYPE"), "text/xml; charset=utf-8");
    // The URL contains a port, but the recorded host leaves it out.
    EXPECT_EQ(got.host, "127.0.0.1");
    EXPECT_EQ(got.body, body);
    // Asks for a header that was not sent, so that a lookup which finds everything would be
    // noticed.
    EXPECT_FALSE(got.hasHeader("Authorization"));

    server.clearRequests();
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(LocalHttpServerTest, ParsesMultipartUploads)
{
    server.on("PUT", "/upload", LocalHttpResponse::text("done"));
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart field;
    field.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"utype\"");
    field.setBody("EReport");
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"file\"; filename=\"report 1.pdf\"");
    file.setHeader(QNetworkRequest::ContentTypeHeader, "application/pdf");
    QByteArray content(300000, '\0');
    // Since 7 and 256 have no common factor, each run of 256 bytes contains every byte value once,
    // for example 3 at index 37 (259 - 256). Zero bytes, carriage returns and line feeds inside
    // the file must therefore not upset the splitting into parts.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    file.setBody(content);
    multi->append(field);
    multi->append(file);

    std::unique_ptr<QNetworkReply> reply(nam.put(QNetworkRequest(server.url("/upload")), multi));
    // Qt reads from the multipart object while it uploads, so it must live as long as the reply.
    // As a child of the reply it is deleted together with it.
    multi->setParent(reply.get());
    ASSERT_TRUE(TestWait::forReply(reply.get()));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

    const QList<LocalHttpRequest::Part> parts = server.lastRequest().multipartParts();
    // An ASSERT, because the accesses by index below need both parts.
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts.at(0).name, "utype");
    EXPECT_EQ(parts.at(0).body, "EReport");
    const auto filePart = server.lastRequest().multipartPart(QStringLiteral("file"));
    ASSERT_TRUE(filePart.has_value());
    // The name contains a space, which must not cut the quoted value short.
    EXPECT_EQ(filePart->fileName, "report 1.pdf");
    EXPECT_EQ(filePart->contentType, "application/pdf");
    EXPECT_EQ(filePart->body, content);
}

TEST_F(LocalHttpServerTest, KeepsConnectionsAliveUnlessAskedToClose)
{
    server.on("GET", "/a", LocalHttpResponse::text("a"));
    server.on("GET", "/closing", LocalHttpResponse::text("c").withConnectionClose());
    // Each get waits for its answer, so the connection is free again for the next request and the
    // client has no reason to open a second one.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(get(nam, server.url("/a")).status, 200);
    EXPECT_EQ(server.connectionCount(), 1);
    // This answer still travels over the first connection, which is closed after it. The next
    // request therefore needs a new one.
    ASSERT_EQ(get(nam, server.url("/closing")).body, "c");
    ASSERT_EQ(get(nam, server.url("/a")).status, 200);
    EXPECT_EQ(server.connectionCount(), 2);
    QList<int> ids;
    for (const LocalHttpRequest &r : server.requests())
        ids.append(r.connectionId);
    // Three times /a and once /closing on connection 1, then the last /a on connection 2.
    EXPECT_EQ(ids, QList<int>({1, 1, 1, 1, 2}));
}

TEST_F(LocalHttpServerTest, StreamsLargeFilesPlainAndChunked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    QByteArray content;
    content.reserve(5 * 1024 * 1024);
    // The fixed start value gives the same bytes in each run. The unsigned arithmetic wraps
    // around, and the top byte is taken because the low bits of such a generator repeat after
    // short periods.
    quint32 x = 12345;
    while (content.size() < 5 * 1024 * 1024) {
        x = x * 1103515245u + 12345u;
        content.append(char(x >> 24));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    // Closing flushes the buffered bytes, so the whole file is on disk before the server reads it.
    f.close();
    server.on("GET", "/big", LocalHttpResponse::file(path));
    server.on("GET", "/big-chunked", LocalHttpResponse::file(path).withChunkedEncoding(100000));
    // HEAD gets a route of its own, since routes are chosen by method.
    server.on("HEAD", "/big", LocalHttpResponse::file(path));

    for (const char *route : {"/big", "/big-chunked"}) {
        const Result r = get(nam, server.url(QString::fromLatin1(route)));
        EXPECT_EQ(r.status, 200) << route;
        EXPECT_EQ(r.body.size(), content.size()) << route;
        // Compared inside EXPECT_TRUE so that a failure does not print two bodies of 5 MB each.
        EXPECT_TRUE(r.body == content) << route;
    }
    const Result head = send(nam, QNetworkRequest(server.url("/big")), "HEAD");
    // The answer to HEAD announces the full 5242880 bytes but carries none of them.
    EXPECT_EQ(head.reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), content.size());
    EXPECT_TRUE(head.body.isEmpty());
}

TEST_F(LocalHttpServerTest, GeneratesLargeBodiesAndSendsCompressedOnes)
{
    // 3145745 bytes. The extra 17 keep the size from being a round multiple, so a short remainder
    // has to be sent as well.
    const qint64 size = 3 * 1024 * 1024 + 17;
    server.on("GET", "/generated", LocalHttpResponse::generated(size).withChunkedEncoding(70000));
    Result r = get(nam, server.url("/generated"));
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body == LocalHttpResponse::generatedBytes(0, size));
    // Each generated byte depends only on its position: ten bytes from offset 1000 equal bytes
    // 1000 to 1009 of a run that starts at 0. Any part of a body can thus be checked by itself.
    EXPECT_EQ(LocalHttpResponse::generatedBytes(1000, 10), LocalHttpResponse::generatedBytes(0, 1010).mid(1000));

    // Qt's client asks for gzip itself here and decodes it.
    const QByteArray plain = QByteArray("compress me ").repeated(5000);
    server.on("GET", "/gzip", LocalHttpResponse::gzipped(plain));
    r = get(nam, server.url("/gzip"));
    EXPECT_EQ(r.error, QNetworkReply::NoError);
    EXPECT_EQ(r.body, plain);
    // The text is 12 bytes repeated 5000 times, 60000 in all, so the compressed form must be under
    // 6000 bytes. This shows that real compression took place.
    EXPECT_LT(LocalHttpResponse::gzip(plain).size(), plain.size() / 10);
    // A zlib stream is what qUncompress reads after its four length bytes.
    QByteArray prefixed(4, '\0');
    // The length is written with its highest byte first: 60000 is 0xEA60, so the prefix is 00 00
    // EA 60. The first byte can stay 0 for sizes below 16 MB.
    prefixed[2] = char((plain.size() >> 8) & 0xff);
    prefixed[3] = char(plain.size() & 0xff);
    prefixed[1] = char((plain.size() >> 16) & 0xff);
    EXPECT_EQ(qUncompress(prefixed + LocalHttpResponse::zlibDeflate(plain)), plain);
}

TEST_F(LocalHttpServerTest, BrokenDownloadEndsWithAnErrorAfterPartOfTheBody)
{
    QByteArray content(200000, 'z');
    // 200000 bytes are announced, but the server closes the connection after 70000 of them.
    server.on("GET", "/broken", LocalHttpResponse::bytes(content).withCloseAfterBodyBytes(70000));
    Result r = get(nam, server.url("/broken"));
    // The whole length is announced, then the connection ends early. Qt's client does not
    // always report this as an error: a download must compare what it got with the length.
    EXPECT_EQ(r.reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), content.size());
    // An upper limit only, because the client may have handed on less than was sent when the
    // connection ended.
    EXPECT_LE(r.body.size(), 70000);
    // The next request gets a fresh connection and a whole answer.
    server.on("GET", "/whole", LocalHttpResponse::bytes(content));
    r = get(nam, server.url("/whole"));
    EXPECT_EQ(r.error, QNetworkReply::NoError);
    EXPECT_EQ(r.body.size(), content.size());
}

TEST_F(LocalHttpServerTest, DelayedAnswerArrivesLateOrTimesOut)
{
    server.on("GET", "/slow", LocalHttpResponse::text("late").withDelay(300));
    QElapsedTimer clock;
    clock.start();
    const Result late = get(nam, server.url("/slow"));
    EXPECT_EQ(late.body, "late");
    // Ten milliseconds less than the delay, to leave room for timer rounding.
    EXPECT_GE(clock.elapsed(), 290);

    server.on("GET", "/stalled", LocalHttpResponse::text("never").withDelay(5000));
    QNetworkRequest request(server.url("/stalled"));
    // The client gives up after 100 ms, long before the answer is due at 5000 ms and before the
    // wait in send runs out. Qt reports its own transfer timeout as a cancelled operation.
    request.setTransferTimeout(100);
    const Result stalled = send(nam, request);
    EXPECT_EQ(stalled.error, QNetworkReply::OperationCanceledError);
}

// Uses the blocking calls of QTcpSocket, which do not run this thread's event loop. The server
// must therefore be able to answer without it.
TEST_F(LocalHttpServerTest, BlockingClientSendsChunkedAndPipelinedRequests)
{
    server.on("POST", "/echo", [](const LocalHttpRequest &r) { return LocalHttpResponse::bytes(r.body); });
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Both requests go out in one write, the second before the first is answered. Chunk sizes are
    // hexadecimal and count the data only: 5 for "hello", 7 for ", world". The text after the
    // semicolon is an extension that must be ignored, and the chunk of size 0 ends the body.
    socket.write("POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\n\r\n"
                 "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc");
    QByteArray answer;
    // The second request asks for the connection to be closed, and that is what ends this loop.
    // Without it the last wait would run for its full five seconds.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    // Picks up bytes that came in together with the disconnect, after which the loop no longer
    // reads.
    answer += socket.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.constData();
    // The second status line follows the first body directly, so the answers come in the order of
    // the requests with nothing between them.
    EXPECT_TRUE(answer.contains("\r\n\r\nhello, worldHTTP/1.1 200 OK\r\n")) << answer.constData();
    EXPECT_TRUE(answer.endsWith("\r\n\r\nabc"));
    const QList<LocalHttpRequest> got = server.requests();
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(got.at(0).chunked);
    EXPECT_EQ(got.at(0).body, "hello, world");
    EXPECT_EQ(got.at(1).body, "abc");
}

TEST_F(LocalHttpServerTest, ServesTenantHostsAsAProxy)
{
    server.addRoute(LocalHttpRoute::exact("GET", "/v2/status").onHost("documents.tenant.host").respond(LocalHttpResponse::text("via proxy")));
    // With a proxy set, the client connects to the proxy's address and sends the full URL in the
    // request, so the tenant host never has to be resolved.
    nam.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
    const Result r = get(nam, QUrl(QStringLiteral("http://documents.tenant.host/v2/status?x=1")));
    EXPECT_EQ(r.body, "via proxy");
    // The path and query must be taken out of that full URL for the route and the record to be
    // right.
    EXPECT_EQ(server.lastRequest().query, "x=1");
}

TEST_F(LocalHttpServerTest, StopAndRestartOnTheSamePort)
{
    server.on("GET", "/a", LocalHttpResponse::text("a"));
    // Noted before the stop, to compare with the port after the restart. A client that still holds
    // the old URL can go on using it.
    const quint16 port = server.port();
    server.stop();
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(get(nam, server.url("/a")).error, QNetworkReply::ConnectionRefusedError);
    ASSERT_TRUE(server.restart());
    EXPECT_EQ(server.port(), port);
    // The route was added before the stop, so routes survive a restart.
    EXPECT_EQ(get(nam, server.url("/a")).body, "a");
}

// Does without the fixture, because the server has to be created in HTTPS mode.
TEST(LocalHttpsServerTest, TrustedOnlyWithTheTestAuthority)
{
    LocalHttpServer server(LocalHttpServer::Mode::Https);
    ASSERT_TRUE(server.isListening()) << server.errorString().toStdString();
    EXPECT_EQ(server.url().scheme(), "https");
    EXPECT_TRUE(server.caCertificatePem().startsWith("-----BEGIN CERTIFICATE-----"));
    server.on("GET", "/secure", LocalHttpResponse::text("secret"));

    // Separate clients: one keeps its connections, and with them what it decided about a host.
    QNetworkAccessManager untrusting;
    const Result refused = get(untrusting, server.url("/secure"));
    EXPECT_EQ(refused.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_TRUE(refused.body.isEmpty());
    // The client breaks off during the handshake, before it sends any HTTP, so the server has no
    // request to record.
    EXPECT_EQ(server.requestCount(), 0);
    // The server notices the broken handshake in its own time, possibly after the client has its
    // error, so the counter is polled.
    EXPECT_TRUE(TestWait::until([&] { return server.tlsHandshakeFailures() > 0; }));

    QNetworkAccessManager nam;
    QNetworkRequest trusted(server.url("/secure"));
    // The configuration belongs to this request and not to the client, so each further request has
    // to set it again, as the one by name does below.
    trusted.setSslConfiguration(server.clientSslConfiguration());
    const Result ok = send(nam, trusted);
    EXPECT_EQ(ok.error, QNetworkReply::NoError);
    EXPECT_EQ(ok.body, "secret");
    EXPECT_TRUE(server.lastRequest().tls);

    // The certificate names localhost too.
    QUrl byName = server.url("/secure");
    // Only the host changes, the port stays. The client checks the certificate against the name in
    // the URL, so this request fails unless the certificate lists it.
    byName.setHost(QStringLiteral("localhost"));
    QNetworkRequest named(byName);
    named.setSslConfiguration(server.clientSslConfiguration());
    EXPECT_EQ(send(nam, named).body, "secret");
}

}
