/*
 * Runs the briefing module's synchronisation against the fake operator server and checks the
 * states, files and requests it leaves behind. Typically a test serves a list and packages or
 * stores a finalised flight, lets runOnce carry a run to its end, then compares the module's
 * state, the reported error and the briefings. BriefingRunOwner is the delegate that hears the end
 * of a run, and its counter is what the waiting is built on. The fixture starts in
 * first-generation mode, and tests of the second generation switch OAuth on themselves. Other
 * tests call the upload, the history reader, the loadsheet task or the module directly.
 */
#include "BriefingSyncFixture.h"

#include "appcore/OVModuleManager.h"
#include "briefings/OVBriefingSyncHooks.h"
#include "briefings/OVLoadsheetAutomatedSync.h"
#include "briefings/OVModuleBriefing.h"
#include "briefings/model/BriefingDefinitionOperations.h"
#include "briefings/model/BriefingDescriptionOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingStateOperations.h"
#include "briefings/screens/BriefingListViewController.h"
#include "briefings/sync/OVBriefingHistoryFetchManager.h"
#include "briefings/sync/OVSynchronizeBriefings.h"
#include "briefings/sync/OVSynchronizeBriefingsDownload.h"
#include "briefings/sync/OVBriefingSynchronizerUpload.h"
#include "briefings/sync/OVSynchronizeBriefingsUpload.h"
#include "core/OVAlertPresenter.h"
#include "model/BriefingDocument.h"
#include "model/BriefingDocumentFavorite.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorUploadService.h"
#include "support/TestScreens.h"
#include "support/TestSession.h"
#include "sync/OVBriefingAutomatedSync.h"
#include "ui/OVAlertController.h"

#include <QDir>

namespace {

// What the synchronisation run hears from the briefing module.
class BriefingRunOwner : public OVSynchronizeModuleDelegate
{
public:
    // A stopped run is counted here as well: the stop tests wait on this counter, while the
    // separate stop callback below does nothing. The error is stored before the count rises, so
    // whoever sees the new count can read errors.last().
    void synchronizeDidSynchWithError(OVSynchronizeModule *, const std::optional<OVError> &error) override
    {
        errors.append(error);
        ++finished;
    }
    void synchronizeDidStopWithError(OVSynchronizeModule *, const std::optional<OVError> &) override {}
    void synchronizeWillSynchItem(OVSynchronizeModule *, const QVariant &) override {}
    void synchronizeDidSynchItem(OVSynchronizeModule *, const QVariant &, const std::optional<OVError> &) override {}

    int finished = 0;
    // One entry for each finished run in order, with nullopt for a run that ended well.
    QList<std::optional<OVError>> errors;
};

} // namespace

class BriefingSyncRunTest : public BriefingSyncFixture
{
protected:
    void SetUp() override
    {
        // The base class switches OAuth on for its own session, so it has to run before the switch
        // is turned off below.
        BriefingSyncFixture::SetUp();
        // The first generation signs in with a user name and a password.
        preferences()->setIsOAuthEnabled(false);
        OVAuthenticationController::sharedAuthenticationController()->setUser(QStringLiteral("jodoe"));
        OVAuthenticationController::sharedAuthenticationController()->setPassword(QStringLiteral("secret"));
        service().serveFirstGeneration(OperatorServer::host());
        module = std::make_unique<OVSynchronizeBriefings>();
        // The delegate is a bare pointer to a member of this fixture; TearDown destroys the module
        // while that member still exists.
        module->setDelegate(&owner);
        module->activate();
    }
    void TearDown() override
    {
        // The module goes while the store, the clock and the server it worked with are still in
        // place.
        module.reset();
        BriefingSyncFixture::TearDown();
    }

    // One run to its end.
    void runOnce()
    {
        // Compares with the count before the run, not with a fixed number, so a test can call this
        // as often as it likes. The ASSERT below leaves this method alone; the test goes on and
        // meets the missing result in its own checks.
        const int before = owner.finished;
        module->activate();
        module->synchronize();
        ASSERT_TRUE(TestWait::until([&] { return owner.finished > before; }, 60000));
        // Gives work still queued for this thread a chance to arrive before the test looks at the
        // store.
        TestWait::processEventsFor(50);
    }

    // A definition package (mapping.xml) served under its server path; its list element.
    QByteArray serveDefinition()
    {
        const QString zip = scratch(QStringLiteral("definition.zip"));
        EXPECT_TRUE(FixtureBuilders::writeZip(zip, {FixtureBuilders::ZipEntry::file("mapping.xml", mappingXml())}));
        const QByteArray bytes = FixtureBuilders::readFile(zip);
        const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        // The same path stands in the list element below and in the BriefingDefinition field of
        // briefingElement. It is what ties a flight to this definition, so the two must stay
        // equal.
        service().setFirstGenerationPackage(QStringLiteral("definition_1.zip"), LocalHttpResponse::bytes(bytes));
        return QStringLiteral("<BriefingDefinition><OV_ID>D1</OV_ID><PackageHash>%1</PackageHash>"
                              "<FileServerPath>definition_1.zip</FileServerPath><DisplayName>Standard</DisplayName>"
                              "<PackageSize>%2</PackageSize></BriefingDefinition>")
            .arg(md5)
            .arg(bytes.size())
            .toUtf8();
    }
    static QByteArray briefingElement(const QString &ovID, const QString &hash, const QString &serverPath, bool master = true)
    {
        // The arg call with several strings fills all places in one pass, so %1 lands in both the
        // ID and the display name, and a percent sign in a value is not taken for a place.
        // PackageSize is a fixed 100, not the length of what is served.
        return QStringLiteral("<Briefing><OV_ID>%1</OV_ID><PackageHash>%2</PackageHash><IsMaster>%3</IsMaster>"
                              "<FileServerPath>%4</FileServerPath><DisplayName>Flight %1</DisplayName><FlightID>XY123</FlightID>"
                              "<State>1</State><BriefingDefinition>definition_1.zip</BriefingDefinition>"
                              "<ScheduledTimeOfDeparture>2026-03-02T09:30:00Z</ScheduledTimeOfDeparture>"
                              "<ModificationDate>2026-03-01T08:00:00Z</ModificationDate><PackageSize>100</PackageSize></Briefing>")
            .arg(ovID, hash, master ? QStringLiteral("True") : QStringLiteral("false"), serverPath)
            .toUtf8();
    }
    // Serves one flight with one full package; the briefing's package hash in upper case.
    Package serveFlight(const QString &ovID, QByteArray *element)
    {
        // The package comes with its hash in lower case while the element carries it in upper
        // case, so a download is accepted only if the comparison ignores case.
        const Package package = makePackage();
        // For FL1 this gives XY123_FRA_JFK_FL1_F260301080000.zip. Tests that name this package in
        // a history answer repeat that path literally, so a change here has to be made there too.
        const QString serverPath = QStringLiteral("XY123_FRA_JFK_%1_F260301080000.zip").arg(ovID);
        service().setFirstGenerationPackage(serverPath, LocalHttpResponse::bytes(package.bytes));
        *element = briefingElement(ovID, package.md5.toUpper(), serverPath);
        return package;
    }
    // A briefing in the app's store with an expanded flight folder.
    Briefing *storedBriefing(const QString &hash)
    {
        // Leaves the briefing unsaved and without a flight, and writes just the expanded folder,
        // no package file. Callers add the flight where they need one and save.
        Briefing *b = Briefing::insertNewObjectInContext(main);
        b->setPackageHash(hash);
        b->setDisplayName(QStringLiteral("XY123 FRA-JFK"));
        b->setState(BriefingState::Ready);
        const QString effFolder = BriefingPackage::effWorkingFolderPath(b);
        EXPECT_TRUE(FixtureBuilders::writeTree(effFolder, flightFolderFiles()));
        EXPECT_TRUE(BriefingPackage::readEFFDataAtPath(b, effFolder));
        return b;
    }
    // A flight on the device the crew has finalised: downloaded, expanded, state "5".
    Briefing *finalisedFlight(const QString &ovID)
    {
        // The hash is a plain text, not an MD5 of anything, so a list naming this flight has to
        // repeat the same text to describe the version on the device.
        Briefing *b = storedBriefing(QStringLiteral("hash-%1").arg(ovID));
        b->setOvID(ovID);
        b->setServerPath(QStringLiteral("XY123_FRA_JFK_%1_F260301080000.zip").arg(ovID));
        // The path is entered although no file is written there; a test that needs the package
        // file itself has to write it.
        b->setLocalURL_(BriefingPackage::localPath(b));
        b->setPackageSize(100);
        BriefingDescription *flight = BriefingDescriptionOperations::insertNewObjectInContext(main);
        flight->setOvID(ovID);
        flight->setIsHidden(false);
        // The link is made in two steps: the briefing gets its flight, then the flight gets this
        // briefing as its current one. Both are in place before the briefing is finalised and
        // saved.
        b->setBriefingDescription(flight);
        BriefingDescriptionOperations::assignCurrentBriefing(flight, b);
        BriefingStateOperations::finalize(b);
        EXPECT_TRUE(main->save());
        return b;
    }

    // Declared before the module and so destroyed after it, which keeps the delegate pointer
    // valid.
    BriefingRunOwner owner;
    std::unique_ptr<OVSynchronizeBriefings> module;
};

TEST_F(BriefingSyncRunTest, FirstGenerationRunDownloadsThenUploadsFinalisesAndArchives)
{
    QByteArray flight;
    serveFlight(QStringLiteral("FL1"), &flight);
    // The definition is served in the same answer as the flight, because the test later expects
    // the flight to be linked to it and the definition to be expanded.
    service().setFirstGenerationList(serveDefinition(), flight);
    // The history names the version on the device and an older one the device never had.
    const Package older = makePackage();
    service().setFirstGenerationPackage(QStringLiteral("XY123_FRA_JFK_FL1_F260228080000.zip"), LocalHttpResponse::bytes(older.bytes));
    // The Released entry carries the real hash of the older package, so its download can be
    // verified. The Testing entry is left out because testing mode is off, so the flight ends with
    // two versions: the listed one and the older one.
    service().setHistory(QStringLiteral("FL1"),
                         QStringLiteral("<a:BriefingServiceDomainService.BriefingFile><b:Status>Released</b:Status>"
                                        "<b:PackageHash>%1</b:PackageHash><b:FileServerPath>XY123_FRA_JFK_FL1_F260228080000.zip</b:FileServerPath>"
                                        "<b:PackageSize>10</b:PackageSize><b:Revision>0</b:Revision><b:Comment>first</b:Comment>"
                                        "</a:BriefingServiceDomainService.BriefingFile>"
                                        "<a:BriefingServiceDomainService.BriefingFile><b:Status>Testing</b:Status>"
                                        "<b:PackageHash>only-for-testers</b:PackageHash></a:BriefingServiceDomainService.BriefingFile>")
                             .arg(older.md5)
                             .toUtf8());
    service().setMasterUser(QStringLiteral("FL1"), QStringLiteral("Jo Doe"));

    runOnce();
    // The part after << is evaluated only if the comparison fails, and then the optional holds an
    // error, so reading through it is valid.
    ASSERT_EQ(owner.errors.last(), std::nullopt) << owner.errors.last()->description().toStdString();
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
    EXPECT_EQ(preferences()->briefingSyncLastSyncState(), OVSyncStateFinished);
    BriefingDescription *fl1 = description(QStringLiteral("FL1"));
    ASSERT_NE(fl1, nullptr);
    EXPECT_EQ(fl1->masterUser(), QStringLiteral("Jo Doe"));
    EXPECT_EQ(fl1->briefings().size(), 2);
    Briefing *current = fl1->currentBriefing();
    ASSERT_NE(current, nullptr);
    // The listed version stays current although the history brought in another one.
    EXPECT_EQ(current->state(), BriefingState::Ready);
    EXPECT_TRUE(current->canBeOpened());
    EXPECT_FALSE(current->sections().isEmpty());
    EXPECT_EQ(current->origin_(), QStringLiteral("service"));
    BriefingDefinition *definition = CoreDataHelper::briefingDefinitionForOVID(QStringLiteral("D1"), main);
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(BriefingDefinitionOperations::isExpanded(definition));
    // The flight named its definition by the path definition_1.zip, not by the ID D1, so this
    // shows that the run resolved the path to the right object.
    EXPECT_EQ(current->briefingDefinition(), definition);
    // The version known just from the history has to be downloaded too, not merely recorded.
    for (Briefing *version : fl1->briefings())
        EXPECT_FALSE(version->localURL_().isEmpty());

    // The crew finalises it; the next run sends it, finalises it on the server and archives it.
    BriefingStateOperations::finalize(current);
    // The finalised state is saved before the next run, so that the run starts from a store that
    // holds it.
    ASSERT_TRUE(main->save());
    runOnce();
    ASSERT_EQ(owner.errors.last(), std::nullopt) << owner.errors.last()->description().toStdString();
    ASSERT_EQ(server.uploads().uploads().size(), 1);
    EXPECT_EQ(server.uploads().uploads().first().type, QStringLiteral("briefingfinalized"));
    EXPECT_EQ(service().finalizedIDs(), QStringList({QStringLiteral("FL1")}));
    // Read through the same pointer as before the second run: the run changes the existing object
    // and does not replace it.
    EXPECT_EQ(current->state(), BriefingState::Archived);
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
    // The archived flight asks for no history any more.
    EXPECT_EQ(server.firstGeneration().requestsFor(QStringLiteral("GetBriefingHistory_Tenant")).size()
                  + server.firstGeneration().requestsFor(QStringLiteral("GetBriefingHistory")).size(),
              1);
}

// Signed in again after a sign-out emptied the store: the history names the crew's own finalised
// upload beside the released package. Nothing of that flight is offered to activate, Logout has
// nothing unsent to warn of, and every row either opens or says why it cannot.
TEST_F(BriefingSyncRunTest, AFlightFinalisedOnTheServerIsNeverReadyAndEveryRowOpensOrSaysWhyNot)
{
    QByteArray flight;
    const Package released = serveFlight(QStringLiteral("FN1"), &flight);
    service().setFirstGenerationList(serveDefinition(), flight);
    // The Released entry repeats the listed package's hash and path, so it adds no version. The
    // Finalized one adds a second version, and no package is served for it: that is the row that
    // cannot be opened.
    service().setHistory(QStringLiteral("FN1"),
                         QStringLiteral("<a:BriefingServiceDomainService.BriefingFile><b:Status>Released</b:Status>"
                                        "<b:PackageHash>%1</b:PackageHash><b:FileServerPath>XY123_FRA_JFK_FN1_F260301080000.zip</b:FileServerPath>"
                                        "</a:BriefingServiceDomainService.BriefingFile>"
                                        "<a:BriefingServiceDomainService.BriefingFile><b:Status>Finalized</b:Status>"
                                        "<b:PackageHash>crew-upload</b:PackageHash><b:FileServerPath>XY123_FRA_JFK_FN1_F260301100000.zip</b:FileServerPath>"
                                        "</a:BriefingServiceDomainService.BriefingFile>")
                             .arg(released.md5.toUpper())
                             .toUtf8());
    service().setMasterUser(QStringLiteral("FN1"), QStringLiteral("Jo Doe"));

    runOnce();
    ASSERT_EQ(owner.errors.last(), std::nullopt) << owner.errors.last()->description().toStdString();
    BriefingDescription *fn1 = description(QStringLiteral("FN1"));
    ASSERT_NE(fn1, nullptr);
    ASSERT_EQ(fn1->briefings().size(), 2);
    for (Briefing *version : fn1->briefings())
        EXPECT_NE(version->state(), BriefingState::Ready) << version->packageHash().toStdString();
    ASSERT_NE(fn1->currentBriefing(), nullptr);
    // The crew's own upload becomes current even though its package is not on the device;
    // otherwise the released version would look like the one to work with.
    EXPECT_EQ(fn1->currentBriefing()->packageHash(), QStringLiteral("crew-upload"));
    OVModuleBriefing briefingModule;
    // An empty text means there is nothing to warn about, even though one of the versions was
    // finalised: it is already on the server.
    EXPECT_EQ(briefingModule.checkModuleDataBeforeLogout(), QString());

    BriefingListViewController list;
    for (Briefing *version : fn1->briefings()) {
        SCOPED_TRACE(version->packageHash().toStdString());
        // A row passes in one of two ways: it opens, or it falls through to the check for the
        // alert that gives the reason.
        if (list.openBriefing(version))
            continue;
        OVAlertController *alert = nullptr;
        // The lambda also keeps the alert it finds, so the pointer is set once the wait succeeds.
        ASSERT_TRUE(TestWait::until([&alert] {
            return (alert = TestScreens::alertWithMessage(QStringLiteral(
                        "This briefing was finalised on the server and is held there only: its package is not downloaded to this device.")))
                   != nullptr;
        }));
        // Closed before the next version is tried, or the alert of this row could be taken for the
        // alert of the next.
        TestScreens::clickAlertButton(alert, QStringLiteral("OK"));
        TestWait::processEventsFor(20);
    }
}

TEST_F(BriefingSyncRunTest, EveryRefusedUploadKeepsTheFinalisedBriefingAndItsEdits)
{
    // Each code gets a flight of its own, FX901, FX902 and so on up to FX500, so a failure can be
    // traced to its code and no round reuses another's briefing.
    for (int code : {901, 902, 905, 906, 908, 500}) {
        SCOPED_TRACE(code);
        Briefing *b = finalisedFlight(QStringLiteral("FX%1").arg(code));
        // The flight stays on the server's list with the same hash, so the run has no reason to
        // treat it as vanished or replaced, and the refusal is the one thing that goes wrong.
        service().setFirstGenerationList(QByteArray(), briefingElement(b->ovID(), b->packageHash(), b->serverPath()));
        const QString note = QDir(BriefingPackage::effWorkingFolderPath(b)).filePath(QStringLiteral("crew-note.txt"));
        // Stands for edits that exist only on the device; the file must still be there after the
        // failed run.
        ASSERT_TRUE(FixtureBuilders::writeFile(note, "edited by the crew"));
        server.uploads().answer(LocalHttpResponse::withStatus(code), 1);
        // The server's list of finalised flights goes on through the loop, so the check compares
        // sizes before and after instead of expecting an empty list.
        const int finalizes = service().finalizedIDs().size();

        runOnce();
        EXPECT_TRUE(owner.errors.last().has_value());
        EXPECT_EQ(module->syncState(), OVSyncStateFailed);
        EXPECT_TRUE(module->error().has_value());
        EXPECT_EQ(preferences()->briefingSyncLastSyncState(), OVSyncStateFailed);
        // A flight whose package was refused must not be finalised on the server, which would
        // close it without the crew's edits.
        EXPECT_EQ(service().finalizedIDs().size(), finalizes);
        EXPECT_EQ(b->state(), BriefingState::Finalized);
        EXPECT_EQ(description(b->ovID()), b->briefingDescription());
        EXPECT_TRUE(QFile::exists(note));
        // Taken out of the way by hand: left in Finalized, this briefing would be sent again in
        // the next round and could use up the answer meant for the next code.
        BriefingStateOperations::changeBriefingState(b, BriefingState::Archived);
        ASSERT_TRUE(main->save());
    }
}

TEST_F(BriefingSyncRunTest, AFailedFinalizeLeavesTheBriefingFinalised)
{
    Briefing *b = finalisedFlight(QStringLiteral("FF1"));
    service().setFirstGenerationList(QByteArray(), briefingElement(b->ovID(), b->packageHash(), b->serverPath()));
    // The upload itself is accepted; the fault is answered to one FinalizeBriefing call, so the
    // run fails between the two steps.
    server.firstGeneration().answer(QStringLiteral("FinalizeBriefing"), OperatorFault::soapFault(905), 1);
    runOnce();
    EXPECT_EQ(module->syncState(), OVSyncStateFailed);
    // The one upload shows that the package did arrive, so the failure below comes from the
    // finalisation alone.
    EXPECT_EQ(server.uploads().uploads().size(), 1);
    EXPECT_EQ(b->state(), BriefingState::Finalized);

    // On the test server too: a finalisation refused with HTTP 500 was not taken.
    preferences()->setIsTesting(true);
    // A second single refusal, this time a plain HTTP status instead of a SOAP fault, so both
    // kinds of answer have to count as a failure.
    server.firstGeneration().answer(QStringLiteral("FinalizeBriefing"), OperatorFault::status(500), 1);
    runOnce();
    EXPECT_EQ(module->syncState(), OVSyncStateFailed);
    EXPECT_TRUE(owner.errors.last().has_value());
    EXPECT_EQ(b->state(), BriefingState::Finalized);
    // The next run sends it again, and the server takes it.
    runOnce();
    // Both prepared refusals are used up by now, so this run meets the server's normal answer.
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
    EXPECT_EQ(b->state(), BriefingState::Archived);
    // The preferences are one shared object, so the switch is put back before the test ends.
    preferences()->setIsTesting(false);
}

TEST_F(BriefingSyncRunTest, PackingForTheUploadLeavesTheGuiThreadFree)
{
    Briefing *b = finalisedFlight(QStringLiteral("PK1"));
    service().setFirstGenerationList(QByteArray(), briefingElement(b->ovID(), b->packageHash(), b->serverPath()));
    // Asked for beforehand so that the test can watch for the file while packing is held up.
    const QString package = OVBriefingSynchronizerUpload::uploadFilePath(b);
    OVSynchronizeBriefingsUpload upload;
    BriefingRunOwner uploadOwner;
    // The upload step is run on its own with a separate delegate, so that its end is not mixed up
    // with the whole module's.
    upload.setDelegate(&uploadOwner);
    upload.activate();
    {
        // This thread holds the working folder: a packer on this thread would go on (the holder
        // may take it again), one on another thread waits until it is let go.
        const BriefingPackage::WorkingFolderLock hold(b);
        // Has to return while the lock is held. If it waited here for the packer, the test would
        // hang, because the lock is released only at the end of this block.
        upload.synchronize();
        // Enough event turns for a packer on this thread to finish. That the file is still missing
        // afterwards is the proof that packing waits on another thread.
        TestWait::processEventsFor(200);
        EXPECT_EQ(upload.syncState(), OVSyncStateSynchronizing);
        EXPECT_FALSE(QFile::exists(package));
        EXPECT_TRUE(server.uploads().uploads().isEmpty());
    }
    // Waits after the block, since the upload can end only once the lock has been given back.
    ASSERT_TRUE(TestWait::until([&] { return uploadOwner.finished > 0; }, 30000));
    EXPECT_EQ(uploadOwner.errors.last(), std::nullopt);
    EXPECT_EQ(server.uploads().uploads().size(), 1);
    EXPECT_EQ(b->state(), BriefingState::Archived);
    // The delegate was declared after the upload and is destroyed first, so the pointer is cleared
    // before that happens.
    upload.setDelegate(nullptr);
}

TEST_F(BriefingSyncRunTest, ReconciliationNeverDropsUnsentEditsAndHonoursRetention)
{
    // Vanished from the server: a finalised training flight (not sent), a recent one, an active one.
    Briefing *unsent = finalisedFlight(QStringLiteral("TR1"));
    // Training flights are given no exception: unsent edits must survive for them as well.
    unsent->setIsTraining(true);
    // The counterpart to the unsent flight: Ready, with nothing to send, so it may go once the
    // server no longer lists it.
    Briefing *recent = storedBriefing(QStringLiteral("hash-R1"));
    recent->setOvID(QStringLiteral("R1"));
    BriefingDescription *recentFlight = BriefingDescriptionOperations::insertNewObjectInContext(main);
    recentFlight->setOvID(QStringLiteral("R1"));
    recentFlight->setIsHidden(false);
    recent->setBriefingDescription(recentFlight);
    BriefingDescriptionOperations::assignCurrentBriefing(recentFlight, recent);
    BriefingStateOperations::changeBriefingState(recent, BriefingState::Ready);
    ASSERT_TRUE(main->save());
    // The upload is refused, so the finalised flight stays unsent through the reconciliation.
    server.uploads().answer(LocalHttpResponse::withStatus(902), 1);
    // Both lists are empty, so for the run each flight on the device has vanished from the server.
    service().setFirstGenerationList(QByteArray(), QByteArray());

    runOnce();
    // Looked up by ID and not through the recent pointer, whose object the run may have deleted.
    EXPECT_EQ(description(QStringLiteral("R1")), nullptr);
    ASSERT_NE(description(QStringLiteral("TR1")), nullptr);
    EXPECT_EQ(unsent->state(), BriefingState::Finalized);

    // Retention removes archived flights after their days, not unsent ones.
    preferences()->setObject(3, QStringLiteral("removeBriefingsDays"));
    // Refused once more, because an upload that went through would archive the flight and make it
    // subject to the retention being tested.
    server.uploads().answer(LocalHttpResponse::withStatus(902), 1);
    // The clock reads this member, so the change takes effect at once: ten days pass against a
    // retention of three.
    now = now.addDays(10);
    runOnce();
    EXPECT_NE(description(QStringLiteral("TR1")), nullptr);
}

TEST_F(BriefingSyncRunTest, StopsEndStoppedAndARunThatCannotStartFails)
{
    QByteArray flight;
    serveFlight(QStringLiteral("ST1"), &flight);
    service().setFirstGenerationList(QByteArray(), flight);
    // The answer is held back for 400 ms and the stop comes after about 100 ms, so it falls while
    // the list request is open. Both request names are prepared so that it does not matter which
    // one the run sends.
    server.firstGeneration().answer(QStringLiteral("GetBriefings_Tenant"),
                                    LocalHttpResponse::xml("<x/>").withDelay(400), 1);
    server.firstGeneration().answer(QStringLiteral("GetBriefings"), LocalHttpResponse::xml("<x/>").withDelay(400), 1);
    module->activate();
    module->synchronize();
    TestWait::processEventsFor(100);
    module->stop();
    // Exactly one end is expected: the stop must finish the run without it being reported twice by
    // this point.
    ASSERT_TRUE(TestWait::until([&] { return owner.finished == 1; }, 15000));
    TestWait::processEventsFor(50);
    EXPECT_EQ(module->syncState(), OVSyncStateCancelled);
    // The download step inside the run has to end as cancelled too, not just the run around it.
    EXPECT_EQ(module->synchronizeBriefingsDownload()->syncState(), OVSyncStateCancelled);
    EXPECT_EQ(preferences()->briefingSyncLastSyncState(), OVSyncStateCancelled);

    // Nobody signed in.
    TestSession::NobodySignedIn nobody;
    ASSERT_FALSE(module->canSynchronize());
    module->activate();
    module->synchronize();
    // Read without waiting: a run that cannot start reports its end inside the synchronize() call
    // itself.
    EXPECT_EQ(owner.finished, 2);
    EXPECT_EQ(module->syncState(), OVSyncStateFailed);
    EXPECT_TRUE(module->error().has_value());
}

TEST_F(BriefingSyncRunTest, SecondGenerationRunDownloadsSetsUpAndFinishes)
{
    // Switches back to the session the base fixture prepared, with its access token and tenant.
    preferences()->setIsOAuthEnabled(true);
    const Package one = makePackage();
    // The version's hash is given in upper case here as well, so the second generation's check
    // must not depend on case either. The definition it names, def-1, is the one served below.
    serveBriefings(nlohmann::json::array({briefingRecord(
        QStringLiteral("brf-1"), {versionRecord(QStringLiteral("brf-1-v1"), QStringLiteral("brf-1"), one.md5.toUpper(),
                                                QStringLiteral("2026-03-01T08:00:00.000Z"))})}));
    serveDefinition20();
    // Packages are served under the version's guid, brf-1-v1, not the briefing's guid brf-1; the
    // lookup after the run uses the version's guid too.
    service().setPackage(QStringLiteral("brf-1-v1"), LocalHttpResponse::bytes(one.bytes));

    runOnce();
    ASSERT_EQ(owner.errors.last(), std::nullopt) << owner.errors.last()->description().toStdString();
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
    Briefing *downloaded = briefing(QStringLiteral("brf-1-v1"));
    ASSERT_NE(downloaded, nullptr);
    EXPECT_TRUE(downloaded->canBeOpened());
    EXPECT_FALSE(downloaded->sections().isEmpty());
    EXPECT_TRUE(downloaded->downloadConfirmed().isValid());
    // With OAuth on, neither form of the first generation's list request may be sent, even though
    // that service is running beside this one.
    EXPECT_TRUE(server.firstGeneration().requestsFor(QStringLiteral("GetBriefings_Tenant")).isEmpty());
    EXPECT_TRUE(server.firstGeneration().requestsFor(QStringLiteral("GetBriefings")).isEmpty());

    // The crew finalises it; the next run sends it through the briefing service and archives it.
    BriefingStateOperations::finalize(downloaded);
    ASSERT_TRUE(main->save());
    runOnce();
    ASSERT_EQ(owner.errors.last(), std::nullopt) << owner.errors.last()->description().toStdString();
    // The finalisation goes to the briefing, brf-1, although the store finds the object by its
    // version guid.
    EXPECT_EQ(service().requests("POST", QStringLiteral("/file-upload")).size(), 1);
    EXPECT_EQ(service().requests("PUT", QStringLiteral("/briefings/brf-1/finalize")).size(), 1);
    EXPECT_EQ(downloaded->state(), BriefingState::Archived);
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
}

TEST_F(BriefingSyncRunTest, ACorruptDownloadIsNotTakenAndFailsTheRun)
{
    const Package package = makePackage();
    const QString serverPath = QStringLiteral("XY123_FRA_JFK_BAD_F260301080000.zip");
    QByteArray cut = package.bytes;
    // An exclusive or with a value other than zero is sure to change the byte, and the length
    // stays the same. So the size cannot give the damage away, but the hash does, since the list
    // carries the MD5 of the intact package.
    cut[cut.size() / 2] = char(cut[cut.size() / 2] ^ 0x5a);
    service().setFirstGenerationPackage(serverPath, LocalHttpResponse::bytes(cut));
    service().setFirstGenerationList(QByteArray(), briefingElement(QStringLiteral("BAD"), package.md5, serverPath));

    runOnce();
    EXPECT_EQ(module->syncState(), OVSyncStateFailed);
    // The flight itself is recorded from the list; what must be missing is its package.
    Briefing *b = description(QStringLiteral("BAD"))->currentBriefing();
    EXPECT_TRUE(b->localURL_().isEmpty());
    EXPECT_FALSE(QFile::exists(BriefingPackage::localPath(b)));
    // A refused download must not leave its temporary file behind in the briefings folder.
    EXPECT_TRUE(QDir(OVPathUtilities::orvantaBriefingsFolderPath()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
}

TEST_F(BriefingSyncRunTest, LoadsheetTaskStartsOnTheClockOnceABriefingIsActive)
{
    preferences()->setSyncBriefingLoadsheet(true);
    OVLoadsheetAutomatedSync task;
    task.start();
    // The test moves the clock and announces the change itself, so the task gets its tick without
    // three real seconds passing.
    now = now.addSecs(3);
    OVClock::timeDidChange();
    TestWait::processEventsFor(20);
    // The tick arrived, but there is no active briefing yet, so the task must stay idle.
    EXPECT_FALSE(task.isRunning());

    Briefing *b = storedBriefing(QStringLiteral("hash-LS"));
    BriefingStateOperations::changeBriefingState(b, BriefingState::ActiveMaster);
    ASSERT_TRUE(main->save());
    EXPECT_TRUE(task.canPerformTask());
    now = now.addSecs(3);
    OVClock::timeDidChange();
    TestWait::processEventsFor(20);
    EXPECT_TRUE(task.isRunning());
    // A task that is already running refuses a second start.
    EXPECT_FALSE(task.canPerformTask());

    preferences()->setSyncBriefingLoadsheet(false);
    // The running flag is lowered first, so that the refusal below can come only from the
    // preference just switched off.
    task.setIsRunning(false);
    EXPECT_FALSE(task.canPerformTask());
}

TEST_F(BriefingSyncRunTest, LogoutKeepsUnsentFinalisedBriefingsUnlessTheUserAgrees)
{
    // Two flights for the two outcomes: LO1 is finalised and not sent, LO2 has nothing to send.
    Briefing *unsent = finalisedFlight(QStringLiteral("LO1"));
    Briefing *other = storedBriefing(QStringLiteral("hash-LO2"));
    BriefingDescription *otherFlight = BriefingDescriptionOperations::insertNewObjectInContext(main);
    otherFlight->setOvID(QStringLiteral("LO2"));
    other->setBriefingDescription(otherFlight);
    ASSERT_TRUE(main->save());
    OVModuleBriefing briefingModule;
    EXPECT_TRUE(briefingModule.checkModuleDataBeforeLogout().contains(QStringLiteral("finalized briefings")));

    // Without anyone to ask, nothing unsent is deleted.
    OVNotification logout;
    logout.name = QStringLiteral("OVUserWillLogoutNotification");
    logout.value = QStringLiteral("Jo Doe");
    briefingModule.userWillLogoutNotification(logout);
    TestWait::processEventsFor(20);
    // The logout goes on for everything else: the unsent flight stays while LO2 is removed in the
    // same pass.
    EXPECT_NE(description(QStringLiteral("LO1")), nullptr);
    EXPECT_EQ(unsent->state(), BriefingState::Finalized);
    EXPECT_EQ(description(QStringLiteral("LO2")), nullptr);
    EXPECT_EQ(preferences()->briefingSyncLastSyncState(), 0);
}

namespace {

// Takes the place of the real alerts: it notes the titles and keeps the answer back, so an alert
// counts as open until the test calls pending.
class BriefingRunAlertRecorder : public OVAlertPresenter
{
public:
    void showAlertWithTitle(const QString &title, const QString &) override { titles << title; }
    void confirmWithTitle(const QString &title, const QString &, const QString &, const QString &,
                          std::function<void(bool)> completion) override
    {
        titles << title;
        // Stored, not called: the question stays unanswered until the test decides.
        pending = std::move(completion);
    }
    void chooseWithTitle(const QString &title, const QString &, const QStringList &actionTitles, int,
                         std::function<void(int)> completion) override
    {
        titles << title;
        buttons << actionTitles;
        // Fits the index callback to the shared bool signature. Whichever bool is passed, the
        // first button is reported, index 0; an empty callback is simply skipped.
        pending = [completion](bool) {
            if (completion)
                completion(0);
        };
    }
    void showMessageAlertOnTop() override {}

    QStringList titles;
    QList<QStringList> buttons;
    std::function<void(bool)> pending;
};

} // namespace

TEST_F(BriefingSyncRunTest, BadgeAndOneUpdateAlertFollowTheNewBriefingCount)
{
    qint64 count = 3;
    // The hook reads count through a reference, so later assignments to count show up at the next
    // updateBadge without setting the hook again.
    OVBriefingSyncHooks::shared().newContentBriefing = [&count] { return count; };
    BriefingRunAlertRecorder alerts;
    OVAlertPresenter::setCurrent(&alerts);
    OVModuleBriefing briefingModule;
    briefingModule.setIsEnabled(true);

    briefingModule.updateBadge();
    EXPECT_EQ(briefingModule.badgeValueText(), QStringLiteral("3"));
    // New data without an active briefing: badge only.
    briefingModule.receiveServerStatusDidChangeNotification();
    // The count is already 3 here, so the missing alert is due to the missing active briefing and
    // not to a lack of new data.
    EXPECT_TRUE(alerts.titles.isEmpty());

    Briefing *active = storedBriefing(QStringLiteral("hash-AL"));
    BriefingStateOperations::changeBriefingState(active, BriefingState::ActiveMaster);
    ASSERT_TRUE(main->save());
    briefingModule.receiveServerStatusDidChangeNotification();
    // The second notice comes while the first alert is still unanswered, so it must not open
    // another one.
    briefingModule.receiveServerStatusDidChangeNotification();
    EXPECT_EQ(alerts.titles, QStringList({QStringLiteral("Briefing update")}));
    // It only tells: one button.
    EXPECT_EQ(alerts.buttons, QList<QStringList>({QStringList{QStringLiteral("OK")}}));
    ASSERT_TRUE(alerts.pending);
    alerts.pending(true);
    // Answering the alert has to clear the flag that keeps further alerts back.
    EXPECT_FALSE(briefingModule.briefingUpdateAlertVisible());

    count = 0;
    briefingModule.updateBadge();
    // A count of zero removes the badge instead of showing "0".
    EXPECT_FALSE(briefingModule.badgeValue().has_value());
    briefingModule.setIsEnabled(false);
    count = 5;
    // A disabled module shows no badge even though the count is 5.
    briefingModule.updateBadge();
    EXPECT_FALSE(briefingModule.badgeValue().has_value());

    // The presenter and the hook both refer to local variables of this test, so they are taken out
    // before those go out of scope.
    OVAlertPresenter::setCurrent(nullptr);
    OVBriefingSyncHooks::shared() = OVBriefingSyncHooks();
}

TEST_F(BriefingSyncRunTest, HistoryKeepsTheVersionsOfTheModeAndPicksTheLastFullVersion)
{
    // One version for testers (T1), one released (R1) and two drafts whose file names carry a U
    // where the others have an F. The texts stand in for hashes; nothing is downloaded in this
    // test.
    const QByteArray answer =
        "<r xmlns:a=\"urn:a\" xmlns:b=\"urn:b\">"
        "<a:BriefingServiceDomainService.BriefingFile><b:Status>Testing</b:Status><b:PackageHash>T1</b:PackageHash>"
        "<b:FileServerPath>XY_F260301070000.zip</b:FileServerPath></a:BriefingServiceDomainService.BriefingFile>"
        "<a:BriefingServiceDomainService.BriefingFile><b:Status>Released</b:Status><b:PackageHash>R1</b:PackageHash>"
        "<b:FileServerPath>XY_F260301080000.zip</b:FileServerPath></a:BriefingServiceDomainService.BriefingFile>"
        "<a:BriefingServiceDomainService.BriefingFile><b:Status>Draft</b:Status><b:PackageHash>U1</b:PackageHash>"
        "<b:FileServerPath>XY_U260301090000.zip</b:FileServerPath></a:BriefingServiceDomainService.BriefingFile>"
        "<a:BriefingServiceDomainService.BriefingFile><b:Status>Draft</b:Status><b:PackageHash>U2</b:PackageHash>"
        "<b:FileServerPath>XY_U260301100000.zip</b:FileServerPath></a:BriefingServiceDomainService.BriefingFile>"
        "</r>";
    const OVXMLDocument document = OVXMLDocument::xmlDocumentWithData(answer);
    ASSERT_FALSE(document.isNull());
    // The same answer is read in both modes: normal mode drops T1, testing mode drops R1, and the
    // two drafts are kept in both.
    for (bool testing : {false, true}) {
        SCOPED_TRACE(testing);
        preferences()->setIsTesting(testing);
        BriefingDescription *flight = BriefingDescriptionOperations::insertNewObjectInContext(main);
        // Each round gets its own flight and current briefing, so versions read in the first round
        // cannot be mistaken for those of the second.
        flight->setOvID(testing ? QStringLiteral("H2") : QStringLiteral("H1"));
        Briefing *current = storedBriefing(testing ? QStringLiteral("C2") : QStringLiteral("C1"));
        current->setBriefingDescription(flight);
        // A month before the times in the file names, so the version on the device sorts first and
        // counts as the oldest.
        current->setModificationDate(QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC));
        current->setIsUUpdate(false);
        BriefingDescriptionOperations::assignCurrentBriefing(flight, current);
        BriefingStateOperations::changeBriefingState(current, BriefingState::Ready);

        OVBriefingHistoryFetchManager::readBriefingFiles(flight, document);
        // Comes after the reading, because it chooses among the versions that reading has just
        // added to the flight.
        OVBriefingHistoryFetchManager::selectCurrentBriefing(flight);
        QStringList hashes;
        for (Briefing *b : BriefingDescriptionOperations::sortedBriefings(flight))
            hashes << b->packageHash();
        const QString full = testing ? QStringLiteral("T1") : QStringLiteral("R1");
        // Four rows in either mode, for example C1, R1, U1, U2 in normal mode. Although U2 is the
        // newest, it is an update, so R1 has to be picked as current.
        EXPECT_EQ(hashes, QStringList({current->packageHash(), full, QStringLiteral("U1"), QStringLiteral("U2")}));
        // The updates stay behind; the last full version becomes current.
        EXPECT_EQ(flight->currentBriefing()->packageHash(), full);
    }
}

TEST_F(BriefingSyncRunTest, AStopDuringTheDownloadsEndsStoppedAndTakesNoPartialPackage)
{
    const Package package = makePackage();
    const QString serverPath = QStringLiteral("XY123_FRA_JFK_SL1_F260301080000.zip");
    // The package is intact and its hash is right; the delay of three seconds merely leaves time
    // to stop while it is on its way.
    service().setFirstGenerationPackage(serverPath, LocalHttpResponse::bytes(package.bytes).withDelay(3000));
    service().setFirstGenerationList(QByteArray(), briefingElement(QStringLiteral("SL1"), package.md5, serverPath));
    module->activate();
    module->synchronize();
    // Stopping only after the server has seen the package request places the stop in the download
    // phase, not in the reading of the list.
    ASSERT_TRUE(TestWait::until([&] { return !server.http().requestsTo(QStringLiteral("/OrvantaDownload/GetBriefing/") + serverPath).isEmpty(); },
                                15000));
    module->stop();
    ASSERT_TRUE(TestWait::until([&] { return owner.finished == 1; }, 15000));
    TestWait::processEventsFor(50);
    EXPECT_EQ(module->syncState(), OVSyncStateCancelled);
    EXPECT_EQ(preferences()->briefingSyncLastSyncState(), OVSyncStateCancelled);
    Briefing *b = description(QStringLiteral("SL1"))->currentBriefing();
    // An empty local path is what marks the package as not there, so the interrupted download must
    // not have set it.
    EXPECT_TRUE(b->localURL_().isEmpty());
    EXPECT_FALSE(QFile::exists(BriefingPackage::localPath(b)));
}

TEST_F(BriefingSyncRunTest, UpdateMigrationGivesEveryBriefingDocumentItsFavouriteOnce)
{
    BriefingDocument *document = BriefingDocument::insertNewObjectInContext(main);
    document->setIsFavorite(true);
    document->setNote(QStringLiteral("check fuel"));
    Briefing *old = storedBriefing(QStringLiteral("hash-MG"));
    // An empty QVariant is a third state beside true and false: the value was not recorded. The
    // migration has to turn it into a valid false.
    old->setIsUUpdate(QVariant());
    ASSERT_TRUE(main->save());
    OVModuleBriefing briefingModule;
    // Run twice, because repeating the migration must neither add a second favourite nor change
    // the result.
    for (int run = 0; run < 2; ++run) {
        briefingModule.migrateBriefingDocumentFavorites();
        briefingModule.addUUpdateInfo();
    }
    ASSERT_NE(document->documentFavorite(), nullptr);
    // One favourite after two runs: the second run found the first one's object and left it at
    // that.
    EXPECT_EQ(document->briefingDocumentFavorites().size(), 1);
    EXPECT_TRUE(document->documentFavorite()->isFavorite().toBool());
    EXPECT_EQ(document->documentFavorite()->note(), QStringLiteral("check fuel"));
    EXPECT_TRUE(old->isUUpdate().isValid());
    EXPECT_FALSE(old->isUUpdate().toBool());
}

TEST_F(BriefingSyncRunTest, TheModuleManagerMakesTheBriefingModuleWithItsRunAndUploadTask)
{
    // The manager hands out a bare pointer, and the test takes ownership of it here.
    std::unique_ptr<OVModule> made(OVModuleManager::moduleWithClassName(QStringLiteral("OVModuleBriefing")));
    // qobject_cast gives null for another class, so the check below also proves the type and not
    // just that something was made.
    auto *briefingModule = qobject_cast<OVModuleBriefing *>(made.get());
    ASSERT_NE(briefingModule, nullptr);
    EXPECT_NE(qobject_cast<OVSynchronizeBriefings *>(briefingModule->synchronizeModule()), nullptr);
    auto *upload = qobject_cast<OVBriefingAutomatedSync *>(briefingModule->briefingsAutomatedSync());
    ASSERT_NE(upload, nullptr);
    // The upload task refers to its run by name, so the two names have to be equal.
    EXPECT_EQ(upload->synchronizerName(), briefingModule->synchronizeModule()->name());
}

TEST_F(BriefingSyncRunTest, TheImmediateUploadOfAFinalisationGoesTheServersWayAndReportsItsOutcome)
{
    // What the screens send at once when the crew finalises: packed, then put and finalised the
    // way of the server's generation; the outcome comes back to be shown.
    const auto uploadNow = [](Briefing *b) {
        OVSynchronizeBriefingsUpload upload;
        // Two levels: the outer one is empty until the callback has come, the inner one holds the
        // error or nullopt for success.
        std::optional<std::optional<OVError>> outcome;
        upload.uploadBriefingNow(b, [&outcome](const std::optional<OVError> &error) { outcome = error; });
        EXPECT_TRUE(TestWait::until([&] { return outcome.has_value(); }, 30000));
        // If no answer came in time, a default error is returned, so that a time-out is not read
        // as success.
        return outcome.value_or(std::optional<OVError>(OVError()));
    };

    // First generation, refused finalisation: said, and the briefing stays finalised.
    Briefing *refused = finalisedFlight(QStringLiteral("IM1"));
    // Refuses the finalisation once, so the second call for the same briefing meets a willing
    // server.
    server.firstGeneration().answer(QStringLiteral("FinalizeBriefing"), OperatorFault::soapFault(905), 1);
    EXPECT_TRUE(uploadNow(refused).has_value());
    EXPECT_EQ(refused->state(), BriefingState::Finalized);
    // Taken: put, finalised, archived; nothing went to the second generation's service.
    EXPECT_EQ(uploadNow(refused), std::nullopt);
    EXPECT_EQ(refused->state(), BriefingState::Archived);
    EXPECT_EQ(service().finalizedIDs(), QStringList({QStringLiteral("IM1")}));
    // Two uploads for one briefing: the first attempt had already put its package when the
    // finalisation was refused, and the second attempt sends it again.
    EXPECT_EQ(server.uploads().uploads().size(), 2);
    EXPECT_TRUE(service().requests("POST", QStringLiteral("/file-upload")).isEmpty());

    // Second generation: the briefing service's upload, link and finalise; no PutData.
    preferences()->setIsOAuthEnabled(true);
    Briefing *second = finalisedFlight(QStringLiteral("brf-im2"));
    // The briefing's ID and the version's guid differ on purpose: the finalise request checked
    // below must be built from the ID, brf-im2.
    second->setGuid(QStringLiteral("brf-im2-v1"));
    BriefingDefinition *definition = BriefingDefinition::insertNewObjectInContext(main);
    definition->setOvID(QStringLiteral("def-1"));
    definition->setVersionGuid(QStringLiteral("def-1-v1"));
    // The definition carries both its own ID and its version's guid, so the second generation's
    // requests can name either.
    second->setBriefingDefinition(definition);
    ASSERT_TRUE(main->save());
    const std::optional<OVError> outcome = uploadNow(second);
    EXPECT_EQ(outcome, std::nullopt) << (outcome ? outcome->description().toStdString() : std::string());
    EXPECT_EQ(service().requests("POST", QStringLiteral("/file-upload")).size(), 1);
    EXPECT_EQ(service().requests("PUT", QStringLiteral("/briefings/brf-im2/finalize")).size(), 1);
    EXPECT_EQ(second->state(), BriefingState::Archived);
    // Still the two from the first generation, so this upload added nothing to the old service.
    EXPECT_EQ(server.uploads().uploads().size(), 2);
}

TEST_F(BriefingSyncRunTest, TheTroubleshootingUploadReachesAFirstGenerationServerAndSaysHowItWent)
{
    Briefing *b = finalisedFlight(QStringLiteral("DBG1"));
    // finalisedFlight enters the package path without writing a file, so a small one is put there;
    // its content is not opened by the test.
    ASSERT_TRUE(FixtureBuilders::writeFile(BriefingPackage::localPath(b), "PK"));
    ASSERT_TRUE(FixtureBuilders::writeFile(QDir(BriefingPackage::temporaryFolderPath(b)).filePath(QStringLiteral("notes.txt")), "crew notes"));
    BriefingListViewController list;
    ASSERT_TRUE(list.rowActionTitles(b).contains(QStringLiteral("Send to server for troubleshooting")));
    ASSERT_TRUE(list.uploadBriefing(b));
    ASSERT_TRUE(TestWait::until([this] { return !server.uploads().uploads().isEmpty(); }, 20000));
    const OperatorUploadService::Upload upload = server.uploads().uploads().first();
    EXPECT_EQ(upload.type, QStringLiteral("bug"));
    EXPECT_TRUE(upload.fileName.startsWith(QStringLiteral("DEBUG_"))) << upload.fileName.toStdString();
    EXPECT_TRUE(upload.fileName.endsWith(QStringLiteral(".zip")));
    // PK is how a zip file begins, which tells a packed body from plain text such as the notes.
    EXPECT_TRUE(upload.body.startsWith("PK")) << "the archive of the working folder";
    // The outcome is shown after the server has received the upload, so it needs a wait of its
    // own.
    ASSERT_TRUE(TestWait::until([] { return TestScreens::alertTitled(QStringLiteral("Briefing")) != nullptr; }, 20000));
    EXPECT_TRUE(TestScreens::alertTitled(QStringLiteral("Briefing"))->message().contains(QStringLiteral("for troubleshooting")));
    TestScreens::clickAlertButton(TestScreens::alertTitled(QStringLiteral("Briefing")), QStringLiteral("OK"));

    // A refusal is said too; a second-generation server gets no first-generation upload at all.
    server.uploads().answer(OperatorFault::status(500, "full"), 1);
    // True says that the upload was started, not that it succeeded; the refusal comes later as an
    // alert.
    ASSERT_TRUE(list.uploadBriefing(b));
    ASSERT_TRUE(TestWait::until([] { return TestScreens::alertTitled(QStringLiteral("Error")) != nullptr; }, 20000));
    TestScreens::clickAlertButton(TestScreens::alertTitled(QStringLiteral("Error")), QStringLiteral("OK"));
    preferences()->setIsOAuthEnabled(true);
    // The same list object is asked again, so the row's actions must follow the current session
    // and not the one the list was made in.
    EXPECT_FALSE(list.rowActionTitles(b).contains(QStringLiteral("Send to server for troubleshooting")));
    const int before = int(server.uploads().uploads().size());
    EXPECT_FALSE(list.uploadBriefing(b));
    // Gives a request sent in spite of the refusal time to arrive; without the wait the unchanged
    // count would prove little.
    TestWait::processEventsFor(200);
    EXPECT_EQ(server.uploads().uploads().size(), before);
    // This alert may or may not appear, so it is closed if it is there and not required.
    if (OVAlertController *alert = TestScreens::alertTitled(QStringLiteral("Error")))
        TestScreens::clickAlertButton(alert, QStringLiteral("OK"));
}
