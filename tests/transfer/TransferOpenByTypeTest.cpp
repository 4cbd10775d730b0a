/*
 * Taps files of several types in the Transfer Area's list and checks the alerts shown, the page on
 * top of the navigation stack and the files left in the documents folder. A test writes its files
 * first and then calls openTab(), which builds the tab and fills `split` and `navigation`;
 * tapFile() needs both steps done. answer() waits for an alert and presses a button, so the calls
 * follow the order in which a user meets them. The hooks, the module manager and the URL opener
 * are shared state that TearDown() puts back.
 */
#include "TransferScreensSupport.h"

#include "appcore/OVModuleManager.h"
#include "appcore/OVTransferAreaPresenters.h"
#include "core/OVPathUtilities.h"
#include "eforms/bridge/OVEFormAction.h"
#include "eforms/screens/OVEFormsWebFormViewController.h"
#include "platform/application/OVURLOpener.h"
#include "shell/MainTabDefinition.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "shell/OVAppRoot.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestScreens.h"
#include "transfer/area/OVTransferAreaHooks.h"
#include "transfer/area/screens/OVTransferSplitViewController.h"
#include "transfer/area/screens/TransferViewController.h"
#include "ui/OVActivityIndicatorView.h"
#include "ui/OVAlertController.h"
#include "viewers/screens/OVLocalPageViewController.h"
#include "viewers/screens/OVXMLDocumentSplitViewController.h"

#include <QPointer>
#include <QProgressBar>
#include <QToolButton>

using FixtureBuilders::readFile;
using FixtureBuilders::writeFile;
using FixtureBuilders::ZipEntry;
using namespace TransferScreens;

namespace {

// Files of the kinds the app takes in itself, opened from the Transfer Area tab with a tap: what
// each one shows, and what it leaves on disk.
class TransferOpenByType : public ::testing::Test
{
protected:
    // A fatal failure in here makes GoogleTest skip the test body but still run TearDown(), so
    // TearDown() has to cope with a tab that was never made.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        root = OVPathUtilities::applicationDocumentsFolderPath();
        ASSERT_TRUE(QDir().mkpath(root));
        OVAppRoot::fillSeams();
        // A file handed to the desktop is recorded here and reported as opened, so no outside
        // program starts and a test can demand that `desktop` stayed empty.
        OVURLOpener::setOpenHandler([this](const QUrl &url) {
            desktop << url.toLocalFile();
            return true;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it has to go before the fixture does.
        OVURLOpener::setOpenHandler(nullptr);
        OVTransferAreaHooks::shared() = OVTransferAreaHooks();
        // The tab is destroyed before the module manager is reset; `split` and `navigation` come
        // from the tab and must not be used after this.
        tab.reset();
        OVModuleManager::resetSharedModuleManager();
    }
    QString at(const QString &relative) const { return QDir(root).filePath(relative); }
    void openTab()
    {
        // The tab is found by its kind, not by title or position. Without a match `tab` stays
        // null, which the check after the loop catches.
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
        navigation = split->splitViewNavigationController();
        ASSERT_NE(navigation, nullptr);
    }
    int rowOf(const QString &name) const
    {
        // The names are read afresh on every call, so the result follows the list as it refreshes.
        // With rows a.txt and b.txt, b.txt gives 1; a missing name gives -1, which tapFile() takes
        // as its sign to keep waiting.
        QStringList names;
        for (const OVFileItem &item : split->filesViewController()->documentFileItems())
            names << item.name();
        return int(names.indexOf(name));
    }
    void tapFile(const QString &name)
    {
        ASSERT_TRUE(TestWait::until([&] { return rowOf(name) >= 0; })) << name.toStdString();
        // The row is looked up again after the wait, because a number kept from before could point
        // at another file once the list changed.
        tapRow(split->filesViewController()->tableView(), 0, rowOf(name));
    }
    // The alert with the message, answered with the button.
    static void answer(const QString &message, const QString &button)
    {
        OVAlertController *alert = nullptr;
        ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(message)); }, 20000)) << message.toStdString();
        TestScreens::clickAlertButton(alert, button);
    }
    static void moduleBriefing(bool enabled)
    {
        // The flag travels as the text 1 or 0. This may be called again with the tab open: the
        // briefing test switches the module on that way between two taps.
        OVModuleManager::sharedModuleManager()->loadModulesFromArray(
            {QVariantMap{{QStringLiteral("class"), QStringLiteral("OVModuleBriefing")},
                         {QStringLiteral("name"), QStringLiteral("moduleBriefing")},
                         {QStringLiteral("title"), QStringLiteral("Briefing")},
                         {QStringLiteral("enabled"), enabled ? QStringLiteral("1") : QStringLiteral("0")}}});
    }
    QByteArray eFormFile(const QString &name) const
    {
        return readFile(TestPaths::dataFile(QStringLiteral("eforms/page/") + name));
    }

    // Declared first, so it is destroyed last, after the tab and the other members.
    TestAppHome home;
    QString root;
    std::unique_ptr<OVNavigationController> tab;
    OVTransferSplitViewController *split = nullptr;
    OVNavigationController *navigation = nullptr;
    QStringList desktop;
};


// A backup is restored only once the crew agrees; how it ended is told either way.
TEST_F(TransferOpenByType, ABackupIsRestoredOnceAgreedAndTheResultIsTold)
{
    // The two versions of notes.txt differ, so its content tells whether the restore ran. Manuals
    // exists in the archive alone, so its absence after Cancel shows that the folder was not
    // unpacked.
    ASSERT_TRUE(writeFile(at(QStringLiteral("notes.txt")), "current"));
    ASSERT_TRUE(FixtureBuilders::writeZip(at(QStringLiteral("OrvantaBackup.ovb")),
                                          {ZipEntry::file("notes.txt", "from backup"), ZipEntry::file("Manuals/ops.txt", "ops")}));
    ASSERT_TRUE(writeFile(at(QStringLiteral("damaged.ovb")), "not a zip at all"));
    openTab();
    QWidget *const shown = navigation->topViewController();

    tapFile(QStringLiteral("OrvantaBackup.ovb"));
    answer(QStringLiteral("Backup file will be restored now."), QStringLiteral("Cancel"));
    EXPECT_EQ(readFile(at(QStringLiteral("notes.txt"))), QByteArray("current"));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("Manuals"))));

    tapFile(QStringLiteral("OrvantaBackup.ovb"));
    answer(QStringLiteral("Backup file will be restored now."), QStringLiteral("Restore"));
    // The files are read after the result alert, which marks the end of the restore; reading
    // straight after the Restore click could find the old content.
    answer(QStringLiteral("The backup has been restored."), QStringLiteral("OK"));
    EXPECT_EQ(readFile(at(QStringLiteral("notes.txt"))), QByteArray("from backup"));
    EXPECT_EQ(readFile(at(QStringLiteral("Manuals/ops.txt"))), QByteArray("ops"));

    // A damaged one restores nothing and says so.
    tapFile(QStringLiteral("damaged.ovb"));
    answer(QStringLiteral("Backup file will be restored now."), QStringLiteral("Restore"));
    answer(QStringLiteral("The backup could not be restored:"), QStringLiteral("OK"));
    EXPECT_EQ(readFile(at(QStringLiteral("notes.txt"))), QByteArray("from backup"));
    EXPECT_EQ(navigation->topViewController(), shown);
    EXPECT_TRUE(desktop.isEmpty());
    EXPECT_TRUE(TestWait::until([&] { return !split->findChild<OVActivityIndicatorView *>(QStringLiteral("backgroundWorkOverlay")); }));
}

// An eForm archive opens in the eForm page from its own folder below "Extracted", which the next
// archive clears; the page's Cancel takes it off the stack. A damaged archive is told and leaves
// no work folder.
TEST_F(TransferOpenByType, AnEFormArchiveOpensInTheEFormPageAndTheNextOneClearsTheWorkFolder)
{
    const QList<ZipEntry> form{ZipEntry::file("template.xml", eFormFile(QStringLiteral("template.xml"))),
                               ZipEntry::file("form.xsl", eFormFile(QStringLiteral("form.xsl")))};
    ASSERT_TRUE(FixtureBuilders::writeZip(at(QStringLiteral("Cabin.erp")), form));
    ASSERT_TRUE(FixtureBuilders::writeZip(at(QStringLiteral("Galley.erp")), form));
    ASSERT_TRUE(writeFile(at(QStringLiteral("broken.erp")), "not a zip"));
    openTab();
    QWidget *const list = navigation->topViewController();
    auto openEForm = [&](const QString &name) -> OVEFormsWebFormViewController * {
        tapFile(name);
        OVEFormsWebFormViewController *page = nullptr;
        // The wait takes whatever eForm page is on top, so the earlier page has to be closed
        // before the next call or it would be returned again. On a timeout the result is null,
        // which the callers check.
        TestWait::until([&] { return (page = qobject_cast<OVEFormsWebFormViewController *>(navigation->topViewController())); }, 20000);
        return page;
    };

    OVEFormsWebFormViewController *page = openEForm(QStringLiteral("Cabin.erp"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pathToERPFolderInTransfer(), at(QStringLiteral("Extracted/Cabin")));
    // orvanta.css is not among the archive's entries, so finding it shows that opening adds a file
    // of its own to the folder.
    for (const char *file : {"template.xml", "form.xsl", "orvanta.css"})
        EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("Extracted/Cabin/") + QLatin1String(file)))) << file;
    grabBothThemes(tab.get(), QStringLiteral("transfer-open-eform"));
    // QPointer turns null when its object is destroyed, which lets the test see that Cancel frees
    // the page and does not just take it off the stack.
    const QPointer<OVEFormsWebFormViewController> first(page);
    TestScreens::tapBarItem(page->navigationBar(), page->cancelButton());
    ASSERT_TRUE(TestWait::until([&] { return navigation->topViewController() == list; }));
    EXPECT_TRUE(TestWait::until([&] { return first.isNull(); }));

    page = openEForm(QStringLiteral("Galley.erp"));
    ASSERT_NE(page, nullptr);
    // The whole listing is compared, so a leftover Cabin folder beside Galley would fail.
    EXPECT_EQ(QDir(at(QStringLiteral("Extracted"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Galley")});
    click(navigation->findChild<QToolButton *>(QStringLiteral("backButton")));
    ASSERT_TRUE(TestWait::until([&] { return navigation->topViewController() == list; }));

    tapFile(QStringLiteral("broken.erp"));
    answer(QStringLiteral("Document cannot be opened"), QStringLiteral("OK"));
    EXPECT_EQ(navigation->topViewController(), list);
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("Extracted"))));
}

// A flight-folder package goes to the briefing import, only while the crew has that module; the
// importer's answer is told, and the offered file stays.
TEST_F(TransferOpenByType, AFlightFolderPackageIsImportedOnlyWithTheBriefingModule)
{
    ASSERT_TRUE(writeFile(at(QStringLiteral("LH400.eff")), "not a package"));
    moduleBriefing(false);
    openTab();
    tapFile(QStringLiteral("LH400.eff"));
    answer(QStringLiteral("Briefing module is disabled"), QStringLiteral("OK"));

    // Switched on with the tab still open, so the next tap has to go by the module's current
    // state.
    moduleBriefing(true);
    tapFile(QStringLiteral("LH400.eff"));
    answer(QStringLiteral("EFF file will be imported into Briefing module"), QStringLiteral("Cancel"));
    tapFile(QStringLiteral("LH400.eff"));
    answer(QStringLiteral("EFF file will be imported into Briefing module"), QStringLiteral("Import"));
    OVAlertController *alert = nullptr;
    // Looked up by title, because the wording comes from the importer; the test demands just that
    // the message is not empty.
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("Error"))); }, 20000));
    EXPECT_FALSE(alert->message().isEmpty());
    TestScreens::clickAlertButton(alert, QStringLiteral("OK"));
    EXPECT_EQ(readFile(at(QStringLiteral("LH400.eff"))), QByteArray("not a package"));
    EXPECT_TRUE(desktop.isEmpty());
}

// Unpacking a large document runs behind the loading overlay and its progress bar: the tap
// returns at once, the page comes later and the overlay goes with it.
TEST_F(TransferOpenByType, ALargeDocumentUnpacksBehindTheOverlayOffTheMainThread)
{
    QList<ZipEntry> entries{ZipEntry::file("index.html", "<html><body><h1>Big manual</h1></body></html>")};
    // 3000 pages of 2000 bytes make 6,000,000 bytes before packing, so that the work is still
    // running when the overlay is checked. The letter follows i % 26: page 27 is filled with 'b'.
    for (int i = 0; i < 3000; ++i)
        entries << ZipEntry::file(QStringLiteral("pages/p%1.txt").arg(i).toUtf8().constData(), QByteArray(2000, char('a' + i % 26)));
    ASSERT_TRUE(FixtureBuilders::writeZip(at(QStringLiteral("Manual.zip")), entries));
    openTab();
    QWidget *const list = navigation->topViewController();
    tapFile(QStringLiteral("Manual.zip"));
    // Looked up at once, with no wait: the overlay must be up by the time the tap returns. If the
    // tap did the unpacking itself, the viewer could already be on top and the check against
    // `list` would fail.
    auto *overlay = split->findChild<OVActivityIndicatorView *>(QStringLiteral("backgroundWorkOverlay"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isShown());
    EXPECT_TRUE(overlay->progressView() && !overlay->progressView()->isHidden());
    EXPECT_EQ(navigation->topViewController(), list);
    OVXMLDocumentSplitViewController *viewer = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (viewer = qobject_cast<OVXMLDocumentSplitViewController *>(navigation->topViewController())); }, 60000));
    ASSERT_NE(viewer->pageViewController(), nullptr);
    EXPECT_TRUE(viewer->pageViewController()->isPageLoaded());
    // The archive unpacks into a folder named after it with a leading dot, Manual.zip into
    // .Manual. index.html lies outside pages and is not in the count.
    EXPECT_EQ(QDir(at(QStringLiteral(".Manual/pages"))).entryList(QDir::Files).size(), 3000);
    EXPECT_TRUE(TestWait::until([&] { return !split->findChild<OVActivityIndicatorView *>(QStringLiteral("backgroundWorkOverlay")); }));
}

} // namespace
