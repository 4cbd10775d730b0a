/*
 * Runs the documentation module against a fake server and checks what happens at the end of a run:
 * once when the run fails, once when a new run is started from inside the finished signal. Both
 * tests steer the module through its synchronizeDocuments() object. Results arrive later on the
 * event loop, so each test counts signals or delegate calls and waits for the counter to reach a
 * number.
 */
#include "DocumentationSyncFixture.h"

#include "documentation/OVDocumentManager.h"
#include "documentation/OVModuleDocumentation.h"
#include "module/OVSyncState.h"

namespace {

// The documentation module over a real run on the fake operator server.
class DocumentationModuleRunTest : public DocumentationSyncFixture
{
protected:
    // The hooks are set through static functions and would outlive the test, so they are emptied
    // before the base fixture tears down.
    void TearDown() override
    {
        OVSynchronizeDocuments::setServerStatusHooks({});
        OVDocumentManager::setHooks({});
        DocumentationSyncFixture::TearDown();
    }
};

TEST_F(DocumentationModuleRunTest, AFailedRunRecountsTheBadgeAndEndsDownloadProgress)
{
    OVModuleDocumentation module;
    module.setName(QStringLiteral("moduleDocumentation"));
    module.setIsEnabled(true);
    int counts = 0;
    int walks = 0;
    QObject::connect(&module, &OVModuleDocumentation::badgeCountFinished, [&] { ++counts; });
    QObject::connect(&module, &OVModuleDocumentation::documentIterationFinished, [&] { ++walks; });
    module.setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    // The set-up itself walks the documents and counts the badge. Both must be over here, or their
    // signals would be taken for those of the failed run.
    ASSERT_TRUE(TestWait::until([&] { return walks == 1 && counts >= 1; }));

    // A document left downloading by an earlier run that broke off.
    Document *stale = Document::insertNewObjectInContext(mainContext());
    stale->setFileID(QStringLiteral("stale"));
    stale->setIsDownloading(true);
    stale->setDownloadedBytes_(512);
    ASSERT_TRUE(mainContext()->save());
    TestWait::processEventsFor(50);

    documents->setFoldersAnswer(LocalHttpResponse::withStatus(500, "down"));
    const int countsBefore = counts;
    // runModule() has a value for a failed run too, so the outcome has to be read from
    // syncState().
    EXPECT_TRUE(runModule(*module.synchronizeDocuments()).has_value());
    EXPECT_EQ(module.synchronizeDocuments()->syncState(), int(OVSyncStateFailed));
    // The set-up made walk 1, so walk 2 is the one that the end of the run starts.
    ASSERT_TRUE(TestWait::until([&] { return walks >= 2; }, 10000));
    TestWait::processEventsFor(50);
    EXPECT_GT(counts, countsBefore);
    Document *after = document(QStringLiteral("stale"));
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->isDownloading().toBool());
    EXPECT_EQ(after->downloadedBytes_().toLongLong(), 0);
    // The document has no version: it waits for a download.
    EXPECT_EQ(module.badgeValue(), std::optional<QString>(QStringLiteral("1")));
}

// Counts the ends the module reports.
class DocumentRunEnds : public DocumentModuleEnd
{
public:
    std::atomic<int> count{0};
    void synchronizeDidSynchWithError(OVSynchronizeModule *module, const std::optional<OVError> &e) override
    {
        ++count;
        DocumentModuleEnd::synchronizeDidSynchWithError(module, e);
    }
};

// A run started the moment the previous one shows finished (as the scheduled synchronisation
// or a person's pull may) is carried through, not ended by the previous run's finalisation.
TEST_F(DocumentationModuleRunTest, ARunStartedAsThePreviousOneFinishesIsCarriedThrough)
{
    OVModuleDocumentation module;
    module.setName(QStringLiteral("moduleDocumentation"));
    module.setIsEnabled(true);
    OVSynchronizeDocuments *documentsRun = module.synchronizeDocuments();
    DocumentRunEnds ends;
    documentsRun->setDelegate(&ends);
    QList<int> states;
    bool restarted = false;
    QObject::connect(documentsRun, &OVSynchronizeModule::syncStateChanged, [&](int, int state) {
        states << state;
        // The flag is set before the restart, because activate() and synchronize() may change the
        // state while this handler is still running. It also limits the test to one restart, which
        // gives Finished exactly twice.
        if (state == OVSyncStateFinished && !restarted) {
            restarted = true;
            documentsRun->activate();
            documentsRun->synchronize();
        }
    });
    documentsRun->setDocSyncMode(OVSynchronizeDocuments::DocSyncModeMetadata);
    documentsRun->activate();
    documentsRun->synchronize();
    ASSERT_TRUE(TestWait::until([&] { return ends.count.load() >= 2; }, 30000)) << "the second run ends too";
    TestWait::processEventsFor(100);
    EXPECT_EQ(ends.count.load(), 2);
    EXPECT_FALSE(ends.error) << ends.error->description().toStdString();
    EXPECT_EQ(documentsRun->syncState(), int(OVSyncStateFinished));
    EXPECT_EQ(states.count(OVSyncStateFinished), 2);
    // ends is declared after module and so destroyed before it; it is taken off first.
    documentsRun->setDelegate(nullptr);
}

} // namespace
