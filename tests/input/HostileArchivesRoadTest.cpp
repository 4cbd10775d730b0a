// A zip of some megabytes whose one entry unpacks to 2 GiB of zeros, met as a crew member meets
// it in the app as app/main.cpp builds it: opened from the transfer area (as an HTML zip and as a
// briefing package to import) and synchronised as the operator's HTML zip, then opened from the
// library. Each is refused with an alert, nothing of it is left unpacked and the disk keeps its
// space; the files beside it and the other documents stay as they were.
#include "core/OVPathUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "shell/OVAppRoot.h"
#include "support/AssembledApp.h"
#include "ui/OVAlertController.h"
#include "support/FixtureBuilders.h"
#include "support/TestLogCapture.h"
#include "support/WindowInput.h"
#include "support/ZeroZip.h"
#include "support/operator/OperatorIdentityService.h"
#include "transfer/area/screens/OVTransferSplitViewController.h"
#include "transfer/area/screens/TransferViewController.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "viewers/screens/OVXMLDocumentSplitViewController.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kHostileArchiveEntry = qint64(2) * 1024 * 1024 * 1024 - 1;
constexpr qint64 kHostileArchiveLargeFile = qint64(64) * 1024 * 1024;

class HostileArchivesRoad : public AssembledAppFixture
{
protected:
    void SetUp() override
    {
        AssembledAppFixture::SetUp();
        ASSERT_TRUE(m_files.isValid());
        m_bomb = QDir(m_files.path()).filePath(QStringLiteral("bomb.zip"));
        ASSERT_TRUE(ZeroZip::write(m_bomb, "index.html", kHostileArchiveEntry));
        ASSERT_LT(QFileInfo(m_bomb).size(), qint64(20) * 1024 * 1024);
    }
    // Signed in and synchronised by clicks, the demo content with the Transfer Area granted.
    void startSynchronised()
    {
        publishDemoContent();
        server().identity().setPermissions({QStringLiteral("modules.homepage.show"), QStringLiteral("modules.briefing.show"),
                                            QStringLiteral("modules.document.show"), QStringLiteral("modules.transfer.show")});
        ASSERT_NE(startApp(), nullptr);
        ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    }
    // Files of the app's home larger than any page, book or briefing of the demo, but the bombs
    // themselves: what an unpacking of a bomb would leave.
    QStringList largeFiles() const
    {
        QStringList large;
        QDirIterator it(homePath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileInfo().size() > kHostileArchiveLargeFile)
                large << it.filePath();
        }
        return large;
    }
    // Waits for the one alert, checks that it says what failed, and answers it.
    void expectOneAlert(const QString &expected, const QString &button = QStringLiteral("OK"))
    {
        ASSERT_TRUE(waitFor([] { return !visibleAlerts().isEmpty(); }, 20000)) << expected.toStdString();
        const QStringList alerts = visibleAlerts();
        EXPECT_EQ(alerts, QStringList{expected}) << alerts.join('\n').toStdString();
        ASSERT_TRUE(clickAlertButton(button)) << alerts.join('\n').toStdString();
        waitFor([] { return visibleAlerts().isEmpty(); });
    }
    QStringList rowNames(TransferViewController *list) const
    {
        QStringList names;
        for (const OVFileItem &item : list->documentFileItems())
            names << item.name();
        return names;
    }
    // A click on the file's row, through the window.
    bool clickRow(TransferViewController *list, const QString &name)
    {
        OVTableCell *cell = nullptr;
        waitFor([&] {
            const int row = int(rowNames(list).indexOf(name));
            cell = row < 0 ? nullptr : list->tableView()->cellForRowAtIndexPath(OVIndexPath(0, row));
            if (!cell || !cell->isVisible())
                return false;
            const QModelIndex index = list->tableView()->indexAt(cell->geometry().center());
            return index.isValid() && list->tableView()->indexWidget(index) == cell;
        });
        if (!cell)
            return false;
        return WindowInput::click(cell);
    }

    QTemporaryDir m_files;
    QString m_bomb;
};

// From the transfer area: opened as an HTML zip, and imported as a briefing package.
TEST_F(HostileArchivesRoad, FromTheTransferAreaItIsRefusedWithNothingUnpacked)
{
    ASSERT_NO_FATAL_FAILURE(startSynchronised());
    const QString area = OVPathUtilities::applicationDocumentsFolderPath();
    ASSERT_TRUE(QDir().mkpath(area));
    ASSERT_TRUE(FixtureBuilders::writeFile(QDir(area).filePath(QStringLiteral("notes.txt")), "the crew's own"));
    // Both handed to the app as another program hands it a file: each is copied into the area.
    const QString eff = QDir(m_files.path()).filePath(QStringLiteral("bomb.eff"));
    ASSERT_TRUE(QFile::copy(m_bomb, eff));
    root()->openFiles({m_bomb, eff}, QString());
    const int briefings = int(CoreDataHelper::allUnArchivedBriefingsInManagedObjectContext(OVPersistency::sharedPersistency()->managedObjectContext()).size());

    waitFor([this] { return tabTitles().contains(QStringLiteral("Transfer Area")); }, 20000);
    ASSERT_TRUE(openTab(QStringLiteral("Transfer Area"))) << tabTitles().join(", ").toStdString();
    auto *split = findVisible<OVTransferSplitViewController>();
    ASSERT_NE(split, nullptr);
    TransferViewController *list = split->filesViewController();
    ASSERT_TRUE(waitFor([&] { return rowNames(list).contains(QStringLiteral("bomb.eff")) && rowNames(list).contains(QStringLiteral("bomb.zip")); }))
        << rowNames(list).join(", ").toStdString();

    // The HTML zip: its expansion is refused by the declared size before a byte is written.
    ASSERT_TRUE(clickRow(list, QStringLiteral("bomb.zip")));
    ASSERT_NO_FATAL_FAILURE(expectOneAlert(QStringLiteral("Error: Document cannot be opened")));
    EXPECT_TRUE(largeFiles().isEmpty()) << largeFiles().join('\n').toStdString();

    // The briefing package: asked first, then refused with the unpacking's reason.
    ASSERT_TRUE(clickRow(list, QStringLiteral("bomb.eff")));
    ASSERT_TRUE(waitFor([] { return visibleAlerts().contains(QStringLiteral("EFF import: EFF file will be imported into Briefing module")); }))
        << visibleAlerts().join('\n').toStdString();
    TestLogCapture log;
    ASSERT_TRUE(clickAlertButton(QStringLiteral("Import")));
    ASSERT_TRUE(waitFor([] { return !visibleAlerts().isEmpty() && visibleAlerts().first().startsWith(QStringLiteral("Error: ")); }, 20000))
        << visibleAlerts().join('\n').toStdString();
    grab(QStringLiteral("hostile-archive-briefing-import"), visibleAlert());
    ASSERT_NO_FATAL_FAILURE(expectOneAlert(QStringLiteral("Error: Failed to expand briefing")));
    // The reason, in the log: the package would unpack to far more than its size allows.
    EXPECT_TRUE(log.contains(QStringLiteral("The archive would unpack to more than ")));

    // Nothing stays: no briefing, no unpacked zeros, the crew's file and both bombs as they were.
    EXPECT_EQ(CoreDataHelper::allUnArchivedBriefingsInManagedObjectContext(OVPersistency::sharedPersistency()->managedObjectContext()).size(), briefings);
    EXPECT_TRUE(largeFiles().isEmpty()) << largeFiles().join('\n').toStdString();
    EXPECT_EQ(FixtureBuilders::readFile(QDir(area).filePath(QStringLiteral("notes.txt"))), QByteArray("the crew's own"));
    EXPECT_TRUE(waitFor([&] { return rowNames(list).contains(QStringLiteral("notes.txt")) && rowNames(list).size() == 3; }))
        << rowNames(list).join(", ").toStdString();
}

// The operator's HTML zip is the bomb: the synchronisation ends as before, and the document's
// click is refused with nothing unpacked, while the other documents open.
TEST_F(HostileArchivesRoad, AsTheOperatorsHTMLZipItIsRefusedAtItsClick)
{
    replaceDemoContentFile(QStringLiteral("cabin-safety.zip"), m_bomb);
    ASSERT_NO_FATAL_FAILURE(startSynchronised());
    ASSERT_TRUE(openDocumentByClicks(QStringLiteral("Cabin"), QStringLiteral("Cabin Safety Procedures")));
    ASSERT_NO_FATAL_FAILURE(expectOneAlert(QStringLiteral("Error: Document cannot be opened")));
    EXPECT_EQ(findVisible<OVXMLDocumentSplitViewController>(), nullptr);
    // The downloaded archive is the only large file: nothing was unpacked beside it.
    EXPECT_TRUE(largeFiles().isEmpty()) << largeFiles().join('\n').toStdString();
}

} // namespace
