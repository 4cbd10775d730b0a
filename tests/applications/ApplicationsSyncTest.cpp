/*
 * Drives whole synchronisation runs of the applications catalogue against a local HTTP server and
 * checks the entries, alerts, requests and counts they leave. A test sets the server's answer,
 * calls runOnce and then compares the stored entries as lines of text. Runs report to a delegate
 * that counts completions, and alerts go to a recorder instead of a user interface. The hooks, the
 * alert presenter, the preferences and the store are shared by the process, so the fixture signs
 * in before it builds the module, and clears the hooks and the presenter before its own members
 * are destroyed.
 */
#include "applications/OVApplicationsHooks.h"
#include "applications/OVModuleApplications.h"
#include "applications/OVSynchronizeApplications.h"
#include "core/OVAlertPresenter.h"
#include "model/CoreDataHelper.h"
#include "model/DeploymentItem.h"
#include "model/OVPersistency.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestSignIn.h"
#include "support/TestWait.h"
#include "support/operator/OperatorApplicationsService.h"
#include "support/operator/OperatorFault.h"
#include "support/operator/OperatorServer.h"
#include "sync/OVServerStatus.h"
#include "sync/OVServerStatusManager.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Entry = OperatorApplicationsService::Entry;

// Lets a test wait for a run. The completion callback is the one that records anything, and failed
// runs end there as well as good ones, so finished counts both. The list errors grows in step with
// it, one entry a run, without a value where the run had no error.
class ApplicationsRunOwner : public OVSynchronizeModuleDelegate
{
public:
    void synchronizeDidSynchWithError(OVSynchronizeModule *, const std::optional<OVError> &error) override
    {
        // Stored before the count goes up, so whoever sees the higher count finds this run's
        // result in errors.last().
        errors.append(error);
        ++finished;
    }
    void synchronizeDidStopWithError(OVSynchronizeModule *, const std::optional<OVError> &) override {}
    void synchronizeWillSynchItem(OVSynchronizeModule *, const QVariant &) override {}
    void synchronizeDidSynchItem(OVSynchronizeModule *, const QVariant &, const std::optional<OVError> &) override {}

    int finished = 0;
    QList<std::optional<OVError>> errors;
};

// Turns an alert into the text title|message, so that a test can compare the whole list at once,
// and answers a confirmation with no before confirmWithTitle returns. The presenter is given the
// address of this object, which has to be withdrawn before the fixture goes.
class ApplicationsAlerts : public OVAlertPresenter
{
public:
    void showAlertWithTitle(const QString &title, const QString &message) override { alerts << title + QLatin1Char('|') + message; }
    void confirmWithTitle(const QString &, const QString &, const QString &, const QString &, std::function<void(bool)> completion) override
    {
        // Calling an empty std::function throws std::bad_function_call, so a missing completion is
        // skipped.
        if (completion)
            completion(false);
    }
    void showMessageAlertOnTop() override {}
    QStringList alerts;
};

// One stored entry as a line: id, revision, section, original section, installed.
QString applicationsLine(const DeploymentItem *item)
{
    // The six values go into one arg call, which replaces the markers in a single pass, so a title
    // that contains %1 is not expanded again. An installed value that was never set prints as -,
    // which keeps it apart from a stored 0.
    return QStringLiteral("%1 r%2 %3 (%4) installed=%5 \"%6\"")
        .arg(item->appEntryID(), item->revisionNo(), item->section(), item->originalSection_(),
             item->installed().isValid() ? item->installed().toString() : QStringLiteral("-"), item->iPadAppTitle());
}

} // namespace

// A fresh app home signed in as a first-generation user against the fake operator server, with
// its applications catalogue, the catalogue's synchronisation module and the server status hooks
// the app core installs.
class ApplicationsSyncTest : public TestAppHomeFixture
{
protected:
    // The sign-in needs the server's address and comes before the module exists; the recorder and
    // the hooks are in place before a run can use them. A failed ASSERT here makes GoogleTest skip
    // the test body but still call TearDown, where resetting a null module or service does
    // nothing.
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        TestSignIn::signInFirstGeneration(OperatorServer::serverURL().toString());
        service = std::make_unique<OperatorApplicationsService>(server.http(), OperatorServer::host());
        OVAlertPresenter::setCurrent(&alerts);
        OVApplicationsHooks &hooks = OVApplicationsHooks::shared();
        // Gives no value when no status has been stored, which is not the same as a stored count
        // of 0.
        hooks.newContentAppStore = []() -> std::optional<qint64> {
            const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
            return status ? std::optional<qint64>(status->newContentAppStore()) : std::nullopt;
        };
        hooks.resetNewContentAppStore = [] {
            std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
            if (!status)
                return;
            // The zeroed status goes back through the manager rather than staying in this local
            // variable. The generation test below expects a stored 0 and one serverStatusChanged
            // from it.
            status->setNewContentAppStore(0);
            OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
        };
        // The callback captures this, so TearDown has to remove the observer while the fixture is
        // still alive.
        OVNotificationCenter::defaultCenter()->addMainQueueObserver(&observer, QStringLiteral("serverStatusChanged"),
                                                                    [this](const OVNotification &) { ++statusChanges; });
        module = std::make_unique<OVSynchronizeApplications>();
        module->setDelegate(&owner);
    }
    void TearDown() override
    {
        // Work that is still queued runs here, while the module, the observer, the recorder and
        // the service it may refer to exist.
        TestWait::processEventsFor(50);
        module.reset();
        OVNotificationCenter::defaultCenter()->removeObserver(&observer);
        // shared() is one object for the process. Assigning a default value drops both lambdas, so
        // the next test does not inherit them.
        OVApplicationsHooks::shared() = OVApplicationsHooks();
        OVAlertPresenter::setCurrent(nullptr);
        service.reset();
        TestAppHomeFixture::TearDown();
    }

    static OVManagedObjectContext *mainContext() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    void runOnce()
    {
        // finished adds up over the test, so the wait is for a change: a second run starts with
        // before = 1 and is over at 2.
        const int before = owner.finished;
        module->activate();
        module->synchronize();
        // On a timeout ASSERT leaves only runOnce; the calling test goes on to its own checks.
        ASSERT_TRUE(TestWait::until([&] { return owner.finished > before; }, 60000));
        // Gives notifications and alerts that arrive after the delegate call time to be delivered
        // before the test looks at them.
        TestWait::processEventsFor(50);
    }
    static QStringList catalogue()
    {
        QStringList lines;
        // Sorted by id in ascending order, so expected lists can be written as A, B, C in whatever
        // order the entries were stored.
        for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(DeploymentItem::entityName(), QStringLiteral("appEntryID"), true, mainContext()))
            lines << applicationsLine(static_cast<DeploymentItem *>(object));
        return lines;
    }
    // Returns null when no entry has the id. The tests use the result without a check, and ask
    // only for ids that the catalogue comparison just before them lists.
    static DeploymentItem *stored(const QString &id)
    {
        for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(DeploymentItem::entityName(), QStringLiteral("appEntryID"), true, mainContext()))
            if (static_cast<DeploymentItem *>(object)->appEntryID() == id)
                return static_cast<DeploymentItem *>(object);
        return nullptr;
    }
    static void storeStatusWithNewApps(qint64 count)
    {
        OVServerStatus status;
        status.setNewContentAppStore(count);
        OVServerStatusManager::setLastServerStatus(status);
    }

    // Members are destroyed in reverse order, so the server outlives the service that is built on
    // its HTTP side.
    OperatorServer server;
    std::unique_ptr<OperatorApplicationsService> service;
    ApplicationsRunOwner owner;
    ApplicationsAlerts alerts;
    QObject observer;
    int statusChanges = 0;
    std::unique_ptr<OVSynchronizeApplications> module;
};

TEST_F(ApplicationsSyncTest, ARunUpdatesInsertsReplacesAndDeletesEntriesByTheAnswer)
{
    // Before: A, C and an installed D; the app itself at revision 1.
    Entry installedWeather = OperatorApplicationsService::entry(QStringLiteral("D"), QStringLiteral("Weather"), QStringLiteral("Recommended"), QStringLiteral("1"));
    // 10:00 at +02:00 is 08:00 UTC, the time expected from the store below.
    installedWeather.installDate = QStringLiteral("2024-05-01T10:00:00+02:00");
    service->setEntries({OperatorApplicationsService::entry(QStringLiteral("A"), QStringLiteral("Charts"), QStringLiteral("In House"), QStringLiteral("1")),
                         OperatorApplicationsService::entry(QStringLiteral("C"), QStringLiteral("Old Tool"), QStringLiteral("Recommended"), QStringLiteral("1")),
                         installedWeather,
                         OperatorApplicationsService::entry(QStringLiteral("O"), QStringLiteral("OrvantaApp"), QStringLiteral("In House"), QStringLiteral("1"))});
    runOnce();
    ASSERT_EQ(module->syncState(), OVSyncStateFinished);
    // D has an install date and is therefore listed under 3 installed, with 2 recommended kept in
    // brackets as its original section. Its installed flag is still 0; in this test the flag
    // becomes 1 only through the confirmation imitated below.
    EXPECT_EQ(catalogue(), QStringList({QStringLiteral("A r1 1 inhouse (1 inhouse) installed=0 \"Charts\""),
                                        QStringLiteral("C r1 2 recommended (2 recommended) installed=0 \"Old Tool\""),
                                        QStringLiteral("D r1 3 installed (2 recommended) installed=0 \"Weather\""),
                                        QStringLiteral("O r1 1 inhouse (1 inhouse) installed=0 \"OrvantaApp\"")}));
    EXPECT_EQ(stored(QStringLiteral("D"))->installDate(), QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc()));
    EXPECT_EQ(service->lastIsTesting(), OVPreferences::sharedInstance()->stringForIsTesting());
    EXPECT_TRUE(alerts.alerts.isEmpty());

    // The crew confirmed A; the answer keeps A (same revision, new comment), names B (a policy
    // in other letter case, its element in capitals), no longer C, D and the app at new revisions.
    DeploymentItem *a = stored(QStringLiteral("A"));
    // Flag and section are changed together and saved, so the next run meets an entry with local
    // state that the server knows nothing about.
    a->setInstalled(1);
    a->setSection(QStringLiteral("3 installed"));
    ASSERT_TRUE(mainContext()->save());
    Entry newA = OperatorApplicationsService::entry(QStringLiteral("A"), QStringLiteral("Charts"), QStringLiteral("In House"), QStringLiteral("1"));
    newA.comment = QStringLiteral("now with layers");
    Entry b = OperatorApplicationsService::entry(QStringLiteral("B"), QStringLiteral("Rules"), QStringLiteral("policy"), QStringLiteral("7"));
    b.elementName = QStringLiteral("IPADAPP");
    service->setEntries({newA, b, OperatorApplicationsService::entry(QStringLiteral("D"), QStringLiteral("Weather"), QStringLiteral("Recommended"), QStringLiteral("2")),
                         OperatorApplicationsService::entry(QStringLiteral("O"), QStringLiteral("OrvantaApp"), QStringLiteral("In House"), QStringLiteral("2"))});
    runOnce();
    ASSERT_EQ(module->syncState(), OVSyncStateFinished);
    // A, at an unchanged revision, keeps its flag and section and takes over the new comment. D,
    // at a new revision and now without an install date, is replaced and returns to 2 recommended.
    // C was not named and is gone, and the lower-case policy of B still gives 0 policy.
    EXPECT_EQ(catalogue(), QStringList({QStringLiteral("A r1 3 installed (1 inhouse) installed=1 \"Charts\""),
                                        QStringLiteral("B r7 0 policy (0 policy) installed=0 \"Rules\""),
                                        QStringLiteral("D r2 2 recommended (2 recommended) installed=0 \"Weather\""),
                                        QStringLiteral("O r2 1 inhouse (1 inhouse) installed=0 \"OrvantaApp\"")}));
    EXPECT_EQ(stored(QStringLiteral("A"))->appComment(), QStringLiteral("now with layers"));
    EXPECT_FALSE(stored(QStringLiteral("D"))->installDate().isValid());
    // One alert in all, for O going from revision 1 to 2. D also has a new revision and B is new,
    // but neither raises one.
    EXPECT_EQ(alerts.alerts, QStringList({QStringLiteral("Orvanta App New Release|A new release of Orvanta App is available \ngo to ZED OdaZozoz to install")}));
}

TEST_F(ApplicationsSyncTest, AnInstalledEntryWhoseAnswerAgainHasAnInstallDateKeepsItsOriginalSection)
{
    Entry installed = OperatorApplicationsService::entry(QStringLiteral("A"), QStringLiteral("Charts"), QStringLiteral("App Link"), QStringLiteral("1"));
    installed.installDate = QStringLiteral("2024-05-01T10:00:00+00:00");
    service->setEntries({installed});
    runOnce();
    // After the first run the stored section is 3 installed. A run that took this for the section
    // to remember would print (3 installed) in place of (-1 link).
    runOnce();
    EXPECT_EQ(catalogue(), QStringList({QStringLiteral("A r1 3 installed (-1 link) installed=0 \"Charts\"")}));
    // Shows that the second run did ask the server, so the unchanged line is the result of
    // handling the answer again.
    EXPECT_EQ(service->requests(), 2);
}

// An answer that is no catalogue fails the run and changes nothing; an empty catalogue empties it.
TEST_F(ApplicationsSyncTest, FailedAnswersLeaveTheCatalogueAndAnEmptyOneEmptiesIt)
{
    service->setEntries({OperatorApplicationsService::entry(QStringLiteral("A"), QStringLiteral("Charts"), QStringLiteral("In House"), QStringLiteral("1"))});
    runOnce();
    const QStringList before = catalogue();
    // With nothing stored, the comparisons in the loop below would pass without proving anything.
    ASSERT_EQ(before.size(), 1);

    LocalHttpResponse serverError = LocalHttpResponse::xml("<html><body>Internal error</body></html>");
    serverError.status = 500;
    // Each entity refers sixteen times to the one before it, so &f; alone would stand for 16^5 =
    // 1,048,576 copies of a.
    const QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                            "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]><iPadApps><iPadApp Title=\"&f;\"/></iPadApps>";
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                "<iPadApps><iPadApp Title=\"&x;\"><AppEntryID>X</AppEntryID></iPadApp></iPadApps>";
    QByteArray deep = QByteArray("<iPadApps>") + QByteArray("<a>").repeated(10000) + QByteArray("</a>").repeated(10000) + "</iPadApps>";
    // A complete answer with the entry Z, of which the truncated case sends the first half. Z in
    // the catalogue would mean that part of a broken answer had been applied.
    const QByteArray full = OperatorApplicationsService::catalogueAnswer({OperatorApplicationsService::entry(QStringLiteral("Z"), QStringLiteral("Z"), QStringLiteral("Policy"), QStringLiteral("1"))});
    const struct
    {
        const char *what;
        LocalHttpResponse response;
    } cases[] = {
        {"HTTP 500 with a page", serverError},
        {"fault 906", OperatorFault::soapFault(906)},
        {"not XML", LocalHttpResponse::xml("this is not a catalogue")},
        {"no catalogue element", LocalHttpResponse::xml("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/></s:Envelope>")},
        {"truncated", LocalHttpResponse::xml(full.left(full.size() / 2))},
        {"entity bomb", LocalHttpResponse::xml(bomb)},
        {"external entity", LocalHttpResponse::xml(external)},
        {"10,000 levels deep", LocalHttpResponse::xml(deep)},
        {"50 MB", LocalHttpResponse::xml(QByteArray("<x>") + QByteArray(50 * 1024 * 1024, 'a'))},
    };
    // The expected catalogue is taken once before the loop, so a change made by one case also
    // shows in the cases after it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        service->answer(c.response, 1);
        runOnce();
        EXPECT_EQ(module->syncState(), OVSyncStateFailed);
        EXPECT_TRUE(owner.errors.last().has_value());
        EXPECT_EQ(catalogue(), before);
    }

    // No entries at all is still a catalogue, unlike the answers above: the run finishes, and A is
    // deleted because it is no longer named.
    service->setEntries({});
    runOnce();
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
    EXPECT_TRUE(catalogue().isEmpty());
}

TEST_F(ApplicationsSyncTest, TheSecondGenerationHasNoCatalogueAndTheCountIsResetOnce)
{
    OVPreferences::sharedInstance()->setCheckServerStatusEnabled(true);
    storeStatusWithNewApps(3);
    service->setEntries({OperatorApplicationsService::entry(QStringLiteral("A"), QStringLiteral("Charts"), QStringLiteral("In House"), QStringLiteral("1"))});
    runOnce();
    EXPECT_EQ(OVServerStatusManager::lastServerStatus()->newContentAppStore(), 0);
    EXPECT_EQ(statusChanges, 1);

    // The same device signed in against a second-generation server.
    TestSignIn::signInSecondGeneration(OperatorServer::serverURL().toString());
    ASSERT_TRUE(OVPreferences::sharedInstance()->isOrvanta20());
    runOnce();
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
    // Still the one request of the first run. The second finishes without asking the server, so
    // there is no answer by which A could be deleted.
    EXPECT_EQ(service->requests(), 1);
    EXPECT_EQ(catalogue().size(), 1);
}

// The tab's badge follows the stored count; the logout of a named user empties the catalogue.
TEST_F(ApplicationsSyncTest, TheModuleShowsTheCountAndALogoutDeletesEveryEntry)
{
    OVPreferences::sharedInstance()->setCheckServerStatusEnabled(true);
    OVModuleApplications applications;
    applications.setIsEnabled(true);
    storeStatusWithNewApps(3);
    applications.setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    TestWait::processEventsFor(20);
    EXPECT_EQ(applications.badgeValue(), std::optional<QString>(QStringLiteral("3")));
    EXPECT_EQ(applications.synchronizeModule()->recentModuleReleaseIDAttributeName(), QStringLiteral("recentApplicationsReleaseID"));

    storeStatusWithNewApps(0);
    // Posted by hand so that the module looks at the new count. At 0 the badge has no value rather
    // than the text 0.
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("serverStatusChanged"));
    TestWait::processEventsFor(20);
    EXPECT_EQ(applications.badgeValue(), std::nullopt);

    service->setEntries({OperatorApplicationsService::entry(QStringLiteral("A"), QStringLiteral("Charts"), QStringLiteral("In House"), QStringLiteral("1"))});
    // The fixture's own module makes this run; applications works on the same store and can delete
    // the entry at the logout.
    runOnce();
    ASSERT_EQ(catalogue().size(), 1);
    storeStatusWithNewApps(3);
    applications.updateBadge();
    OVNotification logout;
    logout.name = QStringLiteral("OVUserWillLogoutNotification");
    logout.value = QStringLiteral("jodoe");
    applications.userWillLogoutNotification(logout);
    EXPECT_TRUE(catalogue().isEmpty());
    // The badge follows the stored count and not the number of entries, so it still shows 3 over
    // an empty catalogue.
    EXPECT_EQ(applications.badgeValue(), std::optional<QString>(QStringLiteral("3")));
}
