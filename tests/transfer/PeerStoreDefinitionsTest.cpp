// The briefing definitions collection: row identities, rows written from definitions with their
// package, change reports, the comparison when a synchronisation run ends, and rows applied to
// definitions (a package hash from a row never names a file outside the briefings folder).

#include "briefings/BriefingStoreFixture.h"

#include "core/OVDateFormatter.h"
#include "core/OVPathUtilities.h"
#include "model/BriefingDefinition.h"
#include "model/OVPersistency.h"
#include "platform/peerstore/OVPeerStore.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "store/definitions/OVPeerStoreBriefingDefinitionManager.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>

namespace {

// Reads the same text form that rows hold, such as 2024-03-05 10:00:00, so a definition's date and
// a row's date in a test can be set against each other by eye.
QDateTime definitionsDate(const char *text) { return OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(QString::fromLatin1(text)); }

} // namespace

// One store in a folder of the test's own, with no synchronisation started on it. The tests play
// the other device by writing rows with insertRow, and play the course of a run by handing state
// changes to the manager themselves.
class PeerStoreDefinitionsTest : public BriefingStoreFixture
{
protected:
    void SetUp() override
    {
        BriefingStoreFixture::SetUp();
        OVPersistency::sharedPersistency()->setPersistentStoreCoordinator(coordinator);
        OVPersistency::sharedPersistency()->setManagedObjectContext(context.get());
        OVPreferences::sharedInstance()->setPeerStoreEnabled(true);
        OVPeerStore::Configuration configuration;
        configuration.appID = QStringLiteral("orvanta-test-app");
        configuration.sharedKey = "crew-shared-key";
        configuration.deviceName = QStringLiteral("A");
        configuration.folder = appHome().path(QStringLiteral("store"));
        OVError error;
        store = OVPeerStore::open(configuration, &error);
        // A fatal failure here leaves SetUp before the manager is built, so no manager is made on
        // a null store, and the test body does not run.
        ASSERT_TRUE(store) << error.description().toStdString();
        manager = std::make_unique<OVPeerStoreBriefingDefinitionManager>(store.get());
    }
    void TearDown() override
    {
        // The manager was built on a raw pointer to the store, so it goes first. The shared
        // persistency lets go of the context before the base fixture takes its own things down.
        manager.reset();
        store.reset();
        OVPersistency::sharedPersistency()->setManagedObjectContext(nullptr);
        BriefingStoreFixture::TearDown();
    }

    // Makes a definition with version V7 and a real package file named after the hash: HASH1 gives
    // HASH1.zip in the briefings folder, holding "PK package of HASH1". The object belongs to the
    // context and is not saved here; a test that needs it saved does so itself. The peer store
    // identity is left unset too.
    BriefingDefinition *definition(const QString &ovID, const QString &hash, const char *modified)
    {
        BriefingDefinition *d = BriefingDefinition::insertNewObjectInContext(context.get());
        d->setOvID(ovID);
        d->setVersionGuid(QStringLiteral("V7"));
        d->setPackageHash(hash);
        d->setDisplayName(QStringLiteral("Standard"));
        d->setModificationDate(definitionsDate(modified));
        const QString package = QDir(OVPathUtilities::orvantaBriefingsFolderPath()).filePath(hash + QStringLiteral(".zip"));
        QDir().mkpath(OVPathUtilities::orvantaBriefingsFolderPath());
        QFile file(package);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK package of " + hash.toUtf8());
        file.close();
        d->setLocalURL_(package);
        return d;
    }
    // Gives nothing both when there is no such row and when the statement fails.
    std::optional<QVariantMap> row(const QString &id)
    {
        if (auto result = store->execute(QStringLiteral("SELECT * FROM OrvantaBriefingDefinitions WHERE _id = :id"), {{"id", id}}))
            if (!result->items.isEmpty())
                return result->items.first().value();
        return std::nullopt;
    }
    void insertRow(const QVariantMap &r)
    {
        // The merge keeps fields the new document does not name, so a test can change one value of
        // a row and rely on the rest, such as its modificationDate. A failure here ends only this
        // helper; the test runs on.
        ASSERT_TRUE(store->execute(QStringLiteral("INSERT INTO OrvantaBriefingDefinitions DOCUMENTS (:doc) ON ID CONFLICT DO MERGE"), {{"doc", r}}));
    }
    void waitFor(const std::function<void(std::function<void()>)> &work)
    {
        bool done = false;
        work([&] { done = true; });
        EXPECT_TRUE(TestWait::until([&] { return done; }, 5000));
    }
    // Connects before the state change, so a signal sent during the call is caught as well. False
    // means that no comparison finished within 2 seconds, so each expected false costs that full
    // wait.
    bool reconcile(int oldState, int newState)
    {
        bool finished = false;
        auto connection = QObject::connect(manager.get(), &OVPeerStoreBriefingDefinitionManager::reconciliationFinished, [&] { finished = true; });
        manager->syncStateDidChange({{"old", oldState}, {"new", newState}});
        const bool ran = TestWait::until([&] { return finished; }, 2000);
        QObject::disconnect(connection);
        return ran;
    }

    std::unique_ptr<OVPeerStore> store;
    std::unique_ptr<OVPeerStoreBriefingDefinitionManager> manager;
};

TEST_F(PeerStoreDefinitionsTest, IdentitiesAndTheAddedRow)
{
    // The identity is the ovID, a hyphen and the version. Without a version the hyphen stays,
    // which gives "D1-".
    BriefingDefinition *d = definition(QStringLiteral("D1"), QStringLiteral("HASH1"), "2024-03-05 10:00:00");
    d->setVersionGuid(QString());
    OVPeerStoreBriefingDefinitionManager::ensurePeerStoreID(d);
    EXPECT_EQ(d->peerStoreID(), QStringLiteral("D1-"));
    d->setPeerStoreID(QString());
    d->setVersionGuid(QStringLiteral("V7"));
    OVPeerStoreBriefingDefinitionManager::ensurePeerStoreID(d);
    EXPECT_EQ(d->peerStoreID(), QStringLiteral("D1-V7"));
    // An identity that is already set is kept: moving to V8 leaves D1-V7, so the definition stays
    // tied to the row it already has.
    d->setVersionGuid(QStringLiteral("V8"));
    OVPeerStoreBriefingDefinitionManager::ensurePeerStoreID(d);
    EXPECT_EQ(d->peerStoreID(), QStringLiteral("D1-V7"));

    d->setVersionGuid(QString());
    d->setServerPath(QString());
    d->setCreationDate(definitionsDate("2024-03-01 08:00:00"));
    // With no modification date the row takes the creation date instead, here 2024-03-01 08:00:00.
    // The row is still written under D1-V7 although the version is empty by now.
    d->setModificationDate(QDateTime());
    waitFor([&](auto done) { manager->addPeerStore(d, done); });
    auto added = row(QStringLiteral("D1-V7"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->value("versionGuid"), QVariant(QString(QLatin1String(""))));
    EXPECT_TRUE(added->value("serverPath").isNull());
    EXPECT_EQ(added->value("modificationDate").toString(), QStringLiteral("2024-03-01 08:00:00"));
    EXPECT_FALSE(added->contains(QStringLiteral("attachment")));

    // The confinement helper guards the package hash.
    d->setPackageHash(QStringLiteral("../x"));
    EXPECT_EQ(OVPeerStoreBriefingDefinitionManager::packageFilePath(d), QString());
}

TEST_F(PeerStoreDefinitionsTest, ANewerDefinitionSendsItsPackageEqualDatesApplyTheRow)
{
    BriefingDefinition *d = definition(QStringLiteral("D1"), QStringLiteral("HASH1"), "2024-03-05 10:00:00");
    OVPeerStoreBriefingDefinitionManager::ensurePeerStoreID(d);
    ASSERT_TRUE(context->save());

    // No row: the update adds it, without the package.
    waitFor([&](auto done) { manager->updateBriefingDefinitionValuesInPeerStoreWith(d, done); });
    ASSERT_TRUE(row(QStringLiteral("D1-V7")));
    EXPECT_FALSE(row(QStringLiteral("D1-V7"))->contains(QStringLiteral("attachment")));

    // The row is older: the end of a run sends the definition with its package.
    insertRow({{"_id", "D1-V7"}, {"modificationDate", "2024-03-04 10:00:00"}, {"creationDate", ""}});
    // Entering state 2 starts no comparison, and neither does falling back from 2 to 1. Going from
    // 2 to 5, and later from 2 to 6, does.
    EXPECT_FALSE(reconcile(1, 2));
    EXPECT_FALSE(reconcile(2, 1));
    EXPECT_TRUE(reconcile(2, 5));
    // The upload may land after the comparison reports its end, so the row is polled. The
    // definition's 5 March beats the row's 4 March, and the row then carries the later date.
    EXPECT_TRUE(TestWait::until([&] { return row(QStringLiteral("D1-V7"))->contains(QStringLiteral("attachment")); }, 5000));
    EXPECT_EQ(row(QStringLiteral("D1-V7"))->value("modificationDate").toString(), QStringLiteral("2024-03-05 10:00:00"));

    // Equal dates: the row's values are applied; empty texts keep the local ones, a hash that is
    // not a plain name is not taken.
    TestLogCapture log;
    insertRow({{"_id", "D1-V7"}, {"displayName", "Renamed"}, {"serverPath", ""}, {"packageHash", "../../etc/x"}, {"versionGuid", "V9"}});
    // Gives the definition a path of its own, so that the empty serverPath in the row has
    // something it could wrongly replace. The row names no date and keeps 2024-03-05 10:00:00 from
    // the last upload, equal to the definition's.
    d->setServerPath(QStringLiteral("defs/d1.zip"));
    ASSERT_TRUE(context->save());
    EXPECT_TRUE(reconcile(2, 6));
    EXPECT_EQ(d->displayName(), QStringLiteral("Renamed"));
    EXPECT_EQ(d->serverPath(), QStringLiteral("defs/d1.zip"));
    EXPECT_EQ(d->packageHash(), QStringLiteral("HASH1"));
    EXPECT_EQ(d->versionGuid(), QStringLiteral("V9"));
    EXPECT_TRUE(log.contains(QStringLiteral("not a plain name")));

    // A definition without a package file sends nothing.
    BriefingDefinition *bare = definition(QStringLiteral("D2"), QStringLiteral("HASH2"), "2024-03-05 10:00:00");
    // The hash and the local path stay set and only the file is gone. With the file there, an
    // update without a row would add one, as D1 showed above.
    QFile::remove(bare->localURL_());
    OVPeerStoreBriefingDefinitionManager::ensurePeerStoreID(bare);
    waitFor([&](auto done) { manager->updateBriefingDefinitionValuesInPeerStoreWith(bare, done); });
    EXPECT_FALSE(row(QStringLiteral("D2-V7")));
}

TEST_F(PeerStoreDefinitionsTest, ChangeReportsOutsideARun)
{
    // From here on the manager reacts to saves of the context; the tests above called it directly.
    manager->setupFetchedResultsController();
    // A row already there: the new definition takes its values.
    insertRow({{"_id", "D3-V7"}, {"displayName", "From the crew"}, {"modificationDate", "2024-01-01 00:00:00"}});
    bool handled = false;
    auto connection = QObject::connect(manager.get(), &OVPeerStoreBriefingDefinitionManager::changeHandled, [&] { handled = true; });
    // The identity is not set here; D3 with V7 leads the manager to the waiting row D3-V7. That
    // row's date is two months older than the definition's, yet its name is taken, so dates do not
    // decide for a new definition.
    BriefingDefinition *d = definition(QStringLiteral("D3"), QStringLiteral("HASH3"), "2024-03-05 10:00:00");
    ASSERT_TRUE(context->save());
    EXPECT_TRUE(TestWait::until([&] { return handled; }, 5000));
    EXPECT_EQ(d->displayName(), QStringLiteral("From the crew"));

    // During a run nothing is sent.
    OVPeerStoreManager::shared()->syncStateDidChange({{"old", 0}, {"new", 2}});
    BriefingDefinition *during = definition(QStringLiteral("D4"), QStringLiteral("HASH4"), "2024-03-05 10:00:00");
    ASSERT_TRUE(context->save());
    // Gives a row sent by mistake time to show up before its absence is checked.
    TestWait::processEventsFor(200);
    EXPECT_FALSE(row(QStringLiteral("D4-V7")));
    // The run state lives in the shared manager, which outlives this test, and the deletion below
    // has to happen outside a run to be handled.
    OVPeerStoreManager::shared()->syncStateDidChange({{"old", 3}, {"new", 0}});

    // A deleted definition's row leaves this device's copy.
    handled = false;
    context->deleteObject(d);
    ASSERT_TRUE(context->save());
    EXPECT_TRUE(TestWait::until([&] { return handled && !row(QStringLiteral("D3-V7")); }, 5000));
    // The lambda writes to a local variable while the manager lives until TearDown, so the
    // connection has to end inside the test.
    QObject::disconnect(connection);
    Q_UNUSED(during);
}
