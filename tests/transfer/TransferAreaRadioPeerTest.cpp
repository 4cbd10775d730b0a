#include "TransferPeerProcess.h"
#include "TransferScreensSupport.h"
#include "TransferTestSupport.h"

#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "platform/foundation/OVClock.h"
#include "shell/MainTabDefinition.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "transfer/area/screens/OVTransferSplitViewController.h"
#include "transfer/area/screens/TransferViewController.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "ui/OVAlertController.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVTableViewCell.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>

using FixtureBuilders::readFile;
using FixtureBuilders::writeFile;

namespace {

// The Transfer Area tab of this device ("alpha", in radio mode) linked by the radio session to the
// transfer peer program ("bravo"), whose own transfer area takes in what it is sent.
class TransferAreaRadioPeer : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        nowMs = QDateTime::currentMSecsSinceEpoch();
        OVClock::setTimeSource([this] { return QDateTime::fromMSecsSinceEpoch(nowMs.load(), Qt::UTC); });
        transferConfigureRadio(QStringLiteral("alpha"), 47, &group, &port);
        root = OVPathUtilities::applicationDocumentsFolderPath();
        ASSERT_TRUE(QDir().mkpath(root));
        ASSERT_TRUE(outbox.isValid());
    }
    void TearDown() override
    {
        tab.reset();
        OVMultiPeerHandler::resetShared();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    QString at(const QString &name) const { return QDir(root).filePath(name); }
    QStringList peerArguments() const
    {
        return {"--user", "bravo", "--radio-group", group, "--radio-discovery-port", port, "--radio-interval", "200",
                "--radio-device-id", "BRAVO0000002"};
    }
    void openTab()
    {
        for (const MainTabDefinition &definition : MainTabDefinition::allTabs()) {
            if (definition.kind == MainTabKind::transfer)
                tab.reset(MainWindowViewControllerFactory::makeTab(definition));
        }
        ASSERT_TRUE(tab);
        split = qobject_cast<OVTransferSplitViewController *>(tab->rootViewController());
        ASSERT_NE(split, nullptr);
        tab->resize(1100, 760);
        tab->show();
        ASSERT_TRUE(TestWait::until([&] { return split->filesViewController()->isVisible(); }));
    }
    // Alpha finds bravo and invites it; bravo's user accepts.
    void connect(TransferPeerProcess &bravo)
    {
        OVMultiPeerHandler *radio = OVMultiPeerHandler::shared();
        radio->start();
        bravo.command(QStringLiteral("radio-start"));
        const QString started = bravo.waitFor(QStringLiteral("radio-started"));
        ASSERT_FALSE(started.isEmpty()) << bravo.events().join('\n').toStdString();
        const QString bravoKey = started.section(QLatin1Char(' '), 1, 1);
        radio->startBrowsingForPeers();
        ASSERT_TRUE(TestWait::until([&] { return radio->foundedPeerDict().contains(bravoKey); }, 20000));
        radio->invitePeer(radio->foundedPeerDict().value(bravoKey));
        ASSERT_FALSE(bravo.waitFor(QStringLiteral("request "), 20000).isEmpty());
        bravo.command(QStringLiteral("accept"));
        ASSERT_TRUE(TestWait::until([radio] { return !radio->connectedPeersDict().isEmpty(); }, 20000));
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (const OVFileItem &item : split->filesViewController()->documentFileItems())
            names << item.name();
        return names;
    }
    // The peer's transfer root as NAME:MD5:BYTES entries.
    static QStringList peerFiles(TransferPeerProcess &bravo)
    {
        bravo.command(QStringLiteral("transfer-files"));
        return bravo.waitFor(QStringLiteral("transfer-files")).section(QLatin1Char(' '), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

    std::atomic<qint64> nowMs{0};
    QString group;
    QString port;
    QString root;
    QTemporaryDir outbox;
    std::unique_ptr<OVNavigationController> tab;
    OVTransferSplitViewController *split = nullptr;
    TransferRecordingPresenter presenter;
};

TEST_F(TransferAreaRadioPeer, AFileSentFromTheRowsMenuLandsInThePeersTransferAreaAndBadNamesWriteNothing)
{
    QByteArray chart(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chart.data()), chart.size() / 4);
    ASSERT_TRUE(writeFile(at(QStringLiteral("chart.bin")), chart));
    TransferPeerProcess bravo(peerArguments());
    ASSERT_TRUE(bravo.isReady());
    bravo.command(QStringLiteral("transfer-area"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("transfer-area ")).isEmpty());
    openTab();
    connect(bravo);

    // This side sends from the file's menu, as the crew does: the radio item, since a radio peer
    // is linked.
    const int row = int(rowNames().indexOf(QStringLiteral("chart.bin")));
    ASSERT_GE(row, 0);
    auto *cell = qobject_cast<OVTableViewCell *>(split->filesViewController()->tableView()->cellForRowAtIndexPath(OVIndexPath(0, row)));
    ASSERT_NE(cell, nullptr);
    cell->longPress();
    ASSERT_NE(split->filesViewController()->contextMenu(), nullptr);
    QObject *menu = split->filesViewController()->contextMenu()->alertController();
    EXPECT_EQ(menu->findChild<QAction *>(QStringLiteral("TransferItemToNonAppleAction")), nullptr);
    QAction *send = menu->findChild<QAction *>(QStringLiteral("TransferAction"));
    ASSERT_NE(send, nullptr);
    send->trigger();
    const QString expected = QStringLiteral("chart.bin:%1:%2").arg(OVUtilities::md5FromData(chart)).arg(chart.size());
    QStringList files;
    EXPECT_TRUE(TestWait::until([&] {
        files = peerFiles(bravo);
        return files.contains(expected);
    }, 60000)) << files.join(' ').toStdString() << "\n" << bravo.events().join('\n').toStdString();
    // Only the file itself: no temporary copy left beside it.
    EXPECT_EQ(files, QStringList{expected});

    // The peer sends under names that would leave the root, hide or take the store's folder, then
    // a good one. A name that is not one plain component ("../x", an absolute path) is refused by
    // the session as sent and its sender told so; a hidden name and the store's folder are refused
    // by the transfer area; none of them writes anything, and the good one lands byte for byte.
    const QByteArray notes("crew notes\n");
    const QString source = QDir(outbox.path()).filePath(QStringLiteral("source.txt"));
    ASSERT_TRUE(writeFile(source, notes));
    const QString above = QDir::cleanPath(QDir(root).filePath(QStringLiteral("..")));
    const QString absolute = QDir(above).filePath(QStringLiteral("abs.txt"));
    const QStringList refusedBySession{QStringLiteral("../x"), absolute};
    const QStringList bad = refusedBySession + QStringList{QStringLiteral(".x"), QStringLiteral("peerStore")};
    for (const QString &name : bad + QStringList{QStringLiteral("notes.txt")})
        bravo.command(QStringLiteral("radio-resource-as %1 %2").arg(name, source));
    ASSERT_TRUE(TestWait::until([&] { return readFile(at(QStringLiteral("notes.txt"))) == notes; }, 60000))
        << QDir(root).entryList(QDir::AllEntries | QDir::Hidden).join(' ').toStdString();
    EXPECT_TRUE(TestWait::until([&] {
        const QStringList names = rowNames();
        return names.contains(QStringLiteral("notes.txt"));
    }, 20000)) << rowNames().join(QLatin1Char(' ')).toStdString();
    for (const QString &name : bad) {
        const QString sent = bravo.waitFor(QStringLiteral("radio-resource-sent-as ") + name + QLatin1Char(' '), 20000);
        EXPECT_FALSE(sent.isEmpty()) << name.toStdString();
        if (refusedBySession.contains(name)) {
            EXPECT_TRUE(sent.contains(QStringLiteral("refused: the name is not a plain file name"))) << sent.toStdString();
        }
    }
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("chart.bin"), QStringLiteral("notes.txt")}));
    for (const QString &escaped : {QDir(above).filePath(QStringLiteral("x")), absolute})
        EXPECT_FALSE(QFileInfo::exists(escaped)) << escaped.toStdString();
    // The link stays up for what follows a refused name.
    EXPECT_FALSE(OVMultiPeerHandler::shared()->connectedPeersDict().isEmpty());
}

} // namespace
