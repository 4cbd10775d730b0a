/*
 * Runs synchronisations against a test operator server with one confirmed but unsent version in
 * the store, and checks when that confirmation goes out and what the run reports afterwards. The
 * fixture saves the version before each test body. A body then registers its own synchronize
 * module, starts a run directly or through the automated task's clock, and waits for it. Outcomes
 * are read from the requests the server recorded, from the run's state and error, and from the
 * versions still pending in the store. The modules are locals, so a body takes its module out of
 * the run before it returns.
 */
#include "sync/SyncFixture.h"

#include "appcore/OVModuleManager.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "home/OVConfirmationsAutomatedSync.h"
#include "home/OVConfirmationsSynchronizer.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "shell/OVAppRoot.h"
#include "support/TestLogCapture.h"
#include "support/operator/OperatorDocumentService.h"
#include "support/operator/OperatorIdentityProvider.h"

namespace {

// A synchronisation of the one controller with the confirmations in it: one version confirmed on
// the device and not yet sent.
class ConfirmationRunTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        OVAppRoot::fillSeams();
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        Document *document = Document::insertNewObjectInContext(context);
        document->setOvUIID(QStringLiteral("doc-1"));
        document->setFileID(QStringLiteral("file-1"));
        document->setFileName(QStringLiteral("ops.pdf"));
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
        version->setOvUIID(QStringLiteral("ver-1"));
        // Dated a minute before the fixture's clock, so the confirmation already lies in the past
        // when a run starts.
        version->setLocalConfirmationDate(now.addSecs(-60));
        version->setConfirmationPending(true);
        version->setDocument(document);
        document->addVersionsObject(version);
        ASSERT_TRUE(context->save());
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion skips its own unregistering, so both names are
        // taken out here, before the base fixture is torn down. After a test that ran to its end
        // this repeats what the body already did.
        for (const QString &name : {QStringLiteral("OVSynchronizeDocuments"), QStringLiteral("OVConfirmationsSynchronizer")})
            sync()->unregisterModule(name);
        // Gives events that are still queued a turn while the fixture's server and preferences
        // exist.
        TestWait::processEventsFor(30);
        SyncFixture::TearDown();
    }
    void signInSecondGeneration()
    {
        // The preferences point at the test server and its identity provider before the sign-in
        // below, which comes last of the sign-in steps.
        preferences()->setIsOAuthEnabled(true);
        preferences()->setIsKeycloakAuthEnabled(true);
        preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
        preferences()->setKeycloakBaseURL(server.identityProvider().baseURL());
        preferences()->setOAuthClientID(server.identityProvider().clientID());
        preferences()->setSignedInUser(QStringLiteral("Jo Doe"));
        OperatorServer::signInSecondGeneration();
        // Created only here, so documents stays null in a test that doesn't sign in this way.
        documents = std::make_unique<OperatorDocumentService>(server.http(), server.serviceHost(QStringLiteral("document")));
    }
    static qsizetype pending()
    {
        // Counts in the store rather than on the server: 1 after setup or a refused upload, 0 once
        // the confirmation has been accepted.
        return CoreDataHelper::confirmedVersions(OVPersistency::sharedPersistency()->managedObjectContext()).size();
    }
    QList<LocalHttpRequest> confirmationCalls()
    {
        // The upload can go out under either action name, so both lists are joined and a count
        // covers both. The result is grouped by action, not ordered by time.
        QList<LocalHttpRequest> calls = server.firstGeneration().requestsFor(QStringLiteral("UpdateConfirmation_Tenant"));
        calls += server.firstGeneration().requestsFor(QStringLiteral("UpdateConfirmation"));
        return calls;
    }
    void tick() { advanceClock(2000); }

    std::unique_ptr<OperatorDocumentService> documents;
};

TEST_F(ConfirmationRunTest, TheConfirmationStepWaitsForTheUploadAndAFaultIsTheRunsError)
{
    SyncTestModule documentsModule(QStringLiteral("OVSynchronizeDocuments"));
    sync()->registerSynchronizeModule(&documentsModule);
    for (const char *action : {"UpdateConfirmation", "UpdateConfirmation_Tenant"}) {
        LocalHttpResponse fault = OperatorFault::soapFault(900);
        // The late answer is what tests the waiting: a run that ended without it would have no
        // error to show below.
        fault.withDelay(600);
        server.firstGeneration().answer(QString::fromLatin1(action), fault);
    }
    TestLogCapture log;
    sync()->synchronize();
    ASSERT_TRUE(waitForEnd(30000));
    TestWait::processEventsFor(30);

    // Exactly one request means that the fault led neither to a second try nor to a call of the
    // other action.
    EXPECT_EQ(confirmationCalls().size(), 1);
    ASSERT_TRUE(sync()->error().has_value()) << "the refused upload is the run's error";
    EXPECT_TRUE(log.contains(QStringLiteral("Could not upload confirmations")));
    EXPECT_FALSE(log.contains(QStringLiteral("Confirmations successfully uploaded")));
    // The refused version must stay pending, otherwise the confirmation would be lost to later
    // runs.
    EXPECT_EQ(pending(), 1);
    // The module is destroyed when this body returns, which is before TearDown() runs, so it is
    // detached and unregistered here.
    documentsModule.setDelegate(nullptr);
    sync()->unregisterModule(QStringLiteral("OVSynchronizeDocuments"));
}

TEST_F(ConfirmationRunTest, AutomatedUploadStartsOnlyWhenWantedAndSomethingWaits)
{
    OVSynchronizeDocuments documentsModule;
    sync()->registerSynchronizeModule(&documentsModule);
    {
        // Off: never starts.
        preferences()->setIsConfirmImmediately(false);
        // The block ends this task's life before the second one is created, so the two never tick
        // together.
        OVConfirmationsAutomatedSync task(QStringLiteral("OVSynchronizeDocuments"));
        for (int i = 0; i < 5; ++i)
            tick();
        EXPECT_NE(sync()->syncState(), OVSyncStateSynchronizing);
        EXPECT_EQ(moduleA->synchronizeCount(), 0);
        EXPECT_TRUE(confirmationCalls().isEmpty());
    }
    // On, first generation: within one tick, a run of the documents module alone, reading the
    // menu for confirmations only; its confirmation step sends the version.
    preferences()->setIsConfirmImmediately(true);
    // A valid time stamp is set first so that finding it invalid after the tick shows that the
    // start cleared it.
    preferences()->setMenuXMLDownloadTimeStamp(now);
    OVConfirmationsAutomatedSync task(QStringLiteral("OVSynchronizeDocuments"));
    tick();
    // One tick of the clock; the start it brings may take more than the tick's own turn of the
    // event loop on a busy machine.
    TestWait::until([&] { return documentsModule.docSyncMode() == int(OVSynchronizeDocuments::DocSyncModeConfirmations); }, 5000);
    EXPECT_EQ(documentsModule.docSyncMode(), int(OVSynchronizeDocuments::DocSyncModeConfirmations));
    EXPECT_FALSE(preferences()->menuXMLDownloadTimeStamp().isValid());
    // The clock moved by one tick since the task was created, so this equality also dates the
    // start to that tick.
    EXPECT_EQ(task.lastStarted(), now);
    ASSERT_TRUE(TestWait::until([&] { return !confirmationCalls().isEmpty(); }, 20000));
    // The timer stops before the run does, so that no further run can be started while the test
    // waits for this one to end.
    task.stopTimer();
    sync()->stop();
    ASSERT_TRUE(waitForEnd(30000));
    EXPECT_EQ(moduleA->synchronizeCount(), 0);
    EXPECT_EQ(moduleB->synchronizeCount(), 0);
    documentsModule.setDelegate(nullptr);
    sync()->unregisterModule(QStringLiteral("OVSynchronizeDocuments"));
}

TEST_F(ConfirmationRunTest, SecondGenerationAutomatedRunSendsTheConfirmationAloneAndEnds)
{
    signInSecondGeneration();
    OVConfirmationsSynchronizer confirmations;
    sync()->registerSynchronizeModule(&confirmations);
    preferences()->setIsConfirmImmediately(true);
    OVConfirmationsAutomatedSync task(QStringLiteral("OVSynchronizeDocuments"));
    tick();
    // The task was created with the documents module's name; after a second generation sign-in it
    // goes to the confirmations synchronizer instead.
    EXPECT_EQ(task.synchronizerName(), QStringLiteral("OVConfirmationsSynchronizer"));
    // The run ends by itself: the synchronizer tells the run it is done.
    ASSERT_TRUE(TestWait::until([&] { return confirmations.syncState() == OVSyncStateFinished && ended(); }, 30000));
    task.stopTimer();
    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished) << (sync()->error() ? sync()->error()->description().toStdString() : "");
    EXPECT_EQ(moduleA->synchronizeCount(), 0);
    ASSERT_EQ(documents->postedConfirmations().size(), 1);
    EXPECT_EQ(pending(), 0);

    // After a failed run the task rests 300 s, even with something waiting.
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    // The first half left nothing waiting, so the version is made pending again. Without that, a
    // refusal below could come from the empty store and not from the rest period.
    CoreDataHelper::versionByOVUIID(QStringLiteral("ver-1"), context)->setConfirmationPending(true);
    ASSERT_TRUE(context->save());
    preferences()->setSynchronizeLastSyncState(OVSyncStateFailed);
    preferences()->setSynchronizeLastSyncFinishDate(now);
    task.setLastStarted(now);
    struct Case
    {
        qint64 secondsLater;
        bool starts;
    } cases[] = {{10, false}, {299, false}, {300, true}};
    // Each case counts from this fixed moment because the loop overwrites now. Adding to now
    // itself would put the second case at 10 + 299 = 309 seconds, past the limit it is meant to
    // stay under.
    const QDateTime failedAt = now;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.secondsLater);
        now = failedAt.addSecs(c.secondsLater);
        // Asks the task directly, with its timer stopped, so no run starts. The limit is
        // inclusive: 299 seconds is still refused and 300 is allowed.
        EXPECT_EQ(task.canPerformTask(), c.starts);
    }
    confirmations.setDelegate(nullptr);
    sync()->unregisterModule(QStringLiteral("OVConfirmationsSynchronizer"));
}

} // namespace
