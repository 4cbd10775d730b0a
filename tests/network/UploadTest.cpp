#include "NetworkTestFixture.h"

#include "network/OVDataTransferManager.h"
#include "network/OVMultipartFormData.h"
#include "network/OVURLError.h"
#include "support/LocalHttpServer.h"
#include "support/TestPaths.h"

#include <QMutex>
#include <gtest/gtest.h>

namespace {

QByteArray readGolden(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UploadTest : public LoopbackServerFixture
{
protected:
    void SetUp() override
    {
        LoopbackServerFixture::SetUp();
        if (!HasFatalFailure())
            preferences()->setAccessToken(QStringLiteral("tok-7"));
    }
};

TEST_F(UploadTest, MultipartUploadMatchesTheGoldenBodyAndGathersThePiecedReply)
{
    server.on("POST", "/upload", LocalHttpResponse::xml("<ok><id>17</id><state>stored</state></ok>").withPieces(7, 5));
    const QString source = TestPaths::dataFile(QStringLiteral("network/a.erp"));

    auto manager = std::make_shared<OVDataTransferManager>();
    OVError error;
    const std::optional<OVURLRequest> request = manager->createMultiPartFormDataRequestWithUrl(
        server.url("/upload"), QUrl::fromLocalFile(source), QString(),
        {{"type", "briefing"}, {"comment", QStringLiteral("Zürich ✈ line1\nline2"), "ignored"}}, &error);
    ASSERT_TRUE(request) << error.description().toStdString();
    EXPECT_EQ(request->valueForHTTPHeaderField("Content-Length").toLongLong(), request->httpBody().size());

    std::optional<OVResponse> reply;
    std::atomic_bool started{false};
    std::atomic<qint64> sent{0};
    std::atomic_bool ended{false};
    manager->setCompletionHandler([&](const std::optional<OVError> &) { ended = true; });
    auto operation = manager->createUploadOperation(
        *request, request->httpBody(), [&] { started = true; },
        [&](qint64, qint64 total, qint64) { sent = total; },
        [&](const OVResponse &response) { reply = response; });
    ASSERT_TRUE(waitFor([&] { return ended.load(); }));
    EXPECT_TRUE(started);
    EXPECT_EQ(sent.load(), request->httpBody().size());
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->error());
    EXPECT_EQ(reply->data().value_or(QByteArray()), QByteArray("<ok><id>17</id><state>stored</state></ok>"));
    EXPECT_EQ(operation->receivedData(), reply->data());

    const LocalHttpRequest received = server.lastRequest();
    const QByteArray contentType = received.header("Content-Type");
    ASSERT_TRUE(contentType.startsWith("multipart/form-data; boundary="));
    const QByteArray boundary = contentType.mid(contentType.indexOf('=') + 1);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(QString::fromLatin1(boundary)).hasMatch());
    EXPECT_EQ(received.header("Authorization"), QByteArray("Bearer tok-7"));
    EXPECT_EQ(received.header("Content-Length").toLongLong(), received.body.size());
    QByteArray normalised = received.body;
    normalised.replace(boundary, "BOUNDARY");
    EXPECT_EQ(normalised, readGolden(TestPaths::dataFile(QStringLiteral("network/multipart-two-fields.golden"))));
}

TEST_F(UploadTest, MultipartBodyShapes)
{
    const QByteArray bytes("DATA");
    const std::optional<QByteArray> bare = OVMultipartFormData::body("B", {}, QString(), "x.bin", bytes);
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, QByteArray("\r\n--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x.bin\"\r\n\r\n"
                                "DATA\r\n\r\n--B--\r\n"));

    for (const QString &bad : {QStringLiteral("a\"b"), QStringLiteral("a\r\nX-Injected: 1"), QStringLiteral("line\n")}) {
        OVError error;
        EXPECT_FALSE(OVMultipartFormData::body("B", {{bad, "v"}}, QString(), "x.bin", bytes, &error));
        EXPECT_FALSE(error.text().isEmpty());
        EXPECT_FALSE(OVMultipartFormData::body("B", {}, QString(), bad, bytes));
    }

    OVDataTransferManager manager;
    OVError missing;
    EXPECT_FALSE(manager.createMultiPartFormDataRequestWithUrl(server.url("/upload"),
                                                               QUrl::fromLocalFile(appHome().rootPath() + "/none.pdf"),
                                                               QString(), {}, &missing));
    EXPECT_TRUE(missing.text().contains(QStringLiteral("none.pdf")));
    EXPECT_EQ(manager.operationsInProgress(), 0);

    const QList<QPair<QString, QString>> types = {
        {"x.erp", "application/zip"}, {"x.pdf", "application/pdf"}, {"dir/x.xml", "application/xml"},
        {"x.qqqzz", "application/octet-stream"}, {"noextension", "application/octet-stream"}};
    for (const auto &type : types)
        EXPECT_EQ(OVDataTransferManager::mimeType(type.first).toStdString(), type.second.toStdString());
}

TEST_F(UploadTest, UploadWithTransportFailureStillCompletes)
{
    auto manager = std::make_shared<OVDataTransferManager>();
    std::optional<OVResponse> reply;
    std::atomic_bool ended{false};
    std::optional<OVError> batchError;
    manager->setCompletionHandler([&](const std::optional<OVError> &error) {
        batchError = error;
        ended = true;
    });
    OVURLRequest request(QUrl(QStringLiteral("http://127.0.0.1:1/upload")));
    request.setHttpMethod("PUT");
    auto operation = manager->createUploadOperation(request, QByteArray("body"), nullptr, nullptr,
                                                    [&](const OVResponse &response) { reply = response; });
    ASSERT_TRUE(waitFor([&] { return ended.load(); }));
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->response());
    ASSERT_TRUE(reply->error());
    EXPECT_EQ(reply->error()->domain(), OVURLError::domain());
    EXPECT_EQ(operation->error(), reply->error());
    // The failure stays on the operation; the batch itself ended without one.
    EXPECT_FALSE(batchError);
}

}
