// Two devices on loopback that hand the active briefing over TCP the way the app does it: this
// process holds the briefing and sends it; the peer program is the other device, started the way
// the app starts (receiver included) or holding a briefing of its own.
#include "TransferPeerProcess.h"
#include "TransferTestSupport.h"

#include "appcore/OVBriefingListPresenters.h"
#include "briefings/OVBriefingWorkflow.h"
#include "briefings/screens/BriefingListViewController.h"
#include "core/OVAlertPresenter.h"
#include "core/OVDeviceLinkNames.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "model/Briefing.h"
#include "model/OVPersistency.h"
#include "preferences/OVPreferences.h"
#include "shell/OVAppRoot.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "transfer/devices/OVBriefingInterDeviceCommunication.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "ui/OVActivityIndicatorView.h"
#include "ui/OVAlertController.h"

#include <QLabel>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

namespace {

class HandOverAppAlerts : public OVAlertPresenter
{
public:
    void showAlertWithTitle(const QString &title, const QString &message) override { alerts << title + QStringLiteral(": ") + message; }
    void confirmWithTitle(const QString &, const QString &, const QString &, const QString &, std::function<void(bool)>) override {}
    void showMessageAlertOnTop() override {}
    QStringList alerts;
};

class HandOverAppStore : public OVBriefingTransferHandler
{
public:
    HandOverAppStore()
    {
        connect(this, &OVBriefingTransferHandler::receiptDidEnd, this, [this] { ended = true; }, Qt::DirectConnection);
    }
    ~HandOverAppStore() override { waitForReceipts(); }
    void didFailReceivingBriefing(const Descriptor &, const OVError &error, Briefing *) override { failure = error.description(); }
    QString failure;
    // The receipt ends on a worker after the briefing is saved: the handler must outlive it.
    std::atomic_bool ended{false};
};

QString handOverAppOverlayText(OVBriefingTransferHandler &handler)
{
    OVBriefingWorkflow *workflow = handler.activeBriefingWorkflow();
    return workflow && workflow->activityIndicator() ? workflow->activityIndicator()->loadingLabel()->text() : QString();
}

class BriefingHandOverApp : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVAlertPresenter::setCurrent(&alerts);
        // The object store is made here, on the main thread, before any receipt's worker asks for it.
        main = OVPersistency::sharedPersistency()->managedObjectContext();
        tcpPort = QString::number(transferFreeTcpPort());
        udpPort = QString::number(transferFreeUdpPort());
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setSignedInUser(QStringLiteral("alpha"));
        preferences->setString(QStringLiteral("127.0.0.2"), OVDeviceTransferSettings::localAddressKey());
        preferences->setString(QStringLiteral("127.255.255.255"), OVDeviceTransferSettings::broadcastAddressKey());
        preferences->setString(udpPort, OVDeviceTransferSettings::udpPortKey());
        preferences->setString(tcpPort, OVDeviceTransferSettings::tcpPortKey());
    }
    void TearDown() override
    {
        OVAlertPresenter::setCurrent(nullptr);
        OVDeviceConnectionManager::resetShared();
        TestAppHomeFixture::TearDown();
    }
    QByteArray package(const QString &text)
    {
        const QByteArray data = transferBriefingPackage(scratch.filePath(QStringLiteral("p%1").arg(++packages)),
                                                        {{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("metar.txt")})},
                                                         {QStringLiteral("metar.txt"), text.toUtf8()}});
        EXPECT_FALSE(data.isEmpty());
        return data;
    }
    // The active briefing of this device ("2", its user the master), from a package received earlier.
    Briefing *holdActiveBriefing(const QString &ovID)
    {
        HandOverAppStore store;
        store.receiveBriefingData(package(QStringLiteral("EDDF ") + ovID),
                                  {{"BriefingServerGuid", ovID}, {"BriefingStatus", "2"}, {"MasterUserName", "alpha"},
                                   {"DeviceName", "ground"}, {"DisplayName", "FRA-JFK"}, {"SourceFileName", "DAXYZ_XY1_F240305.zip"}});
        EXPECT_TRUE(TestWait::until([&] { return store.ended.load(); }, 20000));
        EXPECT_TRUE(TestWait::until([&] { return transferBriefingsOf(ovID, main).size() == 1; }, 20000)) << store.failure.toStdString();
        const QList<Briefing *> held = transferBriefingsOf(ovID, main);
        return held.isEmpty() ? nullptr : held.first();
    }
    QStringList peerArguments() const
    {
        return {"--local", "127.0.0.3", "--broadcast", "127.255.255.255", "--udp-port", udpPort, "--tcp-port", tcpPort, "--user", "bravo"};
    }
    // Connects to the peer, which accepts.
    bool connectTo(TransferPeerProcess &bravo)
    {
        OVDeviceConnectionManager *alpha = OVDeviceConnectionManager::shared();
        alpha->startConnection();
        alpha->waitForQueue();
        alpha->connectTCPClient(QStringLiteral("127.0.0.3"));
        if (bravo.waitFor(QStringLiteral("request alpha"), 10000).isEmpty())
            return false;
        bravo.command(QStringLiteral("accept"));
        return TestWait::until([alpha] { return alpha->isTCPConnected(); }, 10000);
    }

    HandOverAppAlerts alerts;
    TransferRecordingPresenter presenter;
    OVManagedObjectContext *main = nullptr;
    QTemporaryDir scratch;
    QString tcpPort;
    QString udpPort;
    int packages = 0;
};

TEST_F(BriefingHandOverApp, TheAppStartedInTcpModeImportsTheHandedOverBriefing)
{
    Briefing *active = holdActiveBriefing(QStringLiteral("OV-APP"));
    ASSERT_NE(active, nullptr);
    TransferPeerProcess bravo(peerArguments());
    ASSERT_TRUE(bravo.isReady());
    // No receiver is made by hand: only the app's start-up runs on the other device.
    bravo.command(QStringLiteral("app-start"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("app-started"), 10000).isEmpty()) << bravo.events().join('\n').toStdString();
    ASSERT_TRUE(connectTo(bravo)) << bravo.events().join('\n').toStdString();

    OVBriefingInterDeviceCommunication handler;
    handler.sendActiveBriefing();
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing-receipt"), 20000).isEmpty()) << bravo.events().join('\n').toStdString();
    EXPECT_FALSE(bravo.waitFor(QStringLiteral("briefing OV-APP 3")).isEmpty()) << bravo.events().join('\n').toStdString();
    ASSERT_TRUE(TestWait::until([&] { return active->state() == BriefingState::ActiveBackup; }, 20000)) << bravo.events().join('\n').toStdString();
    EXPECT_TRUE(TestWait::until([&] { return handOverAppOverlayText(handler).contains(QStringLiteral("successfully transferred")); }));

    bravo.command(QStringLiteral("quit"));
    EXPECT_TRUE(TestWait::until([] { return !OVDeviceConnectionManager::shared()->isTCPConnected(); }, 10000));
    TestWait::processEventsFor(200);
}

// A briefing that cannot be packed is not sent, and the crew is told so at once rather than left
// with the overlay until its activity times out.
TEST_F(BriefingHandOverApp, ABriefingThatCannotBePackedSaysSoAtOnce)
{
    Briefing *active = holdActiveBriefing(QStringLiteral("OV-UNPACKED"));
    ASSERT_NE(active, nullptr);
    // A package name that would climb out of the working folder is never packed.
    active->setServerPath(QStringLiteral("../elsewhere.zip"));
    ASSERT_TRUE(main->save());
    TransferPeerProcess bravo(peerArguments());
    ASSERT_TRUE(bravo.isReady());
    bravo.command(QStringLiteral("app-start"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("app-started"), 10000).isEmpty()) << bravo.events().join('\n').toStdString();
    ASSERT_TRUE(connectTo(bravo)) << bravo.events().join('\n').toStdString();

    OVBriefingInterDeviceCommunication handler;
    handler.sendActiveBriefing();
    EXPECT_TRUE(TestWait::until([&] { return handOverAppOverlayText(handler).contains(QStringLiteral("could not be transferred")); }))
        << handOverAppOverlayText(handler).toStdString();
    EXPECT_EQ(active->state(), BriefingState::ActiveMaster);

    bravo.command(QStringLiteral("quit"));
    EXPECT_TRUE(TestWait::until([] { return !OVDeviceConnectionManager::shared()->isTCPConnected(); }, 10000));
    TestWait::processEventsFor(200);
}

TEST_F(BriefingHandOverApp, ARefusalTellsTheSenderWhy)
{
    Briefing *active = holdActiveBriefing(QStringLiteral("OV-SEND"));
    ASSERT_NE(active, nullptr);
    const QString held = scratch.filePath(QStringLiteral("held.zip"));
    ASSERT_TRUE(FixtureBuilders::writeFile(held, package(QStringLiteral("EDDM held"))));

    TransferPeerProcess bravo(peerArguments());
    ASSERT_TRUE(bravo.isReady());
    // The other device edits a briefing of its own already.
    bravo.command(QStringLiteral("briefing-import %1 OV-HELD 2").arg(held));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing OV-HELD 2"), 20000).isEmpty()) << bravo.events().join('\n').toStdString();
    bravo.command(QStringLiteral("briefing-handler"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing-handler")).isEmpty());
    bravo.command(QStringLiteral("advertise"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("advertising")).isEmpty());
    ASSERT_TRUE(connectTo(bravo)) << bravo.events().join('\n').toStdString();

    OVBriefingInterDeviceCommunication handler;
    handler.sendActiveBriefing();
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing-receipt"), 20000).isEmpty()) << bravo.events().join('\n').toStdString();
    EXPECT_FALSE(bravo.waitFor(QStringLiteral("briefing OV-HELD 2")).isEmpty());
    ASSERT_TRUE(TestWait::until([&] { return handOverAppOverlayText(handler).contains(QStringLiteral("Error:")); }, 20000));
    EXPECT_EQ(handOverAppOverlayText(handler),
              QStringLiteral("Active Briefing could not be transferred to other device! Error: There is another active briefing on target device"));
    // The briefing stays this device's.
    EXPECT_EQ(active->state(), BriefingState::ActiveMaster);

    bravo.command(QStringLiteral("quit"));
    EXPECT_TRUE(TestWait::until([] { return !OVDeviceConnectionManager::shared()->isTCPConnected(); }, 10000));
    TestWait::processEventsFor(200);
}

} // namespace

namespace {

QStringList handOverAppPeerBriefings(TransferPeerProcess &peer);

TEST_F(BriefingHandOverApp, ActivatingFromTheListSendsTheBriefingToTheConnectedDevice)
{
    Briefing *ready = holdActiveBriefing(QStringLiteral("OV-LIST"));
    ASSERT_NE(ready, nullptr);
    ready->setState(BriefingState::Ready);
    ASSERT_TRUE(main->save());
    OVPreferences::sharedInstance()->setTcpModeEnabled(true);
    OVAppRoot::fillSeams(OVAppRoot::SeamsOf::briefings);
    TransferPeerProcess bravo(peerArguments());
    ASSERT_TRUE(bravo.isReady());
    bravo.command(QStringLiteral("app-start"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("app-started"), 10000).isEmpty()) << bravo.events().join('\n').toStdString();
    ASSERT_TRUE(connectTo(bravo)) << bravo.events().join('\n').toStdString();

    // The crew activates it in the list; the list hands it to the connected device.
    BriefingListViewController list;
    list.show();
    list.activateMasterBriefing(ready, {});
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&alert] { return (alert = TestScreens::alertTitled(QStringLiteral("Activate Briefing"))) != nullptr; }));
    TestScreens::clickAlertButton(alert, QStringLiteral("Activate"));
    OVBriefingInterDeviceCommunication *receiver = OVBriefingInterDeviceCommunication::sharedReceiver();
    OVBriefingWorkflow *handOver = receiver->activeBriefingWorkflow();
    ASSERT_NE(handOver, nullptr);
    // The connection's own notice, heard only now (its queue is slow on a loaded machine): the
    // hand-over under way is not started a second time.
    OVNotificationCenter::defaultCenter()->postNotification(OVDeviceLinkNames::tcpDidConnectNotification());
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing-receipt"), 20000).isEmpty()) << bravo.events().join('\n').toStdString();
    EXPECT_FALSE(bravo.waitFor(QStringLiteral("briefing OV-LIST 3")).isEmpty()) << bravo.events().join('\n').toStdString();
    // On the receiver's acceptance this device keeps the backup, and says the hand-over succeeded.
    ASSERT_TRUE(TestWait::until([&] { return ready->state() == BriefingState::ActiveBackup; }, 20000)) << bravo.events().join('\n').toStdString();
    EXPECT_TRUE(TestWait::until([&] { return handOverAppOverlayText(*receiver).contains(QStringLiteral("successfully transferred")); }))
        << "the overlay says: " << handOverAppOverlayText(*receiver).toStdString() << "\n" << bravo.events().join('\n').toStdString();
    EXPECT_EQ(receiver->activeBriefingWorkflow(), handOver) << "a second hand-over was started";
    // The other device received it once, and holds it.
    EXPECT_EQ(handOverAppPeerBriefings(bravo), QStringList{QStringLiteral("OV-LIST 3")});
    EXPECT_EQ(bravo.events().filter(QStringLiteral("briefing-receipt")).size(), 1) << bravo.events().join('\n').toStdString();
    EXPECT_TRUE(handOverAppOverlayText(*receiver).contains(QStringLiteral("successfully transferred"))) << handOverAppOverlayText(*receiver).toStdString();
    BriefingListViewController::setHooks({});
    OVPreferences::sharedInstance()->setTcpModeEnabled(false);
    bravo.command(QStringLiteral("quit"));
    EXPECT_TRUE(TestWait::until([] { return !OVDeviceConnectionManager::shared()->isTCPConnected(); }, 10000));
    TestWait::processEventsFor(200);
}

} // namespace

namespace {

// The briefings the other device lists ("OVID STATE" each), asked of it now.
QStringList handOverAppPeerBriefings(TransferPeerProcess &peer)
{
    peer.command(QStringLiteral("briefing-list"));
    if (peer.waitFor(QStringLiteral("briefing-list-end"), 10000).isEmpty())
        return {QStringLiteral("no answer")};
    const QStringList events = peer.events();
    QStringList listed;
    for (int i = int(events.lastIndexOf(QStringLiteral("briefing-list-end"))) - 1; i >= 0 && events.at(i).startsWith(QStringLiteral("briefing ")); --i)
        listed.prepend(events.at(i).mid(9));
    return listed;
}

QString handOverAppPeerOverlay(TransferPeerProcess &peer)
{
    peer.command(QStringLiteral("briefing-overlay"));
    return peer.waitFor(QStringLiteral("briefing-overlay ")).mid(17);
}

QStringList handOverAppOwnBriefings(const QString &ovID, OVManagedObjectContext *context)
{
    QStringList states;
    for (Briefing *briefing : transferBriefingsOf(ovID, context))
        states << ovID + QLatin1Char(' ') + (briefing->state() ? briefingStateText(*briefing->state()) : QStringLiteral("-"));
    return states;
}

// Each time the two devices connect, the one that edits the briefing hands it to the other: out,
// back and on again, both told each time, the sender left with the backup.
TEST_F(BriefingHandOverApp, TheActiveBriefingGoesBackAndOnEachTimeTheDevicesConnect)
{
    ASSERT_NE(holdActiveBriefing(QStringLiteral("OV-BACK")), nullptr);
    OVPreferences::sharedInstance()->setTcpModeEnabled(true);
    // This device's receiver, as its start-up in TCP mode makes it.
    OVBriefingInterDeviceCommunication *receiver = OVBriefingInterDeviceCommunication::sharedReceiver();
    TransferPeerProcess bravo(peerArguments());
    ASSERT_TRUE(bravo.isReady());
    bravo.command(QStringLiteral("app-start"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("app-started"), 10000).isEmpty()) << bravo.events().join('\n').toStdString();
    const auto reconnect = [&] {
        bravo.command(QStringLiteral("close"));
        EXPECT_FALSE(bravo.waitFor(QStringLiteral("lost"), 10000).isEmpty());
        EXPECT_TRUE(TestWait::until([] { return !OVDeviceConnectionManager::shared()->isTCPConnected(); }, 10000));
        // The closing messages stay until they are read; the next hand-over brings its own.
        return connectTo(bravo);
    };

    // Out: the connection alone hands it over; nothing is pressed.
    ASSERT_TRUE(connectTo(bravo)) << bravo.events().join('\n').toStdString();
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing-receipt"), 20000).isEmpty()) << bravo.events().join('\n').toStdString();
    EXPECT_EQ(handOverAppPeerBriefings(bravo), QStringList{QStringLiteral("OV-BACK 3")});
    EXPECT_TRUE(handOverAppPeerOverlay(bravo).startsWith(QStringLiteral("Briefing package has been successfully received")));
    ASSERT_TRUE(TestWait::until([&] { return handOverAppOwnBriefings(QStringLiteral("OV-BACK"), main) == QStringList{QStringLiteral("OV-BACK 4")}; }, 20000))
        << handOverAppOwnBriefings(QStringLiteral("OV-BACK"), main).join(',').toStdString();
    EXPECT_TRUE(TestWait::until([&] { return handOverAppOverlayText(*receiver).contains(QStringLiteral("successfully transferred")); }));

    // Back: the other device edits it now and hands it back as they connect again.
    ASSERT_TRUE(reconnect()) << bravo.events().join('\n').toStdString();
    ASSERT_TRUE(TestWait::until([&] { return handOverAppOwnBriefings(QStringLiteral("OV-BACK"), main) == QStringList{QStringLiteral("OV-BACK 2")}; }, 20000))
        << handOverAppOwnBriefings(QStringLiteral("OV-BACK"), main).join(',').toStdString();
    EXPECT_TRUE(TestWait::until([&] { return handOverAppOverlayText(*receiver).startsWith(QStringLiteral("Briefing package has been successfully received")); }))
        << handOverAppOverlayText(*receiver).toStdString();
    EXPECT_TRUE(TestWait::until([&] { return handOverAppPeerBriefings(bravo) == QStringList{QStringLiteral("OV-BACK 4")}; }, 20000))
        << handOverAppPeerBriefings(bravo).join(',').toStdString();
    EXPECT_TRUE(handOverAppPeerOverlay(bravo).contains(QStringLiteral("successfully transferred")));

    // On: and out again with the next connection.
    ASSERT_TRUE(reconnect()) << bravo.events().join('\n').toStdString();
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing-receipt"), 20000).isEmpty()) << bravo.events().join('\n').toStdString();
    EXPECT_TRUE(TestWait::until([&] { return handOverAppPeerBriefings(bravo) == QStringList{QStringLiteral("OV-BACK 3")}; }, 20000))
        << handOverAppPeerBriefings(bravo).join(',').toStdString();
    EXPECT_TRUE(TestWait::until([&] { return handOverAppOwnBriefings(QStringLiteral("OV-BACK"), main) == QStringList{QStringLiteral("OV-BACK 4")}; }, 20000))
        << handOverAppOwnBriefings(QStringLiteral("OV-BACK"), main).join(',').toStdString();
    EXPECT_TRUE(TestWait::until([&] { return handOverAppOverlayText(*receiver).contains(QStringLiteral("successfully transferred")); }))
        << handOverAppOverlayText(*receiver).toStdString() << "\n" << handOverAppPeerOverlay(bravo).toStdString() << "\n" << bravo.events().join('\n').toStdString();

    OVPreferences::sharedInstance()->setTcpModeEnabled(false);
    bravo.command(QStringLiteral("quit"));
    EXPECT_TRUE(TestWait::until([] { return !OVDeviceConnectionManager::shared()->isTCPConnected(); }, 10000));
    TestWait::processEventsFor(200);
}

} // namespace
