/*
 * Drives the annotation list of the PDF reader with GoogleTest, first as a bare
 * PVAnnotationTableViewController and then inside a reader opened from a navigation controller.
 * Documents are generated with ten pages, marks are added by zero-based page index, and the list
 * collects them while the test waits on its collecting flag or its count. Taps are synthesised
 * mouse events, and their effect is read from the delegate, the reader's page or the shared menu.
 * The theme manager and the menu controller are shared by the whole process, so tests that change
 * the theme step it on again before they end.
 */
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/PVDocument.h"
#include "pdfreader/Controller/PVAnnotationTableViewController.h"
#include "pdfreader/Controller/PVContainerViewController.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVBarButtonItems.h"
#include "pdfreader/Selection/PVAnnotationMenu.h"
#include "pdfreader/Views/PVMenuController.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVResizableView.h"
#include "pdfreader/PVLabelViews.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include <mutex>

namespace {

struct AnnotationListDelegate : PVAnnotationTableViewControllerDelegate
{
    // Keeps taps in order, so a test can check both which annotation arrived and that a tap
    // elsewhere added nothing.
    QList<PVAnnotationRef> selected;
    void annotationTableViewControllerDidSelectAnnotation(PVAnnotationTableViewController *, const PVAnnotationRef &annotation) override
    {
        selected << annotation;
    }
};

// Sends a press and a release straight to the widget, with the point in its own coordinates.
// sendEvent delivers at once, and the closing processEvents lets work queued by the click run
// before the caller checks anything. The release names the left button as its cause but reports no
// button held, as Qt does for a real click.
void annotationListClick(QWidget *widget, QPoint at)
{
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

// An app's own row: its kind in capitals before the description.
class AnnotationListAppCell : public PVAnnotationCell
{
public:
    void setAnnotation(QListWidgetItem *row, const PVAnnotationRef &annotation, const QColor &background) const override
    {
        // The base class has to fill the row first, because the next line reads the text it wrote.
        // A square whose row says "Mark 4" ends up as "SQUARE: Mark 4".
        PVAnnotationCell::setAnnotation(row, annotation, background);
        row->setText(annotation->typeString().toUpper() + QStringLiteral(": ") + row->text());
    }
};

class AnnotationListTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The theme manager outlives each fixture, so themes are configured only when none is
        // current yet.
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
        document = std::shared_ptr<PVDocument>(
            PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(QList<PDFFixtureBuilder::HandPage>(10))));
    }
    static PVAnnotationRef square(const QRectF &box, const QString &contents = {})
    {
        auto shape = std::make_shared<PVShapeAnnotation>();
        shape->setShapeType(PVShapeAnnotation::Square);
        shape->setBoundingBox(box);
        shape->setContents(contents);
        return shape;
    }
    static PVAnnotationRef note(const QRectF &box, const QString &contents)
    {
        auto note = std::make_shared<PVNoteAnnotation>();
        note->setBoundingBox(box);
        note->setContents(contents);
        return note;
    }
    // Has no contents, unlike the other helpers, since the tests only care whether a link is
    // counted.
    static PVAnnotationRef link(const QRectF &box)
    {
        auto link = std::make_shared<PVLinkAnnotation>();
        link->setBoundingBox(box);
        return link;
    }
    // Returns false if the collection is still running when the wait gives up, so callers wrap it
    // in ASSERT_TRUE. It only means something once a collection has begun: a list that has not
    // started one yet also counts as settled.
    bool settled(PVAnnotationTableViewController &list)
    {
        return TestWait::until([&] { return !list.isCollecting(); }, 60000);
    }
    // Lists built in a test body are given the address of the delegate below. They are locals of
    // that body, so they are destroyed before these fixture members.
    std::shared_ptr<PVDocument> document;
    AnnotationListDelegate delegate;
};

TEST_F(AnnotationListTest, LoadingThenNoAnnotations)
{
    PVAnnotationTableViewController list(document, &delegate);
    list.resize(480, 600);
    list.show();
    // Read straight after show, before any wait, so this relies on the collection not finishing
    // inside show.
    EXPECT_EQ(list.controllerState(), PVStatefulTableViewController::Loading);
    ASSERT_NE(qobject_cast<QLabel *>(list.loadingView()), nullptr);
    EXPECT_EQ(qobject_cast<QLabel *>(list.loadingView())->text(), QStringLiteral("Loading..."));
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(list.controllerState(), PVStatefulTableViewController::Empty);
    EXPECT_EQ(qobject_cast<QLabel *>(list.emptyView())->text(), QStringLiteral("No Annotations"));
    EXPECT_TRUE(list.emptyView()->isVisible());
    EXPECT_FALSE(list.clearAllButton()->isEnabled());
    EXPECT_TRUE(list.rowTexts().isEmpty());
}

TEST_F(AnnotationListTest, PagesInOrderHighestThenLeftmostFirstLinksHiddenOneFooter)
{
    // Page 3: three squares (two at one height, the right one added first) and a link; page 7 a
    // note. Page space grows upward: the square reaching 700 stands highest.
    document->addAnnotations({square(QRectF(300, 500, 50, 50), "right"), square(QRectF(100, 500, 50, 50), "left"),
                              square(QRectF(100, 600, 50, 100), "top"), link(QRectF(50, 700, 100, 50))},
                             2);
    // Index 6 is shown as "Page 7"; headers add one to the zero-based index.
    document->addAnnotations({note(QRectF(100, 100, 20, 20), "Check the flap setting")}, 6);
    PVAnnotationTableViewController list(document, &delegate);
    list.resize(480, 600);
    list.show();
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(list.controllerState(), PVStatefulTableViewController::Finished);
    // Rows sort by top edge, then by left edge. "top" reaches 600 + 100 = 700, while the other two
    // both reach 550, so x = 100 puts "left" before "right" although it was added later. The link
    // reaches 750 and would lead the page if it were shown. The total of 3 + 1 = 4 appears once,
    // after the last section.
    EXPECT_EQ(list.rowTexts(), (QStringList{"Page 3", "top", "left", "right", "Page 7", "Check the flap setting", "4 Annotations"}));
    EXPECT_EQ(list.annotationCount(), 4u);
    EXPECT_EQ(list.titleForFooterInSection(0), QString());
    EXPECT_EQ(list.heightForFooterInSection(0), 0);
    EXPECT_EQ(list.heightForFooterInSection(1), 44);
    EXPECT_EQ(list.popoverHeight(), 310);
    // Out-of-range positions give a null reference: there are only sections 0 and 1, and section 0
    // has only rows 0 to 2.
    EXPECT_FALSE(list.annotationForIndexPath(2, 0));
    EXPECT_FALSE(list.annotationForIndexPath(0, 3));
    EXPECT_TRUE(list.clearAllButton()->isEnabled());
    // Every kind's row carries its picture; the note its own.
    EXPECT_FALSE(PVAnnotationCell::imageForAnnotation(list.annotationForIndexPath(0, 0)).isNull());
    EXPECT_FALSE(PVAnnotationCell::imageForAnnotation(list.annotationForIndexPath(1, 0)).isNull());

    // The fallback folder lies under the test's home and is used only when the variable is not
    // set. mkpath is needed because saving an image does not create missing folders.
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    EXPECT_TRUE(list.grab().save(QStringLiteral("%1/annotation-list-day.png").arg(folder)));
    OVThemeManager::sharedThemeManager()->nextTheme();
    QApplication::processEvents();
    EXPECT_TRUE(list.grab().save(QStringLiteral("%1/annotation-list-night.png").arg(folder)));
    OVThemeManager::sharedThemeManager()->nextTheme();

    // The changed setting is followed by a reload, which collects again. The link on page 3 then
    // joins the four other annotations, giving 5.
    list.setHideLinkAnnotations(false);
    list.reloadData();
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(list.annotationCount(), 5u);
    EXPECT_EQ(list.rowTexts().last(), QStringLiteral("5 Annotations"));
}

TEST_F(AnnotationListTest, ATapShowsTheAnnotationAndANewAnnotationElsewhereIsListed)
{
    const PVAnnotationRef first = square(QRectF(100, 100, 50, 50), "Gear");
    document->addAnnotations({first}, 4);
    PVAnnotationTableViewController list(document, &delegate);
    list.resize(480, 600);
    list.show();
    ASSERT_TRUE(settled(list));
    // Item 0 is the "Page 5" header, so the first annotation is item 1 of the table.
    QListWidgetItem *row = list.tableView()->item(1);
    ASSERT_NE(row, nullptr);
    // visualItemRect gives viewport coordinates, and item views take their mouse events through
    // the viewport, so the click goes there and not to the table itself.
    annotationListClick(list.tableView()->viewport(), list.tableView()->visualItemRect(row).center());
    ASSERT_EQ(delegate.selected.size(), 1);
    EXPECT_EQ(delegate.selected.first(), first);
    // A header is no row to tap.
    annotationListClick(list.tableView()->viewport(), list.tableView()->visualItemRect(list.tableView()->item(0)).center());
    EXPECT_EQ(delegate.selected.size(), 1);

    // An annotation added anywhere (it posts its notice) is listed after a new collection.
    document->addAnnotations({square(QRectF(100, 100, 50, 50), "Flaps")}, 0);
    // Waits on the count, not on the collecting flag, because the new collection may not have
    // started when addAnnotations returns.
    ASSERT_TRUE(TestWait::until([&] { return list.annotationCount() == 2; }, 60000));
    EXPECT_EQ(list.rowTexts(), (QStringList{"Page 1", "Flaps", "Page 5", "Gear", "2 Annotations"}));
    // Sections number only the pages that have rows, so section 1 is page index 4, headed "Page
    // 5".
    EXPECT_EQ(list.pageForSection(1), 4u);
}

TEST_F(AnnotationListTest, ATappedRowSelectsItsMarkOnItsPageInTheReaderAndShowsItsMenuOverIt)
{
    const QString path = QDir(appHome().rootPath()).filePath(QStringLiteral("listed.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PDFFixtureBuilder::handMadePDF(QList<PDFFixtureBuilder::HandPage>(10)));
    file.close();
    auto shown = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    const PVAnnotationRef gear = square(QRectF(100, 100, 50, 50), "Gear");
    const PVAnnotationRef flaps = square(QRectF(300, 500, 80, 40), "Flaps");
    shown->addAnnotations({flaps}, 2);
    shown->addAnnotations({gear}, 6);

    OVNavigationController navigation(new QWidget);
    navigation.resize(768, 1024);
    navigation.show();
    auto *reader = new PVViewController(shown);
    navigation.pushViewController(reader, false);
    // Both conditions matter: the reader must have appeared and have a view for its first page
    // before its bar is used.
    ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled() && reader->pageViewForPage(0); }));
    PVMenuController *menu = PVMenuController::sharedMenuController();

    // The bar's list button, its Annotations segment, a row: the way the crew gets there.
    const auto tapRow = [&](const QString &text) -> bool {
        // Reports each failed step by returning false, since GoogleTest's fatal assertions need a
        // function returning void. The button is looked up again on each poll until the bar has a
        // visible widget for it.
        QWidget *button = nullptr;
        if (!TestWait::until([&] {
                button = navigation.widgetForBarButtonItem(reader->bars()->outlineButtonItem());
                return button && button->isVisible();
            }))
            return false;
        annotationListClick(button, button->rect().center());
        auto *container = reader->popoverController() ? reader->popoverController()->findChild<PVContainerViewController *>() : nullptr;
        if (!container)
            return false;
        container->setVisibleViewControllerIndex(int(container->titles().indexOf(QStringLiteral("Annotations"))));
        auto *list = qobject_cast<PVAnnotationTableViewController *>(container->visibleViewController());
        // The count is checked as well, because a list that has not begun collecting is also not
        // collecting. Both marks are already in the document, so an empty list means it is too
        // early.
        if (!list || !TestWait::until([&] { return !list->isCollecting() && list->annotationCount() > 0; }, 60000))
            return false;
        // Walks all items, headers and footer included, and clicks the first whose text matches
        // exactly.
        for (int i = 0; i < list->tableView()->count(); ++i) {
            QListWidgetItem *row = list->tableView()->item(i);
            if (row->text() == text) {
                annotationListClick(list->tableView()->viewport(), list->tableView()->visualItemRect(row).center());
                return true;
            }
        }
        return false;
    };
    // The menu of the mark, over the mark.
    const auto menuOver = [&](const PVAnnotationRef &mark) {
        PVPageView *page = reader->pageViewForPage(mark->absolutePage());
        if (!page || page->selectedAnnotation() != mark || !menu->isMenuVisible() || menu->targetView() != page)
            return false;
        if (menu->menuItemTitles() != PVMenuController::titlesOfItems(PVAnnotationMenu::menuItemsForAnnotation(page, mark)))
            return false;
        // The mark's rectangle is worked out in unzoomed page bounds and then scaled. At zoom 2, a
        // mark at (10, 20) sized 30 by 40 is expected at (20, 40) sized 60 by 80. A zoom of zero
        // or less counts as 1.
        const double zoom = page->zoomScale() > 0 ? page->zoomScale() : 1;
        const QRectF inView = mark->rectForPageRect(page->bounds());
        return menu->targetRect() == QRectF(inView.topLeft() * zoom, inView.size() * zoom);
    };

    ASSERT_TRUE(tapRow(QStringLiteral("Gear")));
    EXPECT_EQ(reader->page(), 6u);
    ASSERT_TRUE(TestWait::until([&] { return menuOver(gear); }, 30000)) << menu->menuItemTitles().join(", ").toStdString();
    EXPECT_TRUE(menu->menuItemTitles().contains(QStringLiteral("Remove")));
    PVPageView *page = reader->pageViewForPage(6);
    ASSERT_TRUE(page->resizableView() && page->resizableView()->isVisible());
    for (const QString &mode : {QStringLiteral("day"), QStringLiteral("night")}) {
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        // Steps the theme only when it differs from the wanted mode, so the loop works from either
        // starting theme.
        if ((mode == QLatin1String("day")) != themes->isDayMode())
            themes->nextTheme();
        QApplication::processEvents();
        if (const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !folder.isEmpty())
            navigation.grab().save(QDir(folder).filePath(QStringLiteral("annotation-list-chosen-%1.png").arg(mode)));
    }
    // The loop ends in night mode, so day mode is put back before the test goes on.
    if (!OVThemeManager::sharedThemeManager()->isDayMode())
        OVThemeManager::sharedThemeManager()->nextTheme();

    // A second row moves the menu to its mark on its own page.
    ASSERT_TRUE(tapRow(QStringLiteral("Flaps")));
    EXPECT_EQ(reader->page(), 2u);
    ASSERT_TRUE(TestWait::until([&] { return menuOver(flaps); }, 30000)) << menu->menuItemTitles().join(", ").toStdString();

    // The menu works on that mark: Remove by mouse deletes it, and it alone.
    auto *remove = menu->menuBar()->findChild<QToolButton *>(QStringLiteral("Remove"));
    ASSERT_NE(remove, nullptr);
    annotationListClick(remove, remove->rect().center());
    // The test holds its own references, so both marks can still be asked after the removal.
    EXPECT_TRUE(flaps->isDeleted());
    EXPECT_FALSE(gear->isDeleted());
    EXPECT_FALSE(menu->isMenuVisible());
}

TEST_F(AnnotationListTest, TheReadersListMakesItsRowsAsTheDocumentsCellClassAndSizesItsPopover)
{
    PVAnnotationCell::registerClass();
    static std::once_flag registered;
    // The registration is guarded so it happens once per process, even if the test is repeated.
    // The base cell is registered just before it.
    std::call_once(registered, [] { PVRegisterClass<PVAnnotationCell, AnnotationListAppCell>("AnnotationListAppCell", "PVAnnotationCell"); });
    const QString path = QDir(appHome().rootPath()).filePath(QStringLiteral("cells.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PDFFixtureBuilder::handMadePDF(QList<PDFFixtureBuilder::HandPage>(10)));
    file.close();
    auto shown = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    // The override is set before the reader is built, so its list finds the replacement cell class
    // from the start.
    ASSERT_TRUE(shown->setOverrideClassNames({{"PVAnnotationCell", "AnnotationListAppCell"}}));
    // 20 marks on 4 pages.
    for (quint64 page : {1, 3, 5, 7})
        for (int i = 0; i < 5; ++i)
            shown->addAnnotations({square(QRectF(100, 100 + 60 * i, 50, 50), QStringLiteral("Mark %1").arg(i))}, page);

    OVNavigationController navigation(new QWidget);
    navigation.resize(1024, 768);
    navigation.show();
    auto *reader = new PVViewController(shown);
    navigation.pushViewController(reader, false);
    ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
    QWidget *button = nullptr;
    ASSERT_TRUE(TestWait::until([&] {
        button = navigation.widgetForBarButtonItem(reader->bars()->outlineButtonItem());
        return button && button->isVisible();
    }));
    annotationListClick(button, button->rect().center());
    ASSERT_NE(reader->popoverController(), nullptr);
    auto *container = reader->popoverController()->findChild<PVContainerViewController *>();
    ASSERT_NE(container, nullptr);
    container->setVisibleViewControllerIndex(int(container->titles().indexOf(QStringLiteral("Annotations"))));
    auto *list = qobject_cast<PVAnnotationTableViewController *>(container->visibleViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->cellClass(), QStringLiteral("AnnotationListAppCell"));
    ASSERT_TRUE(TestWait::until([&] { return !list->isCollecting() && list->annotationCount() == 20; }, 60000));
    // Item 0 is the header. Mark i starts at 100 + 60 * i and is 50 high, so Mark 4 reaches 390,
    // the highest on the page, and is listed first although added last.
    EXPECT_EQ(list->rowTexts().value(1), QStringLiteral("SQUARE: Mark 4"));
    // 44 for each of the 20 rows and 52 for each of the 4 pages: 880 + 208 = 1088. The width is
    // the list's own.
    EXPECT_EQ(list->preferredContentSize(), QSize(list->width(), 20 * 44 + 4 * 52));
    EXPECT_FALSE(list->tableView()->property(PVAnnotationTableViewController::kSizingMarker).isValid());

    // A class that is no cell gives the framework's rows.
    list->setCellClass(QStringLiteral("PVShapeAnnotation"));
    // Read with no wait in between, so changing the class must rebuild the rows at once.
    EXPECT_EQ(list->rowTexts().value(1), QStringLiteral("Mark 4"));
}

TEST_F(AnnotationListTest, DeletingARowAndClearAllPostNoticesAndCollectOnce)
{
    QList<PVAnnotationRef> many;
    for (int i = 0; i < 50; ++i)
        many << square(QRectF(10 * (i % 5), 700 - 10 * i, 8, 8), QStringLiteral("mark %1").arg(i));
    document->addAnnotations(many.mid(0, 25), 1);
    document->addAnnotations(many.mid(25), 8);
    PVAnnotationTableViewController list(document, &delegate);
    list.resize(480, 600);
    list.show();
    ASSERT_TRUE(settled(list));
    ASSERT_EQ(list.annotationCount(), 50u);

    QList<QStringList> keyPaths;
    QList<bool> withOriginal;
    // Registered after the first collection. Each notice adds one entry to both lists, so their
    // sizes count the notices.
    OVNotificationCenter::defaultCenter()->addObserver(&list, kPVAnnotationChangedNotification, [&](const OVNotification &note) {
        keyPaths << note.userInfo.value(kPVAnnotationChangedNotificationKeyPathKey).toStringList();
        withOriginal << note.userInfo.contains(kPVAnnotationChangedNotificationOriginalAnnotationKey);
    });

    // One row in editing mode: the annotation is deleted, told, and its row goes.
    list.editButtonItem()->trigger();
    EXPECT_TRUE(list.isEditing());
    // The reference is taken before the deletion, because afterwards position (0, 0) belongs to
    // another annotation.
    const PVAnnotationRef gone = list.annotationForIndexPath(0, 0);
    ASSERT_TRUE(list.canEditRow(0, 0));
    list.deleteRow(0, 0);
    EXPECT_TRUE(gone->isDeleted());
    // Checked without running the event loop, so the notice must be posted inside deleteRow.
    ASSERT_EQ(keyPaths.size(), 1);
    EXPECT_EQ(keyPaths.first(), QStringList{"isDeleted"});
    EXPECT_TRUE(withOriginal.first());
    ASSERT_TRUE(TestWait::until([&] { return list.annotationCount() == 49 && !list.isCollecting(); }, 60000));
    EXPECT_FALSE(list.rowTexts().contains(QStringLiteral("mark 0")));
    // Lets leftover events run before the collection counter is read below, so they are not
    // charged to Clear All.
    QApplication::processEvents();

    // Clear All: a notice per listed annotation, one collection, then the empty list.
    keyPaths.clear();
    const int before = list.collectionsStarted();
    list.clearAllButton()->trigger();
    EXPECT_EQ(keyPaths.size(), 49);
    ASSERT_TRUE(TestWait::until([&] { return list.controllerState() == PVStatefulTableViewController::Empty; }, 60000));
    // Gives any further queued collection the chance to start, so that the count of exactly one
    // more would reveal it.
    QApplication::processEvents();
    EXPECT_EQ(list.collectionsStarted(), before + 1);
    for (const PVAnnotationRef &annotation : many)
        EXPECT_TRUE(annotation->isDeleted());
}

}
