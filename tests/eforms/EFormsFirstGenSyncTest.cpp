/*
 * Drives whole synchronisation runs and checks what they leave behind: template records, archives
 * on disk, outbox states, requests seen by the server and usage log lines. The usual pattern is to
 * script the server's list, files or answers, save any outbox forms, call runOnce and then look at
 * the results. Records from one run are the starting point of the next within a test, and the
 * server's download and upload lists keep growing, so later counts are totals. Timing tests delay
 * the server's answers and compare arrival times, leaving some slack for scheduling.
 */
#include "EFormsFirstGenFixture.h"

#include "support/operator/OperatorFault.h"

#include <QDirIterator>
#include <algorithm>

class EFormsFirstGenSyncTest : public EFormsFirstGenFixture
{
protected:
    // An outbox form with its packed archive.
    EReport *outboxForm(const QString &id, const QString &name)
    {
        // The record is not saved here; callers use saveMain before the run so that the module
        // finds it in the store.
        EReport *report = newReport(EReport::stateSubmitted());
        report->setOvUIID(id);
        report->setDisplayName(name);
        report->setGuid(QStringLiteral("d-1"));
        report->setServerPath(QStringLiteral("forms/cabin.zip"));
        // The first letter of the id gives the seconds: A is 14:07:00, B is 14:07:01, C is
        // 14:07:02. The id must therefore be non-empty and begin with a letter from A on, or the
        // time is invalid.
        report->setSubmittedDate(QDateTime(QDate(2024, 3, 5), QTime(14, 7, id.front().unicode() - 'A'), Qt::UTC));
        // The content depends on the id, so each form has its own digest and a test can rebuild
        // the same bytes to compute it.
        writeFile(report->zipFilePath(), "PK archive of " + id.toUtf8());
        return report;
    }
    static QByteArray golden(const QString &name)
    {
        QFile file(TestPaths::dataFile(QStringLiteral("eforms/") + name));
        // An unreadable file gives a text that no log matches, so the comparison fails with a
        // clear reason.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing golden file");
    }
};

TEST_F(EFormsFirstGenSyncTest, DefinitionsTableFollowsTheServerList)
{
    const QByteArray a = "archive A", b = "archive B shared";
    // A's hash comes in upper case; B and C share one file; A's server path holds a slash.
    service->setFile(QStringLiteral("forms/a b.zip"), a);
    service->setFile(QStringLiteral("b.zip"), b);
    // The hash must be compared without regard to case, or A's correct archive would count as
    // damaged.
    service->setDefinitions(OperatorEFormFirstGenService::definition("g-a", "Form A", "forms/a b.zip", md5(a).toUpper())
                            + served("g-b", "Form B", "b.zip", b)
                            + OperatorEFormFirstGenService::definition("g-c", "Form C", "b.zip", md5(b)));
    runOnce();
    EXPECT_FALSE(owner.errors.last().has_value()) << qPrintable(owner.errors.last()->description());
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
    ASSERT_EQ(templates().size(), 3);
    const QList<OperatorEFormFirstGenService::Download> downloads = service->downloads();
    // Three definitions carry two different hashes, hence two requests.
    ASSERT_EQ(downloads.size(), 2) << "definitions sharing a hash share one download";
    QStringList targets;
    for (const auto &download : downloads)
        targets << download.rawTarget;
    // The slash and the space must both be encoded: the server path travels as one segment, not as
    // a folder and a file.
    EXPECT_TRUE(targets.contains(QStringLiteral("forms%2Fa%20b.zip"))) << qPrintable(targets.join(' '));
    for (const QString guid : {"g-a", "g-b", "g-c"}) {
        EReport *report = definitionWithGuid(guid);
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(report->isDownloaded()) << qPrintable(guid);
        EXPECT_TRUE(report->submittedDate().isValid()) << qPrintable(guid);
    }
    EXPECT_EQ(readFile(definitionWithGuid("g-a")->localURL_()), a);
    // The log has one success for each definition, so B and C each get a line although they share
    // a download.
    EXPECT_EQ(statusesInLog().count(QStringLiteral("success")), 3);

    // The same list again (a replayed reply): nothing is downloaded, nothing doubles.
    runOnce();
    // The total is still 2, so the second run asked for no file.
    EXPECT_EQ(service->downloads().size(), 2);
    EXPECT_EQ(templates().size(), 3);

    // B changes: its old archive goes and the new one comes under the new name.
    const QByteArray b2 = "archive B, second edition";
    // Read before the run, since the record's local path is expected to change with the new
    // archive.
    const QString oldB = definitionWithGuid("g-b")->localURL_();
    service->setFile(QStringLiteral("b2.zip"), b2);
    // C is left out of the new list, so its template must go as well: three templates become two.
    service->setDefinitions(OperatorEFormFirstGenService::definition("g-a", "Form A", "forms/a b.zip", md5(a).toUpper())
                            + OperatorEFormFirstGenService::definition("g-b", "Form B", "b2.zip", md5(b2)));
    runOnce();
    EXPECT_EQ(templates().size(), 2);
    EReport *changed = definitionWithGuid("g-b");
    ASSERT_NE(changed, nullptr);
    EXPECT_NE(changed->localURL_(), oldB);
    EXPECT_EQ(readFile(changed->localURL_()), b2);
    // Two earlier downloads plus B's new archive make three; A, whose hash is unchanged, is not
    // fetched again.
    EXPECT_EQ(service->downloads().size(), 3);

    // An empty list deletes every template and its files.
    const QString keptA = definitionWithGuid("g-a")->localURL_();
    // The paths are copied now because the next run deletes the records they come from.
    const QString keptB = changed->localURL_();
    service->setDefinitions({});
    runOnce();
    EXPECT_TRUE(templates().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(keptA));
    EXPECT_FALSE(QFileInfo::exists(keptB));
}

TEST_F(EFormsFirstGenSyncTest, FileInPlaceWhoseRecordALostSaveMissedIsRecordedByTheNextRun)
{
    const QByteArray a = "archive A";
    service->setDefinitions(served("g-a", "Form A", "a.zip", a));
    runOnce();
    ASSERT_TRUE(definitionWithGuid("g-a")->submittedDate().isValid());
    // A kill before the batch of records was saved: the file is in place, its record is not; the
    // app starts again.
    definitionWithGuid("g-a")->setSubmittedDate(QDateTime());
    // The cleared date has to reach the store, since the next run must find the record in the
    // state a lost save would leave.
    saveMain();
    // A new module has nothing remembered from the first run and must work from the store and the
    // disk alone. The delegate belongs to the old object, so it is set again.
    module = std::make_unique<OVSynchronizeEReports>();
    module->setDelegate(&owner);
    runOnce();
    // The one download is that of the first run.
    EXPECT_EQ(service->downloads().size(), 1) << "the file in place is not fetched again";
    ASSERT_NE(definitionWithGuid("g-a"), nullptr);
    EXPECT_TRUE(definitionWithGuid("g-a")->submittedDate().isValid());
    EXPECT_EQ(readFile(definitionWithGuid("g-a")->localURL_()), a);
}

TEST_F(EFormsFirstGenSyncTest, DamagedFileIsLoggedAndRemoved)
{
    service->setFile(QStringLiteral("a.zip"), QByteArray("not what the list says"));
    // The listed hash belongs to other bytes than those served, so the transfer succeeds and only
    // the digest check can reject the file.
    service->setDefinitions(OperatorEFormFirstGenService::definition("g-a", "Form A", "a.zip", md5("the real archive")));
    runOnce();
    EReport *report = definitionWithGuid("g-a");
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->isDownloaded());
    // Neither the final file nor the temporary one may remain, while the template record itself is
    // kept as not downloaded.
    EXPECT_FALSE(QFileInfo::exists(report->localURL_()));
    EXPECT_FALSE(QFileInfo::exists(OVSynchronizeEReportsDownload::temporaryFilePath(report->localURL_())));
    // The whole list is compared, so a second line or an additional success would fail too.
    EXPECT_EQ(statusesInLog(), QStringList{QStringLiteral("Error:eForm's file is damaged, will be removed.")});
    EXPECT_TRUE(owner.errors.last().has_value());
    EXPECT_EQ(module->syncState(), OVSyncStateFailed) << "a run with an error does not end as finished";
}

TEST_F(EFormsFirstGenSyncTest, BadRepliesLoseNothing)
{
    // A good run first puts one template and its archive in place; each bad reply below is then
    // measured against them.
    const QByteArray a = "archive A";
    service->setDefinitions(served("g-a", "Form A", "a.zip", a));
    runOnce();
    ASSERT_TRUE(definitionWithGuid("g-a") && definitionWithGuid("g-a")->isDownloaded());
    const QString archive = definitionWithGuid("g-a")->localURL_();

    struct Case
    {
        const char *name;
        LocalHttpResponse reply;
    };
    // The replies fail at different stages: bytes that are not XML, XML cut off inside a GUID,
    // well-formed XML without a Definitions element, an HTTP 500 with a SOAP fault, and a body of
    // 52,428,800 bytes.
    const QList<Case> cases{
        {"garbage", LocalHttpResponse::bytes("\x01\x02 this is no XML at all")},
        {"truncated", LocalHttpResponse::xml("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"x\"><s:Body><Definitions><Definition><GUID>g-a")},
        {"no list", LocalHttpResponse::xml("<?xml version=\"1.0\"?><Envelope><Body><Nothing/></Body></Envelope>")},
        {"fault", LocalHttpResponse::withStatus(500, "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault><faultstring>boom</faultstring></s:Fault></s:Body></s:Envelope>")},
        {"50 MB", LocalHttpResponse::generated(50LL * 1024 * 1024, "text/xml")},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        service->answer(testCase.reply, 1);
        runOnce();
        EXPECT_TRUE(owner.errors.last().has_value());
        EXPECT_EQ(module->syncState(), OVSyncStateFailed);
        // A reply that could not be read must not be taken for an empty list, since an empty list
        // deletes every template and its files.
        ASSERT_EQ(templates().size(), 1);
        EXPECT_TRUE(definitionWithGuid("g-a")->isDownloaded());
        EXPECT_TRUE(QFileInfo::exists(archive));
    }
}

TEST_F(EFormsFirstGenSyncTest, HashThatNamesNoFileIsNotDownloaded)
{
    service->setFile(QStringLiteral("x.zip"), QByteArray("payload"));
    // Used as a file name, the first hash would climb two folders up; the second gives no name at
    // all. The server path is valid in both, so only the hash can stop the download.
    service->setDefinitions(OperatorEFormFirstGenService::definition("g-x", "Escaping", "x.zip", "../../x")
                            + OperatorEFormFirstGenService::definition("g-y", "No hash", "x.zip", QString()));
    runOnce();
    EXPECT_TRUE(service->downloads().isEmpty());
    // Both definitions are still recorded as templates; only their files are not fetched.
    EXPECT_EQ(templates().size(), 2);
    QStringList written;
    // The search starts two levels above the eReports folder, exactly where "../../x" would land,
    // and goes through all folders below it.
    QDirIterator it(QDir::cleanPath(OVPathUtilities::orvantaEReportsFolderPath() + QStringLiteral("/../..")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Both the server's name and the last part of the hash are looked for, as a stray file
        // could carry either.
        if (QFileInfo(path).fileName() == QLatin1String("x.zip") || QFileInfo(path).fileName() == QLatin1String("x"))
            written << path;
    }
    EXPECT_TRUE(written.isEmpty()) << qPrintable(written.join(' '));
}

TEST_F(EFormsFirstGenSyncTest, AtMostFourDownloadsAtATime)
{
    QByteArray list;
    for (int i = 0; i < 6; ++i) {
        const QByteArray bytes = "archive " + QByteArray::number(i);
        LocalHttpResponse response = LocalHttpResponse::bytes(bytes);
        // Each answer is held for 400 ms, so places stay taken long enough for a waiting download
        // to be noticed.
        response.delayMs = 400;
        service->setFile(QStringLiteral("f%1.zip").arg(i), response);
        list += OperatorEFormFirstGenService::definition(QStringLiteral("g-%1").arg(i), QStringLiteral("Form %1").arg(i),
                                                         QStringLiteral("f%1.zip").arg(i), md5(bytes));
    }
    service->setDefinitions(list);
    runOnce();
    // Arrival times are sorted below, because the order in which the requests were recorded is not
    // what is tested.
    QList<qint64> arrivals;
    for (const auto &download : service->downloads())
        arrivals << download.arrivedMs;
    ASSERT_EQ(arrivals.size(), 6);
    std::sort(arrivals.begin(), arrivals.end());
    // Index 4 is the fifth arrival. With four places it can start only after one of the first
    // answers, about 400 ms after the first arrival; the limit of 350 leaves 50 ms of slack.
    // Without a limit all six would arrive close together.
    EXPECT_GE(arrivals.at(4) - arrivals.at(0), 350) << "the fifth download waits for a free place";
    for (EReport *report : templates())
        EXPECT_TRUE(report->isDownloaded());
}

TEST_F(EFormsFirstGenSyncTest, OutboxUploadsTwoAtATimeAndIsSent)
{
    outboxForm(QStringLiteral("A0000000-0000-4000-8000-00000000000A"), QStringLiteral("Form A"));
    outboxForm(QStringLiteral("B0000000-0000-4000-8000-00000000000B"), QStringLiteral("Form B"));
    outboxForm(QStringLiteral("C0000000-0000-4000-8000-00000000000C"), QStringLiteral("Form C"));
    saveMain();
    // The empty list concerns templates only; the submitted forms are in another state and must
    // survive it.
    service->setDefinitions({});
    // As with the downloads, the delay keeps both places taken so that the third upload has to
    // wait.
    server.uploads().setAnswerDelay(400);
    runOnce();
    EXPECT_FALSE(owner.errors.last().has_value());
    const QList<OperatorUploadService::Upload> uploads = server.uploads().uploads();
    ASSERT_EQ(uploads.size(), 3);
    QList<QDateTime> arrivals;
    for (const auto &upload : uploads) {
        EXPECT_EQ(upload.type, QStringLiteral("EReport"));
        EXPECT_TRUE(upload.fileName.endsWith(QLatin1String(".erp"))) << qPrintable(upload.fileName);
        arrivals << upload.arrived;
    }
    std::sort(arrivals.begin(), arrivals.end());
    // The third arrival is compared with the first: two started together would leave the third
    // about 400 ms behind.
    EXPECT_GE(arrivals.at(0).msecsTo(arrivals.at(2)), 350) << "the third upload waits for one of the first two";
    EXPECT_EQ(CoreDataHelper::eReportsWithState(EReport::stateSent(), mainContext()).size(), 3);
    // Joining puts no newline after the last line, so one is added to match the end of the golden
    // file.
    EXPECT_EQ(usageLog().join('\n').toUtf8() + '\n', golden(QStringLiteral("firstgen-upload-log.golden")))
        << "usage log:\n" << qPrintable(usageLog().join('\n'));
}

TEST_F(EFormsFirstGenSyncTest, WrongDigestKeepsTheFormInTheOutbox)
{
    outboxForm(QStringLiteral("A0000000-0000-4000-8000-00000000000A"), QStringLiteral("Form A"));
    outboxForm(QStringLiteral("B0000000-0000-4000-8000-00000000000B"), QStringLiteral("Form B"));
    saveMain();
    service->setDefinitions({});
    // The answer has the shape of an MD5 digest but belongs to no archive here. It is given once,
    // so one upload is refused and the other is confirmed as usual.
    server.uploads().answer(LocalHttpResponse::text("0123456789abcdef0123456789abcdef"), 1);
    runOnce();
    // Both forms upload at the same time and either may get the wrong digest, so the test counts
    // the states and does not name a form.
    EXPECT_EQ(CoreDataHelper::eReportsWithState(EReport::stateSent(), mainContext()).size(), 1);
    EXPECT_EQ(CoreDataHelper::eReportsWithState(EReport::stateSubmitted(), mainContext()).size(), 1);
    // The other upload's success must not clear the error.
    ASSERT_TRUE(module->synchronizeEReportsUpload()->error().has_value()) << "the first failure is kept";
    EXPECT_EQ(module->synchronizeEReportsUpload()->error()->domain(), QStringLiteral("FileUploadError"));
    EXPECT_EQ(module->syncState(), OVSyncStateFailed);
    EXPECT_TRUE(statusesInLog().contains(QStringLiteral("Error: failed to upload eForm")));
}

TEST_F(EFormsFirstGenSyncTest, OnlyA2xxAnswerNamingTheDigestMarksTheFormSent)
{
    const QString id = QStringLiteral("A0000000-0000-4000-8000-00000000000A");
    // The same bytes that outboxForm writes for this id, so the digest below is the one a correct
    // server would return.
    const QByteArray archive = "PK archive of " + id.toUtf8();
    const QByteArray digest = md5(archive).toLatin1();
    struct Case
    {
        const char *name;
        LocalHttpResponse answer;
        bool sent;
    };
    // The last three cases separate status from content: the right digest with 500 is refused,
    // while capitals with 200 and quotes with 201 are accepted.
    const std::vector<Case> cases = {
        {"empty body", OperatorFault::emptyBody(), false},
        {"OK", LocalHttpResponse::text("OK"), false},
        {"ten characters", LocalHttpResponse::text("0123456789"), false},
        {"an HTML page", OperatorFault::htmlErrorPage(200), false},
        {"the digest with a server error", LocalHttpResponse::withStatus(500, digest), false},
        {"the digest in capitals", LocalHttpResponse::text(digest.toUpper()), true},
        {"the digest quoted, created", LocalHttpResponse::withStatus(201, '"' + digest + '"'), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A refused form stays in the outbox and would be uploaded again in the next case, using
        // up its scripted answer. Both states are emptied so that each case starts with one form.
        for (EReport *old : CoreDataHelper::eReportsWithState(EReport::stateSent(), mainContext()))
            mainContext()->deleteObject(old);
        for (EReport *old : CoreDataHelper::eReportsWithState(EReport::stateSubmitted(), mainContext()))
            mainContext()->deleteObject(old);
        saveMain();
        EReport *form = outboxForm(id, QStringLiteral("Form A"));
        saveMain();
        service->setDefinitions({});
        server.uploads().answer(c.answer, 1);
        // The upload list grows through the whole test, so the comparison uses its size before
        // this run.
        const qsizetype uploadsBefore = server.uploads().uploads().size();
        runOnce();
        EXPECT_EQ(form->state(), c.sent ? EReport::stateSent() : EReport::stateSubmitted());
        // The module is reused, so an accepted case after a refused one also shows that a new run
        // starts without the old error.
        EXPECT_EQ(module->synchronizeEReportsUpload()->error().has_value(), !c.sent);
        EXPECT_EQ(server.uploads().uploads().size(), uploadsBefore) << "a scripted answer takes the place of the service";
    }

    // The form kept in the outbox goes at the next run, when the server confirms it.
    EReport *kept = outboxForm(QStringLiteral("B0000000-0000-4000-8000-00000000000B"), QStringLiteral("Form B"));
    saveMain();
    // Scripted for one answer only: the first run below is refused, the second gets the server's
    // own confirmation.
    server.uploads().answer(LocalHttpResponse::text("OK"), 1);
    runOnce();
    EXPECT_EQ(kept->state(), EReport::stateSubmitted());
    EXPECT_TRUE(statusesInLog().contains(QStringLiteral("Error: failed to upload eForm")));
    // Nothing is changed between the two runs; the form must be picked up again from the outbox by
    // itself.
    runOnce();
    EXPECT_EQ(kept->state(), EReport::stateSent());
}

TEST_F(EFormsFirstGenSyncTest, JoinWaitsForBothSubModulesInEitherOrder)
{
    outboxForm(QStringLiteral("A0000000-0000-4000-8000-00000000000A"), QStringLiteral("Form A"));
    saveMain();
    // The list is slow, the upload quick.
    service->answer(LocalHttpResponse::xml("<r><Definitions/></r>").withDelay(600), 1);
    runOnce();
    EXPECT_EQ(owner.finished.load(), 1);
    // These states were copied inside the end report, so they show that the quick upload did not
    // end the run while the list was still open.
    EXPECT_EQ(owner.subStatesAtEnd, qMakePair(int(OVSyncStateFinished), int(OVSyncStateFinished)));

    // The upload is slow, the list quick.
    outboxForm(QStringLiteral("B0000000-0000-4000-8000-00000000000B"), QStringLiteral("Form B"));
    saveMain();
    // The scripted list was used up by the first run, so this time the list comes without delay
    // and the upload is the last to end.
    server.uploads().setAnswerDelay(600);
    runOnce();
    // Time for a surplus report to arrive; without it a second call for the same run could be
    // missed.
    TestWait::processEventsFor(300);
    EXPECT_EQ(owner.finished.load(), 2) << "one report per run";
    EXPECT_EQ(owner.subStatesAtEnd, qMakePair(int(OVSyncStateFinished), int(OVSyncStateFinished)));
    // Form A was sent in the first run and form B in this one.
    EXPECT_EQ(CoreDataHelper::eReportsWithState(EReport::stateSent(), mainContext()).size(), 2);
}

TEST_F(EFormsFirstGenSyncTest, SecondGenerationFlagNeverRunsTheSubModules)
{
    OVPreferences::sharedInstance()->setIsOrvanta20(true);
    OperatorServer::signInSecondGeneration();
    runOnce();
    // The run must not change the flag, or the checks below would prove nothing about the second
    // generation.
    ASSERT_TRUE(OVPreferences::sharedInstance()->isOrvanta20());
    EXPECT_EQ(service->listRequests(), 0);
    EXPECT_TRUE(server.uploads().uploads().isEmpty());
    // The sub-modules are expected to read as finished although no list was requested, so the
    // parent can end in the normal way.
    EXPECT_EQ(owner.subStatesAtEnd, qMakePair(int(OVSyncStateFinished), int(OVSyncStateFinished)));
}

TEST_F(EFormsFirstGenSyncTest, StoppedAndRefusedRunsEnd)
{
    // The list is held for 400 ms so that the stop comes while its request is still unanswered.
    service->answer(LocalHttpResponse::xml("<r><Definitions/></r>").withDelay(400), 1);
    module->activate();
    module->synchronize();
    // No events are processed between start and stop, so no reply can be handled first.
    module->stop();
    // A stopped run must still give the ordinary end report; without it an owner waiting for the
    // end would hang.
    ASSERT_TRUE(TestWait::until([&] { return owner.finished.load() == 1; }, 20000));
    TestWait::processEventsFor(100);
    EXPECT_EQ(module->syncState(), OVSyncStateCancelled);

    // Running already: the start is refused.
    module->setSyncState(OVSyncStateSynchronizing);
    module->synchronize();
    // Checked without pumping events: the refusal is reported from inside synchronize() itself.
    EXPECT_EQ(owner.finished.load(), 2);
    EXPECT_EQ(module->syncState(), OVSyncStateFailed);
    ASSERT_TRUE(owner.errors.last().has_value());
    EXPECT_EQ(owner.errors.last()->title(), QStringLiteral("failed to synch eForms"));
}

TEST_F(EFormsFirstGenSyncTest, EarlierTemplatesAreLoggedAgainOnlyWhenTheServerAsksForLogs)
{
    OVPreferences::sharedInstance()->setCheckServerStatusEnabled(true);
    const QByteArray a = "archive A";
    service->setDefinitions(served("g-a", "Form A", "a.zip", a));
    runOnce();
    ASSERT_TRUE(definitionWithGuid("g-a")->isDownloaded());
    // A new connection: the template now belongs to an earlier one.
    OVLogger::sharedLogger()->logEnd();
    // The clock moves on one minute, from 12:00 to 12:01, so that the new log connection starts
    // later than the template's record.
    now = now.addSecs(60);
    OVLogger::sharedLogger()->start();

    // No logs are requested but three new eForms are announced: nothing is written, yet the
    // new-content count must be brought to zero.
    useServerStatus(0, 3);
    runOnce();
    EXPECT_TRUE(OVLogger::sharedLogger()->lines().isEmpty());
    EXPECT_EQ(m_status->newContentEForms, 0);

    // Now only the log request is set. The template is already in place, so its line comes from
    // logging it again.
    useServerStatus(1, 0);
    runOnce();
    // The line may be written after the end report, so the test waits for it.
    ASSERT_TRUE(TestWait::until([] { return !OVLogger::sharedLogger()->lines().isEmpty(); }, 5000));
    EXPECT_EQ(statusesInLog(), QStringList{QStringLiteral("success")});

    // Logged under the current connection, it is not logged twice in it... unless downloaded
    // again; a status check switched off writes nothing and resets nothing.
    OVLogger::sharedLogger()->logEnd();
    now = now.addSecs(60);
    OVLogger::sharedLogger()->start();
    // The hooks still report one log request and the template again belongs to an earlier
    // connection, so this switch alone must keep the log empty.
    OVPreferences::sharedInstance()->setCheckServerStatusEnabled(false);
    // Earlier runs have already counted resets, so only the change during this run matters.
    const int before = resets;
    runOnce();
    EXPECT_TRUE(OVLogger::sharedLogger()->lines().isEmpty());
    EXPECT_EQ(resets.load(), before);
}
