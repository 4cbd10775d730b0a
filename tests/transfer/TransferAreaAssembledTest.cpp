// The Transfer Area of the app as app/main.cpp builds it, taking files from both roads: another
// device over TCP (the transfer peer program on 127.0.0.3, let in by clicking "Accept") and files
// handed to the app (opened with it). One table of names for both: a name of 254 bytes arrives
// under its own name, a name starting with "." is refused and said so (the sending device hears
// "rejected"), a file of an existing name replaces the crew's file and says which, right-to-left
// and emoji names arrive as they are.
#include "TransferPeerProcess.h"
#include "TransferTestSupport.h"

#include "core/OVPathUtilities.h"
#include "preferences/OVPreferences.h"
#include "shell/OVAppRoot.h"
#include "support/AssembledApp.h"
#include "support/FixtureBuilders.h"
#include "support/operator/OperatorIdentityService.h"
#include "transfer/area/OVTransferAreaHooks.h"
#include "transfer/area/screens/OVFolderPickerViewController.h"
#include "transfer/area/screens/OVTransferSplitViewController.h"
#include "transfer/area/screens/TransferViewController.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/OVProtocolFileTakers.h"
#include "TransferScreensSupport.h"
#include "ui/OVAlertController.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVTableViewCell.h"
#include "ui/OVSectionHeaderView.h"
#include "ui/OVTableView.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using FixtureBuilders::readFile;
using FixtureBuilders::writeFile;

namespace {

struct AssembledAreaName
{
    QString name;
    // Kept under its own name; otherwise refused (nothing stored, said on screen).
    bool kept;
    // A file of this name is in the area before (its content is "the crew's own").
    bool existing;
};

QList<AssembledAreaName> assembledAreaNames()
{
    return {{QString(250, QLatin1Char('L')) + QStringLiteral(".pdf"), true, false},
            {QStringLiteral(".hidden-notes.txt"), false, false},
            {QStringLiteral("ops-manual.pdf"), true, true},
            {QStringLiteral("\u05DE\u05E1\u05DE\u05DA-\u05D8\u05D9\u05E1\u05D4.pdf"), true, false},
            {QStringLiteral("\u2708\uFE0F-route-\U0001F30D.txt"), true, false}};
}

class TransferAreaAssembled : public AssembledAppFixture
{
protected:
    void SetUp() override
    {
        AssembledAppFixture::SetUp();
        ASSERT_TRUE(outbox.isValid());
        udpPort = transferFreeUdpPort();
        tcpPort = transferFreeTcpPort();
    }
    void TearDown() override
    {
        bravo.reset();
        AssembledAppFixture::TearDown();
        // What the app installed for the transfer area is not left to the next test of this program.
        OVTransferAreaHooks::shared() = OVTransferAreaHooks();
        OVProtocolFileTakers::setTaker(QStringLiteral("transfer"), {});
    }
    // Signed in, in TCP mode on 127.0.0.1, with the Transfer Area tab in front.
    void startInTcpMode()
    {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setString(QStringLiteral("127.0.0.1"), OVDeviceTransferSettings::localAddressKey());
        preferences->setString(QString::number(udpPort), OVDeviceTransferSettings::udpPortKey());
        preferences->setString(QString::number(tcpPort), OVDeviceTransferSettings::tcpPortKey());
        publishDemoContent();
        // The operator grants this crew member the Transfer Area.
        server().identity().setPermissions({QStringLiteral("modules.homepage.show"), QStringLiteral("modules.briefing.show"),
                                            QStringLiteral("modules.document.show"), QStringLiteral("modules.transfer.show")});
        ASSERT_NE(startApp(Generation::Second, QSize(1280, 800),
                           {{QStringLiteral("TcpModeEnabled"), QStringLiteral("true")},
                            {QStringLiteral("MultiPeerModeEnabled"), QStringLiteral("false")}}),
                  nullptr);
        ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        area = OVPathUtilities::applicationDocumentsFolderPath();
        ASSERT_TRUE(QDir().mkpath(area));
        ASSERT_TRUE(writeFile(QDir(area).filePath(QStringLiteral("ops-manual.pdf")), "the crew's own"));
        // The tab comes once the operator's permissions are read after the sign-in.
        waitFor([this] { return tabTitles().contains(QStringLiteral("Transfer Area")); }, 20000);
        ASSERT_TRUE(openTab(QStringLiteral("Transfer Area"))) << tabTitles().join(", ").toStdString();
        split = findVisible<OVTransferSplitViewController>();
        ASSERT_NE(split, nullptr);
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (const OVFileItem &item : split->filesViewController()->documentFileItems())
            names << item.name();
        return names;
    }
    // Answers every visible alert with its only button, and gives back their texts.
    QStringList takeAlerts(int waitMs, const QString &grabName = QString())
    {
        waitFor([] { return !visibleAlerts().isEmpty(); }, waitMs);
        QStringList texts;
        while (!visibleAlerts().isEmpty()) {
            texts << visibleAlerts();
            if (!grabName.isEmpty() && texts.size() == 1)
                grab(grabName, visibleAlert());
            if (!clickAlertButton(QStringLiteral("OK")))
                break;
            waitFor([] { return false; }, 50);
        }
        return texts;
    }
    // The title the Transfer Area's bar shows: the connected title's text beside its dot, or the
    // plain title; empty when the bar shows neither.
    QString shownTitle() const
    {
        for (QLabel *label : split->findChildren<QLabel *>(QStringLiteral("titleLabel")))
            if (label->isVisible() && !label->text().isEmpty() && label->width() > 0)
                return label->text();
        return QString();
    }
    QString source(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(outbox.path()).filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    // The other device, bravo, started and asking this one to connect: its request's alert shows.
    void bravoAsksToConnect()
    {
        bravo = std::make_unique<TransferPeerProcess>(QStringList{"--local", "127.0.0.3", "--broadcast", "127.255.255.255",
                                                                  "--udp-port", QString::number(udpPort), "--tcp-port",
                                                                  QString::number(tcpPort), "--user", "bravo"});
        ASSERT_TRUE(bravo->isReady());
        bravo->command(QStringLiteral("connect 127.0.0.1"));
        ASSERT_TRUE(waitFor([] { return !visibleAlerts().isEmpty(); }, 10000));
    }

    QTemporaryDir outbox;
    quint16 udpPort = 0;
    quint16 tcpPort = 0;
    QString area;
    OVTransferSplitViewController *split = nullptr;
    std::unique_ptr<TransferPeerProcess> bravo;
};

TEST_F(TransferAreaAssembled, FilesFromAnotherDeviceAreKeptReplacedOrRefusedAndTheSenderHearsWhich)
{
    ASSERT_NO_FATAL_FAILURE(startInTcpMode());
    useTheme(true);
    ASSERT_NO_FATAL_FAILURE(bravoAsksToConnect());
    EXPECT_TRUE(visibleAlerts().first().contains(QStringLiteral("wants to establish a connection"))) << visibleAlerts().join('\n').toStdString();
    grab(QStringLiteral("transfer-area-connection-request"), visibleAlert());
    ASSERT_TRUE(clickAlertButton(QStringLiteral("Accept")));
    ASSERT_FALSE(bravo->waitFor(QStringLiteral("connected"), 10000).isEmpty());
    takeAlerts(500);

    for (const AssembledAreaName &c : assembledAreaNames()) {
        const QByteArray bytes = "sent as " + c.name.toUtf8();
        bravo->command(QStringLiteral("send-transfer ") + source(c.name, bytes));
        const QString answer = c.kept ? QStringLiteral("status 8") : QStringLiteral("status 6");
        EXPECT_FALSE(bravo->waitFor(answer, 20000).isEmpty()) << c.name.toStdString() << " " << bravo->events().join('\n').toStdString();
        const QStringList alerts = takeAlerts(c.kept && !c.existing ? 300 : 5000,
                                              QStringLiteral("transfer-area-tcp-%1-day").arg(c.kept ? "replaced" : "refused"));
        const QString path = QDir(area).filePath(c.name);
        if (c.kept) {
            EXPECT_EQ(readFile(path), bytes) << c.name.toStdString();
            EXPECT_TRUE(waitFor([&] { return rowNames().contains(c.name); })) << c.name.toStdString();
        } else {
            EXPECT_FALSE(QFileInfo::exists(path)) << c.name.toStdString();
            EXPECT_FALSE(bravo->waitFor(QStringLiteral("alert File rejected")).isEmpty()) << c.name.toStdString();
        }
        // Said on screen: a refusal and a replacement, each naming the file; a plain arrival says nothing.
        if (!c.kept || c.existing)
            EXPECT_TRUE(alerts.size() == 1 && alerts.first().contains(c.name)) << c.name.toStdString() << ": " << alerts.join('\n').toStdString();
        else
            EXPECT_TRUE(alerts.isEmpty()) << c.name.toStdString() << ": " << alerts.join('\n').toStdString();
    }
    // Nothing half-written or hidden is left beside the files.
    const QStringList entries = QDir(area).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(entries.size(), 4) << entries.join(' ').toStdString();
    useTheme(true);
    grab(QStringLiteral("transfer-area-received-day"));
    useTheme(false);
    grab(QStringLiteral("transfer-area-received-night"));
}

// The bar's title stays through a file sent from the file's menu ("Transfer to other Device") and
// one taken from the other device: the connected title beside its dot, without choosing the tab
// again.
TEST_F(TransferAreaAssembled, TheTitleStaysThroughAFileSentAndAFileReceived)
{
    ASSERT_NO_FATAL_FAILURE(startInTcpMode());
    useTheme(true);
    ASSERT_NO_FATAL_FAILURE(bravoAsksToConnect());
    ASSERT_TRUE(clickAlertButton(QStringLiteral("Accept")));
    ASSERT_FALSE(bravo->waitFor(QStringLiteral("connected"), 10000).isEmpty());
    takeAlerts(500);
    ASSERT_TRUE(waitFor([this] { return split->titleView() && shownTitle() == QStringLiteral("Transfer Area"); }))
        << shownTitle().toStdString();

    // Sent from the file's menu.
    ASSERT_TRUE(waitFor([this] { return rowNames().contains(QStringLiteral("ops-manual.pdf")); }));
    const int row = int(rowNames().indexOf(QStringLiteral("ops-manual.pdf")));
    auto *cell = qobject_cast<OVTableViewCell *>(split->filesViewController()->tableView()->cellForRowAtIndexPath(OVIndexPath(0, row)));
    ASSERT_NE(cell, nullptr);
    cell->longPress();
    ASSERT_NE(split->filesViewController()->contextMenu(), nullptr);
    QAction *send = split->filesViewController()->contextMenu()->alertController()->findChild<QAction *>(QStringLiteral("TransferItemToNonAppleAction"));
    ASSERT_NE(send, nullptr);
    send->trigger();
    ASSERT_FALSE(bravo->waitFor(QStringLiteral("file "), 30000).isEmpty()) << bravo->events().join('\n').toStdString();
    takeAlerts(500);
    EXPECT_TRUE(waitFor([this] { return shownTitle() == QStringLiteral("Transfer Area"); }, 3000)) << "after sending: " << shownTitle().toStdString();
    grab(QStringLiteral("transfer-area-title-after-sending-day"));

    // Taken from the other device.
    bravo->command(QStringLiteral("send-transfer ") + source(QStringLiteral("route.txt"), "route"));
    ASSERT_FALSE(bravo->waitFor(QStringLiteral("status 8"), 20000).isEmpty()) << bravo->events().join('\n').toStdString();
    ASSERT_TRUE(waitFor([this] { return rowNames().contains(QStringLiteral("route.txt")); }));
    takeAlerts(500);
    EXPECT_TRUE(waitFor([this] { return shownTitle() == QStringLiteral("Transfer Area"); }, 3000)) << "after receiving: " << shownTitle().toStdString();
    grab(QStringLiteral("transfer-area-title-after-receiving-day"));
    useTheme(false);
    EXPECT_EQ(shownTitle(), QStringLiteral("Transfer Area"));
    grab(QStringLiteral("transfer-area-title-after-receiving-night"));
    useTheme(true);
}

TEST_F(TransferAreaAssembled, FilesOpenedWithTheAppFollowTheSameRule)
{
    ASSERT_NO_FATAL_FAILURE(startInTcpMode());
    useTheme(false);
    for (const AssembledAreaName &c : assembledAreaNames()) {
        const QByteArray bytes = "opened as " + c.name.toUtf8();
        const QString path = source(c.name, bytes);
        this->root()->openFiles({path}, QString());
        const QStringList alerts = takeAlerts(c.kept && !c.existing ? 500 : 5000,
                                              QStringLiteral("transfer-area-opened-%1-night").arg(c.kept ? "replaced" : "refused"));
        const QString target = QDir(area).filePath(c.name);
        if (c.kept) {
            EXPECT_EQ(readFile(target), bytes) << c.name.toStdString();
            EXPECT_TRUE(waitFor([&] { return rowNames().contains(c.name); })) << c.name.toStdString();
        } else {
            EXPECT_FALSE(QFileInfo::exists(target)) << c.name.toStdString();
        }
        if (!c.kept || c.existing)
            EXPECT_TRUE(alerts.size() == 1 && alerts.first().contains(c.name)) << c.name.toStdString() << ": " << alerts.join('\n').toStdString();
        else
            EXPECT_TRUE(alerts.isEmpty()) << c.name.toStdString() << ": " << alerts.join('\n').toStdString();
        // The crew's own file is never moved.
        EXPECT_EQ(readFile(path), bytes);
    }
    const QStringList entries = QDir(area).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_FALSE(entries.contains(QStringLiteral("Inbox"))) << entries.join(' ').toStdString();
    EXPECT_EQ(QDir(area).entryList(QDir::Files | QDir::Hidden).size(), 4) << entries.join(' ').toStdString();
}

// Copy into a sub-folder as the crew does it: Edit, the file's row, the move button, "Copy to",
// then the folder in the picker chosen by a click on its name, a double click or the keyboard.
TEST_F(TransferAreaAssembled, TheFolderPickerTakesTheFolderChosenByClickDoubleClickOrKeys)
{
    ASSERT_NO_FATAL_FAILURE(startInTcpMode());
    ASSERT_TRUE(QDir().mkpath(QDir(area).filePath(QStringLiteral("Sub"))));
    struct Gesture
    {
        QString file;
        std::function<void(OVSectionHeaderView *)> choose;
    };
    auto titleOf = [](OVSectionHeaderView *header) { return header->findChild<QLabel *>(QStringLiteral("titleLabel")); };
    const QList<Gesture> gestures{
        {QStringLiteral("by-click.txt"), [&](OVSectionHeaderView *header) { TransferScreens::click(titleOf(header)); }},
        {QStringLiteral("by-double-click.txt"),
         [&](OVSectionHeaderView *header) {
             QLabel *title = titleOf(header);
             const QPoint at = title->rect().center();
             TransferScreens::click(title, at);
             TransferScreens::mouse(title, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
             TransferScreens::mouse(title, QEvent::MouseButtonRelease, at, Qt::NoButton);
         }},
        {QStringLiteral("by-keys.txt"), [&](OVSectionHeaderView *header) {
             header->setFocus(Qt::TabFocusReason);
             QWidget *focused = QApplication::focusWidget() ? QApplication::focusWidget() : header;
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(focused, &press);
         }}};
    for (const Gesture &gesture : gestures)
        ASSERT_TRUE(writeFile(QDir(area).filePath(gesture.file), gesture.file.toUtf8()));
    TransferViewController *list = split->filesViewController();
    int round = 0;
    for (const Gesture &gesture : gestures) {
        // The picker opens in the day theme, then in the night theme.
        const bool day = round++ % 2 == 0;
        useTheme(day);
        ASSERT_TRUE(waitFor([&] { return rowNames().contains(gesture.file); }, 15000));
        TransferScreens::tapBarButton(list, list->editButton());
        TransferScreens::tapRow(list->tableView(), 0, int(rowNames().indexOf(gesture.file)));
        TransferScreens::tapBarButton(list, list->moveButton());
        ASSERT_TRUE(waitFor([] { return !visibleAlerts().isEmpty(); }));
        ASSERT_TRUE(clickAlertButton(QStringLiteral("Copy to")));
        OVFolderPickerViewController *picker = nullptr;
        ASSERT_TRUE(waitFor([&] { return (picker = split->folderPickerViewController()) && picker->isVisible(); }));
        auto *header = qobject_cast<OVSectionHeaderView *>(picker->tableView()->headerViewForSection(0));
        ASSERT_NE(header, nullptr);
        gesture.choose(header);
        EXPECT_TRUE(waitFor([&] { return picker->windowTitle() == QStringLiteral("Sub"); }, 2000))
            << gesture.file.toStdString() << ": " << picker->windowTitle().toStdString();
        if (round <= 2)
            grab(QStringLiteral("transfer-folder-picker-%1").arg(day ? "day" : "night"), picker->window());
        TransferScreens::tapBarButton(picker, picker->moveButton());
        EXPECT_TRUE(waitFor([&] { return readFile(QDir(area).filePath(QStringLiteral("Sub/") + gesture.file)) == gesture.file.toUtf8(); }, 15000))
            << gesture.file.toStdString();
        takeAlerts(300);
        waitFor([&] { return !list->isEditing(); });
    }
}

} // namespace
