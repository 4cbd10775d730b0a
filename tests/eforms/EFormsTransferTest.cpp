#include "EFormsSyncFixture.h"

#include "support/TestLogCapture.h"

#include <QRegularExpression>

class EFormsTransferTest : public EFormsSyncFixture
{
protected:
    // An outbox eForm with a fixed id and archive bytes.
    EReport *outboxForm(const QString &id, const QString &name)
    {
        EReport *report = newReport(EReport::stateSubmitted());
        report->setOvUIID(id);
        report->setDisplayName(name);
        report->setGuid(QStringLiteral("d-1"));
        report->setSubmittedDate(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250), Qt::UTC));
        writeFile(report->zipFilePath(), "PK archive of " + id.toUtf8());
        return report;
    }
    static QByteArray masked(const LocalHttpRequest &request)
    {
        const QByteArray type = request.header("Content-Type");
        const QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
        QByteArray body = request.body;
        return boundary.isEmpty() ? body : body.replace(boundary, "BOUNDARY");
    }
    static QByteArray golden(const QString &name)
    {
        QFile file(TestPaths::dataFile(QStringLiteral("eforms/") + name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing golden file");
    }
};

TEST_F(EFormsTransferTest, TwoOutboxFormsAreUploadedLinkedAndSent)
{
    outboxForm(QStringLiteral("A0000000-0000-4000-8000-00000000000A"), QStringLiteral("Form A"));
    outboxForm(QStringLiteral("B0000000-0000-4000-8000-00000000000B"), QStringLiteral("Form B"));
    saveMain();
    serveDefinitions({});
    EFormsRecorder recorder;
    EXPECT_FALSE(runAll(recorder));

    const QList<LocalHttpRequest> uploads = eforms->fileUploads();
    const QList<LocalHttpRequest> links = eforms->linkedFiles();
    ASSERT_EQ(uploads.size(), 2);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(masked(uploads.at(0)), golden(QStringLiteral("upload-A.golden")));
    EXPECT_EQ(masked(uploads.at(1)), golden(QStringLiteral("upload-B.golden")));
    EXPECT_TRUE(uploads.at(0).header("Content-Type").startsWith("multipart/form-data; boundary="));
    const QByteArray boundary = uploads.at(0).header("Content-Type").mid(30);
    EXPECT_EQ(boundary.size(), 36) << "a UUID";
    EXPECT_NE(boundary, uploads.at(1).header("Content-Type").mid(30)) << "a fresh boundary per upload";
    EXPECT_EQ(uploads.at(0).bearerToken(), QByteArray("token-1"));
    // The links run beside the uploads: their order is not fixed.
    QList<QByteArray> linkBodies{links.at(0).body, links.at(1).body};
    std::sort(linkBodies.begin(), linkBodies.end());
    EXPECT_EQ(linkBodies.at(0), golden(QStringLiteral("linked-file-1.golden")));
    EXPECT_EQ(linkBodies.at(1), golden(QStringLiteral("linked-file-2.golden")));
    EXPECT_EQ(links.at(0).header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(CoreDataHelper::eReportsWithState(EReport::stateSent(), mainContext()).size(), 2);
    EXPECT_TRUE(CoreDataHelper::eReportsWithState(EReport::stateSubmitted(), mainContext()).isEmpty());

    // A second run, with the same answers replayed, sends nothing again.
    EFormsRecorder again;
    EXPECT_FALSE(runAll(again));
    EXPECT_EQ(eforms->fileUploads().size(), 2);
    EXPECT_EQ(eforms->linkedFiles().size(), 2);
}

TEST_F(EFormsTransferTest, TestingSendsTheTestState)
{
    OVPreferences::sharedInstance()->setIsTesting(true);
    outboxForm(QStringLiteral("A0000000-0000-4000-8000-00000000000A"), QStringLiteral("Form A"));
    saveMain();
    serveDefinitions({});
    EFormsRecorder recorder;
    runAll(recorder);
    ASSERT_EQ(eforms->linkedFiles().size(), 1);
    const QJsonObject body = eforms->linkedFiles().first().jsonBody().object();
    EXPECT_EQ(body.value(QStringLiteral("state")).toString(), QStringLiteral("test"));
    EXPECT_EQ(body.value(QStringLiteral("is_draft")), QJsonValue(false));
}

TEST_F(EFormsTransferTest, ASecondAnswerThatFailsKeepsTheFormInTheOutboxAndTheRunEndsOnce)
{
    struct Case
    {
        const char *name;
        std::optional<LocalHttpResponse> upload;
        std::optional<LocalHttpResponse> link;
        int links;
    };
    const Case cases[] = {
        {"guid is a number", LocalHttpResponse::json(QByteArray(R"({"guid": 42})")), std::nullopt, 0},
        {"first answer no JSON", LocalHttpResponse::text("ok"), std::nullopt, 0},
        {"first call refused", LocalHttpResponse::withStatus(500, "boom"), std::nullopt, 0},
        {"bodiless second answer", std::nullopt, LocalHttpResponse::withStatus(200), 1},
        {"failing second answer", std::nullopt, LocalHttpResponse::withStatus(503, "busy"), 1},
        {"second answer cut", std::nullopt, LocalHttpResponse::json(QByteArray(R"({"id": "link-1"})")).withCloseAfterBodyBytes(3), 1},
    };
    int linksBefore = 0;
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (EReport *report : CoreDataHelper::allEReportsInManagedObjectContext(mainContext()))
            mainContext()->deleteObject(report);
        EReport *form = outboxForm(QStringLiteral("C0000000-0000-4000-8000-0000000000%1").arg(++round, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("Form C"));
        form->setFileGuid(QStringLiteral("earlier"));
        saveMain();
        serveDefinitions({});
        if (c.upload)
            eforms->answerFileUpload(*c.upload);
        if (c.link)
            eforms->answerLinkedFile(*c.link);
        EFormsRecorder recorder;
        const std::optional<OVError> error = runAll(recorder);
        EXPECT_TRUE(error) << "the failure is the run's error";
        EXPECT_EQ(eforms->linkedFiles().size() - linksBefore, c.links);
        linksBefore = eforms->linkedFiles().size();
        const QStringList errors = recorder.errorsOf(QStringLiteral("Form C"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_NE(errors.first(), QStringLiteral("none"));
        const QList<EReport *> outbox = CoreDataHelper::eReportsWithState(EReport::stateSubmitted(), mainContext());
        ASSERT_EQ(outbox.size(), 1);
        if (std::string(c.name) == "guid is a number") {
            EXPECT_EQ(outbox.first()->fileGuid(), QStringLiteral("earlier"));
        }
    }
}

TEST_F(EFormsTransferTest, AFormWhoseArchiveIsGoneLeavesTheQueueWithAnError)
{
    EReport *form = outboxForm(QStringLiteral("D0000000-0000-4000-8000-00000000000D"), QStringLiteral("Form D"));
    QFile::remove(form->zipFilePath());
    outboxForm(QStringLiteral("E0000000-0000-4000-8000-00000000000E"), QStringLiteral("Form E"));
    saveMain();
    serveDefinitions({});
    EFormsRecorder recorder;
    runAll(recorder);
    EXPECT_EQ(recorder.errorsOf(QStringLiteral("Form D")).size(), 1);
    EXPECT_EQ(eforms->fileUploads().size(), 1);
    EXPECT_EQ(CoreDataHelper::eReportsWithState(EReport::stateSubmitted(), mainContext()).size(), 1);
    EXPECT_EQ(CoreDataHelper::eReportsWithState(EReport::stateSent(), mainContext()).size(), 1);
}

TEST_F(EFormsTransferTest, TemplateDownloadsRunInOrderAreCheckedAndConfirmed)
{
    serveDefinitions({definition(QStringLiteral("d-1"), QStringLiteral("Cabin"),
                                 {version(QStringLiteral("d-1"), QStringLiteral("v-1"), QStringLiteral("2024-01-01T00:00:00.0000000Z"))}),
                      definition(QStringLiteral("d-2"), QStringLiteral("Fuel"),
                                 {version(QStringLiteral("d-2"), QStringLiteral("v-2"), QStringLiteral("2024-02-01T00:00:00.0000000Z"))})});
    EFormsRecorder recorder;
    EXPECT_FALSE(runAll(recorder));
    EXPECT_EQ(eforms->downloadedVersions(), (QStringList{QStringLiteral("v-1"), QStringLiteral("v-2")}));
    EXPECT_EQ(recorder.started, (QStringList{QStringLiteral("Cabin"), QStringLiteral("Fuel")}));
    EXPECT_EQ(recorder.counts, (QList<quint64>{1, 0}));
    EXPECT_EQ(recorder.errorsOf(QStringLiteral("Cabin")), QStringList{QStringLiteral("none")});
    EReport *cabin = templateNamed(QStringLiteral("Cabin"));
    ASSERT_NE(cabin, nullptr);
    EXPECT_EQ(readFile(cabin->localURL_()), templateBytes(QStringLiteral("v-1")));
    EXPECT_FALSE(QFileInfo::exists(OVEFormsSynchronizer::temporaryFilePath(cabin)));
    EXPECT_EQ(cabin->downloadedAt(), now);
    EXPECT_TRUE(cabin->downloadConfirmed().isValid()) << "the service answered true";

    const QList<LocalHttpRequest> confirmations = eforms->confirmations();
    ASSERT_EQ(confirmations.size(), 2);
    EXPECT_EQ(confirmations.first().jsonBody().object(),
              (QJsonObject{{QStringLiteral("definition_guid"), QStringLiteral("d-1")},
                           {QStringLiteral("version_guid"), QStringLiteral("v-1")},
                           {QStringLiteral("confirmed_at"), QStringLiteral("2026-03-01T12:00:00.000Z")}}));
    EXPECT_EQ(confirmations.first().header("Content-Length"), QByteArray::number(confirmations.first().body.size()));

    // Nothing missing, nothing to confirm: the next run ends at once.
    EFormsRecorder again;
    EXPECT_FALSE(runAll(again));
    EXPECT_EQ(eforms->downloadedVersions().size(), 2);
    EXPECT_EQ(eforms->confirmations().size(), 2);
}

TEST_F(EFormsTransferTest, AConfirmationAnsweredFalseStaysUnconfirmed)
{
    eforms->setConfirmationAnswer(LocalHttpResponse::json(QByteArray("false")));
    serveDefinitions({definition(QStringLiteral("d-1"), QStringLiteral("Cabin"),
                                 {version(QStringLiteral("d-1"), QStringLiteral("v-1"), QStringLiteral("2024-01-01T00:00:00.0000000Z"))})});
    OVEFormsSynchronizer synchronizer;
    fetch(synchronizer);
    EFormsRecorder recorder;
    transfer(synchronizer, recorder);
    EReport *cabin = templateNamed(QStringLiteral("Cabin"));
    ASSERT_NE(cabin, nullptr);
    EXPECT_TRUE(cabin->downloadedAt().isValid());
    EXPECT_FALSE(cabin->downloadConfirmed().isValid());
    ASSERT_TRUE(synchronizer.warning());
    EXPECT_TRUE(synchronizer.warning()->description().contains(QStringLiteral("Cabin")));
}

TEST_F(EFormsTransferTest, BadDownloadsAreReportedAndLeaveNoFile)
{
    const QJsonObject good = version(QStringLiteral("d-1"), QStringLiteral("v-1"), QStringLiteral("2024-01-01T00:00:00.0000000Z"));
    struct Case
    {
        const char *name;
        LocalHttpResponse answer;
        const char *message;
    };
    const QByteArray wrong = "not the template";
    const Case cases[] = {
        {"wrong bytes", LocalHttpResponse::bytes(wrong), "MD5 checksumError. EForm name: Cabin. Expected hash "},
        {"cut off", LocalHttpResponse::bytes(QByteArray(200000, 'x')).withCloseAfterBodyBytes(1000), "Download of eForm Cabin failed"},
        {"not found", LocalHttpResponse::notFound(), "Download of eForm Cabin failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        eforms->answerDownload(QStringLiteral("v-1"), c.answer, 1);
        serveDefinitions({definition(QStringLiteral("d-1"), QStringLiteral("Cabin"), {good})});
        EFormsRecorder recorder;
        runAll(recorder);
        const QStringList errors = recorder.errorsOf(QStringLiteral("Cabin"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().startsWith(QString::fromLatin1(c.message))) << qPrintable(errors.first());
        if (std::string(c.name) == "wrong bytes") {
            EXPECT_EQ(errors.first(), QStringLiteral("MD5 checksumError. EForm name: Cabin. Expected hash %1, downloaded hash %2")
                                          .arg(md5(templateBytes(QStringLiteral("v-1"))).toUpper(), md5(wrong).toUpper()));
        }
        EXPECT_EQ(recorder.counts, QList<quint64>{0});
        EReport *cabin = templateNamed(QStringLiteral("Cabin"));
        ASSERT_NE(cabin, nullptr);
        EXPECT_FALSE(cabin->isDownloaded());
        EXPECT_FALSE(cabin->downloadedAt().isValid());
        EXPECT_TRUE(filesBelow(OVPathUtilities::orvantaEReportsFolderPath()).isEmpty())
            << qPrintable(filesBelow(OVPathUtilities::orvantaEReportsFolderPath()).join(u' '));
        OVPreferences::sharedInstance()->resetValueForKey(QStringLiteral("recentEFormsReleaseID"));
    }
    // The next run fetches it again and keeps it.
    serveDefinitions({definition(QStringLiteral("d-1"), QStringLiteral("Cabin"), {good})});
    EFormsRecorder recorder;
    runAll(recorder);
    EXPECT_TRUE(templateNamed(QStringLiteral("Cabin"))->isDownloaded());
}

TEST_F(EFormsTransferTest, HostileHashesAndIdsReachNoFileAndNoOtherResource)
{
    QJsonObject traversal = version(QStringLiteral("d-1"), QStringLiteral("v-1"), QStringLiteral("2024-01-01T00:00:00.0000000Z"));
    traversal.insert(QStringLiteral("file_hash"), QStringLiteral("../../x"));
    QJsonObject dots = version(QStringLiteral(".."), QStringLiteral("v-2"), QStringLiteral("2024-01-01T00:00:00.0000000Z"));
    QJsonObject slashed = version(QStringLiteral("a/b"), QStringLiteral("v/3"), QStringLiteral("2024-01-01T00:00:00.0000000Z"));
    serveDefinitions({definition(QStringLiteral("d-1"), QStringLiteral("Traversal"), {traversal}),
                      definition(QStringLiteral(".."), QStringLiteral("Dots"), {dots}),
                      definition(QStringLiteral("a/b"), QStringLiteral("Slashed"), {slashed})});
    TestLogCapture log;
    EFormsRecorder recorder;
    runAll(recorder);
    EXPECT_TRUE(recorder.started.isEmpty() || recorder.started == QStringList{QStringLiteral("Slashed")});
    for (const LocalHttpRequest &request : server.http().requests()) {
        EXPECT_FALSE(request.path.contains(QStringLiteral("/../"))) << qPrintable(request.path);
        if (request.path.contains(QStringLiteral("/download"))) {
            EXPECT_TRUE(request.target.contains("a%2Fb") && request.target.contains("v%2F3")) << request.target.constData();
        }
    }
    EXPECT_TRUE(log.contains(QStringLiteral("\"../../x\"")));
    EXPECT_FALSE(QFileInfo::exists(OVPathUtilities::orvantaEReportsFolderPath() + QStringLiteral("/../x.zip")));
}

TEST_F(EFormsTransferTest, StoppingARunStillEndsItOnce)
{
    QJsonArray definitions;
    for (int i = 0; i < 3; ++i) {
        const QString id = QStringLiteral("v-%1").arg(i);
        eforms->answerDownload(id, LocalHttpResponse::bytes(templateBytes(id)).withDelay(400));
        definitions.append(definition(QStringLiteral("d-%1").arg(i), QStringLiteral("T%1").arg(i),
                                      {version(QStringLiteral("d-%1").arg(i), id, QStringLiteral("2024-01-01T00:00:00.0000000Z"))}));
    }
    outboxForm(QStringLiteral("F0000000-0000-4000-8000-00000000000F"), QStringLiteral("Form F"));
    saveMain();
    serveDefinitions(definitions);
    OVEFormsSynchronizer synchronizer;
    fetch(synchronizer);
    EFormsRecorder recorder;
    synchronizer.setDownloadDelegate(&recorder);
    synchronizer.transferEForms();
    ASSERT_TRUE(TestWait::until([&] { return !recorder.started.isEmpty(); }, 10000));
    synchronizer.stop();
    EXPECT_TRUE(TestWait::until([&] { return recorder.ends.load() > 0; }, 10000));
    TestWait::processEventsFor(500);
    EXPECT_EQ(recorder.ends.load(), 1);
    EXPECT_TRUE(synchronizer.error());
    EXPECT_LT(eforms->downloadedVersions().size(), 3);
}

// A confirmation pass with nothing to confirm completes at once, and only then: the synchronizer's
// end afterwards reports no cancel. The count lives on the heap, where a second call shows.
TEST_F(EFormsTransferTest, AConfirmationPassWithNothingToConfirmCompletesOnceAlsoWhenItsSynchronizerEnds)
{
    auto synchronizer = std::make_unique<OVEFormsSynchronizer>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    synchronizer->confirmDownloadsWithCompletionHandler([calls](const std::optional<OVError> &) { ++*calls; });
    ASSERT_TRUE(TestWait::until([&] { return calls->load() > 0; }, 10000));
    synchronizer.reset();
    // What a second completion would need to arrive: the main queue's turn.
    TestWait::processEventsFor(100);
    EXPECT_EQ(calls->load(), 1);
}
