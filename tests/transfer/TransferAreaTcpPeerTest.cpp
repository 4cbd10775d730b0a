/*
 * Links the real Transfer Area tab to a second process over TCP and sends files both ways. The
 * fixture sets user, addresses and ports in the preferences, openTab() builds the tab with the
 * app's own factory, and connect() goes through the invitation until the link is up. Both ends run
 * on one machine, told apart by their loopback addresses. The sent file is checked by the MD5 and
 * size the peer reports, the received ones by their bytes on disk and their rows in the list.
 */
#include "TransferPeerProcess.h"
#include "TransferScreensSupport.h"
#include "TransferTestSupport.h"

#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "platform/foundation/OVClock.h"
#include "preferences/OVPreferences.h"
#include "shell/MainTabDefinition.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "shell/OVAppRoot.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "transfer/area/OVTransferReceivedFile.h"
#include "transfer/area/screens/OVTransferSplitViewController.h"
#include "transfer/area/screens/TransferViewController.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/OVProtocolFileTakers.h"
#include "ui/OVAlertController.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVTableViewCell.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>

using FixtureBuilders::readFile;
using FixtureBuilders::writeFile;
using namespace TransferScreens;

namespace {

// Filled in whole 32-bit words, so the size should be a multiple of 4: 3000 bytes make 750 words,
// while 3001 would leave the last byte unset.
QByteArray tcpPeerRandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// The Transfer Area tab of this device (127.0.0.2, on a clock the test holds still) linked by TCP
// to the transfer peer program as the other device (127.0.0.3).
class TransferAreaTcpPeer : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        nowMs = QDateTime::currentMSecsSinceEpoch();
        OVClock::setTimeSource([this] { return QDateTime::fromMSecsSinceEpoch(nowMs.load(), Qt::UTC); });
        // The ports are looked up at run time and kept, because peerArguments() has to give the
        // peer the same two numbers.
        udpPort = transferFreeUdpPort();
        tcpPort = transferFreeTcpPort();
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setSignedInUser(QStringLiteral("alpha"));
        preferences->setTcpModeEnabled(true);
        preferences->setString(QStringLiteral("127.0.0.2"), OVDeviceTransferSettings::localAddressKey());
        // The broadcast address of the loopback network, so discovery stays on this machine.
        preferences->setString(QStringLiteral("127.255.255.255"), OVDeviceTransferSettings::broadcastAddressKey());
        preferences->setString(QString::number(udpPort), OVDeviceTransferSettings::udpPortKey());
        preferences->setString(QString::number(tcpPort), OVDeviceTransferSettings::tcpPortKey());
        root = OVPathUtilities::applicationDocumentsFolderPath();
        ASSERT_TRUE(QDir().mkpath(root));
        ASSERT_TRUE(outbox.isValid());
        // As the app's start-up does.
        OVAppRoot::fillSeams();
    }
    void TearDown() override
    {
        // The taker for "transfer" is cleared before the tab goes, so a late file is not handed to
        // a screen that is being destroyed. The clock's source captures this fixture and must be
        // removed before the fixture ends.
        OVProtocolFileTakers::setTaker(QStringLiteral("transfer"), {});
        tab.reset();
        OVDeviceConnectionManager::resetShared();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    QString at(const QString &name) const { return QDir(root).filePath(name); }
    void openTab()
    {
        for (const MainTabDefinition &definition : MainTabDefinition::allTabs()) {
            if (definition.kind == MainTabKind::transfer)
                tab.reset(MainWindowViewControllerFactory::makeTab(definition));
        }
        // The tab stays null if no definition is of the transfer kind, and the test stops here.
        ASSERT_TRUE(tab);
        split = qobject_cast<OVTransferSplitViewController *>(tab->rootViewController());
        ASSERT_NE(split, nullptr);
        tab->resize(1100, 760);
        tab->show();
        ASSERT_TRUE(TestWait::until([&] { return split->filesViewController()->isVisible(); }));
    }
    // The peer asks to be let in and this side's presenter accepts.
    void connect(TransferPeerProcess &bravo)
    {
        // The order counts: the peer advertises first, then this side starts and lets its queue
        // run empty before it connects. The peer can accept only after the request has reached it,
        // and the link is up some time after that, so the last step polls.
        bravo.command("advertise");
        ASSERT_FALSE(bravo.waitFor("advertising").isEmpty());
        OVDeviceConnectionManager *alpha = OVDeviceConnectionManager::shared();
        alpha->startConnection();
        alpha->waitForQueue();
        alpha->connectTCPClient("127.0.0.3");
        ASSERT_FALSE(bravo.waitFor("request ").isEmpty());
        bravo.command("accept");
        ASSERT_TRUE(TestWait::until([alpha] { return alpha->isTCPConnected(); }, 20000));
    }
    QStringList peerArguments() const
    {
        // Same ports as this side but another local address, which lets both processes listen on
        // one machine.
        return {"--local", "127.0.0.3", "--broadcast", "127.255.255.255", "--udp-port", QString::number(udpPort),
                "--tcp-port", QString::number(tcpPort), "--user", "bravo", "--fake-clock"};
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (const OVFileItem &item : split->filesViewController()->documentFileItems())
            names << item.name();
        return names;
    }

    // Atomic, so the clock's source may read it from whatever thread asks for the time.
    std::atomic<qint64> nowMs{0};
    quint16 udpPort = 0;
    quint16 tcpPort = 0;
    QString root;
    QTemporaryDir outbox;
    std::unique_ptr<OVNavigationController> tab;
    // Owned by the tab, so it is valid only until tab is reset.
    OVTransferSplitViewController *split = nullptr;
    TransferRecordingPresenter presenter;
};

TEST_F(TransferAreaTcpPeer, AFileGoesToThePeerAndFilesFromItLandInTheListByteForByte)
{
    // Above the 4 MB a receiver keeps in memory: it reaches the other side through a file on disk.
    const QByteArray large = tcpPeerRandomBytes(6 * 1024 * 1024);
    // Far below that limit, so the two sizes cover both ways of receiving.
    const QByteArray small = tcpPeerRandomBytes(3000);
    // Written before the tab opens, because its row is looked up below without waiting.
    ASSERT_TRUE(writeFile(at(QStringLiteral("chart.bin")), large));
    TransferPeerProcess bravo(peerArguments());
    ASSERT_TRUE(bravo.isReady());
    openTab();
    connect(bravo);

    // This side sends from the file's menu, as the crew does.
    const int row = int(rowNames().indexOf(QStringLiteral("chart.bin")));
    // indexOf gives -1 for a name not in the list; stopping here keeps that out of the index path.
    ASSERT_GE(row, 0);
    auto *cell = qobject_cast<OVTableViewCell *>(split->filesViewController()->tableView()->cellForRowAtIndexPath(OVIndexPath(0, row)));
    ASSERT_NE(cell, nullptr);
    cell->longPress();
    ASSERT_NE(split->filesViewController()->contextMenu(), nullptr);
    // The menu entry is found by its object name, not its label, and is null if the menu does not
    // offer it.
    QAction *send = split->filesViewController()->contextMenu()->alertController()->findChild<QAction *>(QStringLiteral("TransferItemToNonAppleAction"));
    ASSERT_NE(send, nullptr);
    send->trigger();
    // The peer answers with "file", the MD5 and the byte count, here 6291456, so equal text means
    // the content arrived whole.
    EXPECT_EQ(bravo.waitFor("file ", 60000), QStringLiteral("file %1 %2").arg(OVUtilities::md5FromData(large)).arg(large.size()));

    // The peer sends a large and a small file: both land in the root, blanks taken out of the
    // names, and show in the list.
    ASSERT_TRUE(writeFile(QDir(outbox.path()).filePath(QStringLiteral("route plan.pdf")), large));
    ASSERT_TRUE(writeFile(QDir(outbox.path()).filePath(QStringLiteral("notes.txt")), small));
    bravo.command(QStringLiteral("send-transfer ") + QDir(outbox.path()).filePath(QStringLiteral("route plan.pdf")));
    // Waits for the full size, not just for the name, so a file still being written does not pass.
    // While the file is missing its size reads as 0. The second file is sent only after this one
    // has landed.
    ASSERT_TRUE(TestWait::until([&] { return QFileInfo(at(QStringLiteral("routeplan.pdf"))).size() == large.size(); }, 60000));
    bravo.command(QStringLiteral("send-transfer ") + QDir(outbox.path()).filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(TestWait::until([&] { return QFileInfo::exists(at(QStringLiteral("notes.txt"))); }, 60000));
    EXPECT_EQ(readFile(at(QStringLiteral("routeplan.pdf"))), large);
    EXPECT_EQ(readFile(at(QStringLiteral("notes.txt"))), small);
    // The list may catch up later than the disk, so the rows get a wait of their own.
    EXPECT_TRUE(TestWait::until([&] {
        const QStringList names = rowNames();
        return names.contains(QStringLiteral("routeplan.pdf")) && names.contains(QStringLiteral("notes.txt"));
    }, 20000)) << rowNames().join(QLatin1Char(' ')).toStdString();
    // Nothing half-written beside them, and the spooled copy is gone.
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden).size(), 3) << QDir(root).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    // The large file went through a copy on disk, which must not stay behind once it has landed.
    EXPECT_TRUE(QDir(OVPathUtilities::orvantaTmpBriefingsFolderPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // One file out and two in have not cost the connection.
    EXPECT_TRUE(OVDeviceConnectionManager::shared()->isTCPConnected());
}

} // namespace
