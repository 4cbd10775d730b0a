// A briefing too large to be held in memory, handed over TCP between two real processes: the
// package goes from disk to disk (the receiver writes it as it arrives and imports it only when
// whole and hashed). The peer program is the other device; this process is either the app that
// sends, or, on a plain socket, a device that speaks the protocol's plain form or misbehaves in
// the middle of a package.
#include "TransferPeerProcess.h"
#include "TransferTestSupport.h"

#include "core/OVAlertPresenter.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/OVPersistency.h"
#include "preferences/OVPreferences.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "transfer/devices/OVBriefingInterDeviceCommunication.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/OVProtocolJson.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class LargeHandOverStore : public OVBriefingTransferHandler
{
public:
    LargeHandOverStore()
    {
        connect(this, &OVBriefingTransferHandler::receiptDidEnd, this, [this] { ended = true; }, Qt::DirectConnection);
    }
    ~LargeHandOverStore() override { waitForReceipts(); }
    std::atomic_bool ended{false};
};

// Every file below the folder (hidden ones included), relative to it.
QStringList largeHandOverFilesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    return files;
}

// The peer's briefings folder, its arrival folder and its home, as the peer reports them.
struct LargeHandOverFolders
{
    QString briefings, arrivals, home;
};

LargeHandOverFolders largeHandOverFoldersOf(TransferPeerProcess &peer)
{
    peer.command(QStringLiteral("briefing-folders"));
    const QStringList parts = peer.waitFor(QStringLiteral("briefing-folders ")).split(QLatin1Char(' '));
    return parts.size() == 4 ? LargeHandOverFolders{parts[1], parts[2], parts[3]} : LargeHandOverFolders{};
}

// What a receipt may leave below the arrival folder: the expanded briefings' folders hold files of
// their own, but no payload, snapshot or package waits there.
QStringList largeHandOverArrivalLeftovers(const QString &arrivals)
{
    QStringList left;
    for (const QString &file : largeHandOverFilesBelow(arrivals))
        if (!file.contains(QLatin1Char('/')))
            left << file;
    return left;
}

class BriefingHandOverLarge : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVAlertPresenter::setCurrent(&alerts);
        main = OVPersistency::sharedPersistency()->managedObjectContext();
        tcpPort = transferFreeTcpPort();
        udpPort = transferFreeUdpPort();
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setSignedInUser(QStringLiteral("alpha"));
        preferences->setString(QStringLiteral("127.0.0.2"), OVDeviceTransferSettings::localAddressKey());
        preferences->setString(QStringLiteral("127.255.255.255"), OVDeviceTransferSettings::broadcastAddressKey());
        preferences->setString(QString::number(udpPort), OVDeviceTransferSettings::udpPortKey());
        preferences->setString(QString::number(tcpPort), OVDeviceTransferSettings::tcpPortKey());
        // Random, so that nothing on the way compresses it: well above what is held in memory.
        QByteArray charts(12 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(79);
        generator.fillRange(reinterpret_cast<quint32 *>(charts.data()), charts.size() / 4);
        largePackage = transferBriefingPackage(scratch.filePath(QStringLiteral("large")),
                                               {{QStringLiteral("eff.xml"), transferBriefingEffXml({QStringLiteral("charts.txt")})},
                                                {QStringLiteral("charts.txt"), charts}});
        ASSERT_GT(largePackage.size(), 12 * 1024 * 1024);
        largePackagePath = scratch.filePath(QStringLiteral("large.zip"));
        ASSERT_TRUE(FixtureBuilders::writeFile(largePackagePath, largePackage));
    }
    void TearDown() override
    {
        OVAlertPresenter::setCurrent(nullptr);
        OVDeviceConnectionManager::resetShared();
        TestAppHomeFixture::TearDown();
    }
    QStringList peerArguments(const QString &local, bool fakeClock = false) const
    {
        QStringList arguments{"--local", local, "--broadcast", "127.255.255.255", "--udp-port", QString::number(udpPort),
                              "--tcp-port", QString::number(tcpPort), "--user", "bravo"};
        if (fakeClock)
            arguments << QStringLiteral("--fake-clock");
        return arguments;
    }
    // A device of the plain protocol asks the peer for a session, and the peer's user accepts.
    bool openSession(TransferRawPeer &device, TransferPeerProcess &peer)
    {
        if (!device.connectTo(tcpPort))
            return false;
        device.sendMessage(0, {{"DeviceName", "plain (1)"}});
        if (peer.waitFor(QStringLiteral("request plain"), 10000).isEmpty())
            return false;
        peer.command(QStringLiteral("accept"));
        return device.waitForStatus(3, 10000).value("Status", -1) == 3;
    }
    // The peer, started as the app starts in TCP mode, is offered the large package by a device on a
    // plain socket, which sends the status-1 message; the payload is the caller's to send.
    bool offerToTheApp(TransferRawPeer &device, TransferPeerProcess &peer, const QString &ovID)
    {
        peer.command(QStringLiteral("app-start"));
        if (peer.waitFor(QStringLiteral("app-started"), 10000).isEmpty() || !openSession(device, peer))
            return false;
        const nlohmann::json descriptor = {{"RequestId", "R-LARGE"}, {"FileName", "DAXYZ_XY1_F240305.zip"}, {"MessageType", "0"},
                                           {"BriefingServerGuid", ovID.toStdString()}, {"BriefingStatus", "2"},
                                           {"MasterUserName", "plain"}, {"DeviceName", "plain (1)"},
                                           {"SourceFileName", "DAXYZ_XY1_F240305.zip"}};
        device.sendMessage(7, descriptor, largePackage.size());
        if (device.waitForStatus(5, 10000).value("Status", -1) != 5)
            return false;
        device.sendMessage(1, descriptor, largePackage.size());
        return !peer.waitFor(QStringLiteral("status 1"), 10000).isEmpty();
    }

    class Alerts : public OVAlertPresenter
    {
    public:
        void showAlertWithTitle(const QString &, const QString &) override {}
        void confirmWithTitle(const QString &, const QString &, const QString &, const QString &, std::function<void(bool)>) override {}
        void showMessageAlertOnTop() override {}
    } alerts;
    TransferRecordingPresenter presenter;
    OVManagedObjectContext *main = nullptr;
    QTemporaryDir scratch;
    quint16 tcpPort = 0;
    quint16 udpPort = 0;
    QByteArray largePackage;
    QString largePackagePath;
};

// Between two devices of this app: the receiver asks for the raw bytes alone, writes them to disk
// as they come and imports the package from there; neither side keeps a copy in waiting.
TEST_F(BriefingHandOverLarge, TwoProcessesHandALargeBriefingOverFromDiskToDisk)
{
    LargeHandOverStore store;
    store.receiveBriefingData(largePackage, {{"BriefingServerGuid", "OV-LARGE"}, {"BriefingStatus", "2"}, {"MasterUserName", "alpha"},
                                             {"DeviceName", "ground"}, {"DisplayName", "FRA-JFK"},
                                             {"SourceFileName", "DAXYZ_XY1_F240305.zip"}});
    ASSERT_TRUE(TestWait::until([&] { return store.ended.load(); }, 30000));
    ASSERT_EQ(transferBriefingsOf(QStringLiteral("OV-LARGE"), main).size(), 1);
    Briefing *active = transferBriefingsOf(QStringLiteral("OV-LARGE"), main).first();

    TransferPeerProcess bravo(peerArguments(QStringLiteral("127.0.0.3")));
    ASSERT_TRUE(bravo.isReady());
    bravo.command(QStringLiteral("app-start"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("app-started"), 10000).isEmpty());
    OVDeviceConnectionManager *alpha = OVDeviceConnectionManager::shared();
    alpha->startConnection();
    alpha->waitForQueue();
    alpha->connectTCPClient(QStringLiteral("127.0.0.3"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("request alpha"), 10000).isEmpty());
    bravo.command(QStringLiteral("accept"));
    ASSERT_TRUE(TestWait::until([alpha] { return alpha->isTCPConnected(); }, 10000));

    OVBriefingInterDeviceCommunication handler;
    handler.sendActiveBriefing();
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing-receipt"), 60000).isEmpty()) << bravo.events().join('\n').toStdString();
    EXPECT_FALSE(bravo.waitFor(QStringLiteral("briefing OV-LARGE 3")).isEmpty()) << bravo.events().join('\n').toStdString();
    ASSERT_TRUE(TestWait::until([&] { return active->state() == BriefingState::ActiveBackup; }, 20000));

    const LargeHandOverFolders folders = largeHandOverFoldersOf(bravo);
    ASSERT_FALSE(folders.briefings.isEmpty());
    const QStringList stored = QDir(folders.briefings).entryList({QStringLiteral("*.zip")}, QDir::Files);
    ASSERT_EQ(stored.size(), 1);
    QFile received(QDir(folders.briefings).filePath(stored.first()));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    const QString md5 = OVUtilities::md5FromData(received.readAll());
    EXPECT_EQ(stored.first(), md5 + QStringLiteral(".zip")) << "stored under the hash of the bytes that came";
    EXPECT_EQ(largeHandOverArrivalLeftovers(folders.arrivals), QStringList());
    // The sender's snapshot of the package goes once it is sent.
    EXPECT_TRUE(TestWait::until([] {
        return largeHandOverArrivalLeftovers(OVPathUtilities::orvantaTmpBriefingsFolderPath()).isEmpty();
    }, 10000)) << largeHandOverArrivalLeftovers(OVPathUtilities::orvantaTmpBriefingsFolderPath()).join(' ').toStdString();

    bravo.command(QStringLiteral("quit"));
    EXPECT_TRUE(TestWait::until([] { return !OVDeviceConnectionManager::shared()->isTCPConnected(); }, 10000));
    TestWait::processEventsFor(200);
}

// A receiver of the protocol's plain form (no "RawPayloadOnly" in its ready answer) gets both
// copies from this app: the package as Base64 inside the status-1 message, hashed, and 1.0 s after
// the ready answer at the earliest the same bytes raw.
TEST_F(BriefingHandOverLarge, APlainReceiverGetsTheBase64CopyThenTheRawBytes)
{
    TransferPeerProcess bravo(peerArguments(QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(bravo.isReady());
    bravo.command(QStringLiteral("briefing-import %1 OV-PLAIN 2").arg(largePackagePath));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing OV-PLAIN 2"), 30000).isEmpty()) << bravo.events().join('\n').toStdString();
    bravo.command(QStringLiteral("briefing-handler"));
    bravo.command(QStringLiteral("advertise"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("advertising")).isEmpty());

    TransferRawPeer plain;
    ASSERT_TRUE(openSession(plain, bravo));
    bravo.command(QStringLiteral("briefing-send"));
    const nlohmann::json offer = plain.waitForStatus(7, 30000);
    ASSERT_EQ(offer.value("Status", -1), 7) << bravo.events().join('\n').toStdString();
    const qint64 size = offer.value("Size", qint64(0));
    ASSERT_GT(size, 12 * 1024 * 1024);
    const std::string requestID = offer["CustomProperties"].value("RequestId", std::string());
    plain.sendMessage(5, {{"RequestId", requestID}}, 0, 2);
    QElapsedTimer sinceReady;
    sinceReady.start();

    const nlohmann::json message = plain.waitForStatus(1, 30000);
    ASSERT_EQ(message.value("Status", -1), 1);
    ASSERT_TRUE(message["Data"].is_string());
    const QByteArray copy = QByteArray::fromBase64(QByteArray::fromStdString(message["Data"].get<std::string>()));
    EXPECT_EQ(copy.size(), size);
    EXPECT_EQ(QString::fromStdString(message.value("DataHash", std::string())), OVUtilities::md5FromData(copy));
    EXPECT_EQ(message.value("Size", qint64(0)), size);

    TestWait::until([&] { return plain.bufferedBytes() > 0; }, 20000);
    EXPECT_GE(sinceReady.elapsed(), 990) << "the raw bytes follow 1.0 s after the ready answer at the earliest";
    const QByteArray raw = plain.readRaw(size);
    EXPECT_EQ(raw.size(), size);
    EXPECT_TRUE(raw == copy);
}

// A sender that stops in the middle of a package, goes away or sends bytes that are no package:
// the receiving app imports nothing, tells a sender still there why, and leaves no part of the
// package on disk.
TEST_F(BriefingHandOverLarge, ASenderThatFailsMidPackageLeavesNothingOnTheReceiver)
{
    enum class Failure { silent, gone, garbage };
    for (const Failure failure : {Failure::silent, Failure::gone, Failure::garbage}) {
        const char *name = failure == Failure::silent ? "silent" : failure == Failure::gone ? "gone" : "garbage";
        SCOPED_TRACE(name);
        TransferPeerProcess bravo(peerArguments(QStringLiteral("127.0.0.1"), true));
        ASSERT_TRUE(bravo.isReady());
        TransferRawPeer plain;
        ASSERT_TRUE(offerToTheApp(plain, bravo, QStringLiteral("OV-HALF"))) << bravo.events().join('\n').toStdString();
        const LargeHandOverFolders folders = largeHandOverFoldersOf(bravo);
        ASSERT_FALSE(folders.arrivals.isEmpty());

        if (failure == Failure::garbage) {
            QByteArray garbage(largePackage.size(), Qt::Uninitialized);
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(garbage.data()), garbage.size() / 4);
            plain.send(garbage);
            const nlohmann::json refusal = plain.waitForStatus(1, 30000);
            ASSERT_EQ(refusal.value("Status", -1), 1) << bravo.events().join('\n').toStdString();
            EXPECT_EQ(refusal["CustomProperties"].value("MessageType", std::string()), "2");
            EXPECT_FALSE(refusal["CustomProperties"].value("Error", std::string()).empty());
            ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing-receipt"), 30000).isEmpty());
        } else {
            plain.send(largePackage.left(largePackage.size() / 2));
            if (failure == Failure::gone) {
                plain.close();
            } else {
                TestWait::processEventsFor(300);
                bravo.command(QStringLiteral("clock 15000"));
                EXPECT_TRUE(plain.waitForDisconnect(10000));
            }
            ASSERT_FALSE(bravo.waitFor(QStringLiteral("lost"), 20000).isEmpty()) << bravo.events().join('\n').toStdString();
        }
        bravo.command(QStringLiteral("briefing-list"));
        ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing-list-end")).isEmpty());
        EXPECT_FALSE(bravo.hasSeen(QStringLiteral("briefing OV-HALF")));
        EXPECT_EQ(QDir(folders.briefings).entryList({QStringLiteral("*.zip")}, QDir::Files | QDir::Hidden), QStringList());
        EXPECT_TRUE(TestWait::until([&] { return largeHandOverArrivalLeftovers(folders.arrivals).isEmpty(); }, 10000))
            << largeHandOverArrivalLeftovers(folders.arrivals).join(' ').toStdString();
        bravo.command(QStringLiteral("quit"));
    }
}

// A receiver killed in the middle of a package leaves no part of it on disk: nothing that a
// restart would have to find and remove.
TEST_F(BriefingHandOverLarge, AReceiverKilledMidPackageLeavesNoPartOfItOnDisk)
{
    TransferPeerProcess bravo(peerArguments(QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(bravo.isReady());
    TransferRawPeer plain;
    ASSERT_TRUE(offerToTheApp(plain, bravo, QStringLiteral("OV-KILLED"))) << bravo.events().join('\n').toStdString();
    const LargeHandOverFolders folders = largeHandOverFoldersOf(bravo);
    ASSERT_FALSE(folders.home.isEmpty());
    // More than the system's socket buffers hold: most of it has been read by the receiver.
    plain.send(largePackage.left(largePackage.size() - 1024));
    ASSERT_TRUE(plain.waitForSent());
    ASSERT_EQ(::kill(pid_t(bravo.processId()), SIGKILL), 0);
    EXPECT_TRUE(plain.waitForDisconnect(10000));
    bravo.waitFor(QStringLiteral("never"), 300);

    QStringList left;
    for (const QString &file : largeHandOverFilesBelow(folders.home))
        if (file.endsWith(QLatin1String(".zip")) || file.contains(QLatin1String(".tcp-")))
            left << file;
    EXPECT_EQ(left, QStringList());
    QDir(folders.home).removeRecursively();
}

} // namespace
