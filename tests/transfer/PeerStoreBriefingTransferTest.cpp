// Briefing transfers through the store, in this process: the store manager's transfer manager on
// one side and, on the other, a second store instance driven by hand like the other device would
// write its rows (and like a device that writes what it likes).
#include "TransferPeerProcess.h"
#include "TransferTestSupport.h"
#include "peerstore/PeerStoreTestSupport.h"

#include "briefings/model/BriefingPackage.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "shell/OVAppRoot.h"
#include "store/OVPeerStoreManager.h"
#include "store/screens/OVPeerStoreTransferHooks.h"
#include "store/transfers/OVPeerStoreBriefingTransferManager.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"
#include "transfer/devices/OVBriefingBasicCommunication.h"
#include "transfer/devices/OVBriefingTransferHandler.h"
#include "ui/OVActivityIndicatorView.h"

#include <QDir>
#include <QDirIterator>
#include <csignal>
#include <sys/types.h>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Subscription, observer and direct reads share this one statement, so they cover the same rows.
const QString transferSelect = QStringLiteral("SELECT * FROM OrvantaBriefingTransfers");
// Merging on a known _id replaces just the fields given and keeps the rest. That is why a test can
// write _id and status alone and still find the package and the properties in the row.
const QString transferInsert = QStringLiteral("INSERT INTO OrvantaBriefingTransfers DOCUMENTS (:doc)\nON ID CONFLICT DO MERGE");

// Returns the text the user would see: the active workflow is asked first, then the closing one,
// because a successful transfer is no longer the active workflow while its message still shows.
// Without an indicator the text is empty, so a check that some text is absent also passes when
// there is no overlay.
QString storeTransferOverlay(OVPeerStoreBriefingTransferManager *manager)
{
    for (OVBriefingWorkflow *workflow : {manager->activeBriefingWorkflow(), manager->closingWorkflow()})
        if (workflow && workflow->activityIndicator())
            return workflow->activityIndicator()->loadingLabel()->text();
    return QString();
}

} // namespace

// This device is the shared store manager with its transfer manager; the other device is a bare
// store without a transfer manager, whose replies the tests write by hand. SetUp prepares
// configuration and user, startBoth() connects the two, and time on the application's clock stands
// still unless advance() moves it.
class PeerStoreBriefingTransfer : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        m_nowMs = QDateTime::currentMSecsSinceEpoch();
        // The clock now reads m_nowMs, so delays measured on it pass when a test says so and not
        // while it waits for the network.
        OVClock::setTimeSource([this] { return QDateTime::fromMSecsSinceEpoch(m_nowMs.load(), Qt::UTC); });
        ports = PeerStoreTestSupport::freeUdpPorts(2);
        const QString folder = appHome().path(QStringLiteral("storeA"));
        const QList<quint16> all = ports;
        const quint16 own = ports.at(0);
        // The provider is kept beyond SetUp, so folder, port and port list are captured by value.
        // The application identifier and the key are handed in by the caller; the preferences set
        // below supply this device's.
        OVPeerStoreManager::setConfigurationProvider([folder, own, all](const QString &appID, const QByteArray &key) {
            return PeerStoreTestSupport::configuration(folder, QStringLiteral("Alpha iPad"), own, all, key, appID);
        });
        OVAppRoot::fillSeams(OVAppRoot::SeamsOf::store);
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setSignedInUser(QStringLiteral("pilot.one"));
        preferences->setString(QStringLiteral("orvanta-test-app"), QStringLiteral("peerStoreAppID"));
        preferences->setString(QStringLiteral("crew-shared-key"), QStringLiteral("peerStoreSharedKey"));
        main = OVPersistency::sharedPersistency()->managedObjectContext();
    }
    void TearDown() override
    {
        // The other device closes first, then this device's manager, and after that the
        // process-wide hooks, makers and provider it used. The clock's source captures this
        // fixture and must be removed before the fixture is destroyed.
        other.reset();
        OVPeerStoreManager::resetShared();
        OVPeerStoreManager::setHooks(nullptr);
        OVPeerStoreCollectionMakers::shared() = {};
        OVPeerStoreManager::setConfigurationProvider({});
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }

    // This device's store with its transfer manager, and the other device that sees it.
    void startBoth()
    {
        // The store has to be enabled before start(). The transfer manager appears some time later
        // and belongs to the store manager, so the fixture keeps a plain pointer that is valid
        // until resetShared().
        OVPreferences::sharedInstance()->setPeerStoreEnabled(true);
        OVPeerStoreManager::shared()->start();
        ASSERT_TRUE(TestWait::until([] { return OVPeerStoreBriefingTransferManager::current() != nullptr; }, 10000));
        manager = OVPeerStoreBriefingTransferManager::current();
        OVError error;
        other = OVPeerStore::open(PeerStoreTestSupport::configuration(appHome().path(QStringLiteral("storeB")), QStringLiteral("Bravo iPad"),
                                                                      ports.at(1), ports),
                                  &error);
        ASSERT_TRUE(other) << error.description().toStdString();
        ASSERT_TRUE(other->startSync(&error));
        otherSubscription = other->registerSubscription(transferSelect);
        // Sending without a picker depends on there being exactly one peer, so no test goes on
        // before that peer is seen. The key comparison shows that it is the other store and not
        // some further device.
        ASSERT_TRUE(TestWait::until([this] { return manager->peerStorePeers().size() == 1; }, 20000));
        ASSERT_EQ(manager->peerStorePeers().first().peerKey, other->peerKey());
    }
    void advance(qint64 ms)
    {
        // The time is raised before the change is announced, since whoever is told reads the clock
        // again. Events then run once, so that work which fell due gets a turn; effects on the
        // other device still have to be waited for.
        m_nowMs += ms;
        OVClock::timeDidChange();
        QCoreApplication::processEvents();
    }

    // Rows as the other device sees them.
    QVariantMap otherRow(const QString &id)
    {
        // Reads the other store's own copy, which lags behind this device until the change has
        // been synchronised. A missing row and a failed query both give an empty map, and tests
        // take an empty map as "deleted".
        const auto result = other->execute(transferSelect);
        if (result)
            for (const OVPeerStoreQueryResultItem &item : result->items)
                if (item.documentID() == id)
                    return item.value();
        return {};
    }
    bool waitForOtherStatus(const QString &id, const QString &status, int timeoutMs = 20000)
    {
        // The status is compared at intervals, so one that is soon replaced can be missed. Wait
        // for a status that stays, such as "declined", rather than for an "accepted" that is about
        // to be followed by another.
        return TestWait::until([&] { return otherRow(id).value(QStringLiteral("status")).toString() == status; }, timeoutMs);
    }
    void otherWrites(const QVariantMap &fields)
    {
        // The fields must include _id: a known one changes that row, a new one adds a row.
        OVError error;
        ASSERT_TRUE(other->execute(transferInsert, {{QStringLiteral("doc"), fields}}, &error)) << error.description().toStdString();
    }

    QByteArray package(const QString &tag)
    {
        // The counter gives each package its own scratch folder: p1, p2 and so on. The tag goes
        // into metar.txt, so packages with different tags differ in content and hash.
        const QByteArray data = transferBriefingPackage(scratch.filePath(QStringLiteral("p%1").arg(++packages)),
                                                        {{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("metar.txt")})},
                                                         {QStringLiteral("metar.txt"), "EDDF " + tag.toUtf8()}});
        EXPECT_FALSE(data.isEmpty());
        return data;
    }
    // An active briefing of this device, made the way a received one is.
    Briefing *activeBriefing(const QString &ovID)
    {
        // The handler outlives its receipt, which ends on a worker after the briefing is saved.
        std::atomic_bool ended{false};
        // A direct connection runs the lambda on the thread that ends the receipt, which may be a
        // worker, hence the atomic flag.
        QObject::connect(&seeder, &OVBriefingTransferHandler::receiptDidEnd, &seeder, [&ended] { ended = true; }, Qt::DirectConnection);
        // The master named here is the user signed in by SetUp and the status is "2", so the
        // briefing becomes this device's active one.
        seeder.receiveBriefingData(package(ovID), {{"BriefingServerGuid", ovID}, {"BriefingStatus", "2"}, {"MasterUserName", "pilot.one"},
                                                  {"DeviceName", "ground"}, {"DisplayName", "FRA-JFK"}, {"Comment", "crew"},
                                                  {"SourceFileName", "DAXYZ_XY1_F240305.zip"}});
        EXPECT_TRUE(TestWait::until([&] { return ended.load(); }, 20000));
        // The flag is local while the handler lives as long as the fixture; a connection left
        // behind would write to a variable that no longer exists.
        QObject::disconnect(&seeder, &OVBriefingTransferHandler::receiptDidEnd, nullptr, nullptr);
        // The end of the receipt and the briefing's presence in the main context are waited for
        // separately. Exactly one is expected, so the identifier must be new to the test. If none
        // came, the result is null, which callers check.
        EXPECT_TRUE(TestWait::until([&] { return transferBriefingsOf(ovID, main).size() == 1; }, 20000));
        return transferBriefingsOf(ovID, main).value(0);
    }
    // A row the other device offers to this one, with the package as attachment.
    QVariantMap offer(const QString &id, const QByteArray &data, const QVariant &properties)
    {
        // The attachment is made in the other store, which then holds the bytes and can serve
        // them. The row itself is only returned: a test may damage or redirect it before passing
        // it to otherWrites().
        const QString path = scratch.filePath(id + QStringLiteral(".zip"));
        EXPECT_TRUE(FixtureBuilders::writeFile(path, data));
        OVError error;
        const auto token = other->newAttachment(path, {{QStringLiteral("receivedFrom"), QStringLiteral("Bravo iPad")}}, &error);
        EXPECT_TRUE(token) << error.description().toStdString();
        // Sender and receiver are peer keys, and this device's key is empty without a running
        // store, so startBoth() has to come before this. "pending" is the status that asks the
        // receiver to act.
        return {{QStringLiteral("_id"), id},
                {QStringLiteral("senderID"), other->peerKey()},
                {QStringLiteral("receiverID"), OVPeerStoreBriefingTransferManager::localPeerKey()},
                {QStringLiteral("status"), QStringLiteral("pending")},
                {QStringLiteral("timestamp"), QStringLiteral("1766000000.5")},
                {QStringLiteral("briefingData"), token.value_or(QVariantMap())},
                {QStringLiteral("briefingProperties"), properties}};
    }
    static QVariantMap properties(const QString &ovID, const QByteArray &data, const QString &fileName = QStringLiteral("DAXYZ_XY1.zip"))
    {
        // The version hash is the MD5 of the package in hexadecimal. The same bytes must be
        // offered as the attachment, since the import refuses a package that does not match its
        // announced hash.
        return {{QStringLiteral("BriefingServerGuid"), ovID},
                {QStringLiteral("BriefingStatus"), QStringLiteral("2")},
                {QStringLiteral("DisplayName"), QStringLiteral("FRA-JFK")},
                {QStringLiteral("BriefingVersionHash"), QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex())},
                {QStringLiteral("SourceFileName"), fileName}};
    }
    // Every file below the app home, for checking that nothing landed outside its folder.
    QStringList filesUnderHome() const
    {
        QStringList files;
        QDirIterator it(homePath(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    // Atomic, because the clock's source may be read from another thread while the test advances
    // it.
    std::atomic<qint64> m_nowMs{0};
    QList<quint16> ports;
    OVManagedObjectContext *main = nullptr;
    // Not owned: it belongs to the shared store manager and is null until startBoth() or the test
    // sets it.
    OVPeerStoreBriefingTransferManager *manager = nullptr;
    std::unique_ptr<OVPeerStore> other;
    // Held for the whole test, so that the other device goes on receiving transfer rows.
    std::shared_ptr<OVPeerStoreHandle> otherSubscription;
    QTemporaryDir scratch;
    int packages = 0;
    OVBriefingTransferHandler seeder;
};

TEST(PeerStoreBriefingTransferValues, PercentageAndTimestampText)
{
    // 29 of 100 guards against rounding: 0.29 * 100 is slightly below 29 in floating point, and
    // cutting it off would give 28. 1 of 3 gives 33, 500 of 400 stops at 100, and a total of 0
    // gives no percentage instead of a division by zero.
    const struct { qint64 downloaded, total; std::optional<int> percent; } percentages[] = {
        {300, 400, 75}, {0, 400, 0}, {400, 400, 100}, {1, 3, 33}, {29, 100, 29}, {500, 400, 100}, {10, 0, std::nullopt}};
    for (const auto &c : percentages)
        EXPECT_EQ(OVPeerStoreBriefingTransferManager::receivingPercentage(c.downloaded, c.total), c.percent) << c.downloaded << "/" << c.total;

    // The text must give back the very same double, so the comparison is exact. Whole seconds
    // still need a decimal point, and a large value must not turn into exponent form; 1.5e9 + 1/3
    // needs nearly all the digits a double has.
    for (const double seconds : {1766044052.123456, 1766044052.0, 0.1, 1766044052.999999, 1.5e9 + 1.0 / 3.0}) {
        const QString text = OVPeerStoreBriefingTransferManager::timestampText(seconds);
        EXPECT_TRUE(text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) << text.toStdString();
        bool ok = false;
        EXPECT_EQ(text.toDouble(&ok), seconds) << text.toStdString();
        EXPECT_TRUE(ok);
    }
    // Digits that are not needed are left off: no zeros follow .25.
    EXPECT_EQ(OVPeerStoreBriefingTransferManager::timestampText(1766044052.25), QStringLiteral("1766044052.25"));
}

TEST_F(PeerStoreBriefingTransfer, ConflictTestTakesOnlyTheSameOrNoActiveBriefing)
{
    // Inserted into the main context without a save, which is enough for the conflict test to find
    // it there.
    const auto briefing = [this](const QString &ovID, const QString &state) {
        Briefing *b = Briefing::insertNewObjectInContext(main);
        b->setOvID(ovID);
        b->setState(briefingStateFromText(state));
        return b;
    };
    // Without a value the properties are an empty map, which is how a row that names no briefing
    // looks.
    const auto row = [](const std::optional<QString> &guid) {
        QVariantMap properties;
        if (guid)
            properties.insert(QStringLiteral("BriefingServerGuid"), *guid);
        return QVariantMap{{QStringLiteral("briefingProperties"), properties}};
    };
    // Each case gives the identifier of a briefing in state "2", that of one in state "4", the
    // offered one and the expected answer. A null pointer means no such briefing, an empty string
    // one without an identifier. Both held briefings have to match: OV-1 and OV-2 held against
    // OV-1 offered is a conflict because of the second. With nothing held, even a row without an
    // identifier is none.
    const struct { const char *active; const char *copy; std::optional<QString> offered; bool conflict; } cases[] = {
        {nullptr, nullptr, QStringLiteral("OV-1"), false},
        {nullptr, nullptr, std::nullopt, false},
        {"OV-1", nullptr, QStringLiteral("OV-1"), false},
        {"OV-2", nullptr, QStringLiteral("OV-1"), true},
        {"OV-1", nullptr, std::nullopt, true},
        {"", nullptr, QStringLiteral("OV-1"), true},
        {"OV-1", "OV-1", QStringLiteral("OV-1"), false},
        {"OV-1", "OV-2", QStringLiteral("OV-1"), true},
        {nullptr, "OV-2", QStringLiteral("OV-1"), true},
        {nullptr, "OV-1", QStringLiteral("OV-1"), false},
        {nullptr, "OV-1", std::nullopt, true},
        {nullptr, "", QStringLiteral("OV-1"), true},
    };
    for (const auto &c : cases) {
        QList<Briefing *> made;
        if (c.active)
            made << briefing(QString::fromLatin1(c.active), QStringLiteral("2"));
        if (c.copy)
            made << briefing(QString::fromLatin1(c.copy), QStringLiteral("4"));
        EXPECT_EQ(OVPeerStoreBriefingTransferManager::hasOtherActiveBriefing(row(c.offered), main), c.conflict)
            << (c.active ? c.active : "-") << " / " << (c.copy ? c.copy : "-") << " / " << c.offered.value_or("-").toStdString();
        // Briefings left behind would count as held in the next case.
        for (Briefing *b : made)
            main->deleteObject(b);
    }
    // Properties that are not a map carry no identifier.
    briefing(QStringLiteral("OV-1"), QStringLiteral("3"));
    // State "3" counts as active too. The text is the held identifier itself, but it is not read
    // as one, so this ends like OV-1 held with nothing offered: a conflict.
    EXPECT_TRUE(OVPeerStoreBriefingTransferManager::hasOtherActiveBriefing({{QStringLiteral("briefingProperties"), QStringLiteral("OV-1")}}, main));
}

// Row "a" looks like an offer to receive and row "b" like the refusal of something sent. Each
// carries an empty key, which equals the empty local key, so a plain comparison would take both as
// this device's.
TEST_F(PeerStoreBriefingTransfer, WithoutAStoreInstanceNoRowIsThisDevices)
{
    OVPeerStoreBriefingTransferManager lonely(nullptr);
    EXPECT_EQ(OVPeerStoreBriefingTransferManager::localPeerKey(), QString());
    TestLogCapture log;
    // Rows with empty keys would be this device's if an empty key counted.
    lonely.handleTransferRows({0, 1}, {OVPeerStoreQueryResultItem({{QStringLiteral("_id"), QStringLiteral("a")},
                                                                   {QStringLiteral("receiverID"), QString()},
                                                                   {QStringLiteral("status"), QStringLiteral("pending")}}),
                                       OVPeerStoreQueryResultItem({{QStringLiteral("_id"), QStringLiteral("b")},
                                                                   {QStringLiteral("senderID"), QString()},
                                                                   {QStringLiteral("status"), QStringLiteral("declined")},
                                                                   {QStringLiteral("error"), QStringLiteral("stale")}})});
    // Handling that was put off to the event loop gets its turn before the checks.
    TestWait::processEventsFor(50);
    EXPECT_EQ(lonely.activeBriefingWorkflow(), nullptr);
    EXPECT_EQ(lonely.receivingTransferID(), QString());
}

TEST_F(PeerStoreBriefingTransfer, SenderReportsSuccessOnlyWhenTheReceiverCompleted)
{
    Briefing *active = activeBriefing(QStringLiteral("OV-S"));
    ASSERT_TRUE(active);
    startBoth();
    // The sender derives the row's identifier from the briefing, as ovID, a hyphen and serverPath,
    // so the test can look for the row without being told its name.
    const QString id = QStringLiteral("OV-S-") + active->serverPath();

    // The only peer gets it without a picker.
    manager->sendBriefingFromViewController(nullptr);
    ASSERT_TRUE(waitForOtherStatus(id, QStringLiteral("pending")));
    QVariantMap row = otherRow(id);
    EXPECT_EQ(row.value(QStringLiteral("senderID")).toString(), OVPeerStoreBriefingTransferManager::localPeerKey());
    EXPECT_EQ(row.value(QStringLiteral("receiverID")).toString(), other->peerKey());
    const QString stamp = row.value(QStringLiteral("timestamp")).toString();
    // The stamp is text in the form timestampText() gives: read as a number and written again, it
    // must come out unchanged.
    EXPECT_EQ(OVPeerStoreBriefingTransferManager::timestampText(stamp.toDouble()), stamp);
    const QVariantMap descriptor = row.value(QStringLiteral("briefingProperties")).toMap();
    EXPECT_EQ(descriptor.value(QStringLiteral("BriefingServerGuid")).toString(), QStringLiteral("OV-S"));
    EXPECT_EQ(descriptor.value(QStringLiteral("BriefingStatus")).toString(), QStringLiteral("2"));
    // The package that travels is the one the hash names.
    const QVariant token = row.value(QStringLiteral("briefingData"));
    ASSERT_TRUE(OVPeerStoreAttachmentToken::isToken(token));
    EXPECT_EQ(OVPeerStoreAttachmentToken::metadata(token).value(QStringLiteral("receivedFrom")).isEmpty(), false);
    QString fetched;
    // The returned handle is kept in a local while the fetch runs, and the path is taken from the
    // completed event. The wait below ends once that path is set.
    auto fetch = other->fetchAttachment(token, nullptr, [&](const OVPeerStoreAttachmentFetchEvent &e) {
        if (e.type == OVPeerStoreAttachmentFetchEvent::Type::Completed)
            fetched = e.attachment.path();
    });
    ASSERT_TRUE(TestWait::until([&] { return !fetched.isEmpty(); }, 20000));
    EXPECT_EQ(QString::fromLatin1(OVCrypto::md5OfFile(fetched).toHex()), descriptor.value(QStringLiteral("BriefingVersionHash")).toString());

    // "accepted" means only that the file is stored over there: no success yet.
    otherWrites({{QStringLiteral("_id"), id}, {QStringLiteral("status"), QStringLiteral("accepted")}, {QStringLiteral("timestamp"), 1.0}});
    // Real time passes here so that "accepted" can arrive, but the application's clock stands
    // still and no time-out can interfere.
    TestWait::processEventsFor(500);
    EXPECT_FALSE(storeTransferOverlay(manager).contains(QStringLiteral("successfully")));
    ASSERT_TRUE(manager->activeBriefingWorkflow());
    EXPECT_TRUE(manager->activeBriefingWorkflow()->isRunning());

    otherWrites({{QStringLiteral("_id"), id}, {QStringLiteral("status"), QStringLiteral("completed")}, {QStringLiteral("timestamp"), 2.0}});
    ASSERT_TRUE(TestWait::until([&] { return storeTransferOverlay(manager).contains(QStringLiteral("successfully")); }, 20000));
    EXPECT_EQ(storeTransferOverlay(manager),
              QStringLiteral("Briefing %1 %2 was successfully transferred!").arg(active->displayName(), active->comment()));
    // Success takes the workflow out of the active place at once, while its message is still
    // readable through the closing workflow.
    EXPECT_EQ(manager->activeBriefingWorkflow(), nullptr);

    // Deleted 5 s later on the clock, not before.
    advance(4000);
    TestWait::processEventsFor(300);
    EXPECT_FALSE(otherRow(id).isEmpty());
    // 4000 + 1500 ms makes 5.5 s since completion, just past the 5 s delay; at 4 s the row still
    // had to be there.
    advance(1500);
    ASSERT_TRUE(TestWait::until([&] { return otherRow(id).isEmpty(); }, 20000));
}

TEST_F(PeerStoreBriefingTransfer, TheSendPacksOnAWorkerWhileTheWindowGoesOn)
{
    Briefing *active = activeBriefing(QStringLiteral("OV-FREE"));
    ASSERT_TRUE(active);
    startBoth();
    const QString id = QStringLiteral("OV-FREE-") + active->serverPath();
    OVPeerStore *store = OVPeerStoreManager::shared()->peerStore();
    // Looks in this device's own store. The other device's copy could lack the row merely because
    // it had not been synchronised yet, which would prove nothing about the send.
    const auto ownRow = [&] {
        const auto rows = store->execute(transferSelect);
        if (rows)
            for (const OVPeerStoreQueryResultItem &item : rows->items)
                if (item.documentID() == id)
                    return true;
        return false;
    };

    // The window's thread holds the briefing's working folder: a send that packed where it was
    // asked would go ahead on this thread and have its row on the way when the call returns;
    // packed on a worker, it waits until the folder is free, and the window goes on meanwhile.
    std::optional<BriefingPackage::WorkingFolderLock> hold(std::in_place, active);
    manager->sendBriefingFromViewController(nullptr);
    bool turned = false;
    // A zero timer fires when the event loop next turns, so it shows that the send returned and
    // left this thread free.
    QTimer::singleShot(0, manager, [&] { turned = true; });
    ASSERT_TRUE(TestWait::until([&] { return turned; }));
    // A statement of the store's after whatever the send may have queued there.
    bool ran = false;
    store->executeAsync(transferSelect, {}, [&](std::optional<OVPeerStoreQueryResult>, std::optional<OVError>) { ran = true; });
    ASSERT_TRUE(TestWait::until([&] { return ran; }));
    // No row may exist yet although the workflow is already running: the overlay opens when the
    // send is asked for, the row follows after packing.
    EXPECT_FALSE(ownRow());
    ASSERT_TRUE(manager->activeBriefingWorkflow());
    EXPECT_TRUE(manager->activeBriefingWorkflow()->isRunning());

    // Releasing the folder lets the worker pack. The row then appears with a real attachment
    // token, in this store as well as in the other.
    hold.reset();
    ASSERT_TRUE(waitForOtherStatus(id, QStringLiteral("pending")));
    EXPECT_TRUE(OVPeerStoreAttachmentToken::isToken(otherRow(id).value(QStringLiteral("briefingData"))));
    EXPECT_TRUE(ownRow());
}

TEST_F(PeerStoreBriefingTransfer, ASecondSendWhilePackingSendsOnce)
{
    Briefing *active = activeBriefing(QStringLiteral("OV-TWICE"));
    ASSERT_TRUE(active);
    startBoth();
    const QString id = QStringLiteral("OV-TWICE-") + active->serverPath();
    int inserted = 0;
    // Writes are counted rather than rows: both sends use the same identifier and would merge into
    // one row, so the collection could not show a second send.
    QObject::connect(manager, &OVPeerStoreBriefingTransferManager::transferStatusWritten, manager,
                     [&](const QString &doc, const QString &status, bool) { inserted += doc == id && status == QLatin1String("pending"); });
    {
        // Both sends are asked while the first still waits to pack; only the later one goes out.
        const BriefingPackage::WorkingFolderLock hold(active);
        manager->sendBriefingFromViewController(nullptr);
        manager->sendBriefingFromViewController(nullptr);
    }
    ASSERT_TRUE(waitForOtherStatus(id, QStringLiteral("pending")));
    // The first "pending" has arrived by now; a second write would need a moment more to show up
    // in the count.
    TestWait::processEventsFor(300);
    EXPECT_EQ(inserted, 1);
}

TEST_F(PeerStoreBriefingTransfer, AnImportThatNeverEndsIsNoSuccessOnTheSender)
{
    Briefing *active = activeBriefing(QStringLiteral("OV-T"));
    ASSERT_TRUE(active);
    startBoth();
    const QString id = QStringLiteral("OV-T-") + active->serverPath();
    manager->sendBriefingFromViewController(nullptr);
    ASSERT_TRUE(waitForOtherStatus(id, QStringLiteral("pending")));
    // The receiver stored the file, but its import fails: "completed" never comes.
    otherWrites({{QStringLiteral("_id"), id}, {QStringLiteral("status"), QStringLiteral("accepted")}, {QStringLiteral("timestamp"), 1.0}});
    TestWait::processEventsFor(500);
    // The workflow must outlast 20 s and be over at 31 s, so the time-out has to fall between the
    // two. Time moves in two steps to check both sides of it.
    advance(20000);
    ASSERT_TRUE(manager->activeBriefingWorkflow());
    EXPECT_TRUE(manager->activeBriefingWorkflow()->isRunning());
    advance(11000);
    // Unlike a success, a time-out leaves the workflow in the active place with its error set,
    // which is why it can still be asked here.
    ASSERT_TRUE(TestWait::until([&] { return !manager->activeBriefingWorkflow()->isRunning(); }));
    ASSERT_TRUE(manager->activeBriefingWorkflow()->error());
    EXPECT_EQ(manager->activeBriefingWorkflow()->error()->code(), OVBriefingWorkflow::timeoutErrorCode);
    EXPECT_FALSE(storeTransferOverlay(manager).contains(QStringLiteral("successfully")));
}

TEST_F(PeerStoreBriefingTransfer, ASecondSendReusesTheRowAndAStaleDeclineEndsNothing)
{
    Briefing *active = activeBriefing(QStringLiteral("OV-R"));
    ASSERT_TRUE(active);
    startBoth();
    const QString id = QStringLiteral("OV-R-") + active->serverPath();
    // Sends to the given peer directly, the way a choice in the picker would, instead of leaving
    // the choice to the manager.
    manager->sendBriefingToPeer(manager->peerStorePeers().first());
    ASSERT_TRUE(waitForOtherStatus(id, QStringLiteral("pending")));

    // The receiver says no: its reason is shown for 30 s with a close button.
    otherWrites({{QStringLiteral("_id"), id}, {QStringLiteral("status"), QStringLiteral("declined")},
                 {QStringLiteral("error"), QStringLiteral("There is another active briefing on target device")}});
    ASSERT_TRUE(TestWait::until([&] { return storeTransferOverlay(manager) == QLatin1String("There is another active briefing on target device"); }, 20000));
    // isHidden() tells whether the button itself was hidden, so the check does not depend on the
    // overlay's window being on screen.
    EXPECT_FALSE(manager->activeBriefingWorkflow()->activityIndicator()->closeButton()->isHidden());

    // Sent again: the same row, pending once more, the old reason kept; the new overlay is not
    // ended by the old decline.
    manager->sendBriefingToPeer(manager->peerStorePeers().first());
    // The other store last held "declined", so "pending" there proves that the second send was
    // written and has arrived.
    ASSERT_TRUE(waitForOtherStatus(id, QStringLiteral("pending")));
    const auto rows = other->execute(transferSelect);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->items.size(), 1);
    // The new send does not clear the old reason, and the merge keeps it. The sender must
    // therefore go by the status and not by the mere presence of an error text.
    EXPECT_EQ(otherRow(id).value(QStringLiteral("error")).toString(), QStringLiteral("There is another active briefing on target device"));
    // Leaves time for a late delivery of the old decline, which must neither stop the new workflow
    // nor bring its text back.
    TestWait::processEventsFor(500);
    ASSERT_TRUE(manager->activeBriefingWorkflow());
    EXPECT_TRUE(manager->activeBriefingWorkflow()->isRunning());
    EXPECT_FALSE(storeTransferOverlay(manager).contains(QStringLiteral("another active briefing")));
}

TEST_F(PeerStoreBriefingTransfer, ReceiverImportsConfirmsAndCompletesItsOwnRow)
{
    startBoth();
    const QByteArray data = package(QStringLiteral("received"));
    // A second, older row of the same briefing that is not addressed here stays as it is.
    QVariantMap foreign = offer(QStringLiteral("OV-IN-old.zip"), data, properties(QStringLiteral("OV-IN"), data));
    foreign.insert(QStringLiteral("receiverID"), QStringLiteral("someone-else"));
    // The row for someone else is written first, so it can already be here when the real offer
    // arrives. Both name the same briefing; the receiver key alone tells them apart.
    otherWrites(foreign);
    otherWrites(offer(QStringLiteral("OV-IN-new.zip"), data, properties(QStringLiteral("OV-IN"), data)));

    // The other store writes nothing after the offer, so "completed" can only come from this
    // device: it has fetched the package, imported it and confirmed it.
    ASSERT_TRUE(waitForOtherStatus(QStringLiteral("OV-IN-new.zip"), QStringLiteral("completed"), 30000))
        << otherRow(QStringLiteral("OV-IN-new.zip")).value(QStringLiteral("status")).toString().toStdString();
    // Had the row been looked up by briefing instead of by its own identifier, this older one
    // could have been completed in its place.
    EXPECT_EQ(otherRow(QStringLiteral("OV-IN-old.zip")).value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(otherRow(QStringLiteral("OV-IN-new.zip")).value(QStringLiteral("receiverID")).toString(),
              OVPeerStoreBriefingTransferManager::localPeerKey());
    Briefing *received = CoreDataHelper::activeBriefingInContext(main);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->ovID(), QStringLiteral("OV-IN"));
    EXPECT_TRUE(storeTransferOverlay(manager).contains(QStringLiteral("was successfully transferred to other device!")))
        << storeTransferOverlay(manager).toStdString();
    // The mark for an import still to be confirmed must be gone, or a later import could finish a
    // receive that is already over.
    EXPECT_FALSE(manager->pendingFinishReceiveWorkflowAfterImport());

    // The bare store on the other side deletes nothing by itself, so here the receiver removes the
    // completed row, 5 s after completion like the sender does.
    advance(5500);
    ASSERT_TRUE(TestWait::until([&] { return otherRow(QStringLiteral("OV-IN-new.zip")).isEmpty(); }, 20000));
}

TEST_F(PeerStoreBriefingTransfer, AVersionHeldAlreadyEndsTheReceiveOverlayWithSuccess)
{
    // The shared briefing row of the other device brought this version in before its transfer row
    // arrived: the transfer completes without a second copy, and the overlay it opened says so
    // instead of waiting for an import that never comes and timing out.
    Briefing *held = activeBriefing(QStringLiteral("OV-HELD"));
    ASSERT_TRUE(held);
    startBoth();
    const QByteArray data = package(QStringLiteral("held"));
    // The offer carries the identifier and the server path of the held briefing, while its
    // metar.txt says "held" instead of "OV-HELD". What the two have in common is the name of the
    // version, not the bytes.
    otherWrites(offer(QStringLiteral("held"), data, properties(QStringLiteral("OV-HELD"), data, held->serverPath())));

    ASSERT_TRUE(waitForOtherStatus(QStringLiteral("held"), QStringLiteral("completed"), 30000))
        << otherRow(QStringLiteral("held")).value(QStringLiteral("status")).toString().toStdString();
    ASSERT_TRUE(TestWait::until([&] { return storeTransferOverlay(manager).contains(QStringLiteral("was successfully transferred to other device!")); }, 20000))
        << storeTransferOverlay(manager).toStdString();
    // Checked right after the message appears: the overlay has to be closing already, with no
    // workflow left waiting for an import.
    EXPECT_EQ(manager->activeBriefingWorkflow(), nullptr);
    EXPECT_EQ(transferBriefingsOf(QStringLiteral("OV-HELD"), main).size(), 1);
    // Past the activity's time-out nothing turns the success into an error.
    advance(OVBriefingWorkflow::activityTimeoutMilliseconds + 1000);
    TestWait::processEventsFor(200);
    // By now the message may have closed by itself, so an empty text is accepted too; an error
    // text would be neither.
    EXPECT_TRUE(storeTransferOverlay(manager).isEmpty() || storeTransferOverlay(manager).contains(QStringLiteral("successfully")))
        << storeTransferOverlay(manager).toStdString();
}

TEST_F(PeerStoreBriefingTransfer, AVersionHeldAsReadyTakesTheSentStateOnReceipt)
{
    // The receiver holds the very package, ready ("1"): the hand-over makes it the active one
    // rather than announcing a transfer that moved nothing.
    Briefing *held = activeBriefing(QStringLiteral("OV-READY"));
    ASSERT_TRUE(held);
    // Takes the briefing out of the active state and saves that, so a later active state must come
    // from the receipt. The check below makes sure that none is active at the start.
    held->setState(BriefingState::Ready);
    ASSERT_TRUE(main->save());
    ASSERT_EQ(CoreDataHelper::activeBriefingInContext(main), nullptr);
    startBoth();
    // Built with the tag that activeBriefing() used, and offered under the held server path, so
    // identifier, name and content all describe the held version.
    const QByteArray data = package(QStringLiteral("OV-READY"));
    otherWrites(offer(QStringLiteral("ready"), data, properties(QStringLiteral("OV-READY"), data, held->serverPath())));

    ASSERT_TRUE(waitForOtherStatus(QStringLiteral("ready"), QStringLiteral("completed"), 30000))
        << otherRow(QStringLiteral("ready")).value(QStringLiteral("status")).toString().toStdString();
    // Either active state will do: which of the two it becomes depends on who counts as the
    // master, and that is not under test here.
    ASSERT_TRUE(TestWait::until([&] { return held->state() == BriefingState::ActiveMaster || held->state() == BriefingState::ActiveNotMaster; }, 20000))
        << briefingStateText(held->state()).toStdString();
    EXPECT_EQ(transferBriefingsOf(QStringLiteral("OV-READY"), main).size(), 1) << "no second copy";
    EXPECT_TRUE(TestWait::until([&] { return storeTransferOverlay(manager).contains(QStringLiteral("was successfully transferred to other device!")); }, 20000))
        << storeTransferOverlay(manager).toStdString();
}

TEST_F(PeerStoreBriefingTransfer, ADamagedPackageIsDeclinedWithTheImportsReason)
{
    startBoth();
    const QByteArray data = package(QStringLiteral("damaged"));
    // Everything but the hash is in order, so the fetch succeeds and the refusal has to come from
    // the import.
    QVariantMap props = properties(QStringLiteral("OV-BAD"), data);
    // The announced hash is not that of the bytes: the import refuses the package.
    props.insert(QStringLiteral("BriefingVersionHash"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    otherWrites(offer(QStringLiteral("OV-BAD-1"), data, props));
    // "accepted" (stored) first, then the import's refusal reaches the sender as the reason.
    ASSERT_TRUE(waitForOtherStatus(QStringLiteral("OV-BAD-1"), QStringLiteral("declined")));
    EXPECT_EQ(otherRow(QStringLiteral("OV-BAD-1")).value(QStringLiteral("error")).toString(),
              QStringLiteral("The briefing package is damaged"));
    EXPECT_EQ(CoreDataHelper::activeBriefingInContext(main), nullptr);
    // The receiving user reads the same reason that went back to the sender.
    ASSERT_TRUE(TestWait::until([&] { return storeTransferOverlay(manager) == QLatin1String("The briefing package is damaged"); }, 20000))
        << storeTransferOverlay(manager).toStdString();
    // The refused package does not stay in the temporary folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(OVPathUtilities::orvantaTmpBriefingsFolderPath()).filePath(QStringLiteral("DAXYZ_XY1.zip"))));
}

TEST_F(PeerStoreBriefingTransfer, DeclinesAndHostileRows)
{
    startBoth();
    const QByteArray data = package(QStringLiteral("hostile"));
    // Taken after the stores have started and the package is built, so that their files are not
    // mistaken for something a hostile row wrote.
    const QStringList before = filesUnderHome();
    TestLogCapture log;

    // The first three rows spoil the attachment, each in its own way: it is missing, it is a map
    // that is no token, or its token announces 600 MiB.
    QVariantMap noData = offer(QStringLiteral("no-data"), data, properties(QStringLiteral("OV-H"), data));
    noData.remove(QStringLiteral("briefingData"));
    QVariantMap notAToken = offer(QStringLiteral("not-a-token"), data, properties(QStringLiteral("OV-H"), data));
    notAToken.insert(QStringLiteral("briefingData"), QVariantMap{{QStringLiteral("x"), 1}});
    // An attachment that is merely not available leaves its row pending, as a later test shows. A
    // decline here therefore means that the announced size itself was refused.
    QVariantMap tooLarge = offer(QStringLiteral("too-large"), data, properties(QStringLiteral("OV-H"), data));
    tooLarge.insert(QStringLiteral("briefingData"),
                    OVPeerStoreAttachmentToken::make(QByteArray(64, 'a'), 600LL * 1024 * 1024, {}));
    // Three of the cases share one reason: a file name that climbs out of the folder, an empty
    // file name, and properties that are text instead of a map. The receiver refuses them all as
    // invalid properties.
    const struct { QString id; QVariantMap row; QString reason; } cases[] = {
        {QStringLiteral("no-data"), noData, QStringLiteral("No briefing data found in transfer")},
        {QStringLiteral("not-a-token"), notAToken, QStringLiteral("Attachment failed")},
        {QStringLiteral("too-large"), tooLarge, QStringLiteral("Attachment failed")},
        {QStringLiteral("climbs-out"), offer(QStringLiteral("climbs-out"), data, properties(QStringLiteral("OV-H"), data, QStringLiteral("../x"))),
         QStringLiteral("Invalid briefing properties")},
        {QStringLiteral("no-name"), offer(QStringLiteral("no-name"), data, properties(QStringLiteral("OV-H"), data, QString())),
         QStringLiteral("Invalid briefing properties")},
        {QStringLiteral("not-a-map"), offer(QStringLiteral("not-a-map"), data, QStringLiteral("OV-H")), QStringLiteral("Invalid briefing properties")},
    };
    // One row at a time, each waited for, so that a reason is read from the row that caused it.
    for (const auto &c : cases) {
        otherWrites(c.row);
        ASSERT_TRUE(waitForOtherStatus(c.id, QStringLiteral("declined"))) << c.id.toStdString();
        EXPECT_EQ(otherRow(c.id).value(QStringLiteral("error")).toString(), c.reason) << c.id.toStdString();
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Error fetching attachment")));
    EXPECT_TRUE(log.contains(QStringLiteral("Refused briefing file name \"../x\"")));

    // An unknown status is left alone with one log line.
    QVariantMap odd = offer(QStringLiteral("odd"), data, properties(QStringLiteral("OV-H"), data));
    odd.insert(QStringLiteral("status"), QStringLiteral("exploding"));
    otherWrites(odd);
    ASSERT_TRUE(TestWait::until([&] { return log.contains(QStringLiteral("unknown status exploding")); }, 20000));
    EXPECT_EQ(otherRow(QStringLiteral("odd")).value(QStringLiteral("status")).toString(), QStringLiteral("exploding"));

    // Nothing was written beside the temporary briefings folder, and no briefing came in.
    const QString tmp = QDir(OVPathUtilities::orvantaTmpBriefingsFolderPath()).absolutePath();
    // Files that appear later are expected, since the stores go on writing. What must not appear
    // is one named "x", the last part of "../x".
    for (const QString &file : filesUnderHome())
        if (!before.contains(file)) {
            EXPECT_NE(QFileInfo(file).fileName(), QStringLiteral("x")) << file.toStdString();
        }
    // Resolves the hostile name against the temporary folder, which is where the file would be had
    // the name been used as it came.
    EXPECT_FALSE(QFileInfo::exists(QDir(tmp).filePath(QStringLiteral("../x"))));
    EXPECT_EQ(CoreDataHelper::activeBriefingInContext(main), nullptr);
}

TEST_F(PeerStoreBriefingTransfer, AnotherActiveBriefingDeclinesWithoutAnOverlay)
{
    ASSERT_TRUE(activeBriefing(QStringLiteral("OV-MINE")));
    startBoth();
    const QByteArray data = package(QStringLiteral("theirs"));
    // The offer is sound in itself; it is refused just because OV-THEIRS differs from the OV-MINE
    // held here.
    otherWrites(offer(QStringLiteral("theirs"), data, properties(QStringLiteral("OV-THEIRS"), data)));
    ASSERT_TRUE(waitForOtherStatus(QStringLiteral("theirs"), QStringLiteral("declined")));
    EXPECT_EQ(otherRow(QStringLiteral("theirs")).value(QStringLiteral("error")).toString(),
              QStringLiteral("There is another active briefing on target device"));
    TestWait::processEventsFor(300);
    // The conflict is decided without a receive workflow left behind, so the user of this device
    // sees nothing of the refused offer.
    EXPECT_EQ(manager->activeBriefingWorkflow(), nullptr);
    EXPECT_EQ(CoreDataHelper::activeBriefingInContext(main)->ovID(), QStringLiteral("OV-MINE"));
}

TEST_F(PeerStoreBriefingTransfer, AnAttachmentGoneMidFetchIsFetchedAgainAtTheNextDelivery)
{
    startBoth();
    const QByteArray data = package(QStringLiteral("late"));
    // offer() writes its own package to "late.zip" in the same folder, so the real one needs
    // another name.
    const QString path = scratch.filePath(QStringLiteral("late-real.zip"));
    ASSERT_TRUE(FixtureBuilders::writeFile(path, data));
    // The row names an attachment the other device does not hold (yet).
    const QByteArray sha = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
    // The offer carries another package; only its row is used.
    QVariantMap row = offer(QStringLiteral("late"), package(QStringLiteral("decoy")), properties(QStringLiteral("OV-LATE"), data));
    TestLogCapture log;
    // The token is made by hand from the SHA-256 and the size of the real package, which the other
    // store does not hold yet. Adding the same bytes later yields an attachment that this token
    // already names.
    row.insert(QStringLiteral("briefingData"),
               OVPeerStoreAttachmentToken::make(sha, data.size(), {{QStringLiteral("receivedFrom"), QStringLiteral("Bravo iPad")}}));
    otherWrites(row);
    ASSERT_TRUE(TestWait::until([&] { return log.contains(QStringLiteral("transfer late is not available")); }, 20000));
    // Changes already on their way may start (and lose) another fetch; let them pass.
    TestWait::processEventsFor(1000);
    // The lost fetch must be off the books before the next step, so that completion can come only
    // from a fetch started anew.
    ASSERT_TRUE(TestWait::until([&] { return !manager->hasAttachmentFetcher(QStringLiteral("late")); }));
    // Not available is not a refusal: the row keeps its status and can be tried again.
    EXPECT_EQ(otherRow(QStringLiteral("late")).value(QStringLiteral("status")).toString(), QStringLiteral("pending"));

    // Now it has it; the next change of the collection starts the fetch again.
    ASSERT_TRUE(other->newAttachment(path, {{QStringLiteral("receivedFrom"), QStringLiteral("Bravo iPad")}}));
    // Adding the attachment does not change the row. The new timestamp does, and that change makes
    // the delivery on which the receiver tries again.
    otherWrites({{QStringLiteral("_id"), QStringLiteral("late")}, {QStringLiteral("timestamp"), 3.0}});
    ASSERT_TRUE(waitForOtherStatus(QStringLiteral("late"), QStringLiteral("completed"), 30000))
        << otherRow(QStringLiteral("late")).value(QStringLiteral("status")).toString().toStdString() << "\n"
        << log.lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PeerStoreBriefingTransfer, TwoProcessesHandTheActiveBriefingOverTheStore)
{
    // This process is device A with the active briefing; the peer program is device B.
    Briefing *active = activeBriefing(QStringLiteral("OV-2S"));
    ASSERT_TRUE(active);
    const QString id = QStringLiteral("OV-2S-") + active->serverPath();
    // startBoth() is not used here, since it would open a second store in this process on the port
    // meant for the peer program.
    OVPreferences::sharedInstance()->setPeerStoreEnabled(true);
    OVPeerStoreManager::shared()->start();
    ASSERT_TRUE(TestWait::until([] { return OVPeerStoreBriefingTransferManager::current() != nullptr; }, 10000));
    manager = OVPeerStoreBriefingTransferManager::current();
    QStringList seen;
    // Records the statuses this device's store goes through, in order. A delivery that repeats the
    // last status adds nothing, and the handle is kept so that the observer lives as long as the
    // test.
    auto watch = OVPeerStoreManager::shared()->peerStore()->registerObserver(
        transferSelect, {}, nullptr, [&](const QList<OVPeerStoreQueryResultItem> &items) {
            for (const OVPeerStoreQueryResultItem &item : items)
                if (item.documentID() == id && !seen.endsWith(item.value().value(QStringLiteral("status")).toString()))
                    seen << item.value().value(QStringLiteral("status")).toString();
        });

    TransferPeerProcess bravo({"--fake-clock", "--user", "bravo"});
    ASSERT_TRUE(bravo.isReady());
    bravo.command(QStringLiteral("transfers-start %1 127.0.0.1:%2,127.0.0.1:%1").arg(ports.at(1)).arg(ports.at(0)));
    const QString started = bravo.waitFor(QStringLiteral("transfers-started"), 10000);
    ASSERT_FALSE(started.isEmpty()) << bravo.events().join('\n').toStdString();
    ASSERT_TRUE(TestWait::until([this] { return manager->peerStorePeers().size() == 1; }, 20000));
    // The second word of the peer's answer is its key, so the one peer seen here is that program.
    EXPECT_EQ(manager->peerStorePeers().first().peerKey, started.section(QLatin1Char(' '), 1));

    manager->sendBriefingFromViewController(nullptr);
    // The peer must report both steps: "accepted" once the file is stored, then "completed" after
    // the import.
    EXPECT_FALSE(bravo.waitFor(QStringLiteral("transfers-status ") + id + QStringLiteral(" accepted"), 30000).isEmpty())
        << bravo.events().join('\n').toStdString();
    EXPECT_FALSE(bravo.waitFor(QStringLiteral("transfers-status ") + id + QStringLiteral(" completed"), 30000).isEmpty())
        << bravo.events().join('\n').toStdString();
    ASSERT_TRUE(TestWait::until([&] { return storeTransferOverlay(manager).contains(QStringLiteral("successfully transferred!")); }, 20000));
    // The sender keeps its copy as the backup of the briefing the receiver now holds.
    EXPECT_EQ(active->state(), BriefingState::ActiveBackup);
    // The change to backup has to be saved already and not just set in memory.
    EXPECT_FALSE(main->hasChanges());
    // Only the first and the last status are checked: "accepted" may be overtaken before this
    // observer gets a delivery, so it need not be in the list.
    EXPECT_EQ(seen.value(0), QStringLiteral("pending"));
    EXPECT_EQ(seen.last(), QStringLiteral("completed"));

    // B holds it as its active briefing, and says so on its overlay.
    // Active is "2" on the master's device and "3" on the others: A's shared row may make B's copy
    // the latter once it arrives.
    bravo.command(QStringLiteral("briefing-list"));
    // The space after the identifier keeps a longer one with the same beginning from matching.
    const QString listed = bravo.waitFor(QStringLiteral("briefing OV-2S "));
    EXPECT_TRUE(listed.endsWith(QLatin1String(" 2")) || listed.endsWith(QLatin1String(" 3"))) << bravo.events().join('\n').toStdString();
    bravo.command(QStringLiteral("transfers-overlay"));
    EXPECT_TRUE(bravo.waitFor(QStringLiteral("transfers-overlay")).contains(QStringLiteral("was successfully transferred to other device!")));

    // The row goes 5 s after completion, on this device's clock.
    advance(5500);
    // The wait also ends if the status turns into something else; the check that follows then
    // fails at once instead of after 20 s.
    ASSERT_TRUE(TestWait::until([&] { return seen.last() != QLatin1String("completed") || OVPeerStoreManager::shared()->peerStore()->execute(transferSelect)->items.isEmpty(); }, 20000));
    EXPECT_TRUE(OVPeerStoreManager::shared()->peerStore()->execute(transferSelect)->items.isEmpty());

    bravo.command(QStringLiteral("quit"));
    TestWait::processEventsFor(200);
}

TEST_F(PeerStoreBriefingTransfer, ASenderGoneDuringTheImportStillGetsItsRowCompletedAndOneMaster)
{
    // The peer program is the sending device, its user the briefing's master; this process receives.
    const QString path = scratch.filePath(QStringLiteral("DAXYZ_XY9_F240305.zip"));
    ASSERT_TRUE(FixtureBuilders::writeFile(path, package(QStringLiteral("dropped"))));
    TransferPeerProcess sender({"--user", "captain"});
    ASSERT_TRUE(sender.isReady());
    // The sender first needs a briefing of its own: it imports the file as OV-DROP in state 2 with
    // captain as its user.
    sender.command(QStringLiteral("briefing-import %1 OV-DROP 2").arg(path));
    ASSERT_FALSE(sender.waitFor(QStringLiteral("briefing-imported"), 20000).isEmpty()) << sender.events().join('\n').toStdString();

    // The sender goes the moment its package reaches this device's import, and this device has
    // seen it go (which ends the overlay) before the import runs.
    TestLogCapture log;
    // Finds the row by the briefing's identifier in its properties, because the row's own name is
    // made in the sending process. Without a store or a matching row the result is empty, which
    // the handler below reads as "not here yet".
    const auto transferStatus = [] {
        OVPeerStore *store = OVPeerStoreManager::shared()->peerStore();
        const auto rows = store ? store->execute(transferSelect) : std::nullopt;
        if (rows)
            for (const OVPeerStoreQueryResultItem &item : rows->items)
                if (item.value().value(QStringLiteral("briefingProperties")).toMap().value(QStringLiteral("BriefingServerGuid")) == QLatin1String("OV-DROP"))
                    return item.value().value(QStringLiteral("status")).toString();
        return QString();
    };
    QObject watcher;
    bool lost = false;
    bool killed = false;
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // Both observers are in place before the store starts, so neither the loss nor the first
    // package can slip past them.
    center->addObserver(&watcher, OVPeerStoreManager::peerStoreLostConnectionNotification(), [&](const OVNotification &) { lost = true; });
    center->addObserver(&watcher, OVPeerStoreManager::peerStoreReceiveBriefingPackageNotification(), [&](const OVNotification &) {
        // This device is free, so the briefings manager may bring the sender's shared row in
        // before the transfer does; the sender goes with the first package that reaches the
        // import once its transfer row is here.
        if (transferStatus().isEmpty() || std::exchange(killed, true))
            return;
        ::kill(pid_t(sender.processId()), SIGKILL);
        // The wait runs inside the notification, which holds the import back until the loss is
        // noticed. Events go on meanwhile and could deliver another package; the killed flag is
        // already set by then, so a nested call returns at once.
        EXPECT_TRUE(TestWait::until([&] { return lost; }, 30000));
    });

    OVPreferences::sharedInstance()->setPeerStoreEnabled(true);
    OVPeerStoreManager::shared()->start();
    ASSERT_TRUE(TestWait::until([] { return OVPeerStoreBriefingTransferManager::current() != nullptr; }, 10000));
    manager = OVPeerStoreBriefingTransferManager::current();
    sender.command(QStringLiteral("transfers-start %1 127.0.0.1:%2,127.0.0.1:%1").arg(ports.at(1)).arg(ports.at(0)));
    ASSERT_FALSE(sender.waitFor(QStringLiteral("transfers-started"), 10000).isEmpty()) << sender.events().join('\n').toStdString();
    ASSERT_TRUE(TestWait::until([this] { return manager->peerStorePeers().size() == 1; }, 20000));
    // Each side finds the other in its own time. This device seeing the sender is not enough: the
    // sender needs a peer of its own before it can send, so it is asked until it reports one.
    ASSERT_TRUE(TestWait::until([&] {
        sender.command(QStringLiteral("transfers-peers"));
        return sender.waitFor(QStringLiteral("transfers-peers"), 5000) == QLatin1String("transfers-peers 1");
    }, 20000));
    sender.command(QStringLiteral("transfers-send"));

    // The import ends without the sender: the row is completed all the same, not left "accepted".
    const auto status = transferStatus;
    // With the sender dead, no one else can write the status: this device has to complete the row
    // from the import alone.
    ASSERT_TRUE(TestWait::until([&] { return status() == QLatin1String("completed"); }, 30000))
        << status().toStdString() << "\n" << log.lines.join(QLatin1Char('\n')).toStdString();
    // Held here as the other user's active briefing: "3", while the master's device keeps its "2".
    const auto states = [&] {
        // Used in failure messages: one entry for each copy of the briefing, with its state and
        // the first six characters of its package hash.
        QStringList list;
        for (Briefing *b : CoreDataHelper::briefingsWithOVID(QStringLiteral("OV-DROP"), main))
            list << briefingStateText(b->state()) + QLatin1Char('/') + b->packageHash().left(6);
        return list.join(QLatin1Char(' ')).toStdString();
    };
    ASSERT_TRUE(TestWait::until([&] { return CoreDataHelper::activeBriefingInContext(main) != nullptr; }, 20000))
        << states() << "\n" << log.lines.join(QLatin1Char('\n')).toStdString();
    Briefing *received = CoreDataHelper::activeBriefingInContext(main);
    EXPECT_EQ(received->ovID(), QStringLiteral("OV-DROP"));
    // The master is captain and the user here is pilot.one, so the briefing is active without
    // making this device a second master.
    EXPECT_EQ(received->state(), BriefingState::ActiveNotMaster) << received->briefingDescription()->masterUser().toStdString() << " "
                                                      << received->stateChangedByUser().toStdString() << "\n"
                                                      << log.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(received->briefingDescription()->isMaster().toBool());
}
