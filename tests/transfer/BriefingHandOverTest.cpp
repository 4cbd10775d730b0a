/*
 * Hands a briefing from one device to another in the two ways the app knows: as protocol messages
 * with raw bytes over a TCP session, and as commands and file resources of a radio session. The
 * base fixture prepares a signed-in user, free ports, recorded alerts and the main object context.
 * The derived one adds the radio-side object, which most of its tests drive by posting the
 * notifications a session would post. Two tests start a peer program instead, steer it with text
 * commands and read its events. Work goes on in the background, so results are mostly polled for
 * while events run, and the shared managers are reset after each test.
 */
#include "TransferPeerProcess.h"
#include "TransferTestSupport.h"

#include "briefings/model/BriefingPackage.h"
#include "core/OVAlertPresenter.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/files/OVZipArchive.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLDocument.h"
#include "preferences/OVPreferences.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "transfer/devices/OVBriefingIOSDeviceCommunication.h"
#include "transfer/devices/OVBriefingInterDeviceCommunication.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/OVPeerSessionSettings.h"
#include "ui/OVActivityIndicatorView.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <memory>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Records the alerts and answers confirmations as told.
class HandOverAlerts : public OVAlertPresenter
{
public:
    // Title and message are joined into one string, which is why the tests expect texts such as
    // "Error: already active" for the title "Error" and the message "already active".
    void showAlertWithTitle(const QString &title, const QString &message) override { alerts << title + QStringLiteral(": ") + message; }
    // The question is not answered here. Its callback is kept, and nothing is confirmed until a
    // test calls pending itself, so the state before the answer can be checked as well. A further
    // question replaces the callback of the one before, while the titles of both stay in the list.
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

// Lists BriefingState.xml next to metar.txt, so it suits packages that really carry a state
// document. Packages without one use a list that names metar.txt alone.
QByteArray handOverEffXml()
{
    return transferBriefingEffXml({QStringLiteral("metar.txt"), QStringLiteral("BriefingState.xml")});
}

// The display name "FRA - JFK" and the comment "crew" are fixed here, and the success message "...
// received: FRA - JFK crew" is built from them. The three values go into the text without XML
// escaping, so they must not contain markup. One arg() call with three strings fills the places in
// a single pass, so a percent sign in a value is not taken for a place.
QByteArray handOverStateXml(const QString &ovID, const QString &state, const QString &master)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Briefing><OV_ID>%1</OV_ID><FlightID>XY1</FlightID>"
                          "<DisplayName>FRA - JFK</DisplayName><FileServerPath>DAXYZ_XY1.eff</FileServerPath><Revision>3</Revision>"
                          "<Comment>crew</Comment><State>%2</State><MasterUser>%3</MasterUser></Briefing>")
        .arg(ovID, state, master)
        .toUtf8();
}

} // namespace

// Both kinds of hand-over in this process: the protocol-message one over a real TCP session
// with a hand-driven peer, and the radio-session one fed through its notifications.
class BriefingHandOver : public TestAppHomeFixture
{
protected:
    // The signed-in name is the one a package's master user is compared with, so "PILOT.ONE" makes
    // this device the master and "captain" does not. The main context is fetched anew on every
    // call, because one test runs TearDown and SetUp again for each of its cases.
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVPreferences::sharedInstance()->setSignedInUser(QStringLiteral("pilot.one"));
        transferUseFreeDiscoveryPorts();
        OVAlertPresenter::setCurrent(&alerts);
        main = OVPersistency::sharedPersistency()->managedObjectContext();
    }
    // The presenter is a member of this fixture, so the global pointer to it is cleared before
    // anything else goes. The two shared managers are dropped next, while the base fixture's
    // surroundings still stand.
    void TearDown() override
    {
        OVAlertPresenter::setCurrent(nullptr);
        OVMultiPeerHandler::resetShared();
        OVDeviceConnectionManager::resetShared();
        TestAppHomeFixture::TearDown();
    }
    // The counter gives each package a folder of its own, p1, p2 and so on, so files of an earlier
    // package cannot slip into a later one. EXPECT is used because the ASSERT macros return
    // without a value and do not compile in a function that returns one.
    QByteArray package(const QMap<QString, QByteArray> &files)
    {
        const QByteArray data = transferBriefingPackage(scratch.filePath(QStringLiteral("p%1").arg(++packages)), files);
        EXPECT_FALSE(data.isEmpty());
        return data;
    }
    // The identifier and the state are also written into metar.txt, so packages for different
    // briefings differ in a content file too: "OV-E1" with state "2" gives "EDDF OV-E12".
    QByteArray handOverPackage(const QString &ovID, const QString &state, const QString &master)
    {
        return package({{QStringLiteral("eff.xml"), handOverEffXml()},
                        {QStringLiteral("metar.txt"), "EDDF " + ovID.toUtf8() + state.toUtf8()},
                        {QStringLiteral("BriefingState.xml"), handOverStateXml(ovID, state, master)}});
    }
    // Puts a briefing into the store without a package file behind it; its hash is made up from
    // the counter, such as "feed1", so two of them never share one. The state is given as text,
    // where "2" is the active master and "4" the active backup. It becomes the current briefing of
    // its description and is saved, so that an import finds it as an ordinary earlier version.
    Briefing *existing(const QString &ovID, const QString &state, const QString &origin = QStringLiteral("device"))
    {
        Briefing *b = Briefing::insertNewObjectInContext(main);
        b->setOvID(ovID);
        b->setState(briefingStateFromText(state));
        b->setPackageHash(QStringLiteral("feed%1").arg(++packages));
        b->setOrigin_(origin);
        BriefingDescription *description = OVBriefingBasicCommunication::briefingDescriptionForBriefing(b, QStringLiteral("captain"));
        OVBriefingBasicCommunication::switchCurrentBriefing(b, description, nullptr);
        EXPECT_TRUE(main->save());
        return b;
    }
    QList<Briefing *> briefingsOf(const QString &ovID) { return transferBriefingsOf(ovID, main); }
    static QStringList storedPackages() { return transferStoredPackages(); }

    HandOverAlerts alerts;
    TransferRecordingPresenter presenter;
    OVManagedObjectContext *main = nullptr;
    // Belongs to the fixture object and so outlives a TearDown and SetUp run by hand within one
    // test. Files of earlier cases are still there, and new names must differ from them.
    QTemporaryDir scratch;
    // Shared by package folders, made-up hashes and resource file names. It is never set back,
    // which keeps these names apart for the whole test.
    int packages = 0;
};

// ---- Protocol messages over TCP --------------------------------------------------------------

namespace {

// Status and message type travel as text, not as numbers. In these tests "MessageType" is "0" for
// a briefing being handed over, "1" for the answer that it was taken and "2" for a refusal.
nlohmann::json handOverProperties(const QString &ovID, const QString &state, const QString &master)
{
    return {{"BriefingServerGuid", ovID.toStdString()}, {"BriefingStatus", state.toStdString()},
            {"MasterUserName", master.toStdString()}, {"DeviceName", "iPad 7"}, {"DisplayName", "FRA-JFK"},
            {"SourceFileName", "DAXYZ_XY1_F240305.zip"}, {"MessageType", "0"}};
}

// The next message of the peer that passes the test, skipping pings, acknowledgements and the
// raw bytes of a file.
nlohmann::json handOverWaitFor(TransferRawPeer &peer, const std::function<bool(const nlohmann::json &)> &wanted, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Passing on the time that is left keeps the whole wait within the limit, however many
        // unwanted messages come in. With a limit of 10000 ms and 4000 ms gone, the next read may
        // take 6000 ms.
        const nlohmann::json message = peer.nextMessage(int(timeoutMs - clock.elapsed()));
        if (!message.empty() && wanted(message))
            return message;
    }
    // After the time limit the caller gets an empty object rather than a null value: empty() is
    // true for it, and value() with a default still works, which would throw on a value that is no
    // object.
    return nlohmann::json::object();
}

// Usable on any message, since the wait loops hand it whatever arrives. Properties that are
// missing or no object, an absent key and a value that is not text all give an empty string. The
// key is looked up with contains() first, because operator[] on a constant JSON object must not be
// used with a key that is absent.
std::string handOverCustom(const nlohmann::json &message, const char *key)
{
    const auto properties = message.find("CustomProperties");
    if (properties == message.end() || !properties->is_object() || !properties->contains(key) || !(*properties)[key].is_string())
        return {};
    return (*properties)[key].get<std::string>();
}

// Without a workflow or an indicator the text is empty, so a polling condition is simply not met
// yet and the wait goes on.
QString handOverOverlayText(OVBriefingTransferHandler &handler)
{
    OVBriefingWorkflow *workflow = handler.activeBriefingWorkflow();
    return workflow && workflow->activityIndicator() ? workflow->activityIndicator()->loadingLabel()->text() : QString();
}

} // namespace

// Runs one session through both directions. The hand-driven peer first gives a briefing to the
// app; then the app offers the same briefing back, is refused once and is accepted the second
// time. The later steps need the briefing that the first part stored, so their order matters.
TEST_F(BriefingHandOver, TcpPackageIsReceivedAnsweredAndSentBackUntilThePeerTakesIt)
{
    OVBriefingInterDeviceCommunication handler;
    OVDeviceConnectionManager *manager = OVDeviceConnectionManager::shared();
    manager->startSendingBroadcastMessagesAndCreateTCPServer();
    manager->waitForQueue();
    // Held by pointer so that the peer can be destroyed at a chosen moment near the end, while the
    // manager is still there to notice the closed connection.
    auto owned = std::make_unique<TransferRawPeer>();
    TransferRawPeer &peer = *owned;
    ASSERT_TRUE(peer.connectTo(manager->serverPort()));
    // The peer asks for the session with status 0 and the app grants it with status 3. Files may
    // be offered after that.
    peer.sendMessage(0, {{"DeviceName", "iPad 7"}});
    ASSERT_EQ(peer.waitForStatus(3).value("Status", -1), 3);
    ASSERT_TRUE(TestWait::until([manager] { return manager->isTCPConnected(); }));

    // The peer sends its active briefing; the master user matches in another letter case.
    const QByteArray data = package({{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("metar.txt")})},
                                     {QStringLiteral("metar.txt"), "EDDF 27010KT"}});
    // The offer says state "3", an active briefing with another master, but names the signed-in
    // user in capitals. It must therefore arrive as ActiveMaster, which shows that the name
    // decides and that letter case does not count.
    nlohmann::json offer = handOverProperties(QStringLiteral("OV-T"), QStringLiteral("3"), QStringLiteral("PILOT.ONE"));
    offer["RequestId"] = "R1";
    offer["FileName"] = "DAXYZ_XY1_F240305.zip";
    // A file takes four steps: the offer with status 7 and the size, the ready answer with status
    // 5, the announcement with status 1, and then exactly that many raw bytes.
    peer.sendMessage(7, offer, data.size());
    ASSERT_EQ(peer.waitForStatus(5).value("Status", -1), 5);
    peer.sendMessage(1, offer, data.size());
    // Another message follows the package in the same write. The receiver has to stop after the
    // announced number of bytes; one byte more or less and the stored file would not equal the
    // data in the comparison further down.
    peer.send(data + "{\"Status\":9}\x04");
    const nlohmann::json accepted = handOverWaitFor(peer, [](const nlohmann::json &m) { return handOverCustom(m, "MessageType") == "1"; });
    ASSERT_FALSE(accepted.empty()) << "no acceptance came back";
    EXPECT_EQ(handOverCustom(accepted, "BriefingServerGuid"), "OV-T");
    ASSERT_TRUE(TestWait::until([&] { return briefingsOf(QStringLiteral("OV-T")).size() == 1; }));
    Briefing *received = briefingsOf(QStringLiteral("OV-T")).first();
    EXPECT_EQ(received->state(), BriefingState::ActiveMaster);
    EXPECT_EQ(FixtureBuilders::readFile(BriefingPackage::localPath(received)), data);
    ASSERT_TRUE(TestWait::until([&] { return handOverOverlayText(handler).startsWith(QStringLiteral("Briefing package has been successfully received")); }))
        << handOverOverlayText(handler).toStdString();

    // This device sends it on: packed with its state document, offered, sent once the peer is ready.
    handler.sendActiveBriefing();
    const nlohmann::json sentOffer = handOverWaitFor(peer, [](const nlohmann::json &m) { return m.value("Status", -1) == 7; });
    ASSERT_FALSE(sentOffer.empty());
    EXPECT_EQ(handOverCustom(sentOffer, "MessageType"), "0");
    EXPECT_EQ(handOverCustom(sentOffer, "BriefingServerGuid"), "OV-T");
    // The state offered is now "2", not the "3" that came in, because the briefing became this
    // device's own on arrival.
    EXPECT_EQ(handOverCustom(sentOffer, "BriefingStatus"), "2");
    // The answer repeats the request identifier of the offer and does not ask for raw bytes alone.
    // The app therefore puts the package as Base64 into the "Data" field of its status-1 message,
    // and that is the message awaited next.
    peer.sendMessage(5, {{"RequestId", handOverCustom(sentOffer, "RequestId")}});
    const nlohmann::json file = handOverWaitFor(peer, [](const nlohmann::json &m) { return m.value("Status", -1) == 1 && m.contains("Data"); });
    ASSERT_FALSE(file.empty());
    const QByteArray sent = QByteArray::fromBase64(QByteArray::fromStdString(file["Data"].get<std::string>()));
    const QString sentPath = scratch.filePath(QStringLiteral("sent.zip"));
    ASSERT_TRUE(FixtureBuilders::writeTree(scratch.path(), {{QStringLiteral("sent.zip"), sent}}));
    ASSERT_TRUE(OVZipArchive::unzipFile(sentPath, scratch.filePath(QStringLiteral("sent"))));
    // The package is an archive within an archive: the outer one holds eff.dat, which is itself a
    // zip with the briefing's files. The state document can be read only after both have been
    // unpacked.
    ASSERT_TRUE(OVZipArchive::unzipFile(scratch.filePath(QStringLiteral("sent/eff.dat")), scratch.filePath(QStringLiteral("sent/eff"))));
    const QByteArray state = FixtureBuilders::readFile(scratch.filePath(QStringLiteral("sent/eff/BriefingState.xml")));
    EXPECT_TRUE(state.contains("<State>2</State>")) << state.toStdString();
    EXPECT_TRUE(state.contains("OV-T"));

    // The peer refuses first: the briefing stays active and the overlay says why.
    peer.sendMessage(1, {{"MessageType", "2"}, {"Error", "There is another active briefing on target device"}});
    ASSERT_TRUE(TestWait::until([&] { return handOverOverlayText(handler).contains(QStringLiteral("could not be transferred")); }));
    EXPECT_EQ(handOverOverlayText(handler),
              QStringLiteral("Active Briefing could not be transferred to other device! Error: There is another active briefing on target device"));
    // A refusal must leave this device the master. Had it already become the backup, neither
    // device would hold the active briefing.
    EXPECT_EQ(received->state(), BriefingState::ActiveMaster);

    // Then it takes it: this device keeps the backup.
    handler.sendActiveBriefing();
    // The peer accepts at once, without reading the second offer or saying that it is ready. What
    // counts here is the answer with the briefing's identifier, not another transfer of the bytes.
    peer.sendMessage(1, {{"MessageType", "1"}, {"BriefingServerGuid", "OV-T"}});
    ASSERT_TRUE(TestWait::until([&] { return received->state() == BriefingState::ActiveBackup; }));
    ASSERT_TRUE(TestWait::until([&] { return handOverOverlayText(handler).contains(QStringLiteral("successfully transferred")); }));
    EXPECT_TRUE(handOverOverlayText(handler).startsWith(QStringLiteral("Briefing ")));

    // The session ends before the manager goes.
    owned.reset();
    EXPECT_TRUE(TestWait::until([manager] { return !manager->isTCPConnected(); }));
    // Events still queued after the disconnect are handled while the handler and the manager
    // exist.
    TestWait::processEventsFor(200);
}

// Covers the same hand-over with the app's own code on both ends. Here the two users differ, so
// the receiver ends with state "3", whereas the test above ends with "2" because the master user
// matched.
TEST_F(BriefingHandOver, TwoProcessesHandTheActiveBriefingOverTcp)
{
    // This process is the device at 127.0.0.2 holding the active briefing; the peer process, the
    // device at 127.0.0.3, is to edit it.
    const QString tcpPort = QString::number(transferFreeTcpPort());
    const QString udpPort = QString::number(transferFreeUdpPort());
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setSignedInUser(QStringLiteral("alpha"));
    preferences->setString(QStringLiteral("127.0.0.2"), OVDeviceTransferSettings::localAddressKey());
    preferences->setString(QStringLiteral("127.255.255.255"), OVDeviceTransferSettings::broadcastAddressKey());
    preferences->setString(udpPort, OVDeviceTransferSettings::udpPortKey());
    preferences->setString(tcpPort, OVDeviceTransferSettings::tcpPortKey());

    // The active briefing of this device, from a package received earlier.
    OVBriefingTransferHandler store;
    const QByteArray data = package({{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("metar.txt")})},
                                     {QStringLiteral("metar.txt"), "EDDF two processes"}});
    // The package is handed straight to the import, with no network involved. State "2" and a
    // master equal to the signed-in user make it the active briefing that the rest of the test
    // gives away. The import ends later, hence the wait.
    store.receiveBriefingData(data, {{"BriefingServerGuid", "OV-2P"}, {"BriefingStatus", "2"}, {"MasterUserName", "alpha"},
                                     {"DeviceName", "ground"}, {"DisplayName", "FRA-JFK"}, {"SourceFileName", "DAXYZ_XY1_F240305.zip"}});
    ASSERT_TRUE(TestWait::until([&] { return briefingsOf(QStringLiteral("OV-2P")).size() == 1; }, 20000));
    Briefing *active = briefingsOf(QStringLiteral("OV-2P")).first();
    ASSERT_EQ(active->state(), BriefingState::ActiveMaster);

    TransferPeerProcess bravo({"--local", "127.0.0.3", "--broadcast", "127.255.255.255", "--udp-port", udpPort, "--tcp-port", tcpPort,
                               "--user", "bravo"});
    ASSERT_TRUE(bravo.isReady());
    bravo.command(QStringLiteral("briefing-handler"));
    // The peer program prints the command's own name when it is done. Waiting for it ensures that
    // a handler exists there before the device can be reached.
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing-handler")).isEmpty());
    bravo.command(QStringLiteral("advertise"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("advertising")).isEmpty());
    OVDeviceConnectionManager *alpha = OVDeviceConnectionManager::shared();
    alpha->startConnection();
    // The manager starts on a queue of its own, so the start has to be finished before the
    // connection to the other device is asked for.
    alpha->waitForQueue();
    alpha->connectTCPClient(QStringLiteral("127.0.0.3"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("request alpha"), 10000).isEmpty()) << bravo.events().join('\n').toStdString();
    bravo.command(QStringLiteral("accept"));
    ASSERT_TRUE(TestWait::until([alpha] { return alpha->isTCPConnected(); }, 10000));

    OVBriefingInterDeviceCommunication handler;
    {
        // The window's thread holds the working folder: the package is packed on a worker, which
        // waits for it, while the window goes on; packed here, it would be ready on return.
        const QString packed = OVBriefingBasicCommunication::packagePath(active);
        // The lock lasts until the end of this block. The wait for the peer's receipt has to stay
        // outside, because the package cannot be packed while the lock is held and no receipt
        // could come.
        const BriefingPackage::WorkingFolderLock hold(active);
        handler.sendActiveBriefing();
        EXPECT_FALSE(QFileInfo::exists(packed));
        bool turned = false;
        // A timer of zero milliseconds fires only from the event loop. That it fires while the
        // folder is locked shows that sending does not block this thread.
        QTimer::singleShot(0, &handler, [&] { turned = true; });
        ASSERT_TRUE(TestWait::until([&] { return turned; }));
        // Checked again after the loop has run, since a worker that ignored the lock could have
        // written the file in the meantime.
        EXPECT_FALSE(QFileInfo::exists(packed));
        EXPECT_FALSE(bravo.hasSeen(QStringLiteral("briefing-receipt")));
    }
    // Bravo stores it and activates it for another master ("3"); this device keeps the backup.
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing-receipt"), 20000).isEmpty()) << bravo.events().join('\n').toStdString();
    EXPECT_FALSE(bravo.waitFor(QStringLiteral("briefing OV-2P 3")).isEmpty()) << bravo.events().join('\n').toStdString();
    ASSERT_TRUE(TestWait::until([&] { return active->state() == BriefingState::ActiveBackup; }, 20000));
    ASSERT_TRUE(TestWait::until([&] { return handOverOverlayText(handler).contains(QStringLiteral("successfully transferred")); }));

    // The session ends before the manager goes.
    bravo.command(QStringLiteral("quit"));
    EXPECT_TRUE(TestWait::until([alpha] { return !alpha->isTCPConnected(); }, 10000));
    TestWait::processEventsFor(200);
}

// ---- The radio session's edit hand-over --------------------------------------------------------

namespace {

// Returns an equal identifier on every call, so the connected peer and the sender named in a
// notification are the same one. Its display name is what a received briefing shows as its origin
// device.
OVPeerSessionPeerID handOverPeer()
{
    return OVPeerSessionPeerID(QStringLiteral("bravo (B)"), 42);
}

} // namespace

// Stands in for the radio: commands and packages are posted to the default notification centre as
// if a session had delivered them, and the connected peers are set by hand. The final messages of
// workflows are collected in the order they come.
class BriefingEditHandOver : public BriefingHandOver
{
protected:
    void SetUp() override
    {
        BriefingHandOver::SetUp();
        communication = std::make_unique<OVBriefingIOSDeviceCommunication>();
        // The signal is tied to a separate owner object, so the connection ends when either the
        // communication object or the owner goes.
        QObject::connect(communication.get(), &OVBriefingIOSDeviceCommunication::workflowDidFinishWithMessage, &owner,
                         [this](const QString &message) { finished << message; });
    }
    // The communication object goes first, because the base fixture then resets the radio handler
    // and the stored data it works with.
    void TearDown() override
    {
        communication.reset();
        BriefingHandOver::TearDown();
    }
    // Replaces the whole table of connected peers, with one entry or with none. No session is
    // opened, so this changes just what the app believes about its connections.
    static void connectPeer(bool on)
    {
        QHash<OVPeerSessionPeerID, OVPeer> peers;
        if (on)
            peers.insert(handOverPeer(), OVPeer{handOverPeer(), 2});
        OVMultiPeerHandler::shared()->setConnectedPeersDict(peers);
    }
    // The package arrives as a radio-session resource.
    void receiveResource(const QByteArray &data, const QString &name = QStringLiteral("DAXYZ_XY1.eff"))
    {
        // The file on disk gets a unique name, such as "resource3-DAXYZ_XY1.eff", while the
        // notification carries the plain name separately. Repeated packages of one name therefore
        // do not overwrite each other.
        const QString path = scratch.filePath(QStringLiteral("resource%1-").arg(++packages) + name);
        EXPECT_TRUE(FixtureBuilders::writeTree(scratch.path(), {{QFileInfo(path).fileName(), data}}));
        OVNotificationCenter::defaultCenter()->postNotification(
            QStringLiteral("MCdidFinishReceivingResourceNotification"), nullptr,
            {{QStringLiteral("resourceName"), name}, {QStringLiteral("localURL"), QUrl::fromLocalFile(path)},
             {QStringLiteral("peerID"), QVariant::fromValue(handOverPeer())}});
        // A fixed wait, because some packages are refused or ignored and there is no common sign
        // of completion to poll for. The tests check their results right after this call.
        TestWait::processEventsFor(300);
    }
    void command(const QString &text)
    {
        OVNotificationCenter::defaultCenter()->postNotification(
            QStringLiteral("MCDidReceiveDataNotification"), nullptr,
            {{QStringLiteral("peerID"), QVariant::fromValue(handOverPeer())}, {QStringLiteral("data"), text.toUtf8()}});
        TestWait::processEventsFor(100);
    }

    std::unique_ptr<OVBriefingIOSDeviceCommunication> communication;
    // Members are destroyed in reverse order, so the message list and this object go before the
    // communication pointer. TearDown has emptied that pointer by then, and no late message can
    // reach a list that is gone.
    QObject owner;
    QStringList finished;
};

// The state in the document is "2" in all three cases and does not decide alone. A package nobody
// asked for becomes a backup ("4"). One that was asked for becomes active: as master ("2") when
// the named user is the signed-in one in any letter case, otherwise for another master ("3").
TEST_F(BriefingEditHandOver, ReceivedPackageTakesTheStateItsStateDocumentAndTheRequestGive)
{
    struct Case
    {
        const char *name;
        bool requested;
        QString master;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"unrequested push", false, QStringLiteral("captain"), QStringLiteral("4")},
        {"requested, master in another case", true, QStringLiteral("PILOT.One"), QStringLiteral("2")},
        {"requested, another master", true, QStringLiteral("captain"), QStringLiteral("3")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has its own identifier, OV-E1 to OV-E3, so exactly one briefing must be found
        // and an earlier case cannot satisfy the check.
        const QString ovID = QStringLiteral("OV-E%1").arg(++n);
        finished.clear();
        connectPeer(true);
        if (c.requested) {
            // Starts the request and marks this device as waiting for a package. That mark is what
            // separates a requested package from a pushed one, and it has to be gone once the
            // package is in.
            communication->startMakeMasterWorkflow();
            EXPECT_TRUE(communication->waitingForActiveBriefing());
        }
        receiveResource(handOverPackage(ovID, QStringLiteral("2"), c.master));
        EXPECT_TRUE(alerts.alerts.isEmpty()) << alerts.alerts.join('\n').toStdString();
        const QList<Briefing *> found = briefingsOf(ovID);
        ASSERT_EQ(found.size(), 1);
        Briefing *b = found.first();
        EXPECT_EQ(briefingStateText(b->state()), c.expected);
        EXPECT_EQ(b->origin_(), QStringLiteral("device"));
        EXPECT_EQ(b->receivedFrom_(), QStringLiteral("bravo (B)"));
        EXPECT_EQ(b->briefingDescription()->currentBriefing(), b);
        EXPECT_FALSE(communication->waitingForActiveBriefing());
        // A final message is expected just for requested packages, since the pushed one has no
        // workflow that could end with it.
        if (c.requested) {
            ASSERT_TRUE(TestWait::until([&] { return !finished.isEmpty(); }));
            EXPECT_EQ(finished.last(), QStringLiteral("Briefing package has been successfully received: FRA - JFK crew"));
        }
        // The next case must not meet this one as a rival.
        b->setState(BriefingState::Ready);
        main->save();
    }
    // A resource of another kind is not a briefing.
    receiveResource(handOverPackage(QStringLiteral("OV-Z"), QStringLiteral("2"), QStringLiteral("captain")), QStringLiteral("notes.zip"));
    // The bytes were a complete package with a state document, and only the name "notes.zip"
    // differed from the names accepted above. The resource name therefore decides whether an
    // import is tried.
    EXPECT_TRUE(briefingsOf(QStringLiteral("OV-Z")).isEmpty());
}

// State "5" in the package ends the hand-over: the receiver stores it as a closed copy, and the
// backup it held for the same briefing goes.
TEST_F(BriefingEditHandOver, FinalisedPackageBecomesAClosedCopyAndReplacesTheBackup)
{
    Briefing *backup = existing(QStringLiteral("OV-F"), QStringLiteral("4"));
    receiveResource(handOverPackage(QStringLiteral("OV-F"), QStringLiteral("5"), QStringLiteral("captain")));
    const QList<Briefing *> found = briefingsOf(QStringLiteral("OV-F"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->state(), BriefingState::ClosedCopy);
    // The old pointer is compared but not followed, because the backup has just been replaced in
    // the store.
    EXPECT_NE(found.first(), backup);
}

// Each case stores what the device already holds, delivers a package and expects exactly one
// alert, no further briefing and no file left over. Where the same briefing is active here
// already, the user is also asked whether to roll that activation back.
TEST_F(BriefingEditHandOver, RefusalsRemoveThePackageAndSayWhy)
{
    struct Case
    {
        const char *name;
        // When this is empty, nothing is stored beforehand and the refusal comes from the package
        // alone.
        QString existingOvID;
        QString existingState;
        QByteArray data;
        // An empty text means that one alert is still required but its wording is not compared.
        QString alert;
        bool rollBack;
        bool recentCurrent = false; // a recent version of the same flight is the current one
    };
    const QString same = QStringLiteral("OV-R");
    const QString refused = QStringLiteral(
        "Briefing transfer error: Briefing cannot be received! There is already an active briefing or failover copy on the device");
    // The packages are built before the first case resets the fixture. They are held as bytes in
    // memory, so they survive the change of the test home.
    const std::vector<Case> cases = {
        {"closed copy of the same briefing", same, "6", handOverPackage(same, "2", "captain"), refused, false, true},
        {"another active briefing", "OV-OTHER", "2", handOverPackage(same, "3", "captain"), refused, false},
        {"another backup", "OV-OTHER", "4", handOverPackage(same, "2", "captain"), refused, false},
        {"already active here", same, "2", handOverPackage(same, "2", "captain"), {}, true},
        {"no state document",
         {},
         {},
         package({{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("metar.txt")})}, {QStringLiteral("metar.txt"), "x"}}),
         QStringLiteral("Briefing transfer error: Could not find BriefingState.xml"),
         false},
        {"unparsable state document",
         {},
         {},
         package({{QStringLiteral("eff.xml"), handOverEffXml()}, {QStringLiteral("metar.txt"), "y"}, {QStringLiteral("BriefingState.xml"), "<Briefing><OV_ID>"}}),
         QStringLiteral("Briefing transfer error: Could not parse BriefingState.xml"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives every case a fresh home and an empty store. The framework's own TearDown closes
        // the last round, so the calls stay paired.
        TearDown();
        SetUp();
        // The alert recorder belongs to the fixture object and keeps its entries through TearDown
        // and SetUp, so it is emptied by hand.
        alerts.alerts.clear();
        alerts.confirmations.clear();
        alerts.pending = {};
        Briefing *before = c.existingOvID.isEmpty() ? nullptr : existing(c.existingOvID, c.existingState);
        if (c.recentCurrent) {
            // With a newer version as the current one, the closed copy is found only by looking at
            // all versions of the briefing. A check of the current version alone would let the
            // package in.
            Briefing *recent = existing(c.existingOvID, QStringLiteral("1"));
            recent->briefingDescription()->setCurrentBriefing(recent);
            main->save();
        }
        // Counted after the preparation: 2 for the closed copy with its recent version, 1 for the
        // briefing already active here, and 0 where another briefing or none is stored. A refusal
        // must leave the number as it was.
        const qsizetype sameBefore = briefingsOf(same).size();
        const QStringList stored = storedPackages();
        receiveResource(c.data);
        // One alert has to exist before its text is read. ASSERT leaves the whole test, so the
        // cases after a failing one do not run.
        ASSERT_EQ(alerts.alerts.size(), 1) << alerts.alerts.join('\n').toStdString();
        if (!c.alert.isEmpty()) {
            EXPECT_EQ(alerts.alerts.first(), c.alert);
        }
        EXPECT_EQ(alerts.confirmations, c.rollBack ? QStringList{QStringLiteral("Roll back activation")} : QStringList{});
        EXPECT_EQ(storedPackages(), stored);
        EXPECT_EQ(briefingsOf(same).size(), sameBefore);
        if (before) {
            EXPECT_EQ(briefingStateText(before->state()), c.existingState);
        }
        if (c.rollBack) {
            ASSERT_TRUE(alerts.pending);
            // Answers the question with yes. The briefing active on this device goes back to
            // Ready; until then its state was unchanged, as checked above.
            alerts.pending(true);
            EXPECT_EQ(before->state(), BriefingState::Ready);
        }
    }
}

// Text from the peer's state document must not cause a file to be read or choose where one is
// written. The package takes the place of a stored backup, so the checks have a briefing to look
// at whether it is accepted or refused.
TEST_F(BriefingEditHandOver, StateDocumentNamesAndEntitiesFromThePeerStayData)
{
    existing(QStringLiteral("OV-A"), QStringLiteral("4"));
    const QString secret = scratch.filePath(QStringLiteral("secret.txt"));
    ASSERT_TRUE(FixtureBuilders::writeTree(scratch.path(), {{QStringLiteral("secret.txt"), "TOP-SECRET"}}));
    // The document defines an entity that points to a local file and uses it as the display name,
    // and it gives a relative path as the package hash. An expanded entity would show "TOP-SECRET"
    // as the name, and a hash used as a path would leave a file named "evil".
    const QByteArray hostile = "<?xml version=\"1.0\"?><!DOCTYPE Briefing [<!ENTITY x SYSTEM \"file://" + secret.toUtf8()
                             + "\">]><Briefing><OV_ID>OV-A</OV_ID><DisplayName>&x;</DisplayName><PackageHash>../../evil</PackageHash>"
                               "<State>5</State><MasterUser>captain</MasterUser></Briefing>";
    receiveResource(package({{QStringLiteral("eff.xml"), handOverEffXml()}, {QStringLiteral("metar.txt"), "z"}, {QStringLiteral("BriefingState.xml"), hostile}}));
    for (Briefing *b : briefingsOf(QStringLiteral("OV-A"))) {
        EXPECT_FALSE(b->displayName().contains(QStringLiteral("TOP-SECRET")));
        EXPECT_FALSE(b->packageHash().contains(QStringLiteral("..")));
    }
    // Searches the whole test home, because a path with "../" would end outside the folder where
    // packages belong.
    QDirIterator anywhere(homePath(), {QStringLiteral("evil*")}, QDir::AllEntries, QDirIterator::Subdirectories);
    EXPECT_FALSE(anywhere.hasNext());
}

// Follows the command exchange on the side that gives the briefing away, then on the side asked to
// edit it. The active briefing keeps its state through garbage and a refusal and changes only when
// the peer reports that it has started editing.
TEST_F(BriefingEditHandOver, CommandsHandTheEditingOver)
{
    Briefing *active = existing(QStringLiteral("OV-C"), QStringLiteral("2"));
    active->setDisplayName(QStringLiteral("FRA - JFK"));
    active->setComment(QStringLiteral("crew"));
    main->save();
    connectPeer(true);

    // The command texts carry the command and, where it belongs, the active briefing.
    const OVXMLDocument edit(communication->createEditActiveBriefingMessage().toUtf8());
    ASSERT_FALSE(edit.isNull());
    EXPECT_EQ(edit.rootElement().name(), QStringLiteral("OVMessage"));
    EXPECT_EQ(edit.nodesForXPath(QStringLiteral("//Command")).value(0).stringValue(), QStringLiteral("editActiveBriefing"));
    EXPECT_EQ(edit.nodesForXPath(QStringLiteral("//Briefing/OV_ID")).value(0).stringValue(), QStringLiteral("OV-C"));
    // The message asking for the briefing names none, whereas the request to edit carries the
    // identifier of the active one.
    EXPECT_TRUE(OVXMLDocument(communication->createWantEditAtiveBriefingMessage().toUtf8()).nodesForXPath(QStringLiteral("//Briefing")).isEmpty());

    // Garbage and unknown commands are ignored.
    command(QStringLiteral("not xml <"));
    command(QStringLiteral("<OVMessage><Command>format the disk</Command></OVMessage>"));
    // Neither text may start a workflow: the first is no XML, and the second is well formed but
    // holds an unknown command.
    EXPECT_EQ(communication->activeBriefingWorkflow(), nullptr);
    EXPECT_EQ(active->state(), BriefingState::ActiveMaster);

    // The peer was asked to edit and refuses the package.
    command(QStringLiteral("<OVMessage><Command>refusedEditingActiveBriefing</Command></OVMessage>"));
    EXPECT_EQ(alerts.alerts, QStringList{QStringLiteral(
                                 "Error: Briefing was refused. Maybe there is already an activated briefing on the target device.")});
    ASSERT_FALSE(finished.isEmpty());
    EXPECT_TRUE(finished.last().startsWith(QStringLiteral("Active Briefing could not be transferred to other device! Error: ")));
    // A refused hand-over shows an alert and ends with an error message, yet the briefing stays
    // active here.
    EXPECT_EQ(active->state(), BriefingState::ActiveMaster);

    // The peer took it over: this device keeps the backup.
    command(QStringLiteral("<m:OVMessage xmlns:m=\"urn:x\"><m:Command>didStartEditingActiveBriefing</m:Command></m:OVMessage>"));
    // The command came with a namespace prefix, "m:Command" instead of "Command", and still took
    // effect. Commands must therefore be matched without regard to the prefix.
    EXPECT_EQ(active->state(), BriefingState::ActiveBackup);
    EXPECT_EQ(finished.last(), QStringLiteral("Briefing FRA - JFK crew was successfully transferred to other device!"));

    // Asked to edit without a peer: no workflow stays and nobody waits.
    connectPeer(false);
    command(QStringLiteral("<OVMessage><Command>editActiveBriefing</Command></OVMessage>"));
    EXPECT_EQ(communication->activeBriefingWorkflow(), nullptr);
    EXPECT_FALSE(communication->waitingForActiveBriefing());
    // With one: a request workflow waits for the package.
    connectPeer(true);
    command(QStringLiteral("<OVMessage><Command>editActiveBriefing</Command></OVMessage>"));
    // Checked with ASSERT because the pointer is followed in the next line.
    ASSERT_NE(communication->activeBriefingWorkflow(), nullptr);
    EXPECT_EQ(communication->activeBriefingWorkflow()->type(), BriefingWorkflowTypeRequestActiveMaster);
    EXPECT_TRUE(communication->waitingForActiveBriefing());
}

TEST_F(BriefingEditHandOver, ABriefingThatCannotBePackedIsNotSent)
{
    // No package name to pack into: the request for it ends with the error, nothing stale goes out.
    Briefing *active = existing(QStringLiteral("OV-P"), QStringLiteral("2"));
    connectPeer(true);
    command(QStringLiteral("<OVMessage><Command>wantEditActiveBriefing</Command></OVMessage>"));
    ASSERT_NE(communication->activeBriefingWorkflow(), nullptr);
    ASSERT_TRUE(communication->activeBriefingWorkflow()->error().has_value());
    EXPECT_EQ(communication->activeBriefingWorkflow()->error()->text(), QStringLiteral("Cannot prepare active briefing for sending"));
    // The workflow object remains after it has ended, so its error can still be read and shown.
    ASSERT_TRUE(TestWait::until([&] { return !communication->activeBriefingWorkflow()->isRunning(); }));
    // A failure to pack must not cost this device the active briefing, since nothing has reached
    // the peer.
    EXPECT_EQ(active->state(), BriefingState::ActiveMaster);

    // "Confirm" of the complete-workflow dialog leaves this device the backup.
    communication->showCompleteWorkflowDialog();
    EXPECT_EQ(alerts.confirmations.last(), QStringLiteral("Transferring active briefing"));
    // The user's confirmation is enough to make this device the backup, even though the transfer
    // itself failed before.
    alerts.pending(true);
    EXPECT_EQ(active->state(), BriefingState::ActiveBackup);
    // The state changes at once but is written to the store later, so the test waits until the
    // context has no unsaved changes.
    EXPECT_TRUE(TestWait::until([&] { return !main->hasChanges(); })) << "the backup state is saved";
}

// The outcome arrives as one of two keys, a briefing or an error. The cases are posted one after
// another and the number of final messages is compared, which shows that each outcome adds one
// message or, for an activation conflict, none.
TEST_F(BriefingEditHandOver, OutcomesOfProtocolMessageHandOversAreShown)
{
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    const QVariantMap briefing{{"ovID", "OV-O"}, {"displayName", "FRA - JFK"}, {"comment", "crew"}};
    center->postNotification(QStringLiteral("DidFinishReceivingProtocolMessageFileNotification"), nullptr, {{"briefing", briefing}});
    ASSERT_TRUE(TestWait::until([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished.last(), QStringLiteral("Briefing package has been successfully received: FRA - JFK crew"));
    // With code 0 the title itself is the reason and is put into the final message.
    center->postNotification(QStringLiteral("DidFinishReceivingProtocolMessageFileNotification"), nullptr,
                             {{"error", QVariantMap{{"code", 0}, {"title", "There is another active briefing on target device"}}}});
    ASSERT_TRUE(TestWait::until([&] { return finished.size() == 2; }));
    EXPECT_EQ(finished.last(), QStringLiteral("Briefing cannot be received! Error: There is another active briefing on target device"));
    // With code 4001 the title and the text go into an alert, followed by the offer to roll back.
    // The workflow gets no final message, so the count below stays at 2.
    center->postNotification(QStringLiteral("DidFinishReceivingProtocolMessageFileNotification"), nullptr,
                             {{"error", QVariantMap{{"code", 4001}, {"title", "Error"}, {"text", "already active"}}}});
    ASSERT_TRUE(TestWait::until([&] { return !alerts.alerts.isEmpty(); }));
    EXPECT_EQ(alerts.alerts.last(), QStringLiteral("Error: already active"));
    EXPECT_EQ(alerts.confirmations, QStringList{QStringLiteral("Roll back activation")});
    EXPECT_EQ(finished.size(), 2);
    // The text of the error, "x", does not appear in the message; a failed sending is always
    // reported with the same sentence about a refusal.
    center->postNotification(QStringLiteral("DidFinishSendingProtocolMessageFileNotification"), nullptr, {{"errorMessage", "x"}});
    ASSERT_TRUE(TestWait::until([&] { return finished.size() == 3; }));
    EXPECT_EQ(finished.last(), QStringLiteral("Briefing was refused. Maybe there is already an activated briefing on the target device."));
    center->postNotification(QStringLiteral("DidFinishSendingProtocolMessageFileNotification"), nullptr, {{"briefing", briefing}});
    ASSERT_TRUE(TestWait::until([&] { return finished.size() == 4; }));
    EXPECT_EQ(finished.last(), QStringLiteral("Briefing FRA - JFK crew was successfully transferred to other device!"));
}

// Runs the command exchange of the tests above between two real processes, with discovery,
// invitation and connection included.
TEST_F(BriefingEditHandOver, TwoProcessesHandTheEditingOverTheRadioSession)
{
    // This device holds the active briefing; the peer process is to edit it. They find each
    // other by multicast on the loopback interface.
    QString group;
    QString port;
    // Fills in the multicast group and the discovery port. The peer program receives both on its
    // command line, since devices with different values would not find each other.
    transferConfigureRadio(QStringLiteral("alpha"), 44, &group, &port);

    OVBriefingTransferHandler store;
    const QByteArray data = package({{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("metar.txt")})},
                                     {QStringLiteral("metar.txt"), "EDDF radio"}});
    store.receiveBriefingData(data, {{"BriefingServerGuid", "OV-RADIO"}, {"BriefingStatus", "2"}, {"MasterUserName", "alpha"},
                                     {"DeviceName", "ground"}, {"DisplayName", "FRA-JFK"}, {"SourceFileName", "DAXYZ_XY1.eff"}});
    ASSERT_TRUE(TestWait::until([&] { return briefingsOf(QStringLiteral("OV-RADIO")).size() == 1; }, 20000));
    Briefing *active = briefingsOf(QStringLiteral("OV-RADIO")).first();
    ASSERT_EQ(active->state(), BriefingState::ActiveMaster);

    TransferPeerProcess bravo({"--user", "bravo", "--radio-group", group, "--radio-discovery-port", port, "--radio-interval", "200",
                               "--radio-device-id", "BRAVO0000002"});
    ASSERT_TRUE(bravo.isReady());
    bravo.command(QStringLiteral("briefing-radio"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing-radio")).isEmpty());
    OVMultiPeerHandler *radio = OVMultiPeerHandler::shared();
    radio->start();
    bravo.command(QStringLiteral("radio-start"));
    // The answer has the form "radio-started KEY", and the second field is taken. The key
    // identifies the peer among the devices found, and an empty one means that no answer came in
    // time.
    const QString bravoKey = bravo.waitFor(QStringLiteral("radio-started")).section(QLatin1Char(' '), 1, 1);
    ASSERT_FALSE(bravoKey.isEmpty());
    radio->startBrowsingForPeers();
    // An invitation needs the peer's entry from discovery, so the key has to appear in the table
    // first.
    ASSERT_TRUE(TestWait::until([&] { return radio->foundedPeerDict().contains(bravoKey); }, 5000));
    radio->invitePeer(radio->foundedPeerDict().value(bravoKey));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("request ")).isEmpty());
    bravo.command(QStringLiteral("accept"));
    ASSERT_TRUE(TestWait::until([&] { return radio->connectedPeersDict().size() == 1; }, 10000));
    // This side being connected does not prove that the other side is. Both must report it before
    // the first command is sent.
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("radio-state 2 ")).isEmpty());

    // "editActiveBriefing" -> "wantEditActiveBriefing" -> the package -> "didStartEditingActiveBriefing".
    communication->showEditActiveBriefingOnOtherDeviceDialog();
    const QString received = bravo.waitFor(QStringLiteral("briefing-finished "), 20000);
    // The text ends in a blank because it is made of name, blank and comment, and this briefing
    // has no comment. The sender's message has two blanks after the name for the same reason.
    EXPECT_EQ(received, QStringLiteral("briefing-finished Briefing package has been successfully received: FRA-JFK "))
        << bravo.events().join('\n').toStdString();
    EXPECT_FALSE(bravo.waitFor(QStringLiteral("briefing OV-RADIO 3")).isEmpty()) << bravo.events().join('\n').toStdString();
    ASSERT_TRUE(TestWait::until([&] { return active->state() == BriefingState::ActiveBackup; }, 20000));
    ASSERT_TRUE(TestWait::until([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished.last(), QStringLiteral("Briefing FRA-JFK  was successfully transferred to other device!"));
    EXPECT_TRUE(alerts.alerts.isEmpty()) << alerts.alerts.join('\n').toStdString();
    bravo.command(QStringLiteral("quit"));
}

// Time is simulated, so the long interval passes at once. A package file that appears at the
// expected path is taken as the sign that the timer has fired.
TEST_F(BriefingEditHandOver, DeviceSyncTimerPacksAndSendsTheActiveBriefingEveryTwentyMinutes)
{
    // Atomic, so that the clock may be read from another thread while the test moves it on.
    std::atomic<qint64> nowMs{QDateTime::currentMSecsSinceEpoch()};
    OVClock::setTimeSource([&nowMs] { return QDateTime::fromMSecsSinceEpoch(nowMs.load(), Qt::UTC); });
    const auto advance = [&nowMs](qint64 ms) {
        nowMs += ms;
        // Moving the number alone would not wake a timer. The clock is told that time has changed,
        // and the events that follow from it then run.
        OVClock::timeDidChange();
        TestWait::processEventsFor(100);
    };
    OVBriefingTransferHandler store;
    store.receiveBriefingData(package({{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("metar.txt")})},
                                       {QStringLiteral("metar.txt"), "EDDF sync"}}),
                              {{"BriefingServerGuid", "OV-SYNC"}, {"BriefingStatus", "2"}, {"MasterUserName", "pilot.one"},
                               {"DeviceName", "ground"}, {"DisplayName", "FRA-JFK"}, {"SourceFileName", "DAXYZ_XY1.eff"}});
    ASSERT_TRUE(TestWait::until([&] { return briefingsOf(QStringLiteral("OV-SYNC")).size() == 1; }, 20000));
    Briefing *active = briefingsOf(QStringLiteral("OV-SYNC")).first();
    const QString packed = OVBriefingBasicCommunication::packagePath(active);
    connectPeer(true);

    communication->startTimer();
    EXPECT_TRUE(communication->isDeviceSyncTimerRunning());
    // Stops one second short of the interval. The file must be absent here and must appear after
    // the missing 1000 ms, which pins the moment from both sides.
    advance(OVBriefingIOSDeviceCommunication::deviceSyncIntervalMs - 1000);
    EXPECT_FALSE(QFileInfo::exists(packed));
    advance(1000);
    ASSERT_TRUE(TestWait::until([&] { return QFileInfo::exists(packed); }));
    // It repeats.
    ASSERT_TRUE(QFile::remove(packed));
    advance(OVBriefingIOSDeviceCommunication::deviceSyncIntervalMs);
    ASSERT_TRUE(TestWait::until([&] { return QFileInfo::exists(packed); }));
    // Stopped, or without a peer, nothing more is packed.
    ASSERT_TRUE(QFile::remove(packed));
    // The timer is still running in this step, so the missing file is due to the missing peer.
    connectPeer(false);
    advance(OVBriefingIOSDeviceCommunication::deviceSyncIntervalMs);
    EXPECT_FALSE(QFileInfo::exists(packed));
    // The peer is back before the timer is stopped. When no file appears now, the stopped timer is
    // the reason and not the missing peer.
    connectPeer(true);
    communication->stopTimer();
    EXPECT_FALSE(communication->isDeviceSyncTimerRunning());
    advance(OVBriefingIOSDeviceCommunication::deviceSyncIntervalMs);
    EXPECT_FALSE(QFileInfo::exists(packed));
    // The time source refers to a local variable of this test, so it has to be removed before the
    // test returns.
    OVClock::setTimeSource({});
}

// Packages from the peer store are taken by an observer registered for the whole process, with no
// communication object needed. State and identifier come from the attributes sent along, since
// these packages carry no state document.
TEST_F(BriefingEditHandOver, PeerStorePackagesAreImportedWithTheirAttributes)
{
    // The fixture's own object is destroyed first, so whatever is imported below can have come
    // only through the registered observer.
    communication.reset();
    EXPECT_FALSE(OVBriefingIOSDeviceCommunication::isPeerStoreBriefingReceiveObserverRegistered());
    OVBriefingIOSDeviceCommunication::ensurePeerStoreBriefingReceiveObserverRegistered();
    // Registering again must be harmless: one notification below has to give one briefing.
    OVBriefingIOSDeviceCommunication::ensurePeerStoreBriefingReceiveObserverRegistered();
    EXPECT_TRUE(OVBriefingIOSDeviceCommunication::isPeerStoreBriefingReceiveObserverRegistered());

    const QString path = scratch.filePath(QStringLiteral("store.zip"));
    ASSERT_TRUE(FixtureBuilders::writeTree(scratch.path(), {{QStringLiteral("store.zip"),
                                                               package({{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("metar.txt")})},
                                                                        {QStringLiteral("metar.txt"), "EDDF store"}})}}));
    const QVariantMap attributes{{"BriefingServerGuid", "OV-STORE"}, {"BriefingStatus", "4"}, {"DisplayName", "FRA-JFK"}};
    OVNotificationCenter::defaultCenter()->postNotification(
        OVBriefingIOSDeviceCommunication::peerStoreReceiveBriefingPackageNotification(), nullptr,
        {{"localURL", QUrl::fromLocalFile(path)}, {"receivedFrom", "bravo"}, {"peerStoreID", "PS-1"}, {"briefingAttributes", attributes}});
    ASSERT_TRUE(TestWait::until([&] { return briefingsOf(QStringLiteral("OV-STORE")).size() == 1; }));
    Briefing *b = briefingsOf(QStringLiteral("OV-STORE")).first();
    EXPECT_EQ(b->state(), BriefingState::ActiveBackup);
    EXPECT_EQ(b->peerStoreID(), QStringLiteral("PS-1"));
    EXPECT_EQ(b->receivedFrom_(), QStringLiteral("bravo"));
    EXPECT_EQ(b->origin_(), QStringLiteral("device"));
    EXPECT_EQ(b->briefingDescription()->currentBriefing(), b);

    // An announced hash the bytes do not give is refused.
    ASSERT_TRUE(FixtureBuilders::writeTree(scratch.path(), {{QStringLiteral("bad.zip"),
                                                               package({{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("metar.txt")})},
                                                                        {QStringLiteral("metar.txt"), "EDDF bad"}})}}));
    // Built like the accepted package apart from its weather text, so the announced hash is what
    // makes the difference. "00ff" has four digits and can never equal an MD5 sum, which has 32.
    OVNotificationCenter::defaultCenter()->postNotification(
        OVBriefingIOSDeviceCommunication::peerStoreReceiveBriefingPackageNotification(), nullptr,
        {{"localURL", QUrl::fromLocalFile(scratch.filePath(QStringLiteral("bad.zip")))}, {"packageHash", "00ff"},
         {"briefingAttributes", QVariantMap{{"BriefingServerGuid", "OV-BAD"}, {"BriefingStatus", "4"}}}});
    // A fixed wait, because the refusal changes nothing that could be polled for.
    TestWait::processEventsFor(300);
    EXPECT_TRUE(briefingsOf(QStringLiteral("OV-BAD")).isEmpty());
}
