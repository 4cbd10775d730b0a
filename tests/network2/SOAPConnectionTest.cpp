/*
 * Sends SOAP requests to a fake service on a loopback server and checks the status, error and data
 * the connection ends with, and the bytes the server received. A test first registers a reply
 * through the fake or directly on the server, then builds a request, points it at the fake with
 * atService() and lets runAsync() process events until the connection is done. The last tests need
 * no connection: they check the response description, the parsing of remote call URLs and the
 * building of envelopes. Replies and limits have to be set before the connection starts.
 */
#include "SOAPFake.h"
#include "ServerUserFixture.h"

#include "network/OVConnectionDelegate.h"
#include "network/OVOrvantaRPCRequest.h"
#include "network/OVRequestBuilder.h"
#include "network/OVSOAPConnection.h"
#include "network/OVURLError.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "platform/xml/OVXMLElement.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

class SOAPConnectionTest : public ServerUserFixture
{
protected:
    // A request sent to the fake's service path.
    SOAPRequest atService(SOAPRequest request) const
    {
        // The fake's routes match this path exactly, so a request left on any other path would get
        // none of the registered answers.
        request.setUrl(server.url(SOAPFake::servicePath()));
        return request;
    }
    // Its action is GetServiceVersion, the name under which a test has to register the answer.
    SOAPRequest versionRequest() const { return atService(OVRequestBuilder().backendVersionRequest()); }

    // Runs the connection to its end on the GUI thread, as a screen would, and returns it.
    template <typename Delegate>
    std::unique_ptr<OVSOAPConnection> runAsync(const OVURLRequest &request, Delegate &delegate)
    {
        // The connection gets a bare pointer, so the caller's delegate has to live until the
        // connection is done.
        auto connection = OVSOAPConnection::connectionWithRequest(request, &delegate);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a
        // timeout the unfinished connection is still returned and the caller's checks go on.
        EXPECT_TRUE(waitFor([&] { return connection->isDone(); }));
        return connection;
    }

    // SOAPFake keeps a reference to the server, which belongs to the base class and so is built
    // before it and destroyed after it.
    SOAPFake fake{server};
};

// Counts the calls instead of setting a flag, so a second finish for the same connection shows up.
// The connection pointer is kept for comparison and not owned.
struct RecordingDelegate : OVConnectionDelegate
{
    void ovConnectionDidFinished(OVConnection *connection) override
    {
        ++calls;
        onMainThread = OVDispatch::isMainThread();
        finished = connection;
    }
    int calls = 0;
    bool onMainThread = false;
    OVConnection *finished = nullptr;
};

}

TEST_F(SOAPConnectionTest, ReplyStatusAndFaultsBecomeStatusAndError)
{
    struct Case
    {
        const char *label;
        int httpStatus;
        QByteArray body;
        int status;
        // Empty means that no error is expected; title and textStart are then not looked at.
        std::optional<int> errorCode;
        QString title;
        // Just the beginning, since the text can go on with the reply itself.
        QString textStart;
    };
    // A fault code wins over the HTTP status: 906 in a 500 reply gives 906, and 951 in a 200 reply
    // gives 951. A fault without a code gives 500, even when HTTP said 200. Without a fault the
    // HTTP status stands, and of those here just 200 is free of error: 204 becomes an error with
    // code 204.
    const QList<Case> cases = {
        {"200 without fault", 200, SOAPFake::fixture("GetServiceVersionResponse.xml"), 200, std::nullopt, {}, {}},
        {"500 with fault 906", 500, SOAPFake::fixture("Fault906.xml"), 906, 906, "Password Error", "Wrong Password \n - "},
        {"500 fault without code", 500, SOAPFake::fixture("FaultWithoutCode.xml"), 500, 500, "Error", "HTTP Error: 500 - "},
        {"500 error page", 500, "<html><body>down</body></html>", 500, 500, "Error", "HTTP Error: 500 - "},
        {"500 not XML", 500, "Service unavailable", 500, 500, "Error", "HTTP Error: 500 - Service unavailable"},
        {"204 is no success", 204, {}, 204, 204, "Error", "HTTP Error: 204 - "},
        {"200 with fault 951", 200,
         SOAPFake::fixture("Fault906.xml").replace("<ErrorCode>906</ErrorCode>", "<ErrorCode>951</ErrorCode>"), 951, 951,
         "Server busy", "Content release in progress."},
        {"200 with fault of another code", 200,
         SOAPFake::fixture("Fault906.xml").replace("<ErrorCode>906</ErrorCode>", "<ErrorCode>913</ErrorCode>"), 913, 913,
         "Error", "HTTP Error: 913 - "},
        {"200 with fault without code", 200, SOAPFake::fixture("FaultWithoutCode.xml"), 500, 500, "Error", "HTTP Error: 500"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Otherwise the route of the previous case, which answers the same action, would still be
        // there to match.
        server.clearRoutes();
        LocalHttpResponse response = LocalHttpResponse::xml(c.body);
        // Set by hand rather than through SOAPFake::reply(), because some bodies here are literals
        // or edited fixtures.
        response.status = c.httpStatus;
        fake.answer(QStringLiteral("GetServiceVersion"), response);

        RecordingDelegate delegate;
        auto connection = runAsync(versionRequest(), delegate);
        EXPECT_EQ(delegate.calls, 1);
        EXPECT_TRUE(delegate.onMainThread);
        EXPECT_EQ(delegate.finished, connection.get());
        EXPECT_EQ(connection->connectionStatus(), c.status);
        // A reply that arrived keeps its body even when it counts as an error. For the 204 the
        // data is present but empty, which differs from having none.
        ASSERT_TRUE(connection->connectionData().has_value());
        EXPECT_EQ(*connection->connectionData(), c.body);
        // An ASSERT, so that the error is not dereferenced below when it is missing.
        ASSERT_EQ(connection->connectionError().has_value(), c.errorCode.has_value());
        if (c.errorCode) {
            EXPECT_EQ(connection->connectionError()->code(), *c.errorCode);
            // Errors made from a server's reply carry the app's domain; failures of the transport
            // carry OVURLError::domain().
            EXPECT_EQ(connection->connectionError()->domain(), OVError::appDomain());
            EXPECT_EQ(connection->connectionError()->title(), c.title);
            EXPECT_TRUE(connection->connectionError()->text().startsWith(c.textStart))
                << connection->connectionError()->text().toStdString();
        }
    }
}

TEST_F(SOAPConnectionTest, PasswordFaultCarriesTheReplyText)
{
    const QByteArray body = SOAPFake::fixture("Fault906.xml");
    fake.answer(QStringLiteral("CheckUser"), SOAPFake::reply(QStringLiteral("Fault906.xml"), 500));
    RecordingDelegate delegate;
    auto connection = runAsync(atService(OVRequestBuilder().checkUserRequest()), delegate);
    ASSERT_TRUE(connection->connectionError());
    // Compared in full, unlike the table above: the fixed prefix is followed by the whole raw
    // reply, markup included.
    EXPECT_EQ(connection->connectionError()->text(), QStringLiteral("Wrong Password \n - ") + QString::fromUtf8(body));
}

TEST_F(SOAPConnectionTest, TransportFailureKeepsThePlatformErrorAndNoData)
{
    SOAPRequest request = versionRequest();
    // Normally nothing listens on loopback port 1, so the attempt fails before there is any reply.
    request.setUrl(QUrl(QStringLiteral("http://127.0.0.1:1") + SOAPFake::servicePath()));
    RecordingDelegate delegate;
    auto connection = runAsync(request, delegate);
    ASSERT_TRUE(connection->connectionError());
    EXPECT_EQ(connection->connectionError()->domain(), OVURLError::domain());
    // No value at all, as opposed to the empty body of a 204 reply.
    EXPECT_FALSE(connection->connectionData().has_value());
    EXPECT_EQ(delegate.calls, 1);
}

TEST_F(SOAPConnectionTest, RepliesThatCannotBeReadAreTooLargeOrTakeTooLongAreErrors)
{
    // Both limits are lowered so that small replies reach them: the generated 1 MiB body is
    // sixteen times this cap of 65536 bytes.
    preferences()->setMaximumSOAPResponseSize(64 * 1024);
    preferences()->setSOAPRequestDeadline(1.0);
    const QByteArray gzip = LocalHttpResponse::gzip(SOAPFake::fixture("CheckUserResponse.xml"));
    struct Case
    {
        const char *label;
        LocalHttpResponse reply;
        OVURLError::Code code;
    };
    // The corrupt case overwrites 20 bytes from offset 12, past gzip's fixed 10-byte header, so
    // the reply still looks like gzip. The short one loses 10 bytes: the 8-byte trailer and the
    // last 2 before it. The trickled body has 4096 bytes, far below the cap, so it is the deadline
    // that ends it.
    const QList<Case> cases = {
        {"corrupt gzip", LocalHttpResponse::xml(QByteArray(gzip).replace(12, 20, QByteArray(20, 'x'))).withHeader("Content-Encoding", "gzip"),
         OVURLError::CannotDecodeContentData},
        {"gzip cut short", LocalHttpResponse::xml(gzip.left(gzip.size() - 10)).withHeader("Content-Encoding", "gzip"),
         OVURLError::CannotDecodeContentData},
        {"past the SOAP reply cap", LocalHttpResponse::generated(1024 * 1024, "text/xml"), OVURLError::DataLengthExceedsMaximum},
        {"trickled past the deadline", LocalHttpResponse::generated(4096, "text/xml").withPieces(16, 100), OVURLError::TimedOut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        server.clearRoutes();
        fake.answer(QStringLiteral("CheckUser"), c.reply);
        RecordingDelegate delegate;
        auto connection = runAsync(atService(OVRequestBuilder().checkUserRequest()), delegate);
        EXPECT_EQ(delegate.calls, 1);
        ASSERT_TRUE(connection->connectionError());
        EXPECT_EQ(connection->connectionError()->domain(), OVURLError::domain());
        EXPECT_EQ(connection->connectionError()->code(), int(c.code));
        // What had arrived before the failure is not handed on as data.
        EXPECT_FALSE(connection->connectionData().has_value());
    }

    // The same reply compressed as it should be is read as sent.
    server.clearRoutes();
    // Runs under the same lowered limits, which shows that they do not stop an ordinary reply.
    fake.answer(QStringLiteral("CheckUser"), LocalHttpResponse::gzipped(SOAPFake::fixture("CheckUserResponse.xml"), "text/xml"));
    RecordingDelegate delegate;
    auto connection = runAsync(atService(OVRequestBuilder().checkUserRequest()), delegate);
    EXPECT_FALSE(connection->connectionError());
    EXPECT_EQ(connection->connectionStatus(), 200);
    // The data is the unpacked text, not the gzip bytes. Without data, value_or() turns a crash
    // into a failed comparison.
    EXPECT_EQ(connection->connectionData().value_or(QByteArray()), SOAPFake::fixture("CheckUserResponse.xml"));
}

TEST_F(SOAPConnectionTest, WaitingIsRefusedOnTheMainThreadAndWorksOnAWorker)
{
    fake.answer(QStringLiteral("GetServiceVersion"), SOAPFake::reply(QStringLiteral("GetServiceVersionResponse.xml")));

    // The test body runs on the main thread, where waiting would block the event loop. The call
    // returns a connection that is already done and has an error, and the server sees no request.
    auto refused = OVSOAPConnection::synchronousConnectionWithRequest(versionRequest());
    EXPECT_TRUE(refused->isDone());
    EXPECT_TRUE(refused->connectionError());
    EXPECT_EQ(server.requestCount(), 0);

    std::atomic<bool> ran{false};
    std::atomic<int> status{0};
    std::atomic<bool> onWorker{false};
    OVDispatch::asyncGlobal([&] {
        auto connection = OVSOAPConnection::synchronousConnectionWithRequest(versionRequest());
        // -1 marks a connection handed back before it was done, so it cannot pass for an HTTP
        // status.
        status = connection->isDone() ? connection->connectionStatus() : -1;
        onWorker = !OVDispatch::isMainThread();
        // Set last: once the test sees it, status and onWorker have been written.
        ran = true;
    });
    ASSERT_TRUE(waitFor([&] { return ran.load(); }));
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(status, 200);
    // Counts the whole test, so the refused attempt has not been sent later either.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(SOAPConnectionTest, ArgumentsAreEscapedOnceOnTheWire)
{
    server.on("POST", SOAPFake::servicePath(), LocalHttpResponse::xml(SOAPFake::fixture("CheckUserResponse.xml")));
    // Replaces the fixture's user, and has to come before the request is built, as the builder
    // puts the name into the body.
    preferences()->setUser(QStringLiteral("a&b <c>"));
    RecordingDelegate delegate;
    auto connection = runAsync(atService(OVRequestBuilder().checkUserRequest()), delegate);
    EXPECT_FALSE(connection->connectionError());
    const QByteArray body = server.lastRequest().body;
    // Escaping twice would turn the ampersand into &amp;amp; and this text would not be found.
    EXPECT_TRUE(body.contains("<userName>a&amp;b &lt;c&gt;</userName>")) << body.constData();
    EXPECT_EQ(server.lastRequest().header("Content-Type"), "text/xml; charset=utf-8");
}

TEST_F(SOAPConnectionTest, ProgressIsReportedWhileTheBodyIsSent)
{
    server.on("POST", SOAPFake::servicePath(), LocalHttpResponse::xml(SOAPFake::fixture("CheckUserResponse.xml")));
    SOAPRequest request = versionRequest();
    // A large filler takes the place of the envelope. The route matches on method and path alone,
    // so the content does not matter.
    request.setHttpBody(QByteArray(256 * 1024, 'x'));
    // Without a delegate the end is seen by polling isDone().
    auto connection = OVSOAPConnection::connectionWithRequest(request, nullptr);
    qint64 lastTotal = 0;
    qint64 expected = 0;
    // Installed before waitFor() begins to process events. Of the three numbers the test keeps the
    // running total and the expected size; both must end at 262144.
    connection->setProgressHandler([&](qint64, qint64 total, qint64 expectedTotal) {
        lastTotal = total;
        expected = expectedTotal;
    });
    ASSERT_TRUE(waitFor([&] { return connection->isDone(); }));
    EXPECT_EQ(lastTotal, 256 * 1024);
    EXPECT_EQ(expected, 256 * 1024);
}

TEST_F(SOAPConnectionTest, ResponseDescriptionHidesCookiesAndCredentials)
{
    // Three values must not appear: the token in the query, the cookie and the access token
    // header. The Server header is harmless and has to stay readable.
    const OVURLResponse response(QUrl(QStringLiteral("https://ops.example.com/soap?token=abc")), 200,
                                 {{"Content-Type", "text/xml; charset=utf-8"},
                                  {"Set-Cookie", "session=s3cret; HttpOnly"},
                                  {"X-Access-Token", "t0ken"},
                                  {"Server", "fake"}});
    const QString text = response.description();
    // The line breaks are part of the match, so it pins the order of the fields, and the MIME type
    // appears without its charset.
    EXPECT_TRUE(text.contains(QStringLiteral("\nstatusCode:200\nMIMEType:text/xml\nallHeaderFields:")));
    EXPECT_TRUE(text.contains(QStringLiteral("fake")));
    for (const char *secret : {"s3cret", "t0ken", "abc"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
}

TEST_F(SOAPConnectionTest, RemoteCallRecordFromAPageURL)
{
    // The params value is percent-encoded JSON: %7B%22a%22%3A1%7D decodes to {"a":1}.
    const auto call = OVOrvantaRPCRequest::requestFromURL(
        QUrl(QStringLiteral("orvanta://rpc?orvarpc=1&method=putData&params=%7B%22a%22%3A1%7D")));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->jsonMethod(), QStringLiteral("putData"));
    ASSERT_TRUE(call->parameterDictionary());
    EXPECT_EQ(call->parameterDictionary()->value(QStringLiteral("a")).toInt(), 1);

    // Here params decodes to a lone opening brace, which is no valid JSON: the record is still
    // made, but without a dictionary. Without the orvarpc item, as in the last check, there is no
    // record at all.
    const auto broken = OVOrvantaRPCRequest::requestFromURL(QUrl(QStringLiteral("orvanta://rpc?orvarpc=1&method=m&params=%7B")));
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->parameterDictionary());
    EXPECT_FALSE(OVOrvantaRPCRequest::requestFromURL(QUrl(QStringLiteral("orvanta://rpc?method=m"))));
}

TEST_F(SOAPConnectionTest, EnvelopeNestsElementValuesAndEscapesTextOnce)
{
    OVError parseError;
    // Parsing turns the entity into a plain ampersand, and writing the element into the envelope
    // escapes it again, so the name comes out as it went in.
    const OVXMLElement device =
        OVXMLElement::elementWithXMLString(QStringLiteral("<Device id=\"1\"><Name>pad &amp; co</Name></Device>"), &parseError);
    ASSERT_FALSE(device.isNull());
    // A string argument is taken as plain text: a&amp;b already looks escaped, yet its ampersand
    // is escaped once more to a&amp;amp;b. An element argument is nested as markup instead.
    const QByteArray body = SOAPRequest::soapBodyDataForFunction(
        QStringLiteral("RegisterDeviceXML"),
        QList<OVXMLElement>{SOAPRequest::newElementForArgumentName(QStringLiteral("userName"), QStringLiteral("a&amp;b")),
                            SOAPRequest::newElementForArgumentName(QStringLiteral("xml"), device)});
    EXPECT_TRUE(body.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<soap:Envelope xmlns:xsi="));
    EXPECT_TRUE(body.contains("<soap:Body><RegisterDeviceXML><userName>a&amp;amp;b</userName>"
                              "<xml><Device id=\"1\"><Name>pad &amp; co</Name></Device></xml></RegisterDeviceXML>"
                              "</soap:Body></soap:Envelope>"))
        << body.constData();

    // Without arguments the function element is written self-closed.
    EXPECT_TRUE(SOAPRequest::soapBodyDataForFunction(QStringLiteral("GetServiceVersion"), QStringList())
                    .contains("<soap:Body><GetServiceVersion/></soap:Body>"));
    // A single string cannot be used as arguments: the body comes back empty and the reason is in
    // the error, a parameter the call above leaves out.
    OVError oddError;
    EXPECT_TRUE(SOAPRequest::soapBodyDataForFunction(QStringLiteral("CheckUser"), QStringList{QStringLiteral("x")}, &oddError)
                    .isEmpty());
    EXPECT_EQ(oddError.title(), QStringLiteral("Invalid number of array elements"));
}
