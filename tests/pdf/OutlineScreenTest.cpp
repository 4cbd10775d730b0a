/*
 * Builds small PDFs with hand-written outline trees and drives the outline screen over them, both
 * inside a full reader and on its own. A list of nodes becomes PDF objects, the document is opened
 * from those bytes, and the tests compare the rows shown after taps, filtering and scrolling with
 * expected titles. In the reader test the screen parses the outline itself and has to be waited
 * for; the other tests parse first and read rows at once. The last test also checks how search
 * results are named from the same outline.
 */
#include "pdf/Model/PVOutlineParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Controller/PVBookmarkViewController.h"
#include "pdfreader/Controller/PVContainerViewController.h"
#include "ui/OVSegmentedControl.h"
#include "pdfreader/Controller/PVOutlineViewController.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVSearchViewController.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVBarButtonItems.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "ReaderScreenFixture.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One outline entry of a fixture: a title, the page its go-to opens (-1: a URI action instead)
// and its children.
struct OutlineNode
{
    QByteArray title;
    // Zero-based, so 9 is labelled as page 10. A page at or past the fixture's page count would
    // make the go-to point at an object that is not a page.
    int page = 0;
    QList<OutlineNode> children;
};

// A PDF of the pages, each with its own line of text, and an outline of the nodes.
QByteArray outlinePDF(int pageCount, const QList<OutlineNode> &top)
{
    // Titles go into the file as raw PDF strings, so a fixture title must not hold a backslash or
    // an unpaired parenthesis. The list of top nodes must not be empty, because its first and last
    // numbers are read below.
    QList<PDFFixtureBuilder::HandPage> pages(pageCount);
    for (int i = 0; i < pageCount; ++i)
        pages[i].content = "BT /F1 12 Tf 72 712 Td (Chapter text of page " + QByteArray::number(i + 1) + ") Tj ET";
    // The outline's root takes the first number after the pages, which use two objects each from 4
    // on. With 12 pages the root is 28, and page 9 is object 22.
    const int first = 4 + 2 * pageCount;
    // Slot 0 is held for the root, which can only be written once its first and last children have
    // numbers.
    QList<QByteArray> objects{QByteArray()};
    // Objects are numbered in the order they are written; parents know their children's numbers.
    std::function<QList<int>(const QList<OutlineNode> &, int)> write = [&](const QList<OutlineNode> &nodes, int parent) {
        // Takes numbers for a whole row of siblings before any of them is written, since an entry
        // names the sibling after it. For the manual in 12 pages the four top entries get 29 to
        // 32, then the two children of the first get 33 and 34.
        QList<int> numbers;
        for (int i = 0; i < nodes.size(); ++i) {
            numbers << first + int(objects.size());
            objects << QByteArray();
        }
        for (int i = 0; i < nodes.size(); ++i) {
            const OutlineNode &node = nodes.at(i);
            QByteArray body = "<< /Title (" + node.title + ") /Parent " + QByteArray::number(parent) + " 0 R ";
            // A negative page gives a web link in place of a destination, so such an entry has no
            // page in the document.
            body += node.page >= 0 ? "/Dest [" + QByteArray::number(4 + 2 * node.page) + " 0 R /Fit] " : QByteArray("/A << /S /URI /URI (https://example.org/) >> ");
            if (i + 1 < nodes.size())
                body += "/Next " + QByteArray::number(numbers.at(i + 1)) + " 0 R ";
            if (!node.children.isEmpty()) {
                // The recursion appends to the shared object list, so this entry's text is kept in
                // a local string and stored by index afterwards; a reference into the list could
                // be left dangling when it grows.
                const QList<int> kids = write(node.children, numbers.at(i));
                // In PDF a negative count marks an entry as closed, so the fixture itself never
                // asks for an open section.
                body += "/First " + QByteArray::number(kids.first()) + " 0 R /Last " + QByteArray::number(kids.last()) + " 0 R /Count -"
                        + QByteArray::number(kids.size()) + " ";
            }
            objects[numbers.at(i) - first] = body + ">>";
        }
        return numbers;
    };
    const QList<int> tops = write(top, first);
    // The root's count is positive and covers the top entries alone, as everything below them is
    // closed.
    objects[0] = "<< /Type /Outlines /First " + QByteArray::number(tops.first()) + " 0 R /Last " + QByteArray::number(tops.last()) + " 0 R /Count "
                 + QByteArray::number(tops.size()) + " >>";
    return PDFFixtureBuilder::handMadePDF(pages, objects, "/Outlines " + QByteArray::number(first) + " 0 R");
}

// With parsed set, the outline is read here, before a screen exists, so a test can check rows
// straight after building the screen. Without it the screen has to do the parsing and the test
// must wait for its finished state.
std::shared_ptr<PVDocument> outlineDocument(int pageCount, const QList<OutlineNode> &top, bool parsed)
{
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithData(outlinePDF(pageCount, top)));
    if (parsed)
        document->documentProviders().first()->outlineParser()->outline();
    return document;
}

// Three levels deep: Landing Gear sits under Approach, which sits under Normal Procedures. The
// highest page is 9, so the document needs at least ten pages.
QList<OutlineNode> outlineManual()
{
    return {
        {"Limitations", 0, {{"Weights", 1, {}}, {"Speeds", 2, {}}}},
        {"Normal Procedures", 3, {{"Before Start", 4, {}}, {"Approach", 5, {{"Landing Gear", 6, {}}, {"Flaps", 7, {}}}}}},
        {"Pilot's Notes", 9, {}},
        {"Web Reference", -1, {}},
    };
}

// Sends a press and a release straight to the widget, then runs the events they queued, so callers
// see the result on return. The point is in the widget's own coordinates. A null widget ends this
// helper but not the calling test.
void outlineClick(QWidget *widget, QPoint at)
{
    ASSERT_NE(widget, nullptr);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

QStringList outlineTitles(const QList<PVOutlineElementRef> &rows)
{
    QStringList titles;
    for (const PVOutlineElementRef &row : rows)
        titles << row->title();
    return titles;
}

// Stands in for the reader as the screen's delegate and keeps the titles tapped, in order. Its
// answer tells the screen whether the tap was dealt with; false makes the screen open or close the
// entry instead.
struct OutlineRecorder : PVOutlineViewControllerDelegate
{
    QStringList tapped;
    bool answer = true;
    bool outlineControllerDidTapAtElement(PVOutlineViewController *, const PVOutlineElementRef &element) override
    {
        tapped << element->title();
        return answer;
    }
};

class OutlineScreenTest : public ReaderScreenFixture
{
protected:
    void grab(const QString &name)
    {
        // Without the environment variable the pictures go into a folder under the test's home
        // path. The navigation controller must exist before this is called.
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        // The theme is switched after each picture, so suffix a is the theme in force on entry and
        // b the one after it. The second switch leads back to the first theme when there are just
        // two.
        for (int theme = 0; theme < 2; ++theme) {
            TestWait::processEventsFor(30);
            EXPECT_TRUE(navigation->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name, theme ? "b" : "a")));
            OVThemeManager::sharedThemeManager()->nextTheme();
        }
    }
    // Becomes null by itself if the reader is destroyed, so the waiting conditions do not keep the
    // object alive.
    QPointer<PVViewController> reader;
    OutlineRecorder recorder;
};

TEST_F(OutlineScreenTest, TapsOnTheReadersOutlineButtonOpenSectionsFilterAndGoToTheEntrysPage)
{
    auto document = outlineDocument(12, outlineManual(), false);
    navigation = std::make_unique<OVNavigationController>(new QWidget);
    navigation->resize(1024, 768);
    navigation->show();
    reader = new PVViewController(document);
    navigation->pushViewController(reader, false);
    ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
    QWidget *button = nullptr;
    ASSERT_TRUE(TestWait::until([&] {
        // The bar may not have made or shown its button yet when the reader appears, so the lookup
        // is repeated until there is a visible widget to click.
        button = navigation->widgetForBarButtonItem(reader->bars()->outlineButtonItem());
        return button && button->isVisible();
    }));
    outlineClick(button, button->rect().center());
    ASSERT_NE(reader->popoverController(), nullptr);
    auto *container = reader->popoverController()->findChild<PVContainerViewController *>();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->titles(), (QStringList{"Outline", "Bookmarks", "Annotations"}));
    auto *outline = qobject_cast<PVOutlineViewController *>(container->visibleViewController());
    ASSERT_NE(outline, nullptr);
    // Parsed by the screen itself: nothing opens by itself.
    ASSERT_TRUE(TestWait::until([&] { return outline->controllerState() == PVStatefulTableViewController::Finished; }, 30000));
    EXPECT_EQ(outlineTitles(outline->rows()), (QStringList{"Limitations", "Normal Procedures", "Pilot's Notes", "Web Reference"}));
    // Page index 9 is labelled 10, while the web link has no page and gets an empty label.
    EXPECT_EQ(PVOutlineViewController::pageLabelText(*outline->rows().at(2)), QStringLiteral("10"));
    EXPECT_EQ(PVOutlineViewController::pageLabelText(*outline->rows().at(3)), QString());

    // The triangle of "Normal Procedures" opens it; a second tap on it closes exactly its rows.
    QListWidget *table = outline->tableView();
    // Finds the tap point from the rows as they are now: the triangle moves right by one indent
    // step for each level, so Approach at level 1 is hit one step further in than a top entry. Row
    // numbers have to be current, as opening a section shifts the rows below it.
    const auto triangle = [&](int row) {
        const QRect cell = table->visualItemRect(table->item(row));
        return QPoint(cell.left() + 22 + int(outline->outlineIndentMultiplier() * double(outline->rows().at(row)->level())), cell.center().y());
    };
    outlineClick(table->viewport(), triangle(1));
    EXPECT_EQ(outlineTitles(outline->rows()), (QStringList{"Limitations", "Normal Procedures", "Before Start", "Approach", "Pilot's Notes", "Web Reference"}));
    // Row 3 is Approach now that its parent is open. Its two children bring the six rows to eight
    // and start at row 4.
    outlineClick(table->viewport(), triangle(3));
    EXPECT_EQ(outline->rows().size(), 8);
    EXPECT_EQ(outline->rows().at(4)->title(), QStringLiteral("Landing Gear"));
    // Closing the parent takes away its two children and the two below Approach, so eight rows
    // become four.
    outlineClick(table->viewport(), triangle(1));
    EXPECT_EQ(outline->rows().size(), 4);
    // Opened again, the section shows Approach still open.
    outlineClick(table->viewport(), triangle(1));
    EXPECT_EQ(outline->rows().size(), 8);
    grab(QStringLiteral("outline-open"));
    // Closed again so that the filter further down has to find an entry whose parents are not
    // open.
    outlineClick(table->viewport(), triangle(1));

    // The switch in the card's bar shows the bookmarks; Add marks the page shown.
    ASSERT_NE(container->filterSegment(), nullptr);
    container->filterSegment()->setSelectedSegmentIndex(1);
    QApplication::processEvents();
    // Setting the segment from code need not switch the view by itself, so the container is moved
    // directly if it has not followed.
    if (container->visibleViewControllerIndex() != 1)
        container->setVisibleViewControllerIndex(1);
    auto *bookmarks = qobject_cast<PVBookmarkViewController *>(container->visibleViewController());
    ASSERT_NE(bookmarks, nullptr);
    // The reader still shows page index 0, which the bookmark list names Page 1.
    bookmarks->addButtonItem()->trigger();
    EXPECT_EQ(bookmarks->rowTexts(), QStringList{"Page 1"});
    grab(QStringLiteral("outline-bookmarks"));
    container->setVisibleViewControllerIndex(0);
    EXPECT_EQ(reader->bars()->outlineButtonItem()->lastSelectedIndex(), 0u);

    // The filter reaches into closed sections, ignores case and takes an apostrophe as it is.
    outline->searchBar()->setText(QStringLiteral("gear"));
    EXPECT_EQ(outlineTitles(outline->rows()), QStringList{"Landing Gear"});
    outline->searchBar()->setText(QStringLiteral("pilot's"));
    EXPECT_EQ(outlineTitles(outline->rows()), QStringList{"Pilot's Notes"});
    // Leaves Landing Gear as the single row, so row 0 is the one tapped below.
    outline->searchBar()->setText(QStringLiteral("landing gear"));
    grab(QStringLiteral("outline-search"));

    // A tap on the found entry goes to its page and closes the screen.
    outlineClick(table->viewport(), table->visualItemRect(table->item(0)).center());
    // Closing may destroy the popover or merely hide it, and either counts as closed. The entry's
    // page, 6, is a zero-based index like the one in the fixture.
    EXPECT_TRUE(TestWait::until([&] { return !reader->popoverController() || !reader->popoverController()->isPopoverVisible(); }));
    EXPECT_TRUE(TestWait::until([&] { return reader->visiblePageNumbers().contains(6u); }))
        << reader->page() << " " << recorder.tapped.size();
}

TEST_F(OutlineScreenTest, AShortParsedOutlineOpensExpandedAndRowsMeasureAsTheTableSays)
{
    // Two top entries are few enough for the screen to open them at the start, but only by one
    // level: Memory Items stays hidden below Engine Fire. The three top entries at the end of this
    // test start closed.
    const QList<OutlineNode> two{{"Systems", 0, {{"Hydraulics", 1, {}}}}, {"Procedures", 2, {{"Engine Fire", 3, {{"Memory Items", 4, {}}}}}}};
    {
        PVOutlineViewController screen(outlineDocument(6, two, true), &recorder);
        EXPECT_EQ(outlineTitles(screen.rows()), (QStringList{"Systems", "Hydraulics", "Procedures", "Engine Fire"}));
        // Level 2: indented 2 x 15 + 32 and in 15-point bold; top level 17.
        screen.resize(480, 600);
        screen.tableView()->resize(480, 556);
        // Reached through the outline tree because this entry is not among the rows: second top
        // entry, its first child, and that one's first child.
        auto memory = screen.outline()->children().at(1)->children().at(0)->children().at(0);
        EXPECT_DOUBLE_EQ(screen.indentForElement(*memory), 62);
        EXPECT_EQ(PVOutlineViewController::fontForOutlineElement(*memory).pixelSize(), 15);
        EXPECT_TRUE(PVOutlineViewController::fontForOutlineElement(*memory).bold());
        EXPECT_EQ(PVOutlineViewController::fontForOutlineElement(*screen.rows().first()).pixelSize(), 17);
        // One line is one line whatever its length; a long title stops at four lines unless unlimited.
        const PVOutlineElement shortTitle(QStringLiteral("Fuel"), nullptr, {}, 0);
        // Twelve repeats make 408 characters, enough to need more than four lines at a width of
        // 480; otherwise the unlimited height below could not be larger.
        const PVOutlineElement longTitle(QString(QStringLiteral("Abnormal and emergency procedures ")).repeated(12), nullptr, {}, 0);
        const int oneLine = screen.heightForElement(shortTitle, 480);
        EXPECT_GE(oneLine, 44);
        EXPECT_EQ(screen.heightForElement(*screen.rows().first(), 480), oneLine);
        const int fourLines = screen.heightForElement(longTitle, 480);
        EXPECT_GT(fourLines, oneLine);
        // Zero lifts the limit on lines. The limit of four is put back before the tap is tested.
        screen.setMaximumNumberOfLines(0);
        EXPECT_GT(screen.heightForElement(longTitle, 480), fourLines);
        screen.setMaximumNumberOfLines(4);
        // A tap the delegate does not run opens or closes the entry instead.
        recorder.answer = false;
        // The delegate is asked first and records the title, then its refusal makes the screen
        // toggle the row. Systems was open, so Hydraulics goes and four rows become three.
        screen.selectRow(0);
        EXPECT_EQ(recorder.tapped, QStringList{"Systems"});
        EXPECT_EQ(screen.rows().size(), 3);
    }
    const QList<OutlineNode> three{{"A", 0, {{"A1", 1, {}}}}, {"B", 1, {{"B1", 2, {}}}}, {"C", 2, {}}};
    PVOutlineViewController screen(outlineDocument(4, three, true), &recorder);
    EXPECT_EQ(outlineTitles(screen.rows()), (QStringList{"A", "B", "C"}));
}

TEST_F(OutlineScreenTest, ALargeSectionReloadsTheTopRowIsKeptAndTheSearchTitlesComeFromTheOutline)
{
    // 1,500 children under one entry, and twelve top entries.
    QList<OutlineNode> top;
    // All the children open page 0, so they add rows without touching the pages of the chapters,
    // which the search titles at the end depend on.
    OutlineNode big{"Checklists", 0, {}};
    for (int i = 0; i < 1500; ++i)
        big.children << OutlineNode{"Item " + QByteArray::number(i), 0, {}};
    top << big;
    for (int i = 1; i < 12; ++i)
        top << OutlineNode{"Chapter " + QByteArray::number(i) + " with a title of forty characters", i % 20, {}};
    auto document = outlineDocument(20, top, true);
    // A plain pointer into the document, valid after the screen below is gone because the test
    // holds the document to its end.
    PVOutlineParser *parser = document->documentProviders().first()->outlineParser();
    {
        PVOutlineViewController screen(document, &recorder);
        screen.resize(480, 700);
        screen.show();
        ASSERT_EQ(screen.rows().size(), 12);
        // Twelve rows on the first display: the bar, 19 more and every row.
        int sum = 44 + 19;
        for (const PVOutlineElementRef &row : screen.rows())
            sum += screen.heightForElement(*row, screen.tableView()->viewport()->width());
        // The height never falls below 310, however few rows there are.
        EXPECT_EQ(screen.popoverHeight(), std::max(sum, 310));
        screen.toggleRow(0);
        // The 12 top rows and 1,500 children. A change of this size is expected to reload the
        // table, on opening and on closing alike.
        EXPECT_EQ(screen.rows().size(), 1512);
        EXPECT_TRUE(screen.lastChangeReloadedTable());
        screen.toggleRow(0);
        EXPECT_EQ(screen.rows().size(), 12);
        EXPECT_TRUE(screen.lastChangeReloadedTable());
        // Opened once more because twelve rows would not reach row 30.
        screen.toggleRow(0);
        // Scrolled so that 60% of row 30 is hidden: row 31 is the top row kept.
        QListWidget *table = screen.tableView();
        const QRect row30 = table->visualItemRect(table->item(30));
        // The row's top is measured from the viewport, so adding it to the scroll value brings row
        // 30 to the upper edge, and six tenths of its height more hides most of it. This relies on
        // the scroll bar counting pixels.
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + row30.top() + row30.height() * 6 / 10);
        screen.hide();
        // Read from the parser, not the screen: the position is kept with the document's outline.
        EXPECT_EQ(parser->firstVisibleElement(), 31u);
    }

    // The search screen names a result after its outline entry, cut to 25 characters.
    PVSearchViewController search(document, nullptr);
    auto result = std::make_shared<PVSearchResult>();
    result->document = document.get();
    // Chapter 4 opens page index 4, which is shown as Page 5. The cut after 25 characters falls
    // right behind the word "of".
    result->pageIndex = 4;
    EXPECT_EQ(search.titleForSearchResult(result), QStringLiteral("Chapter 4 with a title of, Page 5"));
    // An outline of one top entry gives the page alone.
    auto single = outlineDocument(6, {{"Only", 0, {{"Inside", 4, {}}}}}, true);
    PVSearchViewController other(single, nullptr);
    auto lone = std::make_shared<PVSearchResult>();
    lone->document = single.get();
    lone->pageIndex = 4;
    EXPECT_EQ(other.titleForSearchResult(lone), QStringLiteral("Page 5"));
}

}
