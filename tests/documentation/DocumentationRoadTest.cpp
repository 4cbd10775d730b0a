// The documentation tabs as a crew member uses them after the first sign-in and synchronisation,
// on the main window as app/main.cpp builds it, against the fake operator server with the demo
// operator's content: a word inside a manual found in "All", a document's versions and the way
// back, the HTML zip read in the app, and the notices and crew memo tabs with their folders.
#include "documentation/OVDocumentViewMode.h"
#include "documentation/screens/OVDocumentGridViewController.h"
#include "documentation/screens/OVDocumentSplitViewController.h"
#include "documentation/screens/search/OVDocumentGridSearch.h"
#include "documentation/screens/versions/DetailDocumentViewController.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "pdfreader/Controller/PVViewController.h"
#include "preferences/OVPreferences.h"
#include "platform/web/OVWebView.h"
#include "support/AssembledApp.h"
#include "support/DocumentGridTitles.h"
#include "support/TestScreens.h"
#include "ui/OVCollectionView.h"
#include "ui/OVCollectionViewCell.h"
#include "ui/OVNavigationController.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVTableView.h"
#include "viewers/OVPDFDocument.h"
#include "viewers/screens/OVXMLDocumentSplitViewController.h"

#include <QApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class DocumentationRoad : public AssembledAppFixture
{
protected:
    // The split screen of the tab in front.
    static OVDocumentSplitViewController *frontSplit()
    {
        return findVisible<OVDocumentSplitViewController>();
    }
    static QStringList listed(OVDocumentGridViewController *grid) { return documentGridTitles(grid); }
    static QWidget *itemFor(OVDocumentGridViewController *grid, const QString &title)
    {
        for (int i = 0; i < grid->documents().size(); ++i)
            if (grid->documents().at(i)->displayName() == title)
                return grid->collectionView()->cellForItem(i);
        return nullptr;
    }
    // A tile's or row's (i).
    static QToolButton *infoButtonOf(QWidget *item)
    {
        QToolButton *info = nullptr;
        for (QToolButton *button : item->findChildren<QToolButton *>())
            if (button->isVisible() && (button->objectName() == QLatin1String("infoButton") || button->objectName() == QLatin1String("infoAccessory")))
                info = button;
        return info;
    }
    // The demo operator's content, the first sign-in and run by clicks, the Documentation tab in
    // the all-documents view: the grid that lists the manual.
    OVDocumentGridViewController *documentationAfterTheFirstRun()
    {
        publishDemoContent();
        OVPreferences::sharedInstance()->setDocumentationLastViewMode(DocumentViewModeAllDocuments);
        if (!startApp())
            return nullptr;
        OVPreferences::sharedInstance()->setDocumentationLastViewMode(DocumentViewModeAllDocuments);
        OVPreferences::sharedInstance()->setNoticesLastViewMode(DocumentViewModeAllDocuments);
        OVPreferences::sharedInstance()->setMemoLastViewMode(DocumentViewModeAllDocuments);
        EXPECT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        EXPECT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
        if (!openTab(QStringLiteral("Documentation")) || !frontSplit())
            return nullptr;
        OVDocumentGridViewController *grid = frontSplit()->documentGridViewController();
        return waitFor([&] { return listed(grid).contains(QStringLiteral("Operations Manual Part A")); }) ? grid : nullptr;
    }
    // The versions screen of a listed document, by a tap on its (i).
    static DetailDocumentViewController *openVersions(OVDocumentGridViewController *grid, OVNavigationController *navigation,
                                                      const QString &title)
    {
        QWidget *item = itemFor(grid, title);
        QToolButton *info = item ? infoButtonOf(item) : nullptr;
        if (!info)
            return nullptr;
        click(info);
        DetailDocumentViewController *versions = nullptr;
        waitFor([&] { return (versions = qobject_cast<DetailDocumentViewController *>(navigation->topViewController())); });
        return versions;
    }
    // The stack's way back, as a finger takes it.
    static bool tapBack(OVNavigationController *navigation)
    {
        for (QToolButton *button : navigation->navigationBar()->findChildren<QToolButton *>())
            if (button->objectName() != QLatin1String("doneButton") && button->isVisible()) {
                click(button);
                return true;
            }
        return false;
    }
};

TEST_F(DocumentationRoad, AfterTheFirstRunTheCrewSearchesInsideReadsVersionsAndFindsNoticesAndMemos)
{
    OVDocumentGridViewController *grid = documentationAfterTheFirstRun();
    ASSERT_NE(grid, nullptr);
    OVDocumentSplitViewController *split = frontSplit();
    EXPECT_FALSE(listed(grid).contains(QStringLiteral("Winter Operations and De-icing"))) << "a notice, on its own tab";

    // A word inside the manual: nothing in "Titles", the manual in "All" once the index has it.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(grid->searchBar(), &focus);
    typeInto(grid->searchBar(), QStringLiteral("Contingency"));
    EXPECT_TRUE(waitFor([&] { return listed(grid).isEmpty() && grid->emptyLabel()->isVisible(); })) << listed(grid).join(',').toStdString();
    OVSegmentedControl *scope = grid->gridSearch()->scopeSegmentedControl();
    ASSERT_TRUE(scope && scope->isVisible());
    const QString manual = QStringLiteral("Operations Manual Part A");
    EXPECT_TRUE(waitFor([&] {
        if (listed(grid).contains(manual))
            return true;
        clickAt(scope, scope->segmentRect(0).center().toPoint());
        clickAt(scope, scope->segmentRect(1).center().toPoint());
        waitFor([&] { return listed(grid).contains(manual); }, 3000);
        return listed(grid).contains(manual);
    }, 90000)) << "the full-text index stayed empty: " << listed(grid).join(',').toStdString();
    for (const bool day : {true, false}) {
        useTheme(day);
        grab(day ? QStringLiteral("documentation-road-search-all-day") : QStringLiteral("documentation-road-search-all-night"));
    }
    click(grid->gridSearch()->cancelButton());
    EXPECT_TRUE(waitFor([&] { return listed(grid).size() > 1 && !grid->gridSearch()->isActive(); }));

    // The manual's versions, titled, and the way back.
    OVNavigationController *navigation = split->splitViewNavigationController();
    ASSERT_NE(navigation, nullptr);
    ASSERT_NE(openVersions(grid, navigation, manual), nullptr);
    EXPECT_EQ(navigation->titleLabel()->text(), manual);
    EXPECT_TRUE(navigation->navigationBar()->isVisible());
    grab(QStringLiteral("documentation-road-versions"));
    ASSERT_TRUE(tapBack(navigation));
    EXPECT_TRUE(waitFor([&] { return navigation->topViewController() == split; }));

    // The HTML zip opens in the app, read from its own folder.
    QWidget *htmlZip = itemFor(grid, QStringLiteral("Cabin Safety Procedures"));
    ASSERT_NE(htmlZip, nullptr);
    click(htmlZip);
    OVXMLDocumentSplitViewController *viewer = nullptr;
    ASSERT_TRUE(waitFor([&] { return (viewer = qobject_cast<OVXMLDocumentSplitViewController *>(navigation->topViewController())); }, 30000))
        << visibleAlerts().join('\n').toStdString();
    EXPECT_TRUE(viewer->pageViewController() && viewer->pageViewController()->isPageLoaded());
    grab(QStringLiteral("documentation-road-htmlzip"));
    // A link of the page leads to another page, and the contents beside it follow.
    const auto currentEntry = [&] {
        QTreeWidgetItem *item = viewer->contentsTree()->currentItem();
        return item ? item->text(0) : QString();
    };
    EXPECT_TRUE(currentEntry().startsWith(QStringLiteral("index"))) << currentEntry().toStdString();
    OVWebView *page = viewer->pageViewController()->webView();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] {
        return TestScreens::evaluateInPage(page, QStringLiteral("document.readyState === 'complete' && !!document.querySelector('a[href=\"evacuation.html\"]')")).toBool();
    }, 30000));
    ASSERT_TRUE(TestScreens::clickInPage(page, QStringLiteral("a[href='evacuation.html']"), 30000, TestScreens::PageInput::ThroughTheWindow));
    EXPECT_TRUE(waitFor([&] { return currentEntry().startsWith(QStringLiteral("evacuation")); }, 20000))
        << "the contents stay on " << currentEntry().toStdString();
    grab(QStringLiteral("documentation-road-htmlzip-after-link"));
    ASSERT_TRUE(tapBack(navigation));
    EXPECT_TRUE(waitFor([&] { return navigation->topViewController() == split; }));

    // The notices and crew memo tabs list their folders' documents.
    const struct
    {
        const char *tab;
        const char *title;
    } tabs[] = {{"Notices", "Winter Operations and De-icing"}, {"Crew memo", "Winter Roster Memo"}};
    for (const auto &t : tabs) {
        // The memo tab's configured title may carry spaces after its words.
        QString title = QString::fromLatin1(t.tab);
        for (const QString &shown : tabTitles())
            if (shown.trimmed() == title)
                title = shown;
        ASSERT_TRUE(openTab(title)) << t.tab;
        OVDocumentSplitViewController *tabSplit = nullptr;
        EXPECT_TRUE(waitFor([&] {
            tabSplit = frontSplit();
            return tabSplit && listed(tabSplit->documentGridViewController()) == QStringList{QString::fromLatin1(t.title)};
        })) << t.tab << ": " << (tabSplit ? listed(tabSplit->documentGridViewController()).join(',').toStdString() : std::string());
        grab(QStringLiteral("documentation-road-%1").arg(QString::fromLatin1(t.tab).toLower().replace(QLatin1Char(' '), QLatin1Char('-'))));
    }
}

TEST_F(DocumentationRoad, AfterTheFirstRunBothRevisionsOfTheManualOpenFromItsVersionsScreen)
{
    // The demo operator keeps two revisions on the device ("MaxLocalDocumentRevisionCount" 2).
    OVDocumentGridViewController *grid = documentationAfterTheFirstRun();
    ASSERT_NE(grid, nullptr);
    OVDocumentSplitViewController *split = frontSplit();
    const QString manual = QStringLiteral("Operations Manual Part A");
    OVNavigationController *navigation = split->splitViewNavigationController();
    ASSERT_NE(navigation, nullptr);
    DetailDocumentViewController *versions = openVersions(grid, navigation, manual);
    ASSERT_NE(versions, nullptr);
    ASSERT_EQ(versions->sortedDocumentVersionsArray().size(), 2);
    EXPECT_EQ(versions->versionsHeaderTitle(), QStringLiteral("2 Revisions"));
    for (const bool day : {true, false}) {
        useTheme(day);
        grab(day ? QStringLiteral("documentation-road-two-revisions-day") : QStringLiteral("documentation-road-two-revisions-night"));
    }

    // Each revision's row opens that revision's own file in the reader, and Back returns.
    QStringList opened;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        DocumentVersion *version = versions->getVersionAtIndex(row);
        ASSERT_NE(version, nullptr);
        // Tapped where it is painted, once the table has laid out its rows again.
        OVTableView *table = versions->tableView();
        QWidget *cell = nullptr;
        ASSERT_TRUE(waitFor([&] {
            cell = table->cellForRowAtIndexPath(OVIndexPath(1, row));
            return cell && cell->isVisible()
                && table->indexPathForRowAtPoint(cell->mapTo(table->viewport(), cell->rect().center())) == OVIndexPath(1, row);
        }));
        click(cell);
        PVViewController *reader = nullptr;
        ASSERT_TRUE(waitFor([&] { return (reader = qobject_cast<PVViewController *>(navigation->topViewController())); }, 20000))
            << "revision " << version->revisionNumber().toStdString() << " is not on the device";
        auto *pdf = dynamic_cast<OVPDFDocument *>(reader->document().get());
        ASSERT_NE(pdf, nullptr);
        EXPECT_EQ(pdf->version(), version);
        EXPECT_EQ(pdf->fileURL().toLocalFile(), version->filePath());
        EXPECT_TRUE(QFileInfo(version->filePath()).isFile());
        EXPECT_GT(pdf->pageCount(), 0u);
        opened << version->revisionNumber();
        ASSERT_TRUE(tapBack(navigation));
        ASSERT_TRUE(waitFor([&] { return navigation->topViewController() == versions; }));
    }
    opened.sort();
    EXPECT_EQ(opened, QStringList({QStringLiteral("Rev 1"), QStringLiteral("Rev 2")}));
}

} // namespace
