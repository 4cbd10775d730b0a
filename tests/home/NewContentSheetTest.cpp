/*
 * Tests the sheet that lists documents, briefings and eForms available for download. A test fills
 * the store, saves, enables modules with addModules() and opens the sheet with present(), then
 * reads pages, headers and rows through the list models. The store and the theme are changed while
 * the sheet is open, to see that it follows both. The dismiss block only counts its calls, so
 * closing the dialog remains the test's task or that of TearDown.
 */
#include "HomeWidgetFixture.h"

#include "briefings/OVModuleBriefing.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVModuleDocumentation.h"
#include "eforms/OVModuleEForms.h"
#include "home/screens/OVNewContentListModel.h"
#include "home/screens/OVNewContentPageView.h"
#include "home/screens/OVNewContentView.h"
#include "home/screens/OVSwiftUIBridge.h"
#include "ui/OVNavigationController.h"
#include "ui/OVPageControl.h"
#include "ui/OVThemeColorsSwiftUI.h"
#include "ui/OVUIUtilities.h"

#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Keeps the open sheet and the number of dismiss calls for the tests below; a test has at most one
// sheet open at a time.
class NewContentSheet : public HomeWidgetFixture
{
protected:
    void TearDown() override
    {
        // The sheet is closed and the event loop turned before the modules go, so that the sheet
        // is not left open over modules already destroyed. The pointer is null if no sheet was
        // opened or it is already deleted.
        if (sheet)
            sheet->close();
        TestWait::processEventsFor(20);
        modules.clear();
        OVDocumentManager::setHooks({});
        HomeWidgetFixture::TearDown();
    }
    // The three modules whose pages the sheet may show, enabled as asked.
    void addModules(bool documentation, bool briefings, bool eForms)
    {
        // Drops the modules of an earlier call, since one test calls this several times and would
        // otherwise collect pages from case to case.
        modules.clear();
        auto add = [this](OVModule *module, bool enabled) {
            module->setIsEnabled(enabled);
            // The vector takes ownership of the new module here, by building a unique_ptr from the
            // plain pointer.
            modules.emplace_back(module);
        };
        // The order of these calls is the order of the module list, and the tests expect the pages
        // in the same order.
        add(new OVModuleDocumentation, documentation);
        add(new OVModuleBriefing, briefings);
        add(new OVModuleEForms, eForms);
    }
    // The sheet as the strip presents it, with a block that only counts.
    OVNewContentView *present()
    {
        // The block captures this and counts, but leaves the dialog open, so a test can see what
        // the view does by itself.
        OVNavigationController *navigation = OVSwiftUIBridge::createNewContentViewControllerWithDismiss([this] { ++dismissals; });
        sheet = OVUIUtilities::showNavigationControllerAsFormSheet(navigation, nullptr);
        TestWait::processEventsFor(30);
        // Null if the root is of another type; the first test checks for this before using the
        // result.
        return qobject_cast<OVNewContentView *>(navigation->rootViewController());
    }
    // Returns the identity of each row from top to bottom, so a comparison checks the order as
    // well as the content.
    static QStringList identities(OVNewContentPageView *page)
    {
        QStringList ids;
        OVNewContentListModel *model = page->listModel();
        for (int row = 0; row < model->rowCount(); ++row)
            ids << model->data(model->index(row), OVNewContentListModel::IdentityRole).toString();
        return ids;
    }
    static QStringList pageNames(OVNewContentView *view)
    {
        QStringList names;
        for (OVNewContentPageView *page : view->pages())
            names << page->objectName();
        return names;
    }

    // Becomes null when the dialog is deleted, so that TearDown can tell whether there is still
    // something to close.
    QPointer<QDialog> sheet;
    int dismissals = 0;
};

TEST_F(NewContentSheet, PagesFollowTheEnabledModulesInTheirOrder)
{
    struct Case
    {
        bool documentation, briefings, eForms;
        QStringList pages;
    };
    // The cases cover no module, one, a gap at the front and the full set. With documentation
    // disabled, briefings move up to the first page.
    const Case cases[] = {
        {false, false, false, {}},
        {true, false, false, {"DocumentationView"}},
        {false, true, true, {"BriefingView", "EFormsView"}},
        {true, true, true, {"DocumentationView", "BriefingView", "EFormsView"}},
    };
    for (const Case &c : cases) {
        addModules(c.documentation, c.briefings, c.eForms);
        OVNewContentView *view = present();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(pageNames(view), c.pages);
        EXPECT_EQ(view->pageIndicator()->numberOfPages(), c.pages.size());
        EXPECT_EQ(view->titleLabel()->text(), "Available for download");
        EXPECT_TRUE(view->closeButton()->isVisible());
        EXPECT_EQ(sheet->windowTitle(), "New content");
        sheet->close();
        // Lets the closed sheet finish before the next case replaces the modules it was built
        // from.
        TestWait::processEventsFor(20);
    }
}

TEST_F(NewContentSheet, ListsExactlyWhatIsNotDownloadedAndFollowsTheStore)
{
    // Six documents, of which only the one with a stored true counts as downloaded. A missing
    // version, an unset flag and a stored false are all listed, which gives the five rows expected
    // below.
    addDocument("no-version", "Beta", false, QVariant());
    addDocument("unset", "Alpha", true, QVariant(), 1536);
    addDocument("false", "Gamma", true, false);
    addDocument("twin", "Gamma", true, false);
    addDocument("downloaded", "Delta", true, true);
    addDocument("nameless", QString(), true, false);
    const QDateTime departure(QDate(2026, 3, 2), QTime(6, 45), Qt::UTC);
    // Inserted before the earlier briefing, so the expected order of early and then late must come
    // from the departure time and not from insertion.
    addBriefing("late", "1", departure.addSecs(3600));
    Briefing *early = addBriefing("early", "1", departure);
    early->setDisplayName(QStringLiteral("LH 400"));
    early->setFlightID(QStringLiteral("DLH400"));
    early->setRevision(QStringLiteral("3"));
    // Same departure as the listed briefing but another state, so only the state can keep this one
    // and the next off the page.
    addBriefing("recent-but-zero", "0", departure);
    addBriefing("active", "2", departure);
    addEReport("template", "0 definition")->setDisplayName(QStringLiteral("Cabin report"));
    // Differs from the listed template by its download time alone; the draft after it is left out
    // although it has none.
    addEReport("fetched-template", "0 definition", now);
    addEReport("draft", "1 saved");
    save();
    addModules(true, true, true);
    OVNewContentView *view = present();
    ASSERT_EQ(view->pages().size(), 3);
    OVNewContentPageView *documents = view->pages().at(0);
    OVNewContentPageView *briefings = view->pages().at(1);
    OVNewContentPageView *eForms = view->pages().at(2);

    QStringList documentIds = identities(documents);
    ASSERT_EQ(documentIds.size(), 5);
    EXPECT_FALSE(documentIds.contains("downloaded"));
    // One ascending key: the unnamed first, the two of one name next to each other.
    EXPECT_EQ(documentIds.mid(0, 3), (QStringList{"nameless", "unset", "no-version"}));
    // Compared as a set because both are called Gamma and their order among themselves is not
    // fixed.
    EXPECT_EQ(QSet<QString>(documentIds.begin() + 3, documentIds.end()), (QSet<QString>{"false", "twin"}));
    EXPECT_EQ(identities(briefings), (QStringList{"early", "late"}));
    EXPECT_EQ(identities(eForms), QStringList{"template"});
    EXPECT_EQ(documents->headerLabel()->text(), "Documents: 5");
    EXPECT_EQ(briefings->headerLabel()->text(), "Briefings: 2");
    EXPECT_EQ(eForms->headerLabel()->text(), "eForms: 1");

    // What the rows say, missing values included.
    OVNewContentListModel *model = documents->listModel();
    // A missing name gets a placeholder text and a missing size reads as zero. For the next row,
    // 1536 / 1024 gives 1.5 KB.
    EXPECT_EQ(model->contentAt(0).lines, (QStringList{"Unknown document", "Size: 0.0 Byte"}));
    EXPECT_EQ(model->contentAt(1).lines, (QStringList{"Alpha", "Size: 1.5 KB"}));
    EXPECT_FALSE(model->contentAt(1).icon.isNull()) << "the document's type icon, docTypeDefault at least";
    EXPECT_EQ(briefings->listModel()->contentAt(0).lines,
              (QStringList{"LH 400", "Flight ID: DLH400", "STD: 2026-03-02 06:45", "OFP Version: 3"}));
    // One hour, 3600 seconds, after 06:45 gives 07:45; the fields never set show a dash.
    EXPECT_EQ(briefings->listModel()->contentAt(1).lines, (QStringList{"-", "Flight ID: -", "STD: 2026-03-02 07:45", "OFP Version: -"}));
    EXPECT_EQ(eForms->listModel()->contentAt(0).lines, (QStringList{"Cabin report", "Size: 0.0 Byte"}));

    // Downloading one that is listed takes it off the open sheet and the count drops.
    Document *alpha = nullptr;
    // Finds the row by identity, so this step does not depend on where sorting has put the
    // document.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->data(model->index(row), OVNewContentListModel::IdentityRole).toString() == "unset")
            alpha = dynamic_cast<Document *>(model->objectAt(row));
    ASSERT_NE(alpha, nullptr);
    // The flag belongs to the version and not to the document, so the open list has to notice a
    // change in a related object.
    alpha->lastVersion()->setIsDownloaded(true);
    save();
    ASSERT_TRUE(TestWait::until([&] { return model->rowCount() == 4; }));
    EXPECT_FALSE(identities(documents).contains("unset"));
    EXPECT_EQ(documents->headerLabel()->text(), "Documents: 4");
    // A stored template that gets downloaded leaves too; a new draft never enters.
    addEReport("another-draft", "1 saved");
    save();
    // No change is expected here, so there is no condition to wait for; a fixed time gives a wrong
    // row the chance to appear.
    TestWait::processEventsFor(50);
    EXPECT_EQ(eForms->headerLabel()->text(), "eForms: 1");
}

TEST_F(NewContentSheet, CloseCallsTheBlockOncePerTapAndTheSheetStaysUntilTheOpenerDismisses)
{
    addModules(true, false, false);
    OVNewContentView *view = present();
    view->closeButton()->click();
    EXPECT_EQ(dismissals, 1);
    // The button stays usable after the first tap, and a second tap calls the block again instead
    // of being swallowed.
    view->closeButton()->click();
    EXPECT_EQ(dismissals, 2);
    // A close that was merely queued would take effect during this wait and fail the next checks.
    TestWait::processEventsFor(50);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible()) << "the view never dismisses itself";
}

TEST_F(NewContentSheet, ScreenshotsInBothThemesAndAThemeSwitchRecoloursTheSheet)
{
    // The three documents show the three ways of being not yet downloaded: a stored false, an
    // unset flag and no version at all.
    addDocument("manual", "Operations manual", true, false, 4 * 1024 * 1024)->setFileName(QStringLiteral("manual.pdf"));
    addDocument("mel", "Minimum equipment list", true, QVariant(), 880 * 1024);
    addDocument("charts", "Airport charts", false, QVariant());
    Briefing *briefing = addBriefing("b-1", "1", QDateTime(QDate(2026, 3, 2), QTime(6, 45), Qt::UTC));
    briefing->setDisplayName(QStringLiteral("LH 400 FRA-JFK"));
    briefing->setFlightID(QStringLiteral("DLH400"));
    addEReport("e-1", "0 definition")->setDisplayName(QStringLiteral("Cabin defect report"));
    save();
    addModules(true, true, true);
    OVNewContentView *view = present();
    // The fixed size and the wait after it let the layout settle before pictures are taken.
    sheet->resize(540, 520);
    TestWait::processEventsFor(80);
    for (bool night : {false, true}) {
        // The first pass sets the day theme again, but the colour change is still announced, so
        // both passes go through the recolouring.
        switchTheme(night);
        TestWait::processEventsFor(50);
        const OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
        const QColor background = theme->colorForName("tableDocumentBackgroundColor");
        EXPECT_EQ(view->themeColors()->tableViewBackgroundColor(), background);
        // The pages are fetched from the view again after each switch; page pointers kept from
        // before it must not be used.
        ASSERT_EQ(view->pages().size(), 3) << "the pages are rebuilt in the new colours";
        EXPECT_EQ(view->pages().at(0)->palette().color(QPalette::Window), background);
        EXPECT_EQ(view->titleLabel()->palette().color(QPalette::WindowText), theme->colorForName("navigationBarTextColor"));
        const QString name = night ? QStringLiteral("night") : QStringLiteral("day");
        // The picture is for a person to look at; the checks read colours from the palettes and do
        // not compare images.
        sheet->grab().save(QStringLiteral("/tmp/new-content-documents-%1.png").arg(name));
        view->showPage(1);
        TestWait::processEventsFor(30);
        sheet->grab().save(QStringLiteral("/tmp/new-content-briefings-%1.png").arg(name));
        // Back to the documents page, so that the next pass takes its first picture of the same
        // page.
        view->showPage(0);
    }
    // The theme manager is shared, so the day theme is put back in force at the end.
    switchTheme(false);
}

} // namespace
