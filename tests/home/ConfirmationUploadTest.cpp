/*
 * Runs the two confirmation uploaders against a local operator server and checks what goes over
 * the wire, what stays pending in the store and what the delegate hears. The second generation
 * uploader posts one JSON body per version, while the first generation one sends a single SOAP
 * call. Each test signs in, stores pending versions through the main context, runs a module to its
 * end or stops it, then reads the server's request log and the store. Sign-in comes before the
 * run, because it decides which generation the module meets.
 */
#include "home/OVConfirmationsSynchronizer.h"
#include "home/OVSynchronizeConfirmations.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestModuleRunRecorder.h"
#include "support/TestSignIn.h"
#include "support/TestWait.h"
#include "support/operator/OperatorDocumentService.h"
#include "support/operator/OperatorFault.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorServer.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The synchronizer with its end within reach, as a late answer would reach it.
class ConfirmationsUnderTest : public OVConfirmationsSynchronizer
{
public:
    using OVConfirmationsSynchronizer::finish;
};

// A version confirmed on the device: document id (none: no file id), version id, confirmation
// time (invalid: none).
struct PendingVersion
{
    // Left as a null QString, this keeps the document's file id unset, and the expected JSON body
    // then has no "document_guid".
    QString fileID;
    QString versionID;
    QDateTime confirmed;
    // Both defaults matter only where the file name and revision are part of the upload; the first
    // generation test with the golden XML overrides them, the others leave them out.
    QString fileName = QStringLiteral("manual.pdf");
    QString revision = QStringLiteral("1");
};

// Holds the server for the length of one test. The document service exists only after a second
// generation sign-in, so tests that sign in otherwise must not touch the documents pointer.
class ConfirmationUploadFixture : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // server that is not listening.
        ASSERT_TRUE(server.isListening());
    }
    void TearDown() override
    {
        // Answers and deferred calls still queued get their turn while the document service and
        // the app home exist; after the next two lines they would find them gone.
        TestWait::processEventsFor(30);
        documents.reset();
        TestAppHomeFixture::TearDown();
    }
    void signInSecondGeneration()
    {
        OperatorServer::signInSecondGeneration();
        // The service works on the server's own HTTP object, so it must not outlive it. Calling
        // this again builds the new service before the old one is destroyed, which is why the
        // restart test empties the pointer first.
        documents = std::make_unique<OperatorDocumentService>(server.http(), server.serviceHost(QStringLiteral("document")));
    }
    static OVManagedObjectContext *mainContext() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    static void addPending(const QList<PendingVersion> &versions)
    {
        for (const PendingVersion &pending : versions) {
            Document *document = Document::insertNewObjectInContext(mainContext());
            // The device's own id is derived from the version id, for example "doc-ver-1", and is
            // distinct from the file id that goes up as "document_guid".
            document->setOvUIID(QStringLiteral("doc-") + pending.versionID);
            if (!pending.fileID.isNull())
                document->setFileID(pending.fileID);
            document->setFileName(pending.fileName);
            document->setDisplayName(pending.fileName);
            DocumentVersion *version = DocumentVersion::insertNewObjectInContext(mainContext());
            version->setOvUIID(pending.versionID);
            version->setRevisionNumber(pending.revision);
            // Without a valid time the version is still marked pending below, so a confirmation
            // with no date can be tested, as with ver-3.
            if (pending.confirmed.isValid())
                version->setLocalConfirmationDate(pending.confirmed);
            version->setConfirmationPending(true);
            // The link is set from both sides, and the version is also made the document's last
            // one, so code can walk from either object to the other.
            version->setDocument(document);
            document->addVersionsObject(version);
            document->setLastVersion(version);
        }
        // One save covers the whole list. A failure here leaves only this helper; the calling test
        // records it and carries on.
        ASSERT_TRUE(mainContext()->save());
    }
    static QStringList pendingVersions()
    {
        // Asks the store again at each call, so a check made after a run sees the flags as that
        // run left them.
        QStringList ids;
        for (DocumentVersion *version : CoreDataHelper::confirmedVersions(mainContext()))
            ids << version->ovUIID();
        return ids;
    }
    // Tests use the result without a null check, so the id must be one that addPending has stored.
    static DocumentVersion *version(const QString &id) { return CoreDataHelper::versionByOVUIID(id, mainContext()); }
    QList<QByteArray> postedBodies()
    {
        // Keeps the order in which the server logged the requests and skips those of other methods
        // or paths, so sign-in traffic does not count as a confirmation.
        QList<QByteArray> bodies;
        for (const LocalHttpRequest &request : server.http().requests()) {
            if (request.method == "POST" && request.path == QLatin1String("/confirmations"))
                bodies << request.body;
        }
        return bodies;
    }
    // One run of the module to its end (finished or stopped).
    void runToEnd(OVSynchronizeModule &module, TestModuleRunRecorder &owner)
    {
        // The delegate is set before the start because a run can report to it from within
        // synchronize().
        module.setDelegate(&owner);
        module.activate();
        module.synchronize();
        ASSERT_TRUE(TestWait::until([&] { return owner.ended(); }, 30000));
        // A second end sent shortly after the first would still be recorded here, which gives the
        // tests' check for exactly one end its weight.
        TestWait::processEventsFor(30);
    }

    // Declared before the document service, so it is destroyed after it.
    OperatorServer server;
    std::unique_ptr<OperatorDocumentService> documents;
};

// The 250 milliseconds are there to show in the uploaded text, as "08:15:30.250Z"; being in UTC,
// the time needs no conversion.
const QDateTime kMorning(QDate(2026, 3, 2), QTime(8, 15, 30, 250), Qt::UTC);

TEST_F(ConfirmationUploadFixture, PendingVersionsArePostedInOrderAndConfirmedByTheServiceRecord)
{
    signInSecondGeneration();
    addPending({{QStringLiteral("file-1"), QStringLiteral("ver-1"), kMorning},
                {QString(), QStringLiteral("ver-2"), kMorning.addSecs(60)},
                {QStringLiteral("file-3"), QStringLiteral("ver-3"), QDateTime()}});
    ConfirmationsUnderTest module;
    TestModuleRunRecorder owner;
    runToEnd(module, owner);

    // One post after the other, in store order; no "document_guid" without a file id, no
    // "confirmed_at" without a confirmation time.
    const QList<QByteArray> expected = {
        R"({"confirmed_at":"2026-03-02T08:15:30.250Z","document_guid":"file-1","type":"read","version_guid":"ver-1"})",
        R"({"confirmed_at":"2026-03-02T08:16:30.250Z","type":"read","version_guid":"ver-2"})",
        R"({"document_guid":"file-3","type":"read","version_guid":"ver-3"})",
    };
    // Compares raw bytes, so key order, spacing and milliseconds count as well as values. The
    // second version's time is kMorning plus 60 seconds, hence 08:16:30.250Z.
    EXPECT_EQ(postedBodies(), expected);
    EXPECT_EQ(documents->postedConfirmations().size(), 3);
    for (const LocalHttpRequest &request : server.http().requestsTo(QStringLiteral("/confirmations"))) {
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
        EXPECT_EQ(request.header("Content-Length"), QByteArray::number(request.body.size()));
        EXPECT_TRUE(request.header("Authorization").startsWith("Bearer "));
    }
    EXPECT_TRUE(pendingVersions().isEmpty());
    // The date confirmed on the device becomes the version's confirmation date. A version without
    // one is cleared from the pending list all the same and its date stays invalid.
    EXPECT_EQ(version(QStringLiteral("ver-1"))->confirmationDate(), kMorning);
    EXPECT_FALSE(version(QStringLiteral("ver-3"))->confirmationDate().isValid());
    // The run ends once, through the delegate, and tells the run it is done.
    ASSERT_EQ(owner.ends.size(), 1);
    EXPECT_FALSE(owner.ends.first().has_value());
    EXPECT_EQ(module.syncState(), OVSyncStateFinished);
    EXPECT_EQ(module.progress(), 1.0);
    EXPECT_EQ(module.report(), QStringLiteral("module Confirmations has been synchronized"));
}

TEST_F(ConfirmationUploadFixture, AnswersThatAreNoRecordKeepTheVersionPending)
{
    // The first four answers arrive intact but hold no confirmation record: the version stays
    // pending and the run reports no error. The last two are failed requests, and these are logged
    // and reported. The cut answer ends after 8 bytes, that is after {"guid": and so in the middle
    // of the object.
    struct Case
    {
        const char *name;
        LocalHttpResponse answer;
        const char *logged; // nullptr: nothing logged, no error
    } cases[] = {
        {"TRUE", LocalHttpResponse::text("TRUE"), nullptr},
        {"true", LocalHttpResponse::json(QByteArray("true")), nullptr},
        {"empty", LocalHttpResponse::json(QByteArray()), nullptr},
        {"HTML", LocalHttpResponse::text("<html><body>Maintenance</body></html>", "text/html"), nullptr},
        {"500", LocalHttpResponse::withStatus(500, "broken"), " could not be uploaded. Error: "},
        {"cut JSON", LocalHttpResponse::json(QByteArray(R"({"guid":"c-1","type":"read"})")).withCloseAfterBodyBytes(8),
         " could not be uploaded. Error: "},
    };
    signInSecondGeneration();
    // Stored once for all cases: each case must leave ver-1 pending, or the next one would have
    // nothing to post.
    addPending({{QStringLiteral("file-1"), QStringLiteral("ver-1"), kMorning}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        documents->setConfirmationAnswer(c.answer);
        TestLogCapture log;
        ConfirmationsUnderTest module;
        TestModuleRunRecorder owner;
        runToEnd(module, owner);
        EXPECT_EQ(pendingVersions(), QStringList{QStringLiteral("ver-1")});
        EXPECT_FALSE(version(QStringLiteral("ver-1"))->confirmationDate().isValid());
        ASSERT_EQ(owner.ends.size(), 1);
        // The state is Finished in the failing cases too; only the error handed to the delegate
        // tells them apart.
        EXPECT_EQ(module.syncState(), OVSyncStateFinished);
        if (c.logged) {
            EXPECT_TRUE(log.contains(QStringLiteral("Version ver-1") + QString::fromLatin1(c.logged))) << log.lines.join('\n').toStdString();
            // The post's own error stays: the batch ending without one does not clear it.
            ASSERT_TRUE(owner.ends.first().has_value());
            EXPECT_TRUE(owner.ends.first()->text().contains(QStringLiteral("could not be uploaded")));
        } else {
            EXPECT_FALSE(log.contains(QStringLiteral("could not be uploaded")));
            EXPECT_FALSE(owner.ends.first().has_value());
        }
    }
}

TEST_F(ConfirmationUploadFixture, NothingToSendEndsAtOnceAndMissingSignInIsNoSuccess)
{
    // Nothing pending: no post, finished.
    signInSecondGeneration();
    {
        // This block must come before addPending, as it needs a store without pending versions.
        ConfirmationsUnderTest module;
        TestModuleRunRecorder owner;
        runToEnd(module, owner);
        EXPECT_TRUE(postedBodies().isEmpty());
        ASSERT_EQ(owner.ends.size(), 1);
        EXPECT_FALSE(owner.ends.first().has_value());
        EXPECT_EQ(module.report(), QStringLiteral("module Confirmations has been synchronized"));
    }
    // Pending, but the server address is gone: nothing can be posted, and that is an error.
    addPending({{QStringLiteral("file-1"), QStringLiteral("ver-1"), kMorning}});
    OVPreferences::sharedInstance()->setLastValidServerUrl(QString());
    {
        ConfirmationsUnderTest module;
        TestModuleRunRecorder owner;
        runToEnd(module, owner);
        EXPECT_TRUE(postedBodies().isEmpty());
        ASSERT_EQ(owner.ends.size(), 1);
        EXPECT_TRUE(owner.ends.first().has_value());
        EXPECT_EQ(pendingVersions(), QStringList{QStringLiteral("ver-1")});
    }
}

TEST_F(ConfirmationUploadFixture, AFirstGenerationServerGetsNoPost)
{
    TestSignIn::signInFirstGeneration(OperatorServer::serverURL().toString());
    addPending({{QStringLiteral("file-1"), QStringLiteral("ver-1"), kMorning}});
    // Counted after the sign-in, so requests made by it do not matter. The comparison covers the
    // whole log: the run may send no request of any kind, not just no confirmation.
    const qsizetype before = server.http().requests().size();
    ConfirmationsUnderTest module;
    TestModuleRunRecorder owner;
    runToEnd(module, owner);
    EXPECT_EQ(server.http().requests().size(), before);
    EXPECT_EQ(module.syncState(), OVSyncStateFinished);
    EXPECT_EQ(module.report(), QStringLiteral("module Confirmations has been synchronized"));
    // The run reports itself synchronized although nothing was sent, so the version has to remain
    // pending.
    EXPECT_EQ(pendingVersions(), QStringList{QStringLiteral("ver-1")});
}

TEST_F(ConfirmationUploadFixture, AStopCancelsTheQueuedPostsAndALateFinishKeepsTheCancel)
{
    signInSecondGeneration();
    addPending({{QStringLiteral("file-1"), QStringLiteral("ver-1"), kMorning},
                {QStringLiteral("file-2"), QStringLiteral("ver-2"), kMorning},
                {QStringLiteral("file-3"), QStringLiteral("ver-3"), kMorning}});
    // The service is slow: the first post is still out when the crew stops.
    LocalHttpResponse slow = LocalHttpResponse::json(QByteArray(R"({"guid":"c"})"));
    // Long enough for stop() to come while the first post is unanswered, and shorter than the 2500
    // ms waited afterwards, so the late answer falls inside the test.
    slow.withDelay(1500);
    documents->setConfirmationAnswer(slow);
    ConfirmationsUnderTest module;
    TestModuleRunRecorder owner;
    module.setDelegate(&owner);
    module.activate();
    module.synchronize();
    ASSERT_TRUE(server.http().waitForRequests(1, 20000));
    // The wait above is satisfied by a request of any kind; this one waits for the confirmation
    // post itself.
    TestWait::until([&] { return !postedBodies().isEmpty(); }, 20000);
    module.stop();
    EXPECT_EQ(module.syncState(), OVSyncStateCancelled);
    EXPECT_EQ(module.report(), QStringLiteral("module Confirmations was cancelled"));
    // A stop is told to the delegate as a stop and not as an end, which is why the list of ends
    // must still be empty at the bottom.
    EXPECT_EQ(owner.stops, 1);
    TestWait::processEventsFor(2500);
    // Calls the end directly, as a late answer would; the cancelled state must survive it.
    module.finish();
    EXPECT_EQ(module.syncState(), OVSyncStateCancelled);
    EXPECT_LT(postedBodies().size(), 3);
    // Even the version whose post had already gone out stays pending, because its answer came
    // after the stop.
    EXPECT_EQ(pendingVersions().size(), 3);
    EXPECT_TRUE(owner.ends.isEmpty());
}

TEST_F(ConfirmationUploadFixture, ARefusedStartLeavesTheRunningUploadAlone)
{
    signInSecondGeneration();
    addPending({{QStringLiteral("file-1"), QStringLiteral("ver-1"), kMorning}});
    LocalHttpResponse slow = LocalHttpResponse::json(QByteArray(R"({"guid":"c"})"));
    slow.withDelay(800);
    documents->setConfirmationAnswer(slow);
    ConfirmationsUnderTest module;
    TestModuleRunRecorder owner;
    module.setDelegate(&owner);
    module.activate();
    module.synchronize();
    // Follows the first start with no event processing in between, so the upload is certainly
    // still running. The refusal must reach the delegate within this call, as the checks below do
    // not wait for it.
    module.synchronize();
    // The second start is refused to the delegate; the first goes on to its end.
    ASSERT_GE(owner.ends.size(), 1);
    ASSERT_TRUE(owner.ends.first().has_value());
    EXPECT_EQ(owner.ends.first()->title(), QStringLiteral("failed to synch confirmations"));
    EXPECT_EQ(module.syncState(), OVSyncStateSynchronizing);
    // The first end was the refusal, so the running upload's own end is the second, and it carries
    // no error.
    ASSERT_TRUE(TestWait::until([&] { return owner.ends.size() == 2; }, 30000));
    EXPECT_FALSE(owner.ends.last().has_value());
    EXPECT_TRUE(pendingVersions().isEmpty());
}

TEST_F(ConfirmationUploadFixture, AConfirmationMadeBeforeARestartGoesUpWithTheNextRun)
{
    signInSecondGeneration();
    addPending({{QStringLiteral("file-1"), QStringLiteral("ver-1"), kMorning}});
    // The version has to be in the store file before the reset hooks run, since the check after
    // the restart reads it back from there.
    OVPersistency::sharedPersistency()->saveContext();
    TestWait::processEventsFor(30);
    // The app restarts: only the store file and the settings remain.
    documents.reset();
    TestAppHome::runResetHooks();
    signInSecondGeneration();
    EXPECT_EQ(pendingVersions(), QStringList{QStringLiteral("ver-1")});
    ConfirmationsUnderTest module;
    TestModuleRunRecorder owner;
    runToEnd(module, owner);
    // No run took place before the restart, so this single post can only come from the run after
    // it.
    ASSERT_EQ(documents->postedConfirmations().size(), 1);
    EXPECT_EQ(documents->postedConfirmations().first().value(QStringLiteral("version_guid")).toString(), QStringLiteral("ver-1"));
    EXPECT_TRUE(pendingVersions().isEmpty());
}

// The crew confirms the version again while its first confirmation is on its way: the answer's
// save meets the crew's newer one and fails. The next run of the same synchronizer reads the
// versions afresh and sends the newer confirmation.
TEST_F(ConfirmationUploadFixture, AConfirmationMadeWhileTheLastOneWasOnItsWayGoesUpWithTheNextRun)
{
    signInSecondGeneration();
    addPending({{QStringLiteral("file-1"), QStringLiteral("ver-1"), kMorning}});
    // The three seconds are the window in which the test must store the newer confirmation.
    documents->setConfirmationAnswer(OperatorFault::slow(LocalHttpResponse::json(QByteArray(R"({"type":"read"})")), 3000));
    ConfirmationsUnderTest module;
    TestModuleRunRecorder first;
    module.setDelegate(&first);
    module.activate();
    module.synchronize();
    // Waits until the service has the first confirmation but has not yet answered; an earlier
    // change could go up with the first post and there would be no conflict.
    ASSERT_TRUE(TestWait::until([&] { return documents->postedConfirmations().size() == 1; }, 30000));
    const QDateTime later = kMorning.addSecs(3600);
    version(QStringLiteral("ver-1"))->setLocalConfirmationDate(later);
    version(QStringLiteral("ver-1"))->setConfirmationPending(true);
    ASSERT_TRUE(mainContext()->save());
    ASSERT_TRUE(TestWait::until([&] { return first.ended(); }, 30000));
    TestWait::processEventsFor(30);
    EXPECT_EQ(pendingVersions(), QStringList{QStringLiteral("ver-1")});

    documents->setConfirmationAnswer(LocalHttpResponse::json(QByteArray(R"({"type":"read"})")));
    TestModuleRunRecorder second;
    // The same module runs again, now reporting to the second recorder. A new module would not
    // show that the synchronizer drops the versions it read in the first run.
    runToEnd(module, second);
    const QList<QJsonObject> posted = documents->postedConfirmations();
    ASSERT_EQ(posted.size(), 2);
    // kMorning plus 3600 seconds gives 09:15:30.250Z; 08:15:30.250Z here would mean that the old
    // confirmation was sent twice.
    EXPECT_EQ(posted.last().value(QStringLiteral("confirmed_at")).toString(), QStringLiteral("2026-03-02T09:15:30.250Z"));
    EXPECT_TRUE(pendingVersions().isEmpty());
    EXPECT_EQ(version(QStringLiteral("ver-1"))->confirmationDate(), later);
}

// ---- First generation

class FirstGenerationConfirmationFixture : public ConfirmationUploadFixture
{
protected:
    void SetUp() override
    {
        ConfirmationUploadFixture::SetUp();
        TestSignIn::signInFirstGeneration(OperatorServer::serverURL().toString());
        // Points into the server, which owns the service; it is valid as long as the fixture is.
        soap = &server.firstGeneration();
    }
    // The markup inside the call's "xml" argument.
    static QString xmlArgument(const LocalHttpRequest &request)
    {
        // The dot also matches line breaks, so markup over several lines is taken whole, up to the
        // last closing tag. Without a match the result is an empty string. Entities are left as
        // sent, so escaping is part of the comparison.
        const QString body = QString::fromUtf8(request.body);
        const QRegularExpression pattern(QStringLiteral("<xml>(.*)</xml>"), QRegularExpression::DotMatchesEverythingOption);
        return pattern.match(body).captured(1);
    }
    OperatorFirstGenService *soap = nullptr;
};

TEST_F(FirstGenerationConfirmationFixture, PendingVersionsGoUpInOneCallAndStayPendingOnTheDevice)
{
    // 31 January 2024, 23:30 at UTC+01:00.
    const QDateTime evening(QDate(2024, 1, 31), QTime(23, 30), Qt::OffsetFromUTC, 3600);
    // The first file name holds quotes, angle brackets and an ampersand, which XML needs escaped.
    // The second time is one day later, 1 February, and so crosses the end of a month.
    addPending({{QStringLiteral("file-1"), QStringLiteral("ver-1"), evening, QStringLiteral("Ops \"<A&B>\".pdf"), QStringLiteral("7")},
                {QStringLiteral("file-2"), QStringLiteral("ver-2"), evening.addDays(1), QStringLiteral("MEL.pdf"), QStringLiteral("12")}});
    TestLogCapture log;
    OVSynchronizeConfirmations module;
    TestModuleRunRecorder owner;
    runToEnd(module, owner);

    const QList<LocalHttpRequest> calls = soap->requestsFor(QStringLiteral("UpdateConfirmation"));
    // Two pending versions share one call here, where the second generation would make two posts.
    ASSERT_EQ(calls.size(), 1);
    // The user name is taken from the call itself, so the golden text checks that both places
    // agree, not which name it is.
    const QString user = OperatorFirstGenService::argument(calls.first(), QStringLiteral("userName")).value_or(QString());
    QString golden = QString::fromUtf8(OperatorServer::fixture(QStringLiteral("soap/UpdateConfirmationXml.xml"))).trimmed();
    golden.replace(QStringLiteral("%USER%"), user).replace(QStringLiteral("%DEVICE%"), OVPreferences::sharedInstance()->deviceName());
    EXPECT_EQ(xmlArgument(calls.first()).toStdString(), golden.toStdString());
    EXPECT_TRUE(log.contains(QStringLiteral("Preparing confirmation upload. Number of confirmations: 2")));
    EXPECT_EQ(log.lines.filter(QStringLiteral("..confirmation for: ")).size(), 2);
    ASSERT_EQ(owner.ends.size(), 1);
    EXPECT_FALSE(owner.ends.first().has_value());
    EXPECT_EQ(module.syncState(), OVSyncStateFinished);
    // Only the menu XML clears them.
    EXPECT_EQ(pendingVersions().size(), 2);
}

TEST_F(FirstGenerationConfirmationFixture, AFaultIsTheRunsErrorAndNothingPendingSendsNothing)
{
    {
        OVSynchronizeConfirmations module;
        TestModuleRunRecorder owner;
        runToEnd(module, owner);
        EXPECT_TRUE(soap->requestsFor(QStringLiteral("UpdateConfirmation")).isEmpty());
        ASSERT_EQ(owner.ends.size(), 1);
        EXPECT_FALSE(owner.ends.first().has_value());
    }
    addPending({{QStringLiteral("file-1"), QStringLiteral("ver-1"), kMorning}});
    // Set only after the empty run above, so the fault can belong only to the call for ver-1.
    soap->answer(QStringLiteral("UpdateConfirmation"), OperatorFault::soapFault(900));
    OVSynchronizeConfirmations module;
    TestModuleRunRecorder owner;
    runToEnd(module, owner);
    ASSERT_EQ(owner.ends.size(), 1);
    EXPECT_TRUE(owner.ends.first().has_value());
    // The error is kept on the module as well as passed to the delegate, while the state still
    // reads Finished; callers must look at the error to know whether the upload worked.
    EXPECT_TRUE(module.error().has_value());
    EXPECT_EQ(module.syncState(), OVSyncStateFinished);
    EXPECT_EQ(pendingVersions().size(), 1);
}

} // namespace
