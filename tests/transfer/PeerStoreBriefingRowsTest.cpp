// The briefings collection's writing side against a real store file: row ids and helpers, the
// set-up pass, the full row update with its package, archived rows, the server-path rewrite and
// the removal, each also with a store that fails or goes away.
#include "TransferTestSupport.h"

#include "briefings/OVBriefingWorkflow.h"
#include "briefings/model/BriefingPackage.h"
#include "core/OVDateFormatter.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "platform/peerstore/OVPeerStore.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "preferences/OVPreferencesUtilities.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "store/briefings/OVPeerStoreBriefingReceiver.h"
#include "store/briefings/OVPeerStoreBriefingRowWriter.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/OVActivityIndicatorView.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The log lines of this test, written by the row tasks on worker threads.
class BriefingRowsLog
{
public:
    // Collects from its construction to its destruction, so the place where a test declares it
    // decides which lines count: declared after the preparing steps, it leaves their lines out.
    BriefingRowsLog()
    {
        m_token = OVLog::addObserver([this](OVLog::Level, const QDateTime &, const QString &message) {
            QMutexLocker lock(&m_mutex);
            m_lines << message;
        });
    }
    ~BriefingRowsLog() { OVLog::removeObserver(m_token); }
    QStringList lines() const
    {
        // The lock covers the copying alone. Callers filter their own copy while tasks go on
        // adding lines.
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    bool contains(const QString &text) const { return count(text) > 0; }
    // Counts lines that contain the text, not occurrences: a line with the text twice counts once.
    qsizetype count(const QString &text) const { return lines().filter(text).size(); }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    int m_token = 0;
};

// Reads text such as "2024-03-05 06:00:00" with the app's own formatter, so a date set on a
// briefing can be compared with the same text found in a row.
const QDateTime briefingRowsDate(const char *text)
{
    return OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(QString::fromLatin1(text));
}

// Gives each test an open store that does not sync, and a manager whose row statements pass
// through an interceptor. The interceptor records them, and the failing predicate can refuse one
// or hold it up. The fixture's own reads and writes go straight to the store and are not recorded,
// so they do not disturb the counts.
class PeerStoreBriefingRows : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: the store's folder lies in the app home that the base fixture
        // provides.
        TestAppHomeFixture::SetUp();
        OVPeerStore::Configuration configuration;
        configuration.appID = QStringLiteral("orvanta-test-app");
        configuration.sharedKey = "crew-shared-key";
        configuration.deviceName = QStringLiteral("iPad A");
        configuration.folder = appHome().path(QStringLiteral("rowsStore"));
        OVError error;
        store = OVPeerStore::open(configuration, &error);
        ASSERT_TRUE(store) << error.description().toStdString();
        main = OVPersistency::sharedPersistency()->managedObjectContext();
        manager = std::make_unique<OVPeerStoreBriefingManager>(store.get());
        // Called on the thread that runs the statement, before it reaches the store. An error
        // returned here stands for the statement's failure; an empty optional lets it run.
        OVPeerStoreBriefingManager::setRowStatementInterceptor([this](const QString &statement, const QVariantMap &arguments) {
            {
                // The lock ends before the predicate is asked. A predicate may block for long, and
                // the test thread must still be able to take the recorded statements meanwhile.
                QMutexLocker lock(&statementsMutex);
                statements << statement;
                lastArguments[statement] = arguments;
            }
            // An empty predicate refuses nothing, which is the state each test starts in.
            if (failing && failing(statement))
                return std::optional<OVError>(OVError(OVError::appDomain(), 99, QStringLiteral("Store"), QStringLiteral("refused")));
            return std::optional<OVError>();
        });
    }
    void TearDown() override
    {
        // Running tasks still call the interceptor, which uses this fixture's members, and still
        // use the store. They have to end before either is taken down.
        if (manager)
            manager->waitForRowTasks(10000);
        // The interceptors are static and would outlive the fixture, so the next test would call
        // into a destroyed object.
        OVPeerStoreBriefingManager::setRowStatementInterceptor({});
        OVPeerStoreBriefingManager::setSetUpSaveInterceptor({});
        // The manager holds a bare pointer to the store and therefore goes first.
        manager.reset();
        store.reset();
        TestAppHomeFixture::TearDown();
    }

    // Makes an unsaved briefing; the caller saves. Without a description it gets one of its own
    // with the master "captain"; passing one puts several versions under the same flight. With
    // current false the description's current briefing stays as it was. The fixed state-change
    // date is the one the tests later look for in rows.
    Briefing *briefing(const QString &ovID, const QString &serverPath, const QString &state,
                       BriefingDescription *description = nullptr, bool current = true)
    {
        Briefing *b = Briefing::insertNewObjectInContext(main);
        b->setOvID(ovID);
        b->setServerPath(serverPath);
        b->setState(briefingStateFromText(state));
        b->setIsUUpdate(false);
        // Counting up gives each briefing its own hash, hash1, hash2 and so on, so two of them do
        // not pass for the same package.
        b->setPackageHash(QStringLiteral("hash%1").arg(++hashes));
        b->setStateChangeDate(briefingRowsDate("2024-03-05 06:00:00"));
        if (!description) {
            description = BriefingDescription::insertNewObjectInContext(main);
            description->setOvID(ovID);
            description->setMasterUser(QStringLiteral("captain"));
        }
        b->setBriefingDescription(description);
        if (current)
            description->setCurrentBriefing(b);
        return b;
    }
    // An expanded, downloaded package in the briefing's working folder.
    void download(Briefing *b)
    {
        // Takes its number from the briefing made last: after the first one the folder is
        // package1. Make a briefing and download it before making the next, and the scratch
        // folders stay apart.
        const QString scratch = appHome().path(QStringLiteral("package%1").arg(hashes));
        const QByteArray data = transferBriefingPackage(
            scratch, {{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("metar.txt")})},
                      {QStringLiteral("metar.txt"), "EDDF 050620Z"}});
        ASSERT_FALSE(data.isEmpty());
        QDir().mkpath(QFileInfo(BriefingPackage::localPath(b)).absolutePath());
        ASSERT_TRUE(FixtureBuilders::writeFile(BriefingPackage::localPath(b), data));
        b->setLocalURL_(BriefingPackage::localPath(b));
        OVError error;
        // Expanding yields the folder that packing reads later. A test that wants packing to fail
        // removes that folder again.
        ASSERT_TRUE(BriefingPackage::expandArchiveWithError(b, &error)) << error.description().toStdString();
    }
    void save() { ASSERT_TRUE(main->save()); }
    QVariantMap row(const QString &id)
    {
        const auto result = store->execute(QStringLiteral("SELECT * FROM OrvantaBriefings WHERE _id = :id"), {{"id", id}});
        // A failed query and a missing row both give an empty map, so an empty result alone does
        // not tell them apart.
        return result && !result->items.isEmpty() ? result->items.first().value() : QVariantMap();
    }
    int rowCount(const QString &collection = QStringLiteral("OrvantaBriefings"))
    {
        const auto result = store->execute(QStringLiteral("SELECT * FROM ") + collection);
        // A failed query gives -1, so it cannot pass for an empty collection.
        return result ? int(result->items.size()) : -1;
    }
    void put(const QVariantMap &document, const QString &collection = QStringLiteral("OrvantaBriefings"))
    {
        OVError error;
        // Merging means that putting a document under an existing id changes the fields it names
        // and leaves the others as they were.
        ASSERT_TRUE(store->execute(QStringLiteral("INSERT INTO ") + collection + QStringLiteral(" DOCUMENTS (:doc) ON ID CONFLICT DO MERGE"),
                                   {{"doc", document}}, &error))
            << error.description().toStdString();
    }
    QStringList takeStatements()
    {
        QMutexLocker lock(&statementsMutex);
        // Takes the list and leaves an empty one, so the next call returns just what ran in
        // between.
        return std::exchange(statements, {});
    }
    // The first word of each statement.
    QStringList verbs()
    {
        QStringList words;
        for (const QString &statement : takeStatements())
            words << statement.section(QLatin1Char(' '), 0, 0);
        return words;
    }
    // Queue operations start row tasks, and a row task that ends can bring a dropped update back
    // to the queue. Waiting once for each would miss such a follow-up, so the row tasks are waited
    // for again after the queue has emptied. False means that one of the waits ran out.
    bool finish() { return manager->waitForRowTasks(10000) && TestWait::until([this] { return manager->operationQueue()->operationCount() == 0; }) && manager->waitForRowTasks(10000); }

    std::unique_ptr<OVPeerStore> store;
    std::unique_ptr<OVPeerStoreBriefingManager> manager;
    OVManagedObjectContext *main = nullptr;
    QMutex statementsMutex;
    QStringList statements;
    QHash<QString, QVariantMap> lastArguments;
    std::function<bool(const QString &)> failing;
    int hashes = 0;
};

// ---- Helpers -----------------------------------------------------------------------------------

TEST_F(PeerStoreBriefingRows, RowIdsAndGateKeys)
{
    // The id is the ovID, a hyphen and the server path exactly as it is, slash included.
    EXPECT_EQ(OVPeerStoreBriefingManager::peerStoreRowID("X", "A/B"), QStringLiteral("X-A/B"));

    Briefing *fresh = briefing("X", "A/B", "3");
    Briefing *kept = briefing("Y", "C", "3");
    kept->setPeerStoreID(QStringLiteral("custom"));
    kept->setPeerStoreOutOfSync(true);
    Briefing *anonymous = briefing("", "D", "3");
    fresh->setPeerStoreOutOfSync(true);
    // Three outcomes: a briefing without a row id gets one and loses its out-of-sync mark; one
    // that has an id keeps both id and mark; one without an ovID gets no id, since there is
    // nothing to build it from.
    for (Briefing *b : {fresh, kept, anonymous})
        OVPeerStoreBriefingManager::ensurePeerStoreID(b);
    EXPECT_EQ(fresh->peerStoreID(), QStringLiteral("X-A/B"));
    EXPECT_FALSE(fresh->peerStoreOutOfSync());
    EXPECT_EQ(kept->peerStoreID(), QStringLiteral("custom"));
    EXPECT_TRUE(kept->peerStoreOutOfSync());
    EXPECT_TRUE(anonymous->peerStoreID().isEmpty());

    struct Case { QVariantMap row; QString key; };
    // ovID and path form the key when both are text, joined by the character 0x1E, which keeps the
    // two parts apart. If the ovID is missing or is the number 7, the key falls back to the row's
    // _id.
    const Case cases[] = {
        {{{"ovID", "X"}, {"serverPath", "A/B"}, {"_id", "X-A/B"}}, QStringLiteral("X") + QChar(0x1E) + QStringLiteral("A/B")},
        {{{"serverPath", "A/B"}, {"_id", "row-1"}}, QStringLiteral("row-1")},
        {{{"ovID", 7}, {"serverPath", "A/B"}, {"_id", "row-2"}}, QStringLiteral("row-2")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OVPeerStoreBriefingReceiver::receiveBriefingGateKey(c.row), c.key);
    // With nothing to build from, each call makes up a new key of 36 characters, so two such rows
    // do not hold each other up.
    const QString first = OVPeerStoreBriefingReceiver::receiveBriefingGateKey({});
    EXPECT_EQ(first.size(), 36);
    EXPECT_NE(first, OVPeerStoreBriefingReceiver::receiveBriefingGateKey({}));
}

TEST_F(PeerStoreBriefingRows, VersionOrderSkipsUpdateCopies)
{
    BriefingDescription *description = BriefingDescription::insertNewObjectInContext(main);
    description->setOvID(QStringLiteral("X"));
    Briefing *v1 = briefing("X", "v1", "7", description, false);
    Briefing *update = briefing("X", "v1u", "7", description, false);
    // The update copy lies between the two versions by creation date, so a list that merely cut
    // off one end would still contain it.
    update->setIsUUpdate(true);
    Briefing *v2 = briefing("X", "v2", "3", description, true);
    v1->setCreationDate(briefingRowsDate("2024-03-01 00:00:00"));
    update->setCreationDate(briefingRowsDate("2024-03-02 00:00:00"));
    v2->setCreationDate(briefingRowsDate("2024-03-03 00:00:00"));
    save();
    const QList<Briefing *> versions = OVPeerStoreBriefingManager::nonUpdateBriefings(description);
    EXPECT_FALSE(versions.contains(update));
    EXPECT_EQ(versions.size(), 2);
    EXPECT_TRUE(OVPeerStoreBriefingManager::nonUpdateBriefings(nullptr).isEmpty());
    // Which version stands last is read from the list and not assumed. The checks below follow
    // from that: whatever is not last is not the latest, and older and later are named
    // accordingly.
    const bool v2Last = versions.last() == v2;
    EXPECT_EQ(OVPeerStoreBriefingManager::isNotLatestVersion(v1), v2Last);
    EXPECT_EQ(OVPeerStoreBriefingManager::isNotLatestVersion(v2), !v2Last);

    Briefing *older = v2Last ? v1 : v2;
    Briefing *later = v2Last ? v2 : v1;
    Briefing *lone = briefing("Z", "z1", "3");
    // Without a description there is no list of versions to look in, so the dates have to decide.
    lone->setBriefingDescription(nullptr);
    // Rows that carry this name were written by this device, and they do not count as newer even
    // when their path stands later in the list.
    const QString device = OVPreferencesUtilities::generatedDeviceName();
    struct Case { const char *name; QVariantMap row; Briefing *local; bool newer; };
    // With a description, a row is newer when its path stands after the local one or is not listed
    // at all, as "v9". A row without a path is not newer. Without a description the row's date is
    // held against the local 2024-03-05 06:00:00: 6 March is newer, 4 March is not, and neither is
    // a row without a date.
    const Case cases[] = {
        {"this device's row", {{"serverPath", later->serverPath()}, {"stateChangedByUser", device}}, older, false},
        {"same path", {{"serverPath", older->serverPath()}, {"stateChangedByUser", "other"}}, older, false},
        {"row without path", {{"stateChangedByUser", "other"}}, older, false},
        {"row path later in the list", {{"serverPath", later->serverPath()}, {"stateChangedByUser", "other"}}, older, true},
        {"row path earlier in the list", {{"serverPath", older->serverPath()}, {"stateChangedByUser", "other"}}, later, false},
        {"row path not listed", {{"serverPath", "v9"}, {"stateChangedByUser", "other"}}, older, true},
        {"no description, later date", {{"serverPath", "z2"}, {"stateChangedDate", "2024-03-06 00:00:00"}}, lone, true},
        {"no description, earlier date", {{"serverPath", "z2"}, {"stateChangedDate", "2024-03-04 00:00:00"}}, lone, false},
        {"no description, no date", {{"serverPath", "z2"}}, lone, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OVPeerStoreBriefingManager::isPeerStoreVersionNewer(c.row, c.local), c.newer) << c.name;
}

TEST_F(PeerStoreBriefingRows, CancelStopsTheTimeOutAndTheWorkflow)
{
    // Nothing running: nothing happens.
    manager->cancelActiveBriefingWorkflow();
    TestWait::processEventsFor(50);
    EXPECT_EQ(manager->receiver().activeBriefingWorkflow(), nullptr);

    std::atomic<int> fired{0};
    QWidget window;
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    auto workflow = std::make_unique<OVBriefingWorkflow>(BriefingWorkflowType(0));
    workflow->startReceiving();
    // The indicator has to be up first, or its being hidden after the cancel would prove nothing.
    ASSERT_TRUE(TestWait::until([&] { return workflow->activityIndicator() && workflow->activityIndicator()->isShown(); }));
    // The receiver gets a bare pointer while the test keeps ownership. The cancel must clear that
    // pointer, which is checked below.
    manager->receiver().setActiveBriefingWorkflow(workflow.get());
    manager->receiver().scheduleReceiveBriefingPackageTimeout(150, [&] { ++fired; });
    EXPECT_TRUE(manager->receiver().hasPendingReceiveBriefingPackageTimeout());
    manager->cancelActiveBriefingWorkflow();
    EXPECT_TRUE(TestWait::until([&] { return workflow->isCancelled() && !workflow->activityIndicator()->isShown(); }));
    EXPECT_EQ(manager->receiver().activeBriefingWorkflow(), nullptr);
    EXPECT_FALSE(manager->receiver().hasPendingReceiveBriefingPackageTimeout());
    // The time-out was set to 150 ms, so after 400 ms of running events it would have fired if the
    // cancel had left it in place.
    TestWait::processEventsFor(400);
    EXPECT_EQ(fired.load(), 0);
    // A second cancel finds neither workflow nor time-out and must change nothing.
    manager->cancelActiveBriefingWorkflow();
    TestWait::processEventsFor(50);
    EXPECT_EQ(fired.load(), 0);

    // A time-out nobody cancels fires once.
    manager->receiver().scheduleReceiveBriefingPackageTimeout(20, [&] { ++fired; });
    EXPECT_TRUE(TestWait::until([&] { return fired.load() == 1; }));
}

TEST_F(PeerStoreBriefingRows, WritesToOneRowRunInTheOrderStarted)
{
    auto writer = std::make_shared<OVPeerStoreBriefingRowWriter>(store.get());
    QMutex mutex;
    QStringList order;
    const auto record = [&](const QString &what, int delayMs) {
        // The text and the delay are copied because the task runs after this call has returned.
        // The mutex and the list are referred to, and they last because the test waits for the
        // tasks before it ends.
        return [&, what, delayMs] {
            QThread::msleep(delayMs);
            QMutexLocker lock(&mutex);
            order << what;
        };
    };
    // The first task sleeps 80 ms. If tasks of one lane could overlap, "second" would be noted
    // before "first"; if lanes waited for each other, "other" would not come at the front. The
    // expected order is other, first, second.
    writer->runInLane("row", record("first", 80));
    writer->runInLane("other", record("other", 0));
    writer->runInLane("row", record("second", 0));
    ASSERT_TRUE(writer->waitForTasks(5000));
    EXPECT_EQ(order.indexOf("other"), 0);
    EXPECT_EQ(order.mid(1), QStringList({"first", "second"}));
}

TEST_F(PeerStoreBriefingRows, TakingTheStoreAwayWaitsForTheStatementRunningOnIt)
{
    // The store's owner deletes it right after taking it away from the writer (stopping the store,
    // signing out): a statement a task runs on it meanwhile must have ended by then.
    auto writer = std::make_shared<OVPeerStoreBriefingRowWriter>(store.get());
    // The predicate compares with this exact text, so no other statement is held up.
    const QString held = writer->selectRowStatement();
    const QVariantMap arguments{{QStringLiteral("id"), QStringLiteral("held")}};
    std::atomic_bool entered{false};
    std::atomic_bool release{false};
    std::atomic_bool takenAway{false};
    std::atomic_bool takenAwayWhileRunning{false};
    // Runs inside the writer's call on the task's thread, so as long as this loops, the statement
    // counts as running on the store.
    failing = [&](const QString &statement) {
        if (statement != held)
            return false;
        entered = true;
        // Gives up after 10000 rounds of at least 1 ms, so a failed test ends instead of hanging.
        for (int waited = 0; !release && waited < 10000; ++waited)
            QThread::msleep(1);
        // Read at the last moment before the statement goes on. True would mean that setStore came
        // back while the statement was still under way.
        takenAwayWhileRunning = takenAway.load();
        return false;
    };
    std::atomic_bool answered{false};
    // The task holds its own share of the writer, so the writer lives at least as long as the
    // task.
    writer->runInLane(QStringLiteral("held"), [writer, held, arguments, &answered] {
        OVError error;
        answered = writer->query(held, arguments, &error).has_value();
    });
    // The statement must have begun before the store is taken away; otherwise the query could come
    // second and just find the store gone.
    ASSERT_TRUE(TestWait::until([&] { return entered.load(); }));
    // Needs a thread of its own: setStore waits for the held statement, and the test thread is the
    // one that lets that statement go. Called here directly, it would wait until the loop above
    // gave up.
    std::thread away([&] {
        writer->setStore(nullptr);
        takenAway = true;
    });
    // Room for a taking-away that does not wait to come back while the statement still runs.
    TestWait::processEventsFor(200);
    release = true;
    away.join();
    ASSERT_TRUE(writer->waitForTasks(5000));
    failing = {};
    EXPECT_FALSE(takenAwayWhileRunning.load());
    // The held statement was allowed to finish and gave its result; taking the store away did not
    // break it off.
    EXPECT_TRUE(answered.load());
    // Once taken away, no statement reaches the store.
    OVError error;
    EXPECT_FALSE(writer->query(held, arguments, &error));
    EXPECT_EQ(error.code(), OVPeerStoreBriefingRowWriter::ErrorStoreGone);
}

// ---- Full row update ----------------------------------------------------------------------------

TEST_F(PeerStoreBriefingRows, ActiveDownloadedBriefingInsertsThenUpdatesWithItsPackage)
{
    OVPreferences::sharedInstance()->setSignedInUser(QStringLiteral("crew1"));
    Briefing *b = briefing("OV1", "DAXYZ_XY1_F2403050600", "3");
    b->setStateChangedByUser(QStringLiteral("iPad A"));
    download(b);
    OVPeerStoreBriefingManager::ensurePeerStoreID(b);
    save();
    manager->updateBriefingValuesInPeerStoreWith(b);
    ASSERT_TRUE(finish());

    const QStringList run = takeStatements();
    // A new row takes two rounds: the select finds nothing and the insert creates the row, then a
    // second select reads it back and the update completes it. The package goes in with that
    // update, because the inserted row has no attachment yet.
    ASSERT_EQ(run.size(), 4) << run.join("\n").toStdString();
    EXPECT_EQ(run.at(0), QStringLiteral("SELECT * FROM OrvantaBriefings WHERE _id = :id"));
    EXPECT_EQ(run.at(1), QStringLiteral("INSERT INTO OrvantaBriefings DOCUMENTS (:doc) ON ID CONFLICT DO MERGE"));
    EXPECT_EQ(run.at(2), run.at(0));
    EXPECT_EQ(run.at(3), QStringLiteral(
        "UPDATE OrvantaBriefings SET state = :state, masterUser = :masterUser, isCurrentBriefing = :isCurrentBriefing, "
        "serverPath = :serverPath, briefingDefinitionOVID = :briefingDefinitionOVID, briefingDefinitionID = :briefingDefinitionId, "
        "briefingDefinitionModificationDate = :briefingDefinitionModificationDate, stateChangedByUser = :stateChangedByUser, "
        "stateChangedDate = :stateChangedDate, packageHash = :packageHash, briefingModificationDate = :briefingModificationDate, "
        "briefingAttributes = :briefingAttributes, attachment = :attachment WHERE _id = :id"));

    const QVariantMap written = row(QStringLiteral("OV1-DAXYZ_XY1_F2403050600"));
    EXPECT_EQ(written.value("state").toString(), QStringLiteral("3"));
    EXPECT_EQ(written.value("isCurrentBriefing").toBool(), true);
    EXPECT_EQ(written.value("masterUser").toString(), QStringLiteral("captain"));
    EXPECT_EQ(written.value("stateChangedDate").toString(), QStringLiteral("2024-03-05 06:00:00"));
    // The row holds a map that describes the attachment, so a map that is not empty shows that the
    // package was attached.
    EXPECT_TRUE(written.value("attachment").toMap().size() > 0);
    EXPECT_EQ(written.value("briefingAttributes").toMap().value("BriefingServerGuid").toString(), QStringLiteral("OV1"));
    // The mark for an attachment in progress must be gone by now, or the next update of this row
    // would be held back.
    EXPECT_FALSE(manager->isAttachmentInProgress(QStringLiteral("OV1-DAXYZ_XY1_F2403050600")));

    // The package beside the working folder is a sound zip.
    const QString zip = BriefingPackage::workingFolderPath(b) + QStringLiteral("/DAXYZ_XY1_F2403050600");
    ASSERT_TRUE(QFileInfo(zip).isFile());
    QProcess unzip;
    // With -t, unzip reads through the archive and checks its entries without writing files. The
    // test needs this program on the machine.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), zip});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
}

TEST_F(PeerStoreBriefingRows, ActiveBriefingWithAnEscapingOrEmptyServerPathPacksNothing)
{
    // One path leads out of the working folder, the other names no file. The counter keeps the ids
    // apart: it is 0 in the first round and 1 in the second, which gives OV10 and OV11.
    for (const QString &serverPath : {QStringLiteral("../escape"), QStringLiteral("")}) {
        BriefingRowsLog log;
        Briefing *b = briefing(QStringLiteral("OV%1").arg(hashes + 10), serverPath, "2");
        download(b);
        OVPeerStoreBriefingManager::ensurePeerStoreID(b);
        save();
        manager->updateBriefingValuesInPeerStoreWith(b);
        ASSERT_TRUE(finish());
        EXPECT_TRUE(log.contains("PeerStore briefing ZIP: no package path for serverPath=" + serverPath)) << serverPath.toStdString();
        // Without a package the update still goes on: the row gets its state and simply has no
        // attachment field.
        EXPECT_TRUE(log.contains("PeerStore briefing attachment skipped: ZIP not found")) << serverPath.toStdString();
        EXPECT_FALSE(QFileInfo::exists(appHome().path("escape")));
        const QVariantMap written = row(b->peerStoreID());
        EXPECT_EQ(written.value("state").toString(), QStringLiteral("2"));
        EXPECT_FALSE(written.contains("attachment"));
    }
}

TEST_F(PeerStoreBriefingRows, AFailedPackingUpdatesTheRowWithoutItsPackage)
{
    Briefing *b = briefing("OVP", "pkgP", "3");
    download(b);
    OVPeerStoreBriefingManager::ensurePeerStoreID(b);
    save();
    // Takes away what packing reads while the briefing itself still looks downloaded, so the
    // failure comes from the packing step.
    ASSERT_TRUE(QDir(BriefingPackage::effWorkingFolderPath(b)).removeRecursively());
    BriefingRowsLog log;
    manager->updateBriefingValuesInPeerStoreWith(b);
    ASSERT_TRUE(finish());
    const QStringList lines = log.lines();
    // Said with its reason.
    const qsizetype failed = lines.indexOf(QRegularExpression(".*compressWorkingFolder\\(atPath:\\) failed path=.*peerStoreID=OVP-pkgP: .+"));
    // A regular expression given to indexOf has to match the whole line, hence the leading dot and
    // star. The pattern for the failure also asks for text after the colon, which is the reason;
    // this one ends with the row id.
    const qsizetype skipped = lines.indexOf(QRegularExpression(".*attachment skipped: ZIP not found at path=.*peerStoreID=OVP-pkgP"));
    EXPECT_GE(failed, 0);
    // indexOf gives -1 for no match, so being greater than the first index proves both that the
    // line is there and that it came after the failure.
    EXPECT_GT(skipped, failed);
    EXPECT_EQ(row("OVP-pkgP").value("state").toString(), QStringLiteral("3"));
    EXPECT_FALSE(row("OVP-pkgP").contains("attachment"));
    EXPECT_FALSE(manager->isAttachmentInProgress("OVP-pkgP"));

    // Saved again, the briefing that cannot be packed stays, and is not named again.
    manager->updateBriefingValuesInPeerStoreWith(b);
    ASSERT_TRUE(finish());
    // The log has been open since before the first update, so one line in total means that the
    // second failure was kept quiet.
    EXPECT_EQ(log.lines().filter(QRegularExpression("compressWorkingFolder\\(atPath:\\) failed")).size(), 1);
    EXPECT_EQ(b->state(), BriefingState::ActiveNotMaster);
    EXPECT_FALSE(b->isDeleted());
}

// Three briefings that must end before the store is reached: one without an ovID and so without a
// row id, an update copy, and one in state 7 that is still its description's current briefing.
// State 7 on a version that is not current takes the archived path, tested further below.
TEST_F(PeerStoreBriefingRows, EarlyEndsWriteNothing)
{
    Briefing *noID = briefing("", "p", "3");
    Briefing *uUpdate = briefing("U", "p", "3");
    uUpdate->setIsUUpdate(true);
    OVPeerStoreBriefingManager::ensurePeerStoreID(uUpdate);
    Briefing *archivedCurrent = briefing("A", "p", "7");
    OVPeerStoreBriefingManager::ensurePeerStoreID(archivedCurrent);
    save();
    for (Briefing *b : {noID, uUpdate, archivedCurrent})
        manager->updateBriefingValuesInPeerStoreWith(b);
    ASSERT_TRUE(finish());
    // Not even a select ran, so these are turned away before a row task does any work.
    EXPECT_TRUE(takeStatements().isEmpty());
    EXPECT_EQ(rowCount(), 0);
}

// Checks the guard that allows one attachment at a time for each row. An update that arrives while
// the guard is held is dropped but remembered, and runs again once the first has ended, so the
// later change is not lost.
TEST_F(PeerStoreBriefingRows, TwoQuickUpdatesMakeOneZipAndTheReplayWritesTheSecondChange)
{
    Briefing *b = briefing("OV2", "pkg2", "3");
    download(b);
    OVPeerStoreBriefingManager::ensurePeerStoreID(b);
    save();
    const QString id = b->peerStoreID();
    // With the row already there, a run needs one select and no insert. The number of selects
    // therefore equals the number of runs.
    put({{"_id", id}, {"state", "3"}});
    // The first task waits at its first statement until the second update has been dropped.
    std::atomic<bool> release{false};
    std::atomic<int> selects{0};
    failing = [&](const QString &statement) {
        // fetch_add returns the value before adding, so 0 picks out the first select. Later
        // selects pass without waiting.
        if (statement.startsWith("SELECT") && selects.fetch_add(1) == 0)
            while (!release.load())
                QThread::msleep(5);
        return false;
    };
    BriefingRowsLog log;
    manager->updateBriefingValuesInPeerStoreWith(b);
    // Both conditions matter: the guard is taken and the task stands in its select. The second
    // update is then certain to meet a busy row.
    ASSERT_TRUE(TestWait::until([&] { return manager->isAttachmentInProgress(id) && selects.load() == 1; }));
    b->setStateChangedByUser(QStringLiteral("second change"));
    save();
    manager->updateBriefingValuesInPeerStoreWith(b);
    // An empty queue shows that the second update has been dealt with, though the first task is
    // still held. The count of 1 that follows therefore means dropped and not merely late.
    ASSERT_TRUE(TestWait::until([&] { return manager->operationQueue()->operationCount() == 0; }));
    // Dropped by the guard: no second ZIP and no second task yet.
    EXPECT_EQ(selects.load(), 1);
    release = true;
    // The first run writes the row without the second change. The text can appear in the row only
    // through the replay after the guard is free.
    ASSERT_TRUE(TestWait::until([&] { return row(id).value("stateChangedByUser").toString() == QStringLiteral("second change"); }, 10000));
    ASSERT_TRUE(finish());
    // One select from the held run and one from the replay.
    EXPECT_EQ(selects.load(), 2);
    // Nobody is signed in on this device.
    EXPECT_EQ(OVPeerStoreAttachmentToken::metadata(row(id).value("attachment")).value("receivedFrom"), QStringLiteral("No User found"));
    EXPECT_FALSE(manager->isAttachmentInProgress(id));
    EXPECT_FALSE(log.contains("failed"));
}

// ---- The update statement's parts ---------------------------------------------------------------

TEST_F(PeerStoreBriefingRows, AttachmentGroupDecision)
{
    OVPeerStoreBriefingRowWriter writer(store.get());
    OVPeerStoreBriefingUpdate update;
    update.packageHash = QStringLiteral("H1");
    update.stateChangeDate = briefingRowsDate("2024-03-05 06:00:00");
    update.stateChangeDateText = QStringLiteral("2024-03-05 06:00:00");
    const QVariantMap token{{"hash", "abc"}};
    struct Case { const char *name; QVariantMap row; bool dated; bool writes; };
    // The group is written when the row has no attachment field, when its date is not text or
    // cannot be read, when the hashes differ, or when the local date is later: 06:00:00 against
    // 05:59:59 writes, equal dates do not, and neither does a newer row. A null attachment counts
    // as a field that is there. Without a local date nothing is written, even for an empty row.
    const Case cases[] = {
        {"no attachment field", {{"packageHash", "H1"}, {"briefingModificationDate", "2024-03-05 06:00:00"}}, true, true},
        {"null attachment, same hash and date", {{"attachment", QVariant()}, {"packageHash", "H1"}, {"briefingModificationDate", "2024-03-05 06:00:00"}}, true, false},
        {"unparsable date", {{"attachment", token}, {"packageHash", "H1"}, {"briefingModificationDate", "yesterday"}}, true, true},
        {"date not text", {{"attachment", token}, {"packageHash", "H1"}, {"briefingModificationDate", 5}}, true, true},
        {"other hash", {{"attachment", token}, {"packageHash", "H0"}, {"briefingModificationDate", "2024-03-05 06:00:00"}}, true, true},
        {"later local date", {{"attachment", token}, {"packageHash", "H1"}, {"briefingModificationDate", "2024-03-05 05:59:59"}}, true, true},
        {"none of these", {{"attachment", token}, {"packageHash", "H1"}, {"briefingModificationDate", "2024-03-05 06:00:00"}}, true, false},
        {"row newer", {{"attachment", token}, {"packageHash", "H1"}, {"briefingModificationDate", "2024-03-06 00:00:00"}}, true, false},
        {"no state-change date", {}, false, false},
    };
    for (const Case &c : cases) {
        OVPeerStoreBriefingUpdate u = update;
        if (!c.dated) {
            u.stateChangeDate = {};
            u.stateChangeDateText.clear();
        }
        EXPECT_EQ(writer.shouldWriteAttachmentGroup(u, c.row), c.writes) << c.name;
    }
}

TEST_F(PeerStoreBriefingRows, DefinitionFieldsAndOptionalGroups)
{
    auto shared = std::make_shared<OVPeerStoreBriefingRowWriter>(store.get());
    OVPeerStoreBriefingRowWriter &writer = *shared;
    OVPeerStoreBriefingUpdate local;
    local.peerStoreID = QStringLiteral("X-p");
    local.state = BriefingState::ActiveNotMaster;
    local.definitionOVID = QStringLiteral("D1");
    local.definitionID = QStringLiteral("local-id");
    local.definitionDate = briefingRowsDate("2024-03-05 00:00:00");
    local.definitionDateText = QStringLiteral("2024-03-05 00:00:00");
    struct Case { const char *name; QVariantMap row; bool undated; QVariant id; QVariant date; };
    // The row keeps its definition id and date when it names the same definition and its date is
    // not older than the local 5 March: 9 March and 5 March keep the row's values, 1 March gives
    // way to the local ones. Another definition or an unreadable date also means the local values.
    // In the last case the local id is not used; the row's 3 is not text, so the id comes out null
    // and the date empty.
    const Case cases[] = {
        {"other definition", {{"briefingDefinitionOVID", "D0"}, {"briefingDefinitionID", "row-id"}, {"briefingDefinitionModificationDate", "2024-03-09 00:00:00"}}, false, "local-id", "2024-03-05 00:00:00"},
        {"same definition, row newer", {{"briefingDefinitionOVID", "D1"}, {"briefingDefinitionID", "row-id"}, {"briefingDefinitionModificationDate", "2024-03-09 00:00:00"}}, false, "row-id", "2024-03-09 00:00:00"},
        {"same definition, row equal", {{"briefingDefinitionOVID", "D1"}, {"briefingDefinitionID", "row-id"}, {"briefingDefinitionModificationDate", "2024-03-05 00:00:00"}}, false, "row-id", "2024-03-05 00:00:00"},
        {"same definition, local newer", {{"briefingDefinitionOVID", "D1"}, {"briefingDefinitionID", "row-id"}, {"briefingDefinitionModificationDate", "2024-03-01 00:00:00"}}, false, "local-id", "2024-03-05 00:00:00"},
        {"same definition, row date unreadable", {{"briefingDefinitionOVID", "D1"}, {"briefingDefinitionID", 3}, {"briefingDefinitionModificationDate", "soon"}}, false, "local-id", "2024-03-05 00:00:00"},
        {"same definition, no local date", {{"briefingDefinitionOVID", "D1"}, {"briefingDefinitionID", 3}}, true, QVariant(), ""},
    };
    for (const Case &c : cases) {
        OVPeerStoreBriefingUpdate u = local;
        if (c.undated) {
            u.definitionDate = {};
            u.definitionDateText.reset();
        }
        QVariantMap arguments;
        // Passing no attachment keeps that group out, so the cases differ in the definition fields
        // alone.
        writer.updateStatement(u, c.row, std::nullopt, &arguments);
        EXPECT_EQ(arguments.value("briefingDefinitionId"), c.id) << c.name;
        EXPECT_EQ(arguments.value("briefingDefinitionModificationDate"), c.date) << c.name;
    }

    // Neither optional group: the seven clauses alone; an empty descriptor leaves the row's map.
    QVariantMap arguments;
    EXPECT_EQ(writer.updateStatement(local, {}, std::nullopt, &arguments),
              QStringLiteral("UPDATE OrvantaBriefings SET state = :state, masterUser = :masterUser, isCurrentBriefing = :isCurrentBriefing, "
                             "serverPath = :serverPath, briefingDefinitionOVID = :briefingDefinitionOVID, briefingDefinitionID = "
                             ":briefingDefinitionId, briefingDefinitionModificationDate = :briefingDefinitionModificationDate WHERE _id = :id"));
    EXPECT_EQ(arguments.value("masterUser"), QVariant(QString()));
    // A user without a state-change date still writes the pair, the date empty, so that a merge
    // never joins this user to another device's date; the group writes even an empty map.
    OVPeerStoreBriefingUpdate byUser = local;
    byUser.stateChangedByUser = QStringLiteral("iPad B");
    arguments.clear();
    // The third argument describes the attachment. Its being there is what brings the package
    // fields into the statement, although this update has no attributes of its own.
    const QString statement = writer.updateStatement(byUser, {}, QVariantMap{{"hash", "h"}}, &arguments);
    EXPECT_TRUE(statement.contains("stateChangedByUser = :stateChangedByUser, stateChangedDate = :stateChangedDate, packageHash"));
    // Asked with contains first, because value gives a null for a missing key too and could not
    // tell a null date from a forgotten argument.
    EXPECT_TRUE(arguments.contains("stateChangedDate") && arguments.value("stateChangedDate").isNull());
    EXPECT_EQ(arguments.value("briefingAttributes").toMap(), QVariantMap());

    // The merge of an insert without the map keeps the row's earlier one.
    put({{"_id", "X-p"}, {"briefingAttributes", QVariantMap{{"BriefingStatus", "3"}}}});
    writer.insertRow({{"_id", "X-p"}, {"state", "3"}});
    // insertRow hands its work to a task, so the row must not be read before the task has ended.
    ASSERT_TRUE(writer.waitForTasks(5000));
    EXPECT_EQ(row("X-p").value("briefingAttributes").toMap().value("BriefingStatus").toString(), QStringLiteral("3"));
    EXPECT_EQ(row("X-p").value("state").toString(), QStringLiteral("3"));
}

// ---- Archived rows --------------------------------------------------------------------------------

TEST_F(PeerStoreBriefingRows, ArchivedNonCurrentUpdate)
{
    struct Case { const char *name; QVariantMap row; bool dated; bool updates; };
    // The update is skipped when the row has state 7 and isCurrentBriefing is a real false. A
    // missing field or the text "false" does not count as false, so those rows are written. No row
    // means no update and no insert, and without a local state-change date there is nothing to
    // write either.
    const Case cases[] = {
        {"archived and not current", {{"state", "7"}, {"isCurrentBriefing", false}}, true, false},
        {"archived without current field", {{"state", "7"}}, true, true},
        {"finalised, not current", {{"state", "5"}, {"isCurrentBriefing", false}}, true, true},
        {"current", {{"state", "7"}, {"isCurrentBriefing", true}}, true, true},
        {"current as text", {{"state", "7"}, {"isCurrentBriefing", "false"}}, true, true},
        {"no row", {}, true, false},
        {"no state-change date", {{"state", "3"}, {"isCurrentBriefing", true}}, false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        BriefingDescription *description = BriefingDescription::insertNewObjectInContext(main);
        const QString ovID = QStringLiteral("AR%1").arg(++n);
        Briefing *newer = briefing(ovID, "v2", "3", description, true);
        // Another version is current in the description, so this one takes the archived path and
        // not the early end for a current briefing in state 7.
        Briefing *old = briefing(ovID, "v1", "7", description, false);
        Q_UNUSED(newer);
        if (!c.dated)
            old->setStateChangeDate({});
        OVPeerStoreBriefingManager::ensurePeerStoreID(old);
        save();
        if (!c.row.isEmpty()) {
            QVariantMap document = c.row;
            document.insert("_id", old->peerStoreID());
            // Two planted values tell the narrow update from a full one: the date from 2000 must
            // be replaced, while the master "kept" must survive.
            document.insert("stateChangedDate", "2000-01-01 00:00:00");
            document.insert("masterUser", "kept");
            put(document);
        }
        // Drops whatever was recorded before, so the count below belongs to this update alone.
        takeStatements();
        BriefingRowsLog log;
        manager->updateBriefingValuesInPeerStoreWith(old);
        ASSERT_TRUE(finish());
        const QStringList run = takeStatements();
        // One statement is the select by itself; two are the select and the update.
        EXPECT_EQ(run.size(), c.updates ? 2 : 1) << c.name;
        if (c.updates) {
            EXPECT_EQ(run.last(), QStringLiteral("UPDATE OrvantaBriefings SET state = :state, isCurrentBriefing = :isCurrent, "
                                                 "stateChangedDate = :date, stateChangedByUser = :user WHERE _id = :id"));
            const QVariantMap written = row(old->peerStoreID());
            EXPECT_EQ(written.value("state").toString(), QStringLiteral("7")) << c.name;
            EXPECT_EQ(written.value("isCurrentBriefing"), QVariant(false)) << c.name;
            EXPECT_EQ(written.value("stateChangedDate").toString(), QStringLiteral("2024-03-05 06:00:00")) << c.name;
            EXPECT_EQ(written.value("masterUser").toString(), QStringLiteral("kept")) << c.name;
        }
        EXPECT_FALSE(log.contains("ArchivedNonCurrent")) << c.name;
    }

    // A failing select is logged once.
    BriefingDescription *description = BriefingDescription::insertNewObjectInContext(main);
    briefing("ARF", "v2", "3", description, true);
    Briefing *old = briefing("ARF", "v1", "7", description, false);
    OVPeerStoreBriefingManager::ensurePeerStoreID(old);
    save();
    // Refuses the select, so the task fails before it can decide anything about the row.
    failing = [](const QString &statement) { return statement.startsWith("SELECT"); };
    BriefingRowsLog log;
    manager->updateBriefingValuesInPeerStoreWith(old);
    ASSERT_TRUE(finish());
    EXPECT_EQ(log.lines().filter("ArchivedNonCurrent PeerStore update failed peerStoreID=ARF-v1: ").size(), 1);
}

// ---- Server path and removal ------------------------------------------------------------------------

TEST_F(PeerStoreBriefingRows, ServerPathRewriteAndRemoval)
{
    const QString documents = QStringLiteral("OrvantaBriefingDocuments");
    put({{"_id", "d1"}, {"briefingServerPath", "old"}}, documents);
    put({{"_id", "d2"}, {"briefingServerPath", "old"}}, documents);
    put({{"_id", "d3"}, {"briefingServerPath", ""}}, documents);
    put({{"_id", "X-new"}, {"serverPath", "new"}});
    put({{"_id", "Y-"}, {"serverPath", ""}});

    BriefingRowsLog log;
    // No document has this path. A rewrite that matches nothing must not be reported as an error.
    manager->updateServerPathForAllBriefingDocumentsInPeerStore("nothing", "new");
    manager->updateServerPathForAllBriefingDocumentsInPeerStore("old", "new");
    ASSERT_TRUE(finish());
    const auto moved = store->execute("SELECT * FROM OrvantaBriefingDocuments WHERE briefingServerPath = :p", {{"p", "new"}});
    ASSERT_TRUE(moved);
    // d1 and d2 had the old path. d3, whose path is empty, must not be drawn in.
    EXPECT_EQ(moved->items.size(), 2);
    EXPECT_FALSE(log.contains("error updating server path"));

    // The first DELETE fails: both kinds of row stay, one line.
    failing = [](const QString &statement) { return statement.startsWith("DELETE FROM OrvantaBriefingDocuments"); };
    // The documents are deleted before the briefing's row. When that first step fails the removal
    // stops, so the row stays and the removal can be tried again, as happens next.
    manager->removePeerStore("X-new", "new");
    ASSERT_TRUE(finish());
    // Still three: d1 and d2 under the new path, and d3.
    EXPECT_EQ(rowCount(documents), 3);
    EXPECT_FALSE(row("X-new").isEmpty());
    EXPECT_EQ(log.lines().filter("error removing peerStore document: ").size(), 1);

    failing = {};
    manager->removePeerStore("X-new", "new");
    ASSERT_TRUE(finish());
    // What is left is d3, whose empty path does not match "new".
    EXPECT_EQ(rowCount(documents), 1);
    EXPECT_TRUE(row("X-new").isEmpty());

    // An empty path leaves the documents without a path alone; the briefing row still goes.
    takeStatements();
    // A delete by an empty path would match d3. The documents are therefore skipped, and the
    // single statement expected below is the one for the briefing's row.
    manager->removePeerStore("Y-", "");
    ASSERT_TRUE(finish());
    EXPECT_EQ(takeStatements(), QStringList({"DELETE FROM OrvantaBriefings WHERE _id = :id"}));
    EXPECT_EQ(rowCount(documents), 1);
    EXPECT_TRUE(row("Y-").isEmpty());
}

TEST_F(PeerStoreBriefingRows, ARowWithAnOlderServerPathMovesItsDocuments)
{
    put({{"_id", "d1"}, {"briefingServerPath", "old"}}, QStringLiteral("OrvantaBriefingDocuments"));
    Briefing *b = briefing("OVS", "new", "5");
    // Set by hand, because the id built from ovID and path would be OVS-new. This way the briefing
    // with the path "new" is tied to a row that still says "old".
    b->setPeerStoreID(QStringLiteral("OVS-row"));
    save();
    put({{"_id", "OVS-row"}, {"serverPath", "old"}});
    // The rewrite is not called here. The row update itself notices that the row's path differs
    // from the local one and moves the documents along with it.
    manager->updateBriefingValuesInPeerStoreWith(b);
    ASSERT_TRUE(finish());
    EXPECT_EQ(row("OVS-row").value("serverPath").toString(), QStringLiteral("new"));
    const auto moved = store->execute("SELECT * FROM OrvantaBriefingDocuments WHERE _id = :id", {{"id", "d1"}});
    ASSERT_TRUE(moved && moved->items.size() == 1);
    EXPECT_EQ(moved->items.first().value().value("briefingServerPath").toString(), QStringLiteral("new"));
}

TEST_F(PeerStoreBriefingRows, ATaskThatFindsTheStoreGoneEndsWithOneLine)
{
    // A task that starts once the manager has taken the store away (one queued behind the task
    // that held the store while the manager went) runs no statement and ends with one line.
    auto writer = std::make_shared<OVPeerStoreBriefingRowWriter>(store.get());
    writer->setStore(nullptr);
    BriefingRowsLog log;
    OVPeerStoreBriefingUpdate update;
    update.peerStoreID = QStringLiteral("OVG-p");
    update.state = BriefingState::ActiveMaster;
    // upsert expects its caller to hold the guard for the row. Taking it here lets the last check
    // prove that a run that fails gives it back.
    ASSERT_TRUE(writer->takeAttachmentGuard(update.peerStoreID, update.objectID));
    writer->upsert(update);
    ASSERT_TRUE(writer->waitForTasks(5000));
    EXPECT_EQ(log.lines().filter("PeerStore briefing UPDATE failed peerStoreID=OVG-p: ").size(), 1);
    // The interceptor saw nothing, so the run ended before a statement was sent on its way.
    EXPECT_TRUE(takeStatements().isEmpty());
    // The row's guard is free again.
    EXPECT_FALSE(writer->isAttachmentInProgress(update.peerStoreID));
}

// ---- Set-up --------------------------------------------------------------------------------------

TEST_F(PeerStoreBriefingRows, SetUpOf120BriefingsSavesAfterEachFullBatchAndPublishes)
{
    // 120 in all: 118 named, one without ovID, one update copy.
    for (int i = 0; i < 118; ++i)
        briefing(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), "p", "3");
    // One of them already has a row.
    Briefing *anonymous = briefing("", "p", "3");
    Q_UNUSED(anonymous);
    Briefing *update = briefing("SU", "p", "3");
    update->setIsUUpdate(true);
    save();
    // A row that exists before the set-up must come through unchanged, though the local briefing
    // has state 3.
    put({{"_id", "S000-p"}, {"state", "kept"}});

    QList<int> saves;
    QMutex savesMutex;
    // Called for each save of the set-up with the start of the batch and the total number of
    // briefings.
    OVPeerStoreBriefingManager::setSetUpSaveInterceptor([&](int start, int count) {
        QMutexLocker lock(&savesMutex);
        saves << start << count;
        // Lets the first save alone fail. The set-up must log it and carry on with the later
        // batches.
        return start == 0 ? std::optional<OVError>(OVError(OVError::appDomain(), 1, "Save", "disk full")) : std::nullopt;
    });
    BriefingRowsLog log;
    bool completed = false;
    manager->setupPeerStoreCollection([&] { completed = true; });
    // The call returns before the work is done, and the completion comes later from the event
    // loop.
    EXPECT_FALSE(completed);
    ASSERT_TRUE(TestWait::until([&] { return completed; }, 20000));
    ASSERT_TRUE(finish());
    // Pairs of start and total, with 118 + 1 + 1 = 120 briefings. The full batches 0 to 49 and 50
    // to 99 are each followed by a save. The remaining 20 do not fill a batch and are covered by
    // the closing save, which reports -1 as its start.
    EXPECT_EQ(saves, QList<int>({0, 120, 50, 120, -1, 120}));
    EXPECT_TRUE(log.contains("Error in setupPeerStore briefingManager when caching after batch 0/120: "));
    // The named briefings; neither the one without ovID nor the update copy.
    EXPECT_EQ(rowCount(), 118);
    EXPECT_EQ(row("S000-p").value("state").toString(), QStringLiteral("kept"));
    EXPECT_EQ(row("S117-p").value("state").toString(), QStringLiteral("3"));
    EXPECT_TRUE(row("SU-p").isEmpty());
    // The update copy does get a row id, but no row is published for it.
    EXPECT_EQ(update->peerStoreID(), QStringLiteral("SU-p"));
}

TEST_F(PeerStoreBriefingRows, SetUpDeletesTheArchivedCopyOfADuplicate)
{
    BriefingDescription *description = BriefingDescription::insertNewObjectInContext(main);
    description->setOvID(QStringLiteral("DUP"));
    Briefing *kept = briefing("DUP", "p", "3", description, true);
    // Same ovID and path as the briefing above, so both claim the row id DUP-p. This one is
    // archived and not current, which makes it the copy to delete.
    briefing("DUP", "p", "7", description, false);
    save();
    bool completed = false;
    manager->setupPeerStoreCollection([&] { completed = true; });
    ASSERT_TRUE(TestWait::until([&] { return completed; }, 10000));
    ASSERT_TRUE(finish());
    // The completion does not prove that the deletion has reached the description's list, so the
    // list is polled.
    ASSERT_TRUE(TestWait::until([&] { return description->briefings().size() == 1; }));
    EXPECT_EQ(description->briefings().first(), kept);
    // The row carries the state of the briefing that was kept, not the 7 of the deleted copy.
    EXPECT_EQ(row("DUP-p").value("state").toString(), QStringLiteral("3"));
}

} // namespace
