#include "ServerUserFixture.h"
#include "support/LocalHttpServer.h"

#include "core/OVDataExtensions.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "network/OVDownloadOperationDeprecated.h"
#include "network/OVUploadObject.h"
#include "network/OVUploadObjectDelegate.h"
#include "network/OVUploadOperation.h"
#include "network/OVUploadOperationObserver.h"
#include "network/OVUploadOperationObserverDelegate.h"
#include "network/OVURLError.h"
#include "platform/foundation/OVOperationQueue.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class FileTransferTest : public ServerUserFixture
{
protected:
    void SetUp() override
    {
        ServerUserFixture::SetUp();
        if (HasFatalFailure())
            return;
        preferences()->setPassword(QStringLiteral("s3cret"));
        folder = appHome().filePath(QStringLiteral("transfer"));
        QDir().mkpath(folder);
    }

    QString writeFile(const QString &name, const QByteArray &content) const
    {
        const QString path = folder + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    std::shared_ptr<OVUploadOperation> upload(const QString &path, int type = OVUploadObject::Log)
    {
        auto object = std::make_shared<OVUploadObject>();
        object->setFileName(QFileInfo(path).fileName());
        object->setFilePath(path);
        object->setType(type);
        return std::make_shared<OVUploadOperation>(server.url(QStringLiteral("/OrvantaDownload/PutFile")), object);
    }

    // Runs the operation on a queue of its own until it has finished.
    void run(const std::shared_ptr<OVOperation> &operation)
    {
        queue.addOperation(operation);
        ASSERT_TRUE(waitFor([&] { return operation->isFinished(); }));
    }

    // A document whose last version has this file hash, in a store of the test's app home.
    Document *documentWithHash(const QString &hash)
    {
        if (!persistency)
            persistency = std::make_unique<OVPersistency>(appHome().filePath(QStringLiteral("Database")),
                                                          appHome().filePath(QStringLiteral("Backup")));
        OVManagedObjectContext *context = persistency->managedObjectContext();
        Document *document = Document::insertNewObjectInContext(context);
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
        version->setFileHash(hash);
        document->addVersionsObject(version);
        document->setLastVersion(version);
        return document;
    }

    QStringList filesInFolder() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

    OVOperationQueue queue;
    QString folder;
    std::unique_ptr<OVPersistency> persistency;
};

LocalHttpResponse digestReply(const LocalHttpRequest &request, bool upperCase)
{
    const QString digest = OVDataExtensions::md5HexString(request.body);
    return LocalHttpResponse::text((upperCase ? digest.toUpper() : digest).toUtf8());
}

}

TEST_F(FileTransferTest, UploadPassesTheDigestCheck)
{
    server.on("PUT", QStringLiteral("/OrvantaDownload/PutFile"),
              [](const LocalHttpRequest &request) { return digestReply(request, true); });
    const QByteArray content(100 * 1024, 'r');
    auto operation = upload(writeFile(QStringLiteral("report.log"), content));
    qint64 sent = 0;
    operation->setProgressHandler([&](qint64, qint64 total, qint64) { sent = total; });
    run(operation);

    EXPECT_FALSE(operation->error()) << operation->error()->description().toStdString();
    EXPECT_TRUE(operation->uploadObject()->uploadSucces());
    EXPECT_EQ(sent, content.size());
    const LocalHttpRequest request = server.lastRequest();
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.body, content);
    EXPECT_EQ(request.header("PutType"), "Log");
    EXPECT_EQ(request.header("FileName"), "report.log");
    EXPECT_EQ(request.header("password"), OVAuthenticationController::encryptWithString(QStringLiteral("s3cret")).toUtf8());
    EXPECT_TRUE(operation->startTime() && operation->endTime());
}

// The day's usage log is still written while it is sent: the server's digest names the bytes that
// were sent, which is what the check compares, not what the file has grown to since.
TEST_F(FileTransferTest, AFileThatGrowsDuringItsUploadPassesTheDigestCheckOfWhatWasSent)
{
    const QByteArray content(64 * 1024, 'l');
    const QString path = writeFile(QStringLiteral("usage.log"), content);
    server.on("PUT", QStringLiteral("/OrvantaDownload/PutFile"), [path](const LocalHttpRequest &request) {
        QFile log(path);
        if (log.open(QIODevice::Append))
            log.write("a line the app logged while the file was on its way\n");
        return digestReply(request, false);
    });
    auto operation = upload(path);
    run(operation);

    EXPECT_FALSE(operation->error()) << operation->error()->description().toStdString();
    EXPECT_EQ(server.lastRequest().body, content);
    EXPECT_GT(QFileInfo(path).size(), content.size());
}

TEST_F(FileTransferTest, UploadWithoutAConfirmingDigestFails)
{
    struct Case
    {
        const char *label;
        LocalHttpResponse answer;
        QString domain;
        int code;
    };
    const QList<Case> cases = {
        {"wrong digest", LocalHttpResponse::text("0123456789abcdef0123456789abcdef"), "FileUploadError", -2},
        {"longer text", LocalHttpResponse::text("upload stored fine"), "FileUploadError", -2},
        {"eleven characters", LocalHttpResponse::text("01234567890"), "FileUploadError", -2},
        {"901", LocalHttpResponse::withStatus(901), "DownloadUrlToDiskOperationDomain", 901},
        {"902", LocalHttpResponse::withStatus(902), "DownloadUrlToDiskOperationDomain", 902},
        {"905", LocalHttpResponse::withStatus(905), "DownloadUrlToDiskOperationDomain", 905},
        {"906", LocalHttpResponse::withStatus(906), "DownloadUrlToDiskOperationDomain", 906},
        {"908", LocalHttpResponse::withStatus(908), "DownloadUrlToDiskOperationDomain", 908},
        {"500", LocalHttpResponse::withStatus(500), "DownloadUrlToDiskOperationDomain", 500},
    };
    const QString path = writeFile(QStringLiteral("form.xml"), "<form/>");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        server.clearRoutes();
        server.on("PUT", QStringLiteral("/OrvantaDownload/PutFile"), c.answer);
        auto operation = upload(path, OVUploadObject::EReport);
        run(operation);
        ASSERT_TRUE(operation->error());
        EXPECT_EQ(operation->error()->domain(), c.domain);
        EXPECT_EQ(operation->error()->code(), c.code);
        EXPECT_FALSE(operation->uploadObject()->uploadSucces());
    }
    server.clearRoutes();
    server.on("PUT", QStringLiteral("/OrvantaDownload/PutFile"), LocalHttpResponse::withStatus(906));
    auto refused = upload(path);
    run(refused);
    EXPECT_EQ(refused->error()->title(), QStringLiteral("Password Error"));
}

// A first-generation server may answer with an empty or short body: such a reply is not a
// digest and cannot be compared, so the upload stands (only logged as not verified).
TEST_F(FileTransferTest, ShortRepliesAndTheDigestInAnyCasePass)
{
    const QByteArray content("<form/>");
    const QString path = writeFile(QStringLiteral("form.xml"), content);
    const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
    const QList<QByteArray> replies = {"", "OK", "0123456789", digest.toUpper(), digest};
    for (const QByteArray &reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        server.clearRoutes();
        server.on("PUT", QStringLiteral("/OrvantaDownload/PutFile"), LocalHttpResponse::text(reply));
        auto operation = upload(path, OVUploadObject::EReport);
        run(operation);
        EXPECT_FALSE(operation->error()) << operation->error()->description().toStdString();
        EXPECT_TRUE(operation->uploadObject()->uploadSucces());
    }
}

TEST_F(FileTransferTest, EmptyOrMissingFileIsNotSent)
{
    for (const QString &path : {writeFile(QStringLiteral("empty.log"), {}), folder + QStringLiteral("/missing.log")}) {
        auto operation = upload(path);
        run(operation);
        ASSERT_TRUE(operation->error());
        EXPECT_EQ(operation->error()->title(), QStringLiteral("Cannot upload file"));
    }
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(FileTransferTest, CancelledUploadEndsWithCode123)
{
    server.on("PUT", QStringLiteral("/OrvantaDownload/PutFile"), LocalHttpResponse::text("late").withDelay(3000));
    auto operation = upload(writeFile(QStringLiteral("a.log"), "abc"));
    queue.addOperation(operation);
    ASSERT_TRUE(server.waitForRequests(1));
    operation->cancel();
    ASSERT_TRUE(waitFor([&] { return operation->isFinished(); }, 2000));
    ASSERT_TRUE(operation->error());
    EXPECT_EQ(operation->error()->domain(), QStringLiteral("OVUploadOperation"));
    EXPECT_EQ(operation->error()->code(), 123);
}

namespace {
struct Recorder : OVUploadOperationObserverDelegate, OVUploadObjectDelegate
{
    void didFinishOperation(OVUploadOperation *, const std::optional<OVError> &error) override
    {
        events << (error ? QStringLiteral("finished with error") : QStringLiteral("finished"));
    }
    void didFinishLastOperation() override { events << QStringLiteral("last"); }
    void uploadDidStart(OVUploadObject *object) override { events << QStringLiteral("start ") + object->fileName(); }
    void uploadDidFinsh(OVUploadObject *object, const std::optional<OVError> &) override
    {
        events << QStringLiteral("done ") + object->fileName();
    }
    QStringList events;
};
}

TEST_F(FileTransferTest, ObserverReportsEachUploadAndTheLastOne)
{
    server.on("PUT", QStringLiteral("/OrvantaDownload/PutFile"),
              [](const LocalHttpRequest &request) { return digestReply(request, false); });
    auto uploads = std::make_shared<OVOperationQueue>();
    uploads->setMaxConcurrentOperationCount(1);
    Recorder recorder;
    OVUploadOperationObserver observer;
    observer.setUploadOperationQueue(uploads);
    observer.setUploadOperationObserverDelegate(&recorder);
    QList<std::shared_ptr<OVUploadOperation>> operations;
    for (const QString &name : {QStringLiteral("one.log"), QStringLiteral("two.log")}) {
        auto operation = upload(writeFile(name, name.toUtf8()));
        operation->uploadObject()->setDelegate(&recorder);
        observer.addObserverForOperation(operation);
        operations << operation;
    }
    for (const auto &operation : operations)
        uploads->addOperation(operation);
    ASSERT_TRUE(waitFor([&] { return recorder.events.contains(QStringLiteral("last")); }));
    EXPECT_EQ(recorder.events.count(QStringLiteral("last")), 1);
    EXPECT_EQ(recorder.events.last(), QStringLiteral("last"));
    EXPECT_EQ(recorder.events.count(QStringLiteral("finished")), 2);
    EXPECT_TRUE(recorder.events.contains(QStringLiteral("done one.log")));
    EXPECT_TRUE(recorder.events.contains(QStringLiteral("done two.log")));
}

TEST_F(FileTransferTest, DownloadWritesAUniqueFileWithProgressAndTheFileHash)
{
    const QByteArray content(300 * 1024, 'd');
    server.on("GET", QStringLiteral("/files/manual.pdf"), LocalHttpResponse::bytes(content).withPieces(64 * 1024, 5));
    Document *document = documentWithHash(QStringLiteral("hash-42"));

    QList<std::shared_ptr<OVDownloadOperationDeprecated>> operations;
    for (int i = 0; i < 2; ++i) {
        auto operation = std::make_shared<OVDownloadOperationDeprecated>(server.url(QStringLiteral("/files/manual.pdf")),
                                                                         folder, QStringLiteral("manual"), QStringLiteral("pdf"));
        operation->setDocument(document);
        operations << operation;
    }
    QList<double> progress;
    QObject::connect(operations.first().get(), &OVDownloadOperationDeprecated::progressChanged,
                     [&](double value) { progress << value; });
    for (const auto &operation : operations)
        run(operation);

    EXPECT_NE(operations[0]->filePathWithNameAndExtension(), operations[1]->filePathWithNameAndExtension());
    for (const auto &operation : operations) {
        EXPECT_FALSE(operation->error());
        EXPECT_EQ(operation->filePathWithNameAndExtension(),
                  QStringLiteral("%1/manual-%2.pdf").arg(folder, operation->uniqueTMPFileName()));
        QFile file(operation->filePathWithNameAndExtension());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), content);
    }
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    for (double value : progress)
        EXPECT_LE(value, 1.0);
    EXPECT_EQ(server.lastRequest().header("filehash"), "hash-42");
    EXPECT_EQ(server.lastRequest().header("user"), "jdoe");
    EXPECT_EQ(filesInFolder().size(), 2);
}

TEST_F(FileTransferTest, RefusedFailedOrCancelledDownloadLeavesNoFile)
{
    LocalHttpResponse partOfAFile = LocalHttpResponse::bytes("%PDF-1.").withHeader("Content-Range", "bytes 0-6/900");
    partOfAFile.status = 206;
    struct Case
    {
        const char *label;
        LocalHttpResponse answer;
        bool cancel;
        QString domain;
        int code;
    };
    const QList<Case> cases = {
        {"901", LocalHttpResponse::withStatus(901, "no"), false, "DownloadUrlToDiskOperationDomain", 901},
        {"902", LocalHttpResponse::withStatus(902, "no"), false, "DownloadUrlToDiskOperationDomain", 902},
        {"906", LocalHttpResponse::withStatus(906, "no"), false, "DownloadUrlToDiskOperationDomain", 906},
        {"908", LocalHttpResponse::withStatus(908, "no"), false, "DownloadUrlToDiskOperationDomain", 908},
        {"404", LocalHttpResponse::withStatus(404, "no"), false, "DownloadUrlToDiskOperationDomain", 404},
        {"cancelled", LocalHttpResponse::bytes(QByteArray(512 * 1024, 'x')).withPieces(16 * 1024, 50), true,
         "DownloadUrlToDiskOperation", 123},
        {"gzip cut short", LocalHttpResponse::bytes(LocalHttpResponse::gzip(QByteArray(256 * 1024, 'g')).left(200))
                               .withHeader("Content-Encoding", "gzip"),
         false, OVURLError::domain(), OVURLError::CannotDecodeContentData},
        {"part of a file never asked for", partOfAFile, false, OVURLError::domain(), OVURLError::BadServerResponse},
    };
    Document *document = documentWithHash(QStringLiteral("h"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        server.clearRoutes();
        server.on("GET", QStringLiteral("/files/x.pdf"), c.answer);
        auto operation = std::make_shared<OVDownloadOperationDeprecated>(server.url(QStringLiteral("/files/x.pdf")), folder,
                                                                         QStringLiteral("x"), QStringLiteral("pdf"));
        operation->setDocument(document);
        queue.addOperation(operation);
        if (c.cancel) {
            ASSERT_TRUE(waitFor([&] { return operation->downloadedSize() > 0; }));
            operation->cancel();
        }
        ASSERT_TRUE(waitFor([&] { return operation->isFinished(); }));
        ASSERT_TRUE(operation->error());
        EXPECT_EQ(operation->error()->domain(), c.domain);
        EXPECT_EQ(operation->error()->code(), c.code);
        EXPECT_FALSE(QFile::exists(operation->filePathWithNameAndExtension()));
        // Nothing half-written either, once the transfer has let go of its temporary file.
        EXPECT_TRUE(waitFor([&] { return filesInFolder().isEmpty(); }, 3000)) << filesInFolder().join(' ').toStdString();
    }
}

TEST_F(FileTransferTest, DownloadWithoutLengthKeepsProgressAtZero)
{
    server.on("GET", QStringLiteral("/files/feed.xml"), LocalHttpResponse::bytes(QByteArray(64 * 1024, 'z')).withChunkedEncoding(8 * 1024));
    auto operation = std::make_shared<OVDownloadOperationDeprecated>(server.url(QStringLiteral("/files/feed.xml")),
                                                                     folder + QStringLiteral("/feed.xml"));
    operation->setDocument(documentWithHash(QStringLiteral("h")));
    run(operation);
    EXPECT_FALSE(operation->error());
    EXPECT_EQ(operation->downloadedSize(), 64 * 1024);
    EXPECT_EQ(operation->progress(), 0.0);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/feed.xml")).size(), 64 * 1024);
}
