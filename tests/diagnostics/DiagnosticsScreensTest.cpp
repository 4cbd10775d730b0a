// The information screen's rows and system actions, the logs screen, the system-file list, and
// every screen grabbed in both themes.

#include "SettingsFixture.h"
#include "diagnostics/screens/OVDiagnosticsServices.h"
#include "shell/OVAppRoot.h"
#include "shell/OVDiagnosticsShellHooks.h"
#include "support/TestScreens.h"

#include "diagnostics/screens/InformationViewController.h"
#include "diagnostics/screens/OVBackupViewController.h"
#include "diagnostics/screens/OVLogsViewController.h"
#include "diagnostics/screens/OVSettingsViewController.h"
#include "diagnostics/screens/OVSystemFileInformationView.h"
#include "documentation/search/OVIndexDatabase.h"
#include "documentation/search/OVIndexManager.h"
#include "model/OVPersistency.h"
#include "model/SystemFile.h"
#include "model/SystemFileVersion.h"
#include "module/OVModule.h"
#include "module/OVModuleIndexer.h"
#include "module/OVSynchronizeModule.h"
#include "platform/store/OVManagedObjectContext.h"
#include "ui/OVAlertController.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>

namespace {

using TestScreens::alertTitled;
using TestScreens::clickAlertButton;

// Inserts a file with one version of 1536 bytes, modified on 2025-02-27 at 08:30. Without the
// downloaded flag the download date stays unset, and that is what the list shows as "Not
// Downloaded". Nothing is saved here: the caller saves the context once its files are in.
SystemFile *insertSystemFile(OVManagedObjectContext *context, const QString &name, bool downloaded)
{
    auto *file = static_cast<SystemFile *>(context->insertNewObjectForEntityForName(SystemFile::entityName()));
    file->setName(name);
    auto *version = static_cast<SystemFileVersion *>(context->insertNewObjectForEntityForName(SystemFileVersion::entityName()));
    version->setFileModifiedAt(QDateTime(QDate(2025, 2, 27), QTime(8, 30), Qt::UTC));
    version->setFileSize(1536);
    version->setSystemFile(file);
    file->setLastVersion(version);
    if (downloaded)
        file->setDownloadedAt(QDateTime(QDate(2025, 3, 1), QTime(14, 5), Qt::UTC));
    return file;
}

}

class DiagnosticsScreensTest : public SettingsFixture
{
};

TEST_F(DiagnosticsScreensTest, TheSheetOffersWhatTheConfigurationAllows)
{
    // The same screen is asked twice, before and after the configuration changes, so the titles
    // must be worked out anew on each call and not kept from its construction.
    InformationViewController screen;
    // A first-generation server, no peer store, no documentation module, no system file.
    EXPECT_EQ(screen.systemActionTitles(),
              QStringList({"Show Logs", "Reset Logs", "Show Environment Variables", "Cancel"}));
    EXPECT_EQ(screen.valueForCaption("Log Files Size:"), QStringLiteral("0 KB"));
    preferences()->setIsOAuthEnabled(true);
    preferences()->setPeerStoreEnabled(true);
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    insertSystemFile(context, "config.plist", true);
    // The system file has to be in the store before the titles are read again.
    ASSERT_TRUE(context->save());
    EXPECT_EQ(screen.systemActionTitles(),
              QStringList({"Show Logs", "Reset Logs", "Upload Logs", "Reset Briefing Synchronisation", "Show System Files",
                           "Show Environment Variables", "Cancel"}));
    // The rows are refreshed explicitly before their new values are read.
    screen.refreshSystemInformation();
    EXPECT_EQ(screen.valueForCaption("System Files:"), QStringLiteral("1"));
    // The caption is matched as written, including the space after its colon.
    EXPECT_EQ(screen.valueForCaption("Briefing synchronisation: "), QStringLiteral("briefings: 0, documents: 0"));
}

TEST_F(DiagnosticsScreensTest, ResettingTheLogsAsksFirst)
{
    const QString log = writeLogFile("20250301-1", "some lines\n");
    InformationViewController screen;
    screen.show();
    // The file has 11 bytes, far less than a kilobyte, and still must not be shown as "0 KB".
    EXPECT_NE(screen.valueForCaption("Log Files Size:"), QStringLiteral("0 KB"));

    screen.performSystemAction("Reset Logs");
    OVAlertController *ask = alertTitled("Reset Logs");
    ASSERT_TRUE(ask);
    // Cancelling must leave the file alone, so the log is still there for the second round.
    clickAlertButton(ask, "Cancel");
    EXPECT_TRUE(QFileInfo::exists(log));

    screen.performSystemAction("Reset Logs");
    // The first alert has been answered, so the new one is looked up again before it is used.
    ask = alertTitled("Reset Logs");
    ASSERT_TRUE(ask);
    clickAlertButton(ask, "Reset");
    EXPECT_FALSE(QFileInfo::exists(log));
    // The row follows the reset by itself; the test asks for no refresh.
    EXPECT_EQ(screen.valueForCaption("Log Files Size:"), QStringLiteral("0 KB"));
}

TEST_F(DiagnosticsScreensTest, TheLogsScreenShowsEveryReadableFile)
{
    writeLogFile("20250301-1", "first file\n");
    // The bytes 0xff and 0xfe never occur in valid UTF-8, so this file cannot be decoded. The
    // space after them also ends the hex escape, which would otherwise take in a following hex
    // digit.
    writeLogFile("20250302-1", QByteArray("bad \xff\xfe utf8\n"));
    writeLogFile("20250303-1", "third file\n");
    // The newest file comes first, and the unreadable one in the middle is left out whole, without
    // replacement characters or an empty line.
    EXPECT_EQ(OVLogsViewController::readLogsAsString(), QStringLiteral("third file\nfirst file\n"));
    OVLogsViewController screen;
    EXPECT_EQ(screen.logsTestView()->toPlainText(), QStringLiteral("third file\nfirst file\n"));
}

TEST_F(DiagnosticsScreensTest, TheSystemFileListFollowsTheStore)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    // "b" goes in before "A", so the expected order cannot come from the order of insertion.
    insertSystemFile(context, "b", true);
    insertSystemFile(context, "A", false);
    ASSERT_TRUE(context->save());
    OVSystemFileInformationView view(context);
    // The rows are indexed below, so the test stops here if one is missing.
    ASSERT_EQ(view.rowTexts().size(), 2);
    EXPECT_EQ(view.rowTexts().at(0).at(0), QStringLiteral("A"));
    // 1536 bytes divided by 1024 gives the 1.5 KB shown.
    EXPECT_EQ(view.rowTexts().at(0), QStringList({"A", "Modified: 2025-02-27 08:30", "Not Downloaded", "Size: 1.5 KB"}));
    EXPECT_EQ(view.rowTexts().at(1), QStringList({"b", "Modified: 2025-02-27 08:30", "Downloaded: 2025-03-01 14:05", "Size: 1.5 KB"}));
    insertSystemFile(context, "c", false);
    ASSERT_TRUE(context->save());
    // The open view has to pick up the third file from the save alone; the wait gives its update
    // time to arrive.
    EXPECT_TRUE(TestWait::until([&] { return view.rowTexts().size() == 3; }));
}

TEST_F(DiagnosticsScreensTest, EveryScreenPaintsInBothThemes)
{
    writeLogFile("20250301-1", "2025-03-01 14:05:09.123 [INFO] Synchronisation finished\n");
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    // One downloaded file and one that is not, so both kinds of row get painted.
    insertSystemFile(context, "config.plist", true);
    insertSystemFile(context, "weather-tiles.zip", false);
    ASSERT_TRUE(context->save());
    preferences()->setBool(true, QStringLiteral("displaySettingsQRCodeButton"));
    for (const bool day : {true, false}) {
        // The theme is set before the screens are made, so each is built in it. They are local to
        // the loop and made anew for the second theme; switching under an open screen has its own
        // test.
        useTheme(day);
        // The suffix keeps the names of the two themes' grabs apart.
        const QString suffix = day ? QStringLiteral("-day") : QStringLiteral("-night");
        OVSettingsViewController settings;
        EXPECT_TRUE(grabScreen(&settings, "settings" + suffix));
        InformationViewController information;
        EXPECT_TRUE(grabScreen(&information, "information" + suffix));
        OVLogsViewController logs;
        EXPECT_TRUE(grabScreen(&logs, "logs" + suffix));
        OVBackupViewController backup;
        EXPECT_TRUE(grabScreen(&backup, "backup" + suffix));
        OVSystemFileInformationView files(context);
        EXPECT_TRUE(grabScreen(&files, "systemfiles" + suffix));
    }
}

// The settings' titles share one width across the groups, the longest title's: when the sheet is
// made, and again once a change of their font has been answered (the titles' changes come in a
// burst and are answered once, behind it).
TEST_F(DiagnosticsScreensTest, TheSettingsTitlesShareTheLongestTitlesWidth)
{
    OVSettingsViewController settings;
    settings.resize(540, 720);
    settings.show();
    // Lets the work queued by showing the sheet finish before any width is read.
    QCoreApplication::processEvents();
    // The labels are searched for on each call, inside the settings groups only, so titles
    // elsewhere on the sheet do not count.
    const auto titles = [&settings] {
        QList<QLabel *> labels;
        for (QWidget *group : settings.findChildren<QWidget *>(QStringLiteral("settingsGroup")))
            labels << group->findChildren<QLabel *>();
        return labels;
    };
    // Gives the set of distinct minimum widths and the widest size hint. Equal titles leave one
    // element in the set: minimums of 120, 120 and 120 give {120}, while one label at 90 would
    // give {90, 120} and fail the comparison.
    const auto widths = [&titles] {
        QSet<int> minimums;
        int widest = 0;
        for (QLabel *label : titles()) {
            minimums.insert(label->minimumWidth());
            widest = qMax(widest, label->sizeHint().width());
        }
        return std::make_pair(minimums, widest);
    };
    // With a single title the shared width would prove nothing.
    ASSERT_GE(titles().size(), 4);
    const auto [made, widestMade] = widths();
    EXPECT_EQ(made, QSet<int>{widestMade});
    for (QLabel *label : titles()) {
        QFont larger = label->font();
        // QFontInfo tells the pixel size really used, whereas QFont::pixelSize() is -1 for a font
        // set in points.
        larger.setPixelSize(2 * QFontInfo(larger).pixelSize());
        label->setFont(larger);
    }
    // The answer to the font changes is queued, so the widths are right only after the events have
    // run.
    QCoreApplication::processEvents();
    const auto [changed, widestChanged] = widths();
    // Shows that the titles really grew; otherwise the old widths could satisfy the last check.
    EXPECT_GT(widestChanged, widestMade);
    EXPECT_EQ(changed, QSet<int>{widestChanged});
}

TEST_F(DiagnosticsScreensTest, ASwitchOfThemeRepaintsAnOpenScreen)
{
    useTheme(true);
    OVBackupViewController backup;
    backup.resize(540, 720);
    backup.show();
    QCoreApplication::processEvents();
    // Colour and image are kept as values, so the switch below cannot change what they are
    // compared with.
    const QColor dayBar = backup.barView()->palette().color(QPalette::Window);
    const QImage dayImage = backup.grab().toImage();
    useTheme(false);
    QCoreApplication::processEvents();
    // The palette shows that the bar took the new colours, and the image that the screen as a
    // whole looks different.
    EXPECT_NE(backup.barView()->palette().color(QPalette::Window), dayBar);
    EXPECT_NE(backup.grab().toImage(), dayImage);
}

namespace {
// A documentation indexer that runs until the test stops it.
class DiagnosticsIndexer : public OVModuleIndexer
{
public:
    // Does no work and only changes the state, so the indexing lasts for as long as the test needs
    // it.
    void startIndexing() override
    {
        ++starts;
        setIndexState(Indexing);
    }
    void stopIndexing() override { setIndexState(Finished); }
    // Tells a refused start, which leaves it at 0, from one that reached the indexer.
    int starts = 0;
};
}

TEST_F(DiagnosticsScreensTest, IndexActionsWaitForTheSynchronisationAndTheRowsShowTheIndex)
{
    // The preferences come first, as in the app: a synchronisation module observes their defaults.
    preferences()->setFtsEnabled(true);
    preferences()->setBool(true, QStringLiteral("fullTextSearchEnabled"));
    OVModule documentation;
    DiagnosticsIndexer indexer;
    // The module and the index manager are given the same indexer, so a start through one is seen
    // by the other.
    documentation.setModuleIndexer(&indexer);
    OVIndexManager::sharedIndexManager()->registerModuleIndexer(&indexer);
    OVSynchronizeModule synchronization;
    // The app's own hooks reach the index; the module and the synchronisation are the test's.
    OVAppRoot::fillSeams();
    // Set after fillSeams, so that the test's objects replace the app's hooks. Any other module
    // name gives null, as for a module that is not there.
    OVDiagnosticsServices::shared().moduleByName = [&](const QString &name) {
        return name == QLatin1String("moduleDocumentation") ? &documentation : nullptr;
    };
    OVDiagnosticsServices::shared().synchronizationController = [&] { return &synchronization; };
    // One entry makes a reset visible: the count stays 1 when it is refused and drops to 0 when it
    // is done.
    ASSERT_TRUE(OVIndexManager::sharedIndexManager()->indexDatabase()->writeEntry(QStringLiteral("id"), QStringLiteral("EReport"),
                                                                                   QStringLiteral("m"), QStringLiteral("c")));

    InformationViewController screen;
    screen.refreshSystemInformation();
    EXPECT_EQ(screen.valueForCaption("Index Entries:"), QStringLiteral("1")) << "a count of entries is a whole number";
    EXPECT_TRUE(screen.systemActionTitles().contains(QStringLiteral("Start Indexing")));

    // In this state both index actions must be refused; the title is still offered, and the
    // refusal comes when the action is performed.
    synchronization.setSyncState(2);
    screen.performSystemAction(QStringLiteral("Start Indexing"));
    EXPECT_EQ(indexer.starts, 0);
    OVAlertController *refused = alertTitled(QStringLiteral("Error"));
    ASSERT_NE(refused, nullptr);
    // The alert is closed so that the next search for "Error" cannot find this one again.
    clickAlertButton(refused, QStringLiteral("OK"));
    screen.performSystemAction(QStringLiteral("Reset Index"));
    ASSERT_NE(alertTitled(QStringLiteral("Reset Index")), nullptr);
    // A reset asks first, and the refusal appears only after the question has been confirmed.
    clickAlertButton(alertTitled(QStringLiteral("Reset Index")), QStringLiteral("Reset"));
    ASSERT_NE(alertTitled(QStringLiteral("Error")), nullptr) << "a reset is refused during a synchronisation too";
    clickAlertButton(alertTitled(QStringLiteral("Error")), QStringLiteral("OK"));
    EXPECT_EQ(OVIndexManager::sharedIndexManager()->indexEntriesCount(), 1u) << "the index is not touched";

    synchronization.setSyncState(0);
    screen.performSystemAction(QStringLiteral("Start Indexing"));
    EXPECT_EQ(indexer.starts, 1);
    EXPECT_FALSE(screen.systemActionTitles().contains(QStringLiteral("Start Indexing"))) << "not offered while indexing";
    // The screen was never shown, so isVisible() would be false here in any case; isVisibleTo()
    // tells whether the label would appear along with it.
    EXPECT_TRUE(screen.indexProgressLabel()->isVisibleTo(&screen));
    indexer.stopIndexing();
    // Lets the screen handle the end of the indexing before the reset is asked for.
    QCoreApplication::processEvents();
    screen.performSystemAction(QStringLiteral("Reset Index"));
    ASSERT_NE(alertTitled(QStringLiteral("Reset Index")), nullptr);
    clickAlertButton(alertTitled(QStringLiteral("Reset Index")), QStringLiteral("Reset"));
    EXPECT_EQ(OVIndexManager::sharedIndexManager()->indexEntriesCount(), 0u);
    EXPECT_EQ(screen.valueForCaption("Index Entries:"), QStringLiteral("0"));
}
