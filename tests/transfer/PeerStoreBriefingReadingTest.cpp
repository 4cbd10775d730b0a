// The reading side of the briefings collection against a real store file: a peer's row applied to
// a local briefing (definition, master user, state), change sets and the out-of-sync mark, the
// reconciliation, the offer and receipt of an activated briefing, the observation of local
// changes and the form data carried between versions.
#include "TransferTestSupport.h"

#include "briefings/OVBriefingWorkflow.h"
#include "core/OVAlertPresenter.h"
#include "core/OVDateFormatter.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/OVPersistency.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincSubFolder.h"
#include "model/arinc/ArincTopic.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "platform/peerstore/OVPeerStore.h"
#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "store/briefings/OVPeerStoreBriefingReceiver.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <gtest/gtest.h>

namespace {

// Parses text such as "2024-03-05 08:00:00" with the formatter for the date form the rows carry,
// so a date set on a local object and a date written in a row compare as the same kind of value.
QDateTime readingDate(const char *text)
{
    return OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(QString::fromLatin1(text));
}

// Stands in for the app's alerts and keeps what would have been shown. A confirmation is not
// answered by itself: its completion waits in `pending` until the test calls it with true for
// accept or false for cancel, and a further confirmation replaces the one kept before.
class ReadingAlerts : public OVAlertPresenter
{
public:
    // Title and message become one string, so a test checks both with a single startsWith, for
    // example "Briefing not available: The briefing package...".
    void showAlertWithTitle(const QString &title, const QString &message) override { alerts << title + QStringLiteral(": ") + message; }
    void confirmWithTitle(const QString &title, const QString &, const QString &, const QString &,
                          std::function<void(bool)> completion) override
    {
        confirmations << title;
        pending = std::move(completion);
    }
    void showMessageAlertOnTop() override {}
    QStringList alerts;
    QStringList confirmations;
    std::function<void(bool)> pending;
};

// Collects the log messages written while the object lives. A test that looks for the same text in
// several rounds makes a new one in each round, otherwise the line of an earlier round would
// satisfy the later wait.
class ReadingLog
{
public:
    ReadingLog()
    {
        // The observer holds `this`, so the object has to stay where it is until the destructor
        // removes the observer, which happens before the lines and the mutex are destroyed. The
        // lock is needed because a message may be logged on another thread while the test reads
        // the lines.
        m_token = OVLog::addObserver([this](OVLog::Level, const QDateTime &, const QString &message) {
            QMutexLocker lock(&m_mutex);
            m_lines << message;
        });
    }
    ~ReadingLog() { OVLog::removeObserver(m_token); }
    bool contains(const QString &text) const
    {
        QMutexLocker lock(&m_mutex);
        // The filter matches a part of a line and respects case, so tests give just the telling
        // fragment of a message.
        return !m_lines.filter(text).isEmpty();
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    int m_token = 0;
};

// Gives each test an opened store, a manager on it, recorded alerts and a clock that stands still.
// Time moves through advance(), so waits of 45 or 60 seconds cost almost no real time and a date
// stamped by the manager can be compared exactly with `now`.
class PeerStoreBriefingReading : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because the store folder below is a path inside its app home.
        TestAppHomeFixture::SetUp();
        OVPeerStore::Configuration configuration;
        configuration.appID = QStringLiteral("orvanta-test-app");
        configuration.sharedKey = "crew-shared-key";
        configuration.deviceName = QStringLiteral("iPad B");
        configuration.folder = appHome().path(QStringLiteral("readingStore"));
        OVError error;
        store = OVPeerStore::open(configuration, &error);
        // A fatal failure here leaves SetUp early and skips the test body, but TearDown still
        // runs; that is one reason why it asks whether there is a manager.
        ASSERT_TRUE(store) << error.description().toStdString();
        main = OVPersistency::sharedPersistency()->managedObjectContext();
        manager = std::make_unique<OVPeerStoreBriefingManager>(store.get());
        OVAlertPresenter::setCurrent(&alerts);
        // 08:00 lies after the local state change of briefing() at 06:00 and after the row's at
        // 07:00, so a stamp taken from the clock differs from both.
        now = readingDate("2024-03-05 08:00:00");
        OVClock::setTimeSource([this] { return now; });
        // The signed-in user differs from "captain", the master that briefing() and row() name, so
        // by default this device is not the master's. Rows that name "crew2" are the way to make
        // it so.
        OVPreferences::sharedInstance()->setSignedInUser(QStringLiteral("crew2"));
        // One connected peer makes a missing attachment worth waiting for. With a count of 0 the
        // receiver gives up at once, as the test of the busy device shows.
        OVPeerStoreManager::shared()->setConnectedPeersCount(1);
    }
    void TearDown() override
    {
        // A test may have dropped the manager itself. Otherwise its row tasks and operations are
        // given time to finish while the store, the alerts and the clock they may use are still in
        // place.
        if (manager) {
            manager->waitForRowTasks(10000);
            TestWait::until([this] { return manager->operationQueue()->operationCount() == 0; }, 10000);
        }
        // These settings are shared by the whole process and would reach the next test. The alert
        // presenter is a member of this fixture and the time source captures `this`, so neither
        // may stay installed once the fixture is gone.
        OVPeerStoreManager::shared()->setConnectedPeersCount(0);
        OVAlertPresenter::setCurrent(nullptr);
        OVClock::setTimeSource({});
        // The manager was given a plain pointer to the store, so it has to go first.
        manager.reset();
        store.reset();
        TestAppHomeFixture::TearDown();
    }
    // Moves the test's time, tells the clock about it and then runs events for 20 ms, so that
    // timers which have become due and the work they post get their turn before the test looks at
    // the result.
    void advance(qint64 ms)
    {
        now = now.addMSecs(ms);
        OVClock::timeDidChange();
        TestWait::processEventsFor(20);
    }
    // Builds a local briefing in the main context without saving it; tests that need it in the
    // store call save() themselves. Without a description it gets its own, with "captain" as
    // master on another device. Passing the same description twice makes two versions of one
    // flight, and `current` decides which of them the description points to.
    Briefing *briefing(const QString &ovID, const QString &serverPath, const QString &state, BriefingDescription *description = nullptr,
                       bool current = true)
    {
        Briefing *b = Briefing::insertNewObjectInContext(main);
        b->setOvID(ovID);
        b->setServerPath(serverPath);
        b->setState(briefingStateFromText(state));
        b->setIsUUpdate(false);
        // 06:00 sits between the two row dates used in the tests: a row of 05:00 is older than
        // this local change and a row of 07:00 is newer.
        b->setStateChangeDate(readingDate("2024-03-05 06:00:00"));
        b->setCreationDate(readingDate("2024-03-05 05:00:00"));
        if (!description) {
            description = BriefingDescription::insertNewObjectInContext(main);
            description->setOvID(ovID);
            description->setMasterUser(QStringLiteral("captain"));
            description->setIsMaster(false);
        }
        b->setBriefingDescription(description);
        // With false the description's current briefing stays as it was, so an older version can
        // be added beside the current one.
        if (current)
            description->setCurrentBriefing(b);
        // Comes after ovID and serverPath are set, because the id is made for that pair. It has
        // the same form as the "_id" of row(), which is how tests find a briefing's row through
        // peerStoreID().
        OVPeerStoreBriefingManager::ensurePeerStoreID(b);
        return b;
    }
    // A row as another device would publish it: "OVK" and "PK" give the _id "OVK-PK". Its change
    // date is an hour newer than the local one and its master equals the local default, so unless
    // a test alters it the row wins by date and leaves the master alone. Definition and attachment
    // are absent until a test adds them.
    QVariantMap row(const QString &ovID, const QString &serverPath, const QString &state, bool current = true)
    {
        return {{"_id", ovID + "-" + serverPath}, {"ovID", ovID},        {"serverPath", serverPath},
                {"state", state},                {"isCurrentBriefing", current}, {"stateChangedByUser", "iPad A"},
                {"stateChangedDate", "2024-03-05 07:00:00"}, {"masterUser", "captain"}};
    }
    // Writes a row straight into the store, past the manager. On an existing _id the fields are
    // merged, so fields the new document does not name keep their stored values. A failed
    // assertion returns from this helper and not from the calling test.
    void put(const QVariantMap &document, const QString &collection = QStringLiteral("OrvantaBriefings"))
    {
        OVError error;
        ASSERT_TRUE(store->execute(QStringLiteral("INSERT INTO ") + collection + QStringLiteral(" DOCUMENTS (:doc) ON ID CONFLICT DO MERGE"),
                                   {{"doc", document}}, &error))
            << error.description().toStdString();
    }
    // Returns an empty map both when no row has the id and when the query gives no result, so
    // callers test isEmpty() for the absence of a row.
    QVariantMap storedRow(const QString &id, const QString &collection = QStringLiteral("OrvantaBriefings"))
    {
        const auto result = store->execute(QStringLiteral("SELECT * FROM ") + collection + QStringLiteral(" WHERE _id = :id"), {{"id", id}});
        return result && !result->items.isEmpty() ? result->items.first().value() : QVariantMap();
    }
    // Waits in three steps because finished row tasks may leave operations in the queue, and those
    // operations may start row tasks again. Tests call it before they check that something was not
    // written or not changed; false means that one of the steps ran out of its 10 seconds.
    bool settle()
    {
        return manager->waitForRowTasks(10000)
               && TestWait::until([this] { return manager->operationQueue()->operationCount() == 0; }, 10000)
               && manager->waitForRowTasks(10000);
    }

    // Members are destroyed in reverse order, so with the store declared before the manager the
    // manager still goes first when TearDown did not get that far.
    std::unique_ptr<OVPeerStore> store;
    std::unique_ptr<OVPeerStoreBriefingManager> manager;
    OVManagedObjectContext *main = nullptr;
    ReadingAlerts alerts;
    QDateTime now;
};

// ---- Definition, master user, state ------------------------------------------------------------------

TEST_F(PeerStoreBriefingReading, DefinitionOfARowFitsOrMovesTheBriefing)
{
    // `downloaded` says whether the local definition has a package, `expected` is the answer of
    // assignDefinitionValues and `definitionId` is the id the briefing holds afterwards, "DEF-1"
    // being the one it starts with.
    struct Case
    {
        const char *name;
        QVariantMap row;
        bool downloaded;
        bool expected;
        QString definitionId;
    };
    // The local definition is "DEF" of 1 March. Against it these rows name the same date, a later
    // date with a new id, a later date with the id already held, and a different definition.
    const QVariantMap same{{"briefingDefinitionOVID", "DEF"}, {"briefingDefinitionModificationDate", "2024-03-01 00:00:00"}};
    const QVariantMap newer{{"briefingDefinitionOVID", "DEF"}, {"briefingDefinitionModificationDate", "2024-03-04 00:00:00"},
                            {"briefingDefinitionID", "DEF-2"}};
    const QVariantMap newerSameID{{"briefingDefinitionOVID", "DEF"}, {"briefingDefinitionModificationDate", "2024-03-04 00:00:00"},
                                  {"briefingDefinitionID", "DEF-1"}};
    const QVariantMap other{{"briefingDefinitionOVID", "OTHER"}, {"briefingDefinitionModificationDate", "2024-03-04 00:00:00"}};
    // True means the rest of the row may be applied. A missing or non-text definition ovID counts
    // as no definition and passes. A newer date of 4 March passes only with a downloaded package,
    // and then the row's id is taken over: "DEF-1" becomes "DEF-2". A different definition is
    // refused and changes nothing.
    const std::vector<Case> cases{
        {"no definition in the row", {{"state", "3"}}, true, true, "DEF-1"},
        {"definition ovID a number", {{"briefingDefinitionOVID", 5}}, true, true, "DEF-1"},
        {"same date", same, true, true, "DEF-1"},
        {"another definition", other, true, false, "DEF-1"},
        {"newer, not downloaded", newer, false, false, "DEF-1"},
        {"newer, same id", newerSameID, true, true, "DEF-1"},
        {"newer, other id", newer, true, true, "DEF-2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BriefingDefinition *definition = BriefingDefinition::insertNewObjectInContext(main);
        definition->setOvID(QStringLiteral("DEF"));
        definition->setModificationDate(readingDate("2024-03-01 00:00:00"));
        // The local URL is what counts as downloaded; a null string makes the definition known but
        // not available.
        definition->setLocalURL_(c.downloaded ? QStringLiteral("def/package.zip") : QString());
        Briefing *b = briefing(QStringLiteral("OV1"), QStringLiteral("P1"), QStringLiteral("3"));
        b->setBriefingDefinition(definition);
        b->setBriefingDefinitionId(QStringLiteral("DEF-1"));
        EXPECT_EQ(manager->assignDefinitionValues(c.row, b), c.expected);
        EXPECT_EQ(b->briefingDefinitionId(), c.definitionId);
        // The cases reuse the same ovIDs, so the objects of one case are removed before the next
        // inserts its own "DEF".
        main->deleteObject(b);
        main->deleteObject(definition);
    }
}

// A row's master is taken over unless the briefing is finalized (state 5), and isMaster then
// follows from comparing it with the signed-in "crew2". An equal name skips that comparison: in
// the first case isMaster stays true although "captain" is not the user signed in here.
TEST_F(PeerStoreBriefingReading, MasterUserOfARow)
{
    struct Case
    {
        const char *name;
        QString state;
        QString rowMaster;
        bool wasMaster;
        QString master;
        bool isMaster;
    };
    const std::vector<Case> cases{
        {"equal master leaves isMaster", "3", "captain", true, "captain", true},
        {"finalized keeps its master", "5", "crew2", false, "captain", false},
        {"signed-in user becomes master", "3", "crew2", false, "crew2", true},
        {"another user takes it away", "2", "crew3", true, "crew3", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case name goes into the ovID to keep the briefings apart, since they are not deleted
        // between cases.
        Briefing *b = briefing(QStringLiteral("OV%1").arg(c.name), QStringLiteral("P"), c.state);
        b->briefingDescription()->setIsMaster(c.wasMaster);
        manager->assignMasterUserValues({{"masterUser", c.rowMaster}}, b);
        EXPECT_EQ(b->briefingDescription()->masterUser(), c.master);
        EXPECT_EQ(b->briefingDescription()->isMaster().toBool(), c.isMaster);
    }
}

// The state in a row is seen from the writer's side and is translated for this device. An active
// row gives 2 on the master's device and 3 elsewhere; a finalized row gives 5 on the master's
// device and 6 elsewhere.
TEST_F(PeerStoreBriefingReading, StateOfARow)
{
    struct Case
    {
        const char *name;
        QString local;
        bool master;
        QString rowState;
        const char *rowDate;
        QString expected;
    };
    // The local change is at 06:00. A recent row "1" of 05:00 therefore leaves the active state 3
    // alone, while the same row of 07:00 turns it into 1. States 4 and 9 are not taken over, and a
    // local 7 does not go back to 0.
    const std::vector<Case> cases{
        {"finalized on a non-master device", "3", false, "5", "2024-03-05 07:00:00", "6"},
        {"finalized on the master's device", "2", true, "5", "2024-03-05 07:00:00", "5"},
        {"active on a non-master device stays 3", "3", false, "2", "2024-03-05 07:00:00", "3"},
        {"active on the master's device", "3", true, "2", "2024-03-05 07:00:00", "2"},
        {"recent row older than the local activation", "3", false, "1", "2024-03-05 05:00:00", "3"},
        {"recent row newer than the local activation", "3", false, "1", "2024-03-05 07:00:00", "1"},
        {"active backup changes nothing", "3", false, "4", "2024-03-05 07:00:00", "3"},
        {"unknown state 9 is ignored", "1", false, "9", "2024-03-05 07:00:00", "1"},
        {"archived stays archived", "7", false, "0", "2024-03-05 07:00:00", "7"},
    };
    ReadingLog log;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Briefing *b = briefing(QStringLiteral("OV-%1").arg(c.name), QStringLiteral("P"), c.local);
        b->briefingDescription()->setIsMaster(c.master);
        QVariantMap r = row(b->ovID(), b->serverPath(), c.rowState);
        r["stateChangedDate"] = QString::fromLatin1(c.rowDate);
        manager->assignStateValues(r, b);
        EXPECT_EQ(briefingStateText(b->state()), c.expected);
        // An active briefing left behind would be another active flight to the next case and could
        // keep a row's active state from being applied.
        main->deleteObject(b);
    }
    // One log spans all cases, so it is checked after the loop; the case with state 9 writes this
    // line.
    EXPECT_TRUE(log.contains(QStringLiteral("ignoring unknown state \"9\"")));
}

// Covers two rules about active flights: a second flight is not activated by a row while another
// one is active, and within one flight an archived version can take the active version's place.
TEST_F(PeerStoreBriefingReading, StateOfARowWhileAnotherFlightIsActiveAndAnArchivedVersionTakesOver)
{
    Briefing *active = briefing(QStringLiteral("FLIGHT1"), QStringLiteral("P1"), QStringLiteral("3"));
    Briefing *other = briefing(QStringLiteral("FLIGHT2"), QStringLiteral("P2"), QStringLiteral("1"));
    // FLIGHT1 is already active here, so the active state in the row of FLIGHT2 is not applied and
    // the briefing stays at 1.
    manager->assignStateValues(row(QStringLiteral("FLIGHT2"), QStringLiteral("P2"), QStringLiteral("2")), other);
    EXPECT_EQ(other->state(), BriefingState::Ready);

    // An archived, non-current version of the active flight that a later row marks current.
    Briefing *archived = briefing(QStringLiteral("FLIGHT1"), QStringLiteral("P0"), QStringLiteral("7"), active->briefingDescription(), false);
    // The row says current, which moves the description from P1 to P0. Both versions change in the
    // same step: P0 goes from 7 to 3 and P1 from 3 to 7, so the flight does not end up with two
    // active versions.
    manager->assignStateValues(row(QStringLiteral("FLIGHT1"), QStringLiteral("P0"), QStringLiteral("3")), archived);
    EXPECT_EQ(active->briefingDescription()->currentBriefing(), archived);
    EXPECT_EQ(archived->state(), BriefingState::ActiveNotMaster);
    EXPECT_EQ(active->state(), BriefingState::Archived);
    // Both stamps come from the clock, 08:00, and not from the row's 07:00, since the exchange of
    // the versions took place on this device.
    EXPECT_EQ(archived->stateChangeDate(), now);
    EXPECT_EQ(active->stateChangeDate(), now);
}

// ---- Applying a row --------------------------------------------------------------------------------

TEST_F(PeerStoreBriefingReading, AssignValuesCases)
{
    // Archived current with a current row: nothing at all.
    Briefing *archived = briefing(QStringLiteral("A"), QStringLiteral("P"), QStringLiteral("7"));
    // The origin serves as a probe: applying a row turns "device" into "service", as briefing C
    // below shows, so an unchanged origin proves that the row was left out entirely.
    archived->setOrigin_(QStringLiteral("device"));
    ASSERT_TRUE(main->save());
    manager->assignValues(row(QStringLiteral("A"), QStringLiteral("P"), QStringLiteral("1")), archived);
    EXPECT_EQ(archived->origin_(), QStringLiteral("device"));
    EXPECT_EQ(archived->state(), BriefingState::Archived);
    EXPECT_TRUE(archived->stateChangedByUser().isEmpty());

    // A local stateChangedByUser and a row without one: the local values go out instead.
    Briefing *mine = briefing(QStringLiteral("B"), QStringLiteral("P"), QStringLiteral("1"));
    // "iPad B" is the name this device's store was opened with, so the last state change counts as
    // a local one.
    mine->setStateChangedByUser(QStringLiteral("iPad B"));
    ASSERT_TRUE(main->save());
    QVariantMap anonymous = row(QStringLiteral("B"), QStringLiteral("P"), QStringLiteral("0"));
    anonymous.remove(QStringLiteral("stateChangedByUser"));
    manager->assignValues(anonymous, mine);
    EXPECT_EQ(mine->state(), BriefingState::Ready);
    // The local values are written to the collection in the background, so the row is read after
    // the work has settled. The state in the row was "0", yet the briefing stayed at 1.
    ASSERT_TRUE(settle());
    EXPECT_EQ(storedRow(mine->peerStoreID()).value("stateChangedByUser").toString(), QStringLiteral("iPad B"));

    // Origin "device" becomes "service", the row's stateChangedByUser is copied.
    Briefing *plain = briefing(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("1"));
    plain->setOrigin_(QStringLiteral("device"));
    ASSERT_TRUE(main->save());
    manager->assignValues(row(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("0")), plain);
    EXPECT_EQ(plain->origin_(), QStringLiteral("service"));
    EXPECT_EQ(plain->stateChangedByUser(), QStringLiteral("iPad A"));
    EXPECT_EQ(plain->state(), BriefingState::Info);

    // A definition that is not available here: out of sync, nothing else.
    BriefingDefinition *definition = BriefingDefinition::insertNewObjectInContext(main);
    // The definition has no local URL and is dated 1 March, while the row asks for 4 March. That
    // is the "newer, not downloaded" case of the definition test, here seen through assignValues.
    definition->setOvID(QStringLiteral("DEF"));
    definition->setModificationDate(readingDate("2024-03-01 00:00:00"));
    Briefing *blocked = briefing(QStringLiteral("D"), QStringLiteral("P"), QStringLiteral("1"));
    blocked->setBriefingDefinition(definition);
    ASSERT_TRUE(main->save());
    QVariantMap newer = row(QStringLiteral("D"), QStringLiteral("P"), QStringLiteral("0"));
    newer["briefingDefinitionOVID"] = QStringLiteral("DEF");
    newer["briefingDefinitionModificationDate"] = QStringLiteral("2024-03-04 00:00:00");
    manager->assignValues(newer, blocked);
    EXPECT_TRUE(blocked->peerStoreOutOfSync());
    EXPECT_EQ(blocked->state(), BriefingState::Ready);
    // The description carries the date of the definition this device has, 1 March, and not the
    // date the row asks for.
    EXPECT_EQ(blocked->briefingDescription()->updatedDate(), readingDate("2024-03-01 00:00:00"));
}

// A change set comes from other devices, so its rows may hold odd types, odd sizes or indexes
// outside the list. The usable row has to be applied all the same, even though the briefing's
// stored id matches none of them.
TEST_F(PeerStoreBriefingReading, ChangeSetsMatchByKeyAndSkipHostileRows)
{
    Briefing *b = briefing(QStringLiteral("OVK"), QStringLiteral("PK"), QStringLiteral("1"));
    // With this id a lookup by _id finds nothing, which leaves the pair of ovID and serverPath,
    // "OVK-PK", as the way to the briefing.
    b->setPeerStoreID(QStringLiteral("published-under-another-key"));
    ASSERT_TRUE(main->save());
    ReadingLog log;
    QVariantMap byKey = row(QStringLiteral("OVK"), QStringLiteral("PK"), QStringLiteral("0"));
    QVariantMap numberID = row(QStringLiteral("OVK"), QStringLiteral("PK"), QStringLiteral("5"));
    numberID["_id"] = 42;
    // Carries about 5 million characters of attributes. It names the same flight and version with
    // state 6, so a wrong application would show in the final state.
    QVariantMap huge = row(QStringLiteral("OVK"), QStringLiteral("PK"), QStringLiteral("6"));
    huge["_id"] = QStringLiteral("unknown-row");
    huge["briefingAttributes"] = QVariantMap{{"big", QString(5 * 1024 * 1024, QLatin1Char('x'))}};
    huge["isCurrentBriefing"] = false;
    const QList<OVPeerStoreQueryResultItem> items{OVPeerStoreQueryResultItem(numberID), OVPeerStoreQueryResultItem(byKey),
                                                  OVPeerStoreQueryResultItem(huge)};
    const QList<OVPeerStoreQueryResultItem> old{OVPeerStoreQueryResultItem(QVariantMap{{"state", "1"}})};
    // Index 7 lies past the three items and index 3 past the single old row; both have to be
    // passed over. The old row has no _id, and the log writes "?" in its place.
    manager->handlePeerStoreBriefingQueryDiff({0, 1, 2, 7}, items, {0, 3}, old);
    ASSERT_TRUE(TestWait::until([&] { return log.contains(QStringLiteral("removed row _id=?")); }, 10000));
    // Matched through ovID-serverPath; the row with a number id was skipped, not applied.
    EXPECT_TRUE(TestWait::until([&] { return b->state() == BriefingState::Info; }, 10000));
    ASSERT_TRUE(settle());
    // Checked again after everything has settled, because a late application of the rows with
    // state 5 or 6 would replace the state seen a moment ago.
    EXPECT_EQ(b->state(), BriefingState::Info);
    EXPECT_TRUE(alerts.alerts.isEmpty());
    EXPECT_TRUE(alerts.confirmations.isEmpty());
}

// Follows one newer version from the change set that reports it through the repeated warnings to
// the reconciliation that takes the mark away.
TEST_F(PeerStoreBriefingReading, ANewerVersionElsewhereMarksTheActiveBriefingAndWarnsOncePer45Seconds)
{
    BriefingDescription *description = BriefingDescription::insertNewObjectInContext(main);
    description->setOvID(QStringLiteral("OVN"));
    Briefing *active = briefing(QStringLiteral("OVN"), QStringLiteral("P1"), QStringLiteral("3"), description);
    ASSERT_TRUE(main->save());
    const QVariantMap newer = row(QStringLiteral("OVN"), QStringLiteral("P2"), QStringLiteral("3"));
    manager->handlePeerStoreBriefingQueryDiff({0}, {OVPeerStoreQueryResultItem(newer)}, {}, {});
    ASSERT_TRUE(TestWait::until([&] { return alerts.alerts.size() == 1; }, 10000));
    EXPECT_TRUE(alerts.alerts.first().startsWith(QStringLiteral("Attention: A newer briefing version")));
    EXPECT_TRUE(active->peerStoreOutOfSync());

    // Traced in test time: the first warning is at 0 s, the calls at 0 s and 44 s are silent, and
    // the one at 46 s warns again. The silent calls do not restart the interval, or the last one
    // would come just 2 s after the previous call. The pause is kept per ovID, so "OTHER" warns in
    // between.
    manager->showNewerVersionWarning(newer);
    advance(44000);
    manager->showNewerVersionWarning(newer);
    EXPECT_EQ(alerts.alerts.size(), 1);
    manager->showNewerVersionWarning({{"ovID", "OTHER"}});
    EXPECT_EQ(alerts.alerts.size(), 2);
    advance(2000);
    manager->showNewerVersionWarning(newer);
    EXPECT_EQ(alerts.alerts.size(), 3);

    // The set-up reconciliation keeps the mark while the row supersedes, clears it after.
    put(newer);
    bool done = false;
    // The reconciliation reports its end through the callback, which writes to a local variable,
    // so the test waits for it before going on. It judges by the rows stored now: while OVN-P2 is
    // there the mark stays, and once the row is deleted the mark is cleared.
    manager->reconcileOutOfSyncWithPeerBriefingsInPeerStoreStore([&] { done = true; });
    ASSERT_TRUE(TestWait::until([&] { return done; }, 10000));
    EXPECT_TRUE(active->peerStoreOutOfSync());
    ASSERT_TRUE(store->execute(QStringLiteral("DELETE FROM OrvantaBriefings WHERE _id = :id"), {{"id", newer.value("_id")}}));
    done = false;
    manager->reconcileOutOfSyncWithPeerBriefingsInPeerStoreStore([&] { done = true; });
    ASSERT_TRUE(TestWait::until([&] { return done; }, 10000));
    EXPECT_FALSE(active->peerStoreOutOfSync());
}

// After hand-overs and a restart: this device edits the version the other device handed it ("2")
// and the collection holds rows of versions nobody uses. Only a newer version in use elsewhere
// marks the briefing and warns.
TEST_F(PeerStoreBriefingReading, OnlyANewerVersionInUseElsewhereMarksAndWarns)
{
    BriefingDescription *description = BriefingDescription::insertNewObjectInContext(main);
    description->setOvID(QStringLiteral("OVH"));
    Briefing *active = briefing(QStringLiteral("OVH"), QStringLiteral("P2"), QStringLiteral("2"), description);
    ASSERT_TRUE(main->save());
    // This device's own server download of an earlier version, archived and since gone from its
    // store, published without a user's state change.
    QVariantMap ownArchived = row(QStringLiteral("OVH"), QStringLiteral("P1"), QStringLiteral("7"), false);
    ownArchived.remove(QStringLiteral("stateChangedByUser"));
    // The active version here is P2. A row warns when it belongs to another version and its state
    // says that somebody is using it: P3 with 3 does, P3 with 4 or 5 and P1 with 7 do not, and P2
    // with 4 is the same version.
    const struct
    {
        const char *name;
        QVariantMap row;
        bool warns;
    } cases[] = {
        {"own archived download no longer held", ownArchived, false},
        {"the same version, the other device's backup", row(QStringLiteral("OVH"), QStringLiteral("P2"), QStringLiteral("4")), false},
        {"another version handed away", row(QStringLiteral("OVH"), QStringLiteral("P3"), QStringLiteral("4")), false},
        {"another version finalised", row(QStringLiteral("OVH"), QStringLiteral("P3"), QStringLiteral("5")), false},
        {"a newer version in use", row(QStringLiteral("OVH"), QStringLiteral("P3"), QStringLiteral("3")), true},
    };
    QVariant previous;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        alerts.alerts.clear();
        // Removes the row of the case before, so each reconciliation sees one foreign row. The
        // last three cases share the id OVH-P3, where put() would otherwise merge the new row into
        // the old one.
        if (previous.isValid()) {
            ASSERT_TRUE(store->execute(QStringLiteral("DELETE FROM OrvantaBriefings WHERE _id = :id"), {{"id", previous}}));
        }
        previous = c.row.value(QStringLiteral("_id"));
        put(c.row);
        bool done = false;
        manager->reconcileOutOfSyncWithPeerBriefingsInPeerStoreStore([&] { done = true; });
        ASSERT_TRUE(TestWait::until([&] { return done; }, 10000));
        // That no warning comes cannot be waited for, so events run for a short while to let a
        // wrong one show up.
        TestWait::processEventsFor(50);
        EXPECT_EQ(active->peerStoreOutOfSync(), c.warns);
        EXPECT_EQ(alerts.alerts.size(), c.warns ? 1 : 0) << alerts.alerts.join('\n').toStdString();
        // The warning is shown once in 45 s per briefing: the next case starts past that.
        advance(46000);
    }
}

// ---- Offer and receipt -------------------------------------------------------------------------------

TEST_F(PeerStoreBriefingReading, AFreeDeviceTakesTheBriefingAndGetsThePackageWrittenInPlace)
{
    // The size is chosen so that a finished copy is easily told from the three bytes of the
    // earlier package at the target.
    const QString source = appHome().path(QStringLiteral("package.eff"));
    ASSERT_TRUE(FixtureBuilders::writeFile(source, QByteArray(300000, 'p')));
    OVError error;
    // The metadata travels with the attachment: "receivedFrom" is put in here and comes out again
    // in the notification, although the row itself does not carry it.
    const std::optional<QVariantMap> token = store->newAttachment(source, {{"receivedFrom", "crew1"}}, &error);
    ASSERT_TRUE(token) << error.description().toStdString();
    QVariantMap r = row(QStringLiteral("OVR"), QStringLiteral("DAXYZ_XY1.eff"), QStringLiteral("2"));
    r["attachment"] = *token;
    r["packageHash"] = QStringLiteral("h1");
    r["briefingAttributes"] = QVariantMap{{"BriefingStatus", "2"}};
    put(r);
    // An earlier package at the target is replaced, never left half-written.
    const QString target = OVPathUtilities::orvantaTmpBriefingsFolderPath() + QStringLiteral("/DAXYZ_XY1.eff");
    QDir().mkpath(QFileInfo(target).absolutePath());
    ASSERT_TRUE(FixtureBuilders::writeFile(target, "old"));

    QVariantMap received;
    // The handler captures a local variable, so the observer is removed below as soon as the
    // notification has arrived.
    auto observer = OVNotificationCenter::defaultCenter()->addObserver(
        nullptr, OVPeerStoreManager::peerStoreReceiveBriefingPackageNotification(),
        [&](const OVNotification &n) { received = n.userInfo; });
    // The offer has no token while the stored row does. The receiver has to read the row again by
    // its _id to find the attachment.
    QVariantMap offered = r;
    offered.remove(QStringLiteral("attachment"));
    manager->receiver().handlePeerActivatedBriefing(offered);
    ASSERT_TRUE(TestWait::until([&] { return !received.isEmpty(); }, 10000));
    OVNotificationCenter::defaultCenter()->removeObserver(observer);
    // No briefing is active on this device, so the package is taken without asking the user.
    EXPECT_TRUE(alerts.confirmations.isEmpty());
    EXPECT_EQ(received.value("localURL").toString(), target);
    EXPECT_EQ(received.value("receivedFrom").toString(), QStringLiteral("crew1"));
    EXPECT_EQ(received.value("packageHash").toString(), QStringLiteral("h1"));
    EXPECT_EQ(received.value("peerStoreID").toString(), r.value("_id").toString());
    EXPECT_EQ(received.value("briefingAttributes").toMap().value("BriefingStatus").toString(), QStringLiteral("2"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 300000);
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files).size(), 1); // no temporary left
    // The gate key marks a version whose receipt is under way. It has to be free after the end, or
    // a later change of the same version would be ignored.
    EXPECT_FALSE(manager->receiver().isReceiveGateKeySet(OVPeerStoreBriefingReceiver::receiveBriefingGateKey(r)));
}

// The server path of a row becomes a file name on this device. A path that climbs out of the
// folder and an empty one are refused, and the refusal has to clean up like a finished receipt: no
// notification, gate free, workflow gone.
TEST_F(PeerStoreBriefingReading, HostilePackageNamesWriteNothingAndFreeTheGate)
{
    const QString source = appHome().path(QStringLiteral("package.eff"));
    ASSERT_TRUE(FixtureBuilders::writeFile(source, "zip"));
    // The attachment itself exists in the store, so the name is the sole reason for the refusal.
    const std::optional<QVariantMap> token = store->newAttachment(source, {});
    ASSERT_TRUE(token);
    for (const QString &path : {QStringLiteral("../../x"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        ReadingLog log;
        QVariantMap r = row(QStringLiteral("OVH"), path, QStringLiteral("2"));
        r["_id"] = QStringLiteral("hostile");
        r["attachment"] = *token;
        bool posted = false;
        auto observer = OVNotificationCenter::defaultCenter()->addObserver(
            nullptr, OVPeerStoreManager::peerStoreReceiveBriefingPackageNotification(), [&](const OVNotification &) { posted = true; });
        manager->receiver().receiveBriefingPackage(r);
        ASSERT_TRUE(TestWait::until([&] { return log.contains(QStringLiteral("refused the package name")); }, 10000));
        OVNotificationCenter::defaultCenter()->removeObserver(observer);
        EXPECT_FALSE(posted);
        EXPECT_FALSE(manager->receiver().isReceiveGateKeySet(OVPeerStoreBriefingReceiver::receiveBriefingGateKey(r)));
        // The workflow may end a little after the log line, so it is given time; the line below
        // then decides the result.
        TestWait::until([&] { return !manager->receiver().activeBriefingWorkflow(); }, 5000);
        EXPECT_FALSE(manager->receiver().activeBriefingWorkflow());
    }
    // Looks at the place the climbing path would lead to when it is joined to the folder for
    // received briefings.
    EXPECT_FALSE(QFileInfo::exists(QDir(OVPathUtilities::orvantaTmpBriefingsFolderPath()).absoluteFilePath(QStringLiteral("../../x"))));
}

TEST_F(PeerStoreBriefingReading, ABusyDeviceOffersAndTheGateKeepsOneOfferAtATime)
{
    // An active briefing of its own makes the device busy, and then the user is asked first
    // instead of the briefing being taken.
    briefing(QStringLiteral("MINE"), QStringLiteral("P"), QStringLiteral("3"));
    ASSERT_TRUE(main->save());
    const QVariantMap r = row(QStringLiteral("OVO"), QStringLiteral("PO"), QStringLiteral("2"));
    manager->receiver().handlePeerActivatedBriefing(r);
    ASSERT_TRUE(TestWait::until([&] { return alerts.confirmations.size() == 1; }, 5000));
    EXPECT_EQ(alerts.confirmations.first(), QStringLiteral("A briefing nearby was activated"));
    // The first offer is still unanswered and holds the gate for this version, so the same row
    // does not ask a second time.
    manager->receiver().handlePeerActivatedBriefing(r);
    TestWait::processEventsFor(100);
    EXPECT_EQ(alerts.confirmations.size(), 1);

    // Cancel frees the version: the next change offers again.
    alerts.pending(false);
    EXPECT_FALSE(manager->receiver().isReceiveGateKeySet(OVPeerStoreBriefingReceiver::receiveBriefingGateKey(r)));
    manager->receiver().handlePeerActivatedBriefing(r);
    ASSERT_TRUE(TestWait::until([&] { return alerts.confirmations.size() == 2; }, 5000));

    // Accept without an attachment and without a peer: "Briefing not available" at once.
    OVPeerStoreManager::shared()->setConnectedPeersCount(0);
    // The row was never stored and no peer is left to send it, so waiting could bring nothing. The
    // alert comes without the clock being moved, and the gate is free again.
    alerts.pending(true);
    ASSERT_TRUE(TestWait::until([&] { return alerts.alerts.size() == 1; }, 5000));
    EXPECT_TRUE(alerts.alerts.first().startsWith(QStringLiteral("Briefing not available: The briefing package from the other device")));
    EXPECT_FALSE(manager->receiver().isReceiveGateKeySet(OVPeerStoreBriefingReceiver::receiveBriefingGateKey(r)));

    // A row that is not current is never offered.
    manager->receiver().handlePeerActivatedBriefing(row(QStringLiteral("OVO"), QStringLiteral("PX"), QStringLiteral("2"), false));
    TestWait::processEventsFor(100);
    EXPECT_EQ(alerts.confirmations.size(), 2);
}

// A row may arrive before its attachment. The receiver then pauses 1500 ms and reads the row
// again, 24 times in all, which makes 36 seconds of test time before it gives up.
TEST_F(PeerStoreBriefingReading, MissingAttachmentIsReadAgain24TimesOnTheClock)
{
    ReadingLog log;
    const QVariantMap r = row(QStringLiteral("OVW"), QStringLiteral("PW"), QStringLiteral("3"));
    put(r);
    manager->receiver().receiveBriefingPackageUsingLatestPeerStoreRow(r.value("_id").toString(), r);
    // After 23 pauses, at 34.5 s, there is still no alert; the 24th pause brings it.
    for (int i = 0; i < 23; ++i)
        advance(1500);
    EXPECT_TRUE(alerts.alerts.isEmpty());
    advance(1500);
    ASSERT_TRUE(TestWait::until([&] { return alerts.alerts.size() == 1; }, 5000));
    EXPECT_TRUE(alerts.alerts.first().startsWith(QStringLiteral("Briefing not available: The briefing package from the other device")));
    EXPECT_TRUE(log.contains(QStringLiteral("no attachment after re-query _id=OVW-PW")));

    // A row in another state is explained at once, with the other text.
    manager->receiver().receiveBriefingPackageUsingLatestPeerStoreRow(QStringLiteral("none"), row(QStringLiteral("OVW"), QStringLiteral("PZ"), QStringLiteral("1")));
    // No time has to pass here: state "1" is not an active one, so no attachment is expected and
    // the text asks to wait for the syncing instead.
    ASSERT_EQ(alerts.alerts.size(), 2);
    EXPECT_TRUE(alerts.alerts.last().contains(QStringLiteral("Wait until syncing finishes")));

    // A manager that goes while it waits takes its waiting along: no timer is left to fire later.
    manager->receiver().receiveBriefingPackageUsingLatestPeerStoreRow(r.value("_id").toString(), r);
    // The pause timer is a child of the manager, which is what lets it go together with the
    // manager. The QPointer turns null when the timer is deleted, so the test can see that without
    // touching a dead object.
    ASSERT_EQ(manager->findChildren<OVClockTimer *>().size(), 1);
    QPointer<OVClockTimer> pause = manager->findChildren<OVClockTimer *>().first();
    manager->waitForRowTasks(10000);
    manager.reset();
    EXPECT_TRUE(pause.isNull());
    // 45 seconds are more than the 36 a full wait takes, so a timer that had survived would have
    // raised a third alert by now.
    advance(1500 * 30);
    EXPECT_EQ(alerts.alerts.size(), 2);
}

// A receipt can end without a package in two ways, by the timeout and by a Deleted event. After
// both, the workflow has to be gone.
TEST_F(PeerStoreBriefingReading, AFetchThatNeverCompletesTimesOutAfter60SecondsAndADeletedAttachmentFreesTheGate)
{
    ReadingLog log;
    QVariantMap r = row(QStringLiteral("OVT"), QStringLiteral("PT"), QStringLiteral("2"));
    // A token of bytes no device holds.
    r["attachment"] = QVariantMap{{"_attachment", QString(64, QLatin1Char('a'))}, {"len", 10}, {"metadata", QVariantMap()}};
    manager->receiver().receiveBriefingPackage(r);
    ASSERT_TRUE(manager->receiver().activeBriefingWorkflow());
    EXPECT_TRUE(manager->receiver().hasPendingReceiveBriefingPackageTimeout());
    // Progress that lies about the total is ignored.
    OVPeerStoreAttachmentFetchEvent lie;
    // 500 of 10 bytes would be more than the whole, and a total of 0 gives no share at all.
    // Neither event may end the workflow or disturb its timeout.
    lie.downloadedBytes = 500;
    lie.totalBytes = 10;
    manager->receiver().handleAttachmentFetchEvent(lie, r);
    lie.totalBytes = 0;
    manager->receiver().handleAttachmentFetchEvent(lie, r);
    // At 59 s the fetch is still waited for; 2 s later, at 61 s, the limit of 60 s has passed.
    advance(59000);
    EXPECT_TRUE(manager->receiver().activeBriefingWorkflow());
    advance(2000);
    ASSERT_TRUE(TestWait::until([&] { return !manager->receiver().activeBriefingWorkflow(); }, 5000));
    EXPECT_TRUE(log.contains(QStringLiteral("timed out after 60.000000s waiting for attachment")));

    // The same row can be received again after the timeout, which shows that the first attempt
    // left nothing behind that blocks it.
    manager->receiver().receiveBriefingPackage(r);
    ASSERT_TRUE(manager->receiver().activeBriefingWorkflow());
    OVPeerStoreAttachmentFetchEvent deleted;
    deleted.type = OVPeerStoreAttachmentFetchEvent::Type::Deleted;
    manager->receiver().handleAttachmentFetchEvent(deleted, r);
    ASSERT_TRUE(TestWait::until([&] { return !manager->receiver().activeBriefingWorkflow(); }, 5000));
    // The timeout has to be dropped together with the workflow, otherwise it would fire later for
    // a receipt that is already over.
    EXPECT_FALSE(manager->receiver().hasPendingReceiveBriefingPackageTimeout());
    EXPECT_FALSE(manager->receiver().isReceiveGateKeySet(OVPeerStoreBriefingReceiver::receiveBriefingGateKey(r)));
}

// ---- Local changes and the end of a synchronisation ----------------------------------------------------

TEST_F(PeerStoreBriefingReading, OnlyTheEndOfASynchronisationReconciles)
{
    // Switched on before the store manager watches the switch: without a shared key it would
    // switch it back off.
    OVPeerStoreManager::resetShared();
    OVPreferences::sharedInstance()->setPeerStoreEnabled(true);
    // The reset above put a new store manager in place, so the peer count from SetUp is set once
    // more.
    OVPeerStoreManager::shared()->setConnectedPeersCount(1);
    Briefing *active = briefing(QStringLiteral("OVS"), QStringLiteral("PS"), QStringLiteral("3"));
    ASSERT_TRUE(main->save());
    const QString id = active->peerStoreID();
    // A change of the synchronisation state from one number to the next, and whether it should
    // start the reconciliation.
    struct Case
    {
        int from;
        int to;
        bool reconciles;
    };
    // The briefing has no row at first, so a row that appears is the sign that the reconciliation
    // ran. Leaving 2 for 5 starts it, and so does 2 to 4 further down, while 2 to 1 and 1 to 5 do
    // not. The case that writes the row comes last because the row stays.
    for (const Case &c : {Case{1, 5, false}, Case{2, 1, false}, Case{2, 5, true}}) {
        SCOPED_TRACE(QStringLiteral("%1 to %2").arg(c.from).arg(c.to).toStdString());
        manager->syncStateDidChange({{"old", c.from}, {"new", c.to}});
        // A row that should come is waited for; one that should not come gets 200 ms of events and
        // a settled queue to show itself.
        if (c.reconciles) {
            EXPECT_TRUE(TestWait::until([&] { return !storedRow(id).isEmpty(); }, 10000));
        }
        TestWait::processEventsFor(200);
        ASSERT_TRUE(settle());
        EXPECT_EQ(!storedRow(id).isEmpty(), c.reconciles);
    }
    // Without a row, the active briefing was added and stamped with a new change date.
    EXPECT_EQ(active->stateChangeDate(), now);

    // A later row applies; an older one makes the local values go out.
    QVariantMap later = row(QStringLiteral("OVS"), QStringLiteral("PS"), QStringLiteral("1"));
    // The reconciliation has just stamped the briefing with 08:00. The default row date of 07:00
    // would now be older than the local change, so the row needs 09:00 to win.
    later["stateChangedDate"] = QStringLiteral("2024-03-05 09:00:00");
    put(later);
    manager->syncStateDidChange({{"old", 2}, {"new", 4}});
    ASSERT_TRUE(TestWait::until([&] {
        return active->state() == BriefingState::Ready;
    }, 10000));
}

// Local edits are reported through the fetched results delegate. Whether one reaches the
// collection depends on the briefing's out-of-sync mark, on its state when it is deleted and on
// whether a synchronisation is running.
TEST_F(PeerStoreBriefingReading, LocalChangesReachTheCollectionOnlyWhenTheyShould)
{
    // The new store manager comes before the preference is switched on, in the same order as in
    // the test before.
    OVPeerStoreManager::resetShared();
    OVPreferences::sharedInstance()->setPeerStoreEnabled(true);
    OVPeerStoreManager::shared()->setConnectedPeersCount(1);
    Briefing *changed = briefing(QStringLiteral("OVU"), QStringLiteral("PU"), QStringLiteral("1"));
    Briefing *outOfSync = briefing(QStringLiteral("OVX"), QStringLiteral("PX"), QStringLiteral("1"));
    // A briefing marked this way is behind a newer version elsewhere, so its own values must not
    // go out.
    outOfSync->setPeerStoreOutOfSync(true);
    Briefing *archived = briefing(QStringLiteral("OVA"), QStringLiteral("PA"), QStringLiteral("7"));
    Briefing *recent = briefing(QStringLiteral("OVB"), QStringLiteral("PB"), QStringLiteral("1"));
    ASSERT_TRUE(main->save());
    // The two briefings to be deleted need rows first, or a removed row could not be told from one
    // that never existed.
    for (Briefing *b : {archived, recent})
        put(row(b->ovID(), b->serverPath(), briefingStateText(b->state())));
    using Change = OVFetchedResultsControllerDelegate;
    manager->controllerDidChangeObject(nullptr, changed, {}, Change::Update, {});
    manager->controllerDidChangeObject(nullptr, outOfSync, {}, Change::Update, {});
    manager->controllerDidChangeObject(nullptr, changed, {}, Change::Move, {});
    manager->controllerDidChangeObject(nullptr, archived, {}, Change::Delete, {});
    manager->controllerDidChangeObject(nullptr, recent, {}, Change::Delete, {});
    ASSERT_TRUE(settle());
    EXPECT_FALSE(storedRow(changed->peerStoreID()).isEmpty());
    EXPECT_TRUE(storedRow(outOfSync->peerStoreID()).isEmpty());
    EXPECT_TRUE(storedRow(archived->peerStoreID()).isEmpty()); // archived current: its row goes
    // Deleting a recent briefing here leaves its row for the other devices.
    EXPECT_FALSE(storedRow(recent->peerStoreID()).isEmpty());

    // While a synchronisation runs, and with the store switched off, nothing is sent.
    Briefing *later = briefing(QStringLiteral("OVL"), QStringLiteral("PL"), QStringLiteral("1"));
    ASSERT_TRUE(main->save());
    // Entering state 2 on the shared store manager is what holds the update back; the briefing
    // itself is an ordinary one like `changed`, whose update was written.
    OVPeerStoreManager::shared()->syncStateDidChange({{"old", 1}, {"new", 2}});
    manager->controllerDidChangeObject(nullptr, later, {}, Change::Update, {});
    ASSERT_TRUE(settle());
    EXPECT_TRUE(storedRow(later->peerStoreID()).isEmpty());
}

TEST_F(PeerStoreBriefingReading, AnInsertedBriefingTakesTheStateOfItsRowByThisDevicesMasterRule)
{
    // The row's active or finished state is the writer's; here it is the master's only where the
    // master is signed in.
    Briefing *b = briefing(QStringLiteral("OVI"), QStringLiteral("PI"), QStringLiteral("1"));
    ASSERT_TRUE(main->save());
    put(row(QStringLiteral("OVI"), QStringLiteral("PI"), QStringLiteral("5")));
    // Hands over the row's id and the object's id; the row stored above is looked up and its state
    // translated for this device. A finalized "5" becomes a closed copy here because the
    // description is not the master's.
    manager->handleInsertedBriefing(b->peerStoreID(), b->objectID());
    ASSERT_TRUE(settle());
    EXPECT_EQ(b->state(), BriefingState::ClosedCopy);

    BriefingDescription *mine = BriefingDescription::insertNewObjectInContext(main);
    mine->setOvID(QStringLiteral("OVM"));
    // With isMaster set, the row's "3" becomes the master's active state, the counterpart of the
    // case above.
    mine->setIsMaster(true);
    Briefing *master = briefing(QStringLiteral("OVM"), QStringLiteral("PM"), QStringLiteral("1"), mine, true);
    ASSERT_TRUE(main->save());
    put(row(QStringLiteral("OVM"), QStringLiteral("PM"), QStringLiteral("3")));
    manager->handleInsertedBriefing(master->peerStoreID(), master->objectID());
    ASSERT_TRUE(settle());
    EXPECT_EQ(master->state(), BriefingState::ActiveMaster);

    Briefing *hostile = briefing(QStringLiteral("OVJ"), QStringLiteral("PJ"), QStringLiteral("1"));
    ASSERT_TRUE(main->save());
    put(row(QStringLiteral("OVJ"), QStringLiteral("PJ"), QStringLiteral("9")));
    manager->handleInsertedBriefing(hostile->peerStoreID(), hostile->objectID());
    ASSERT_TRUE(settle());
    // The unknown state "9" is not applied, so the briefing keeps the state it was inserted with.
    EXPECT_EQ(hostile->state(), BriefingState::Ready);
}

// ---- Form data between versions -------------------------------------------------------------------------

TEST_F(PeerStoreBriefingReading, FormDataOfThePreviousVersionSeedsTheNewVersion)
{
    // One description joins the two versions into one flight. "NEW" is its current briefing and
    // "OLD" the archived one whose form data is to be carried over.
    BriefingDescription *description = BriefingDescription::insertNewObjectInContext(main);
    description->setOvID(QStringLiteral("OVF"));
    Briefing *previous = briefing(QStringLiteral("OVF"), QStringLiteral("OLD"), QStringLiteral("7"), description, false);
    Briefing *current = briefing(QStringLiteral("OVF"), QStringLiteral("NEW"), QStringLiteral("3"), description, true);
    ArincTopic *topic = ArincTopic::insertNewObjectInContext(main);
    topic->setName(QStringLiteral("Forms"));
    QHash<Briefing *, ArincSubFolder *> folders;
    for (Briefing *owner : {previous, current}) {
        ArincEFF *eff = ArincEFF::insertNewObjectInContext(main);
        // The links between briefing, EFF, folder and documents are set by hand, so that the
        // documents of a briefing can be reached through its EFF.
        owner->setArincEFF(eff);
        eff->setBriefing_(owner);
        ArincSubFolder *folder = ArincSubFolder::insertNewObjectInContext(main);
        folder->setEff_(eff);
        folders.insert(owner, folder);
    }
    const auto document = [&](Briefing *owner, const QString &id, const QString &file, const QString &type) {
        ArincDocument *d = ArincDocument::insertNewObjectInContext(main);
        d->setId(id);
        d->setFile(file);
        d->setType(type);
        d->setTopic(topic);
        d->setSubFolder(folders.value(owner));
        folders.value(owner)->addDocumentsObject(d);
        return d;
    };
    // The older load sheet has another type than the new one, and its data is carried over all the
    // same: the type of the earlier document does not stand in the way.
    document(previous, QStringLiteral("1"), QStringLiteral("loadsheet.xml"), QStringLiteral("application/pdf"));
    document(previous, QStringLiteral("2"), QStringLiteral("notoc.xml"), QStringLiteral("text/xml"));
    ArincDocument *loadsheet = document(current, QStringLiteral("1"), QStringLiteral("loadsheet.xml"), QStringLiteral("text/xml"));
    ArincDocument *notoc = document(current, QStringLiteral("2"), QStringLiteral("notoc.xml"), QStringLiteral("text/xml"));
    // Has no counterpart in the old version, so no row may be made for it.
    document(current, QStringLiteral("3"), QStringLiteral("alone.xml"), QStringLiteral("text/xml"));
    ASSERT_TRUE(main->save());
    const QString xml = QStringLiteral("OrvantaArincDocumentsXML");
    // A form row's key joins document id, server path, topic and file name: "1", "OLD", "Forms"
    // and "loadsheet.xml" give "1OLDFormsloadsheet.xml". The version is part of the key, which is
    // why the data has to be copied for the new version.
    put({{"_id", "1OLDFormsloadsheet.xml"}, {"peerStoreID", "x"}, {"briefingPeerStoreID", "OVF-OLD"}, {"fileName", "f"},
         {"templateFileName", "t"}, {"fuel", "12000"}},
        xml);
    put({{"_id", "2OLDFormsnotoc.xml"}, {"fileName", "g"}, {"dg", "none"}}, xml);
    // The new version already has a row for this form. Its "kept" must survive, as carrying over
    // fills gaps and does not overwrite what was entered.
    put({{"_id", "2NEWFormsnotoc.xml"}, {"dg", "kept"}}, xml);

    manager->updateFormDataValuesToBriefing(current);
    ASSERT_TRUE(settle());
    const QVariantMap created = storedRow(OVPeerStoreBriefingManager::formDataRowKey(current, loadsheet), xml);
    EXPECT_EQ(created.value("fuel").toString(), QStringLiteral("12000"));
    EXPECT_EQ(created.value("fileName").toString(), QStringLiteral("f"));
    EXPECT_EQ(created.value("templateFileName").toString(), QStringLiteral("t"));
    // The form's values are copied, but the link to the briefing is written anew for the new
    // version, and the old row's peerStoreID is left out.
    EXPECT_EQ(created.value("briefingPeerStoreID").toString(), current->peerStoreID());
    EXPECT_FALSE(created.contains("peerStoreID"));
    EXPECT_EQ(storedRow(OVPeerStoreBriefingManager::formDataRowKey(current, notoc), xml).value("dg").toString(), QStringLiteral("kept"));
    EXPECT_TRUE(storedRow(QStringLiteral("3NEWFormsalone.xml"), xml).isEmpty());

    // A version that is not the current one carries nothing.
    store->execute(QStringLiteral("DELETE FROM OrvantaArincDocumentsXML WHERE _id = :id"), {{"id", "1NEWFormsloadsheet.xml"}});
    // The carried row was deleted just before, so it would show if this call made it again.
    manager->updateFormDataValuesToBriefing(previous);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(storedRow(QStringLiteral("1NEWFormsloadsheet.xml"), xml).isEmpty());
}

} // namespace
