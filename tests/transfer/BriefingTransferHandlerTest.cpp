/*
 * Pushes zipped briefing packages into the receiving side of the device-to-device transfer and
 * checks what is left in the store, on disk and in the handler's hooks. One group of tests calls
 * receiveBriefingData on a recording handler; the other posts protocol messages through the
 * notification center to the inter-device class. A receipt ends asynchronously, so the helpers
 * read an atomic count of ended receipts before they start one, wait for it to rise and then
 * process events before the test asserts. Refusal tests compare the stored packages before and
 * after, so a leftover file shows whatever caused the refusal.
 */
#include "TransferTestSupport.h"

#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include "briefings/model/BriefingPackage.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "transfer/devices/OVBriefingInterDeviceCommunication.h"
#include "transfer/devices/OVBriefingTransferHandler.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVMultiPeerHandler.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

using FixtureBuilders::ZipEntry;

namespace {

// Records the hooks; the rest is the real handler.
class RecordingTransferHandler : public OVBriefingTransferHandler
{
public:
    RecordingTransferHandler()
    {
        // The direct connection raises the count in the thread that emits the signal, without
        // waiting for this object's event loop. That is why the count is atomic.
        connect(this, &OVBriefingTransferHandler::receiptDidEnd, this, [this] { ++ended; }, Qt::DirectConnection);
    }
    // The wait has to be in this destructor: later the overrides, the mutex and the lists below
    // are already gone, while a running receipt could still call the hooks.
    ~RecordingTransferHandler() override { waitForReceipts(); }
    void didReceiveBriefing(const Descriptor &properties, Briefing *briefing) override
    {
        // The lock guards the lists against a hook called from another thread. The tests mostly
        // read them without it, which relies on receive() returning only after the receipt has
        // ended.
        QMutexLocker lock(&mutex);
        // The ID comes from the sender's properties but the state from the briefing itself, so an
        // entry such as "OV-A1/2" shows the state this device chose, not the one that was sent.
        received << properties.value(QStringLiteral("BriefingServerGuid")) + "/" + briefingStateText(briefing->state());
    }
    void didFailReceivingBriefing(const Descriptor &, const OVError &error, Briefing *briefing) override
    {
        QMutexLocker lock(&mutex);
        failures << error;
        // Only the presence of a briefing is kept, not the pointer, because a refused briefing
        // does not stay in the store.
        failedWithBriefing << (briefing != nullptr);
    }
    QMutex mutex;
    QStringList received;
    QList<OVError> failures;
    QList<bool> failedWithBriefing;
    std::atomic<int> ended{0};
};

} // namespace

class BriefingTransferHandlerTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // Fetched again on every SetUp, since the refusals test goes through several rounds of
        // TearDown and SetUp and must not keep using the context of an earlier round.
        main = OVPersistency::sharedPersistency()->managedObjectContext();
        // The mixed letter case is deliberate: "PILOT.one" equals this name only when the
        // comparison ignores case.
        OVPreferences::sharedInstance()->setSignedInUser(QStringLiteral("pilot.ONE"));
        transferUseFreeDiscoveryPorts();
    }
    void TearDown() override
    {
        // The limit belongs to the class, not to one package, so the 1 MiB set by a test would
        // carry over into later tests if it were not put back to 0.
        BriefingPackage::setMaximumExpandedSize(0);
        TestAppHomeFixture::TearDown();
    }

    // The manifest refers to "metar.txt", the name under which package() adds the text file. The
    // two names have to change together.
    static QByteArray effXml()
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<EFUSUB xmlns=\"http://aeec.aviation-ia.net/633\" fullPackage=\"1\">"
               "<M633Header timestamp=\"2024-03-05T06:15:00+0000\" versionNumber=\"1\"/>"
               "<M633SupplementaryHeader><Aircraft aircraftRegistration=\"D-AXYZ\"/>"
               "<Flight scheduledTimeOfDeparture=\"2024-03-05T08:30:00+0000\" flightNumber=\"XY1\"/></M633SupplementaryHeader>"
               "<SubFolder title=\"Root\"><Document id=\"D1\" type=\"text/plain\" file=\"metar.txt\" title=\"Metar\" "
               "updateDateTime=\"2024-03-05T05:30:00+0000\" originalDateTime=\"2024-03-05T05:00:00+0000\"><Topic name=\"MET\"/></Document>"
               "</SubFolder></EFUSUB>";
    }
    // A package the unpacker accepts, made of real files; the salt makes each package's hash its
    // own, extra entries go into the outer zip beside "eff.dat" and "eff.lst".
    QByteArray package(const QList<ZipEntry> &extra = {}, const QByteArray &salt = "1")
    {
        // Each call gets its own folder, "parts1", "parts2" and so on, so files of an earlier
        // package cannot slip into a later one.
        const QByteArray data = transferBriefingPackage(scratch.filePath(QStringLiteral("parts%1").arg(++packages)),
                                                        {{QStringLiteral("eff.xml"), effXml()}, {QStringLiteral("metar.txt"), "EDDF 27010KT " + salt}},
                                                        extra);
        // A fatal ASSERT works only in functions returning void, so this one reports the failure
        // and still returns the data.
        EXPECT_FALSE(data.isEmpty());
        return data;
    }
    // The default master is not the signed-in "pilot.ONE", so unless a test names a master, the
    // package counts as another user's briefing.
    static OVBriefingTransferHandler::Descriptor descriptor(const QString &ovID, const QString &state,
                                                            const QString &master = QStringLiteral("captain"))
    {
        return {{"BriefingServerGuid", ovID}, {"BriefingStatus", state}, {"MasterUserName", master},
                {"DeviceName", "iPad 7"}, {"DisplayName", "FRA-JFK"}, {"SourceFileName", "DAXYZ_XY1_F240305.zip"}};
    }
    // An existing briefing of this device, saved.
    Briefing *existing(const QString &ovID, const QString &state, const QString &hash)
    {
        Briefing *b = Briefing::insertNewObjectInContext(main);
        b->setOvID(ovID);
        b->setState(briefingStateFromText(state));
        // Any text will do as the hash: no package file is written for it, so an existing briefing
        // adds nothing to storedPackages().
        b->setPackageHash(hash);
        b->setOrigin_(QStringLiteral("server"));
        // A state alone would not make a realistic briefing. It also needs a description in which
        // it is the current version, the link that a refused receipt must leave as it was.
        BriefingDescription *description = OVBriefingBasicCommunication::briefingDescriptionForBriefing(b, QStringLiteral("captain"));
        OVBriefingBasicCommunication::switchCurrentBriefing(b, description, nullptr);
        EXPECT_TRUE(main->save());
        return b;
    }
    void receive(const QByteArray &data, const OVBriefingTransferHandler::Descriptor &properties)
    {
        // Read before the call, so a receipt that ends before the wait begins is still noticed.
        const int before = handler.ended;
        handler.receiveBriefingData(data, properties);
        // A time-out here leaves only this helper; the calling test goes on and fails at its own
        // checks as well.
        ASSERT_TRUE(TestWait::until([&] { return handler.ended > before; }, 20000));
        TestWait::processEventsFor(50);
    }
    // Lower-case hex of the MD5 over the whole zip, the form in which the stored briefing is
    // expected to carry its packageHash.
    static QString hashOf(const QByteArray &data)
    {
        return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
    }
    QList<Briefing *> briefingsOf(const QString &ovID) { return transferBriefingsOf(ovID, main); }
    static QStringList storedPackages() { return transferStoredPackages(); }

    OVManagedObjectContext *main = nullptr;
    // Built with the fixture object, before SetUp, and kept through repeated TearDown and SetUp
    // calls. Its lists therefore grow over all rounds of a test unless they are cleared by hand.
    RecordingTransferHandler handler;
    QTemporaryDir scratch;
    int packages = 0;
};

TEST_F(BriefingTransferHandlerTest, AcceptedPackageIsStoredUnderItsHashAndActivated)
{
    struct Case { QString master; QString state; };
    // The master user matches in another letter case: "2"; another user: "3".
    const std::vector<Case> cases = {{QStringLiteral("PILOT.one"), QStringLiteral("2")}, {QStringLiteral("captain"), QStringLiteral("3")}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.master.toStdString());
        const QString ovID = QStringLiteral("OV-A%1").arg(++n);
        // Using the ID as salt gives the two rounds different bytes and so different hashes.
        const QByteArray data = package({}, ovID.toUtf8());
        // Both rounds send state "3", so the "2" expected in the first round can come only from
        // the master name matching the signed-in user.
        receive(data, descriptor(ovID, QStringLiteral("3"), c.master));
        ASSERT_TRUE(handler.failures.isEmpty()) << handler.failures.value(0).description().toStdString();
        EXPECT_EQ(handler.received.last(), ovID + "/" + c.state);
        const QList<Briefing *> found = briefingsOf(ovID);
        ASSERT_EQ(found.size(), 1);
        Briefing *b = found.first();
        EXPECT_EQ(briefingStateText(b->state()), c.state);
        EXPECT_EQ(b->packageHash(), hashOf(data));
        EXPECT_EQ(b->origin_(), QStringLiteral("device"));
        EXPECT_EQ(b->receivedFrom_(), QStringLiteral("iPad 7"));
        EXPECT_EQ(b->packageSize(), data.size());
        // Where the briefing looks for its package is where it was stored.
        EXPECT_EQ(FixtureBuilders::readFile(BriefingPackage::localPath(b)), data);
        EXPECT_NE(b->arincEFF(), nullptr);
        main->save();
        // Later cases see this one as the active briefing; give it up.
        b->setState(BriefingState::Ready);
        main->save();
    }
}

TEST_F(BriefingTransferHandlerTest, DuplicatePackageLeavesNothing)
{
    const QByteArray data = package();
    receive(data, descriptor(QStringLiteral("OV-D"), QStringLiteral("2")));
    ASSERT_EQ(handler.received.size(), 1);
    const QStringList stored = storedPackages();
    // The same bytes for the same ID again. This receipt must still end, or receive() would time
    // out, yet it calls neither hook: received stays at 1 and failures stays empty.
    receive(data, descriptor(QStringLiteral("OV-D"), QStringLiteral("2")));
    EXPECT_EQ(handler.received.size(), 1);
    EXPECT_TRUE(handler.failures.isEmpty());
    EXPECT_EQ(storedPackages(), stored);
    EXPECT_EQ(briefingsOf(QStringLiteral("OV-D")).size(), 1);
}

TEST_F(BriefingTransferHandlerTest, TheHandlersEndWaitsForTheReceiptRunningOnIt)
{
    // The window that owns a handler may go while a package is being received: the receipt goes
    // on with the handler's hooks, so the handler's end waits for it.
    struct HeldHandler : OVBriefingTransferHandler
    {
        HeldHandler(std::atomic_bool &entered, std::atomic_bool &release, std::atomic_bool &validated)
            : entered(entered), release(release), validated(validated)
        {
        }
        ~HeldHandler() override { waitForReceipts(); }
        Briefing *validateReceivedBriefing(const QString &path, const QString &hash, const Descriptor &properties,
                                           OVManagedObjectContext *context) override
        {
            entered = true;
            // Holds the receipt inside the hook until the test lets go. The cap of 10000 rounds of
            // at least 1 ms keeps a failing test from hanging for good.
            for (int waited = 0; !release && waited < 10000; ++waited)
                QThread::msleep(1);
            Briefing *briefing = OVBriefingTransferHandler::validateReceivedBriefing(path, hash, properties, context);
            validated = true;
            return briefing;
        }
        // References to variables of the test rather than members, because the test reads them
        // after the handler is destroyed.
        std::atomic_bool &entered;
        std::atomic_bool &release;
        std::atomic_bool &validated;
    };
    std::atomic_bool entered{false};
    std::atomic_bool release{false};
    std::atomic_bool validated{false};
    auto held = std::make_unique<HeldHandler>(entered, release, validated);
    held->receiveBriefingData(package(), descriptor(QStringLiteral("OV-GONE"), QStringLiteral("2")));
    // Only once the hook has been entered is it certain that the handler's end meets a running
    // receipt and not one that has yet to start.
    ASSERT_TRUE(TestWait::until([&] { return entered.load(); }, 20000));
    // Let go while the handler's end waits.
    QTimer::singleShot(0, [&] { release = true; });
    // The zero timer fires when this thread next processes events, so it releases the hook during
    // this call only if the destructor's wait runs the event loop; otherwise the hook's own cap
    // ends the hold. Either way, validated must be true once reset() returns.
    held.reset();
    EXPECT_TRUE(validated.load());
    release = true;
    // The briefing may reach the main context after the handler is gone, so the test keeps
    // processing events until it appears.
    EXPECT_TRUE(TestWait::until([&] { return briefingsOf(QStringLiteral("OV-GONE")).size() == 1; }, 20000));
}

TEST_F(BriefingTransferHandlerTest, RefusalsKeepNothingOfTheReceivedPackage)
{
    struct Case
    {
        const char *name;
        QString existingOvID;
        // States are given as text: "2" reads as ActiveMaster and "4" as ActiveBackup, as the enum
        // comparisons in later tests show. An empty existingOvID means the device starts without a
        // briefing.
        QString existingState;
        QString receivedState;
        QString title;
        int code;
    };
    const QString same = QStringLiteral("OV-R");
    const std::vector<Case> cases = {
        {"finalised sender state", {}, {}, "5", "Only activated briefing can be handled on target device", 0},
        {"another active", "OV-OTHER", "2", "2", "There is another active briefing on target device", 0},
        {"another backup", "OV-OTHER", "4", "3", "There is another active briefing on target device", 0},
        {"previous finalised", same, "5", "2", "Error", -1},
        {"already active here", same, "2", "2", "Error", 4001},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh app home. The framework's own SetUp before the loop and TearDown
        // after it keep the calls paired.
        TearDown();
        SetUp();
        handler.failures.clear();
        // "feed1", "feed2" and so on cannot equal an MD5 text, so no case can end quietly as a
        // duplicate instead of being refused.
        Briefing *before = c.existingOvID.isEmpty() ? nullptr : existing(c.existingOvID, c.existingState, QStringLiteral("feed%1").arg(++n));
        const QStringList stored = storedPackages();
        receive(package({}, c.name), descriptor(same, c.receivedState));
        ASSERT_EQ(handler.failures.size(), 1);
        EXPECT_EQ(handler.failures[0].title(), QString(c.title));
        EXPECT_EQ(handler.failures[0].code(), c.code);
        // The hook is handed the refused briefing even though none of it may remain afterwards, as
        // the counts below check.
        EXPECT_TRUE(handler.failedWithBriefing[0]);
        EXPECT_TRUE(handler.received.isEmpty());
        EXPECT_EQ(storedPackages(), stored);
        if (before) {
            EXPECT_EQ(briefingStateText(before->state()), c.existingState);
        }
        // With the same ID, the briefing that was there before must be the only one, so 1; with
        // another ID or none, the received one must be gone, so 0.
        const int expected = c.existingOvID == same ? 1 : 0;
        EXPECT_EQ(briefingsOf(same).size(), expected);
        // Every package built here contains "eff.xml", so finding that name anywhere below the
        // briefings folder means an unpacked copy was left behind.
        QDirIterator extracted(OVPathUtilities::orvantaBriefingsFolderPath(), {QStringLiteral("eff.xml")}, QDir::Files,
                               QDirIterator::Subdirectories);
        EXPECT_FALSE(extracted.hasNext()) << "an unpacked refused package stays";
    }
}

TEST_F(BriefingTransferHandlerTest, HostilePackagesAreRefusedWithoutWritingOutside)
{
    // It has the ID of the packages sent below, so a bad package that replaced it, demoted it or
    // added a second version would show.
    Briefing *active = existing(QStringLiteral("OV-H"), QStringLiteral("4"), QStringLiteral("beef"));
    const QString outside = QDir(homePath()).filePath(QStringLiteral("evil.txt"));
    struct Case { const char *name; QByteArray data; };
    QByteArray whole = package({}, "truncated");
    // The cases go wrong at different points: entry paths that leave the target folder, 4 MiB of
    // zeros that zip to very little, half a zip, a zip signature followed by plain text, and no
    // bytes. All must end with the same error title.
    const std::vector<Case> cases = {
        {"climbing entry", package({ZipEntry::file("../../../../evil.txt", "x"), ZipEntry::file("../evil.txt", "x")})},
        {"zip bomb", package({ZipEntry::file("big.bin", QByteArray(4 * 1024 * 1024, '\0'))})},
        {"truncated", whole.left(whole.size() / 2)},
        {"garbage", QByteArray("PK\x03\x04 not a zip at all")},
        {"empty", QByteArray()},
    };
    // With the limit at 1 MiB, the 4 MiB entry is over it although its zipped size is far below.
    BriefingPackage::setMaximumExpandedSize(1024 * 1024);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        handler.failures.clear();
        const QStringList stored = storedPackages();
        receive(c.data, descriptor(QStringLiteral("OV-H"), QStringLiteral("2")));
        ASSERT_EQ(handler.failures.size(), 1);
        EXPECT_EQ(handler.failures[0].title(), QStringLiteral("Cannot open briefing on target device"));
        EXPECT_EQ(storedPackages(), stored);
        EXPECT_FALSE(QFileInfo::exists(outside));
        // The two climbing entries go up four levels and one level, so they could land in
        // different folders. The whole home is searched, not just the one path above.
        QDirIterator anywhere(homePath(), {QStringLiteral("evil.txt")}, QDir::Files, QDirIterator::Subdirectories);
        EXPECT_FALSE(anywhere.hasNext()) << anywhere.next().toStdString();
        EXPECT_EQ(briefingsOf(QStringLiteral("OV-H")), QList<Briefing *>{active});
        EXPECT_EQ(active->state(), BriefingState::ActiveBackup);
    }
}

namespace {

// The protocol-message handler with its refusal hook watched; the rest is the real class.
class WatchedInterDevice : public OVBriefingInterDeviceCommunication
{
public:
    WatchedInterDevice()
    {
        connect(this, &OVBriefingTransferHandler::receiptDidEnd, this, [this] { ++ended; }, Qt::DirectConnection);
    }
    void didFailReceivingBriefing(const Descriptor &properties, const OVError &error, Briefing *briefing) override
    {
        {
            // The inner block releases the lock before the real hook runs, so that hook is not
            // called with the mutex held.
            QMutexLocker lock(&mutex);
            failures << error.title();
        }
        OVBriefingInterDeviceCommunication::didFailReceivingBriefing(properties, error, briefing);
    }
    QMutex mutex;
    QStringList failures;
    std::atomic<int> ended{0};
};

} // namespace

class BriefingInterDeviceTest : public BriefingTransferHandlerTest
{
protected:
    void TearDown() override
    {
        // The receiver goes first, so it no longer reacts to messages while the shared connection
        // objects and the app home are taken down.
        interDevice.reset();
        OVMultiPeerHandler::resetShared();
        OVDeviceConnectionManager::resetShared();
        BriefingTransferHandlerTest::TearDown();
    }
    static void post(const QVariantMap &message)
    {
        OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("DidReceiveProtocolMessageFileNotification"), nullptr,
                                                                {{QStringLiteral("protocolMessage"), message}});
    }
    static QVariantMap message(const QString &module, const OVBriefingTransferHandler::Descriptor &descriptor,
                               const std::optional<QByteArray> &data)
    {
        QVariantMap properties;
        for (auto it = descriptor.cbegin(); it != descriptor.cend(); ++it)
            properties.insert(it.key(), it.value());
        QVariantMap m{{QStringLiteral("Module"), module}, {QStringLiteral("CustomProperties"), properties}};
        // With nullopt the "Data" key is missing altogether, which differs from a key holding an
        // empty array. The test for a package message without data depends on this.
        if (data)
            m.insert(QStringLiteral("Data"), *data);
        return m;
    }
    void receiveOverNotification(const QVariantMap &m)
    {
        // The count is that of interDevice, not of the inherited handler. Use this helper only for
        // messages that start a receipt; an ignored one would run into the 20 s limit, so tests
        // send those with post().
        const int before = interDevice->ended;
        post(m);
        ASSERT_TRUE(TestWait::until([&] { return interDevice->ended > before; }, 20000));
        TestWait::processEventsFor(50);
    }

    void SetUp() override
    {
        BriefingTransferHandlerTest::SetUp();
        interDevice = std::make_unique<WatchedInterDevice>();
    }

    std::unique_ptr<WatchedInterDevice> interDevice;
};

TEST_F(BriefingInterDeviceTest, OnlyBriefingMessagesWithAKnownTypeCount)
{
    Briefing *active = existing(QStringLiteral("OV-S"), QStringLiteral("2"), QStringLiteral("cafe"));
    OVBriefingTransferHandler::Descriptor accepted = descriptor(QStringLiteral("OV-S"), QStringLiteral("2"));
    accepted.insert(QStringLiteral("MessageType"), QStringLiteral("1"));
    OVBriefingTransferHandler::Descriptor untyped = descriptor(QStringLiteral("OV-S"), QStringLiteral("2"));
    // Either message would leave a trace if it counted: the first would turn the active briefing
    // into a backup, the second would store a package.
    post(message(QStringLiteral("chat"), accepted, std::nullopt));
    post(message(QStringLiteral("briefing"), untyped, package()));
    // An ignored message gives no signal to wait for, so a fixed time has to pass before the state
    // is checked.
    TestWait::processEventsFor(200);
    EXPECT_EQ(active->state(), BriefingState::ActiveMaster);
    EXPECT_TRUE(storedPackages().isEmpty());

    // The peer accepted our package: the active briefing becomes the backup.
    post(message(QStringLiteral("briefing"), accepted, std::nullopt));
    ASSERT_TRUE(TestWait::until([&] { return active->state() == BriefingState::ActiveBackup; }));
    // A second acceptance finds no active briefing and changes nothing.
    post(message(QStringLiteral("briefing"), accepted, std::nullopt));
    TestWait::processEventsFor(100);
    EXPECT_EQ(active->state(), BriefingState::ActiveBackup);
}

TEST_F(BriefingInterDeviceTest, RefusedPackageLeavesNoBriefingNoDescriptionAndNoFile)
{
    OVBriefingTransferHandler::Descriptor finalised = descriptor(QStringLiteral("OV-X"), QStringLiteral("5"));
    finalised.insert(QStringLiteral("MessageType"), QStringLiteral("0"));
    receiveOverNotification(message(QStringLiteral("briefing"), finalised, package()));
    EXPECT_EQ(interDevice->failures, QStringList{QStringLiteral("Only activated briefing can be handled on target device")});
    // Saving first makes sure that the lookup below is not misled by changes still pending in the
    // main context.
    main->save();
    EXPECT_TRUE(CoreDataHelper::briefingDescriptionsForOVID(QStringLiteral("OV-X"), main).isEmpty());
    EXPECT_TRUE(storedPackages().isEmpty());

    // A package message without data is refused as such.
    post(message(QStringLiteral("briefing"), finalised, std::nullopt));
    // Watches the list itself, under its lock because the hook may be adding to it. The 2 is the
    // refusal from above plus this one.
    ASSERT_TRUE(TestWait::until([&] { QMutexLocker lock(&interDevice->mutex); return interDevice->failures.size() == 2; }));
    EXPECT_EQ(interDevice->failures.last(), QStringLiteral("Briefing data not found"));
}

TEST_F(BriefingInterDeviceTest, RefusalKeepsTheVersionsThatWereThere)
{
    // The switch already made the received version current when a later check refuses it; the
    // backup of this device must come back unchanged.
    Briefing *backup = existing(QStringLiteral("OV-B"), QStringLiteral("4"), QStringLiteral("b0b0"));
    // The two briefings have separate parts: OV-B is the version the received package would
    // replace, and the active OV-OTHER is the reason it is refused.
    existing(QStringLiteral("OV-OTHER"), QStringLiteral("2"), QStringLiteral("c0c0"));
    OVBriefingTransferHandler::Descriptor active = descriptor(QStringLiteral("OV-B"), QStringLiteral("2"));
    active.insert(QStringLiteral("MessageType"), QStringLiteral("0"));
    receiveOverNotification(message(QStringLiteral("briefing"), active, package()));
    EXPECT_EQ(interDevice->failures, QStringList{QStringLiteral("There is another active briefing on target device")});
    TestWait::processEventsFor(100);
    EXPECT_EQ(backup->state(), BriefingState::ActiveBackup);
    EXPECT_EQ(briefingsOf(QStringLiteral("OV-B")), QList<Briefing *>{backup});
    // The state alone would not show a half-undone switch; the description must also point back to
    // the old version.
    EXPECT_EQ(backup->briefingDescription()->currentBriefing(), backup);
}
