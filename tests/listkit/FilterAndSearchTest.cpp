// The filter sheet over a list, its option rows, and the search toolbar.
#include "ListKitFixtures.h"

#include "ui/OVFilterCellView.h"
#include "ui/OVSearchBar.h"
#include "ui/OVSearchToolbarController.h"
#include "ui/OVSearchToolbarDelegate.h"
#include "ui/OVSortState.h"
#include "ui/OVTableView.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

using namespace ListKit;

namespace {

// Checks the filter sheet, its option rows and the search toolbar through their public widgets.
// The sheet shares a sort controller with a list, so taps on its options can be judged by the
// titles the list shows. The toolbar is fed key, focus and mouse events, and a delegate logs what
// it forwards. Tests that compare colours begin with the default theme, because one step to the
// next theme then leads to the day theme.
class FilterAndSearchTest : public ListKitTest
{
};

TEST_F(FilterAndSearchTest, FilterSheetReordersTheList)
{
    themes()->switchToDefaultTheme();
    SampleStore store(appHome().path(QStringLiteral("sample.sqlite")));
    // Names and file names are ordered differently, so each sort gives its own sequence. By file
    // name it is Charlie (a), Alpha (b), Bravo (c), which is how the list starts.
    store.addItem(QStringLiteral("Bravo"), QStringLiteral("c.pdf"));
    store.addItem(QStringLiteral("Alpha"), QStringLiteral("b.pdf"));
    store.addItem(QStringLiteral("Charlie"), QStringLiteral("a.pdf"));
    ASSERT_TRUE(store.save());
    SampleSortController sort;
    SampleListViewController list(store.context(), &sort);
    list.resize(400, 400);
    list.show();
    EXPECT_EQ(list.shownTitles(), QStringList({QStringLiteral("Charlie"), QStringLiteral("Alpha"), QStringLiteral("Bravo")}));

    // Created on the heap because closing deletes it; a sheet on the stack would be destroyed
    // twice.
    auto *sheet = new SampleFilterViewController(&sort);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Set before any option is tapped, as the list has to follow each tap at once.
    sheet->setSortObserver(&list);
    sheet->presentAsFormSheet(&list);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Filters"));
    OVTableView *options = sheet->tableView();
    ASSERT_EQ(options->numberOfRowsInSection(0), 3);
    // Row 1 is the option the list is sorted by at the start, so its direction image must be
    // filled.
    auto *fileNameRow = qobject_cast<OVFilterCellView *>(options->cellForRowAtIndexPath(OVIndexPath(0, 1)));
    ASSERT_NE(fileNameRow, nullptr);
    EXPECT_EQ(fileNameRow->reuseIdentifier(), QStringLiteral("cell"));
    EXPECT_EQ(fileNameRow->titleLabel()->text(), QStringLiteral("File name"));
    EXPECT_FALSE(fileNameRow->sortDirectionImageView()->pixmap().isNull());

    tapRow(options, 0, 0); // by name
    EXPECT_EQ(list.shownTitles(), QStringList({QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")}));
    tapRow(options, 0, 0); // by name, the other way round
    EXPECT_EQ(list.shownTitles(), QStringList({QStringLiteral("Charlie"), QStringLiteral("Bravo"), QStringLiteral("Alpha")}));
    // The state holds 2 once the option has been tapped a second time and the order is reversed.
    EXPECT_EQ(sort.sortState()->sortOrder(), 2u);

    // Theme switch: the sheet and its rows follow.
    themes()->nextTheme();
    EXPECT_EQ(sheet->palette().color(QPalette::Window), themes()->dayTheme()->colorForName(QStringLiteral("navigationbarColor")));
    // Fetched after the switch, so it is the row in use now even if the table has made new cells.
    auto *nameRow = qobject_cast<OVFilterCellView *>(options->cellForRowAtIndexPath(OVIndexPath(0, 0)));
    EXPECT_EQ(nameRow->foregroundColor(), QColor(Qt::black));
    EXPECT_EQ(nameRow->titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));

    // Becomes null when the sheet is destroyed, while the plain pointer would be left dangling.
    QPointer<SampleFilterViewController> guard(sheet);
    click(sheet->navigationBar()->widgetForAction(sheet->closeButton()));
    // Qt deletes a closed widget from the event loop, not inside the click, so the test has to
    // wait.
    EXPECT_TRUE(waitFor([&]() { return guard.isNull(); }));
}

TEST_F(FilterAndSearchTest, FilterCellKeepsItsImagesAcrossSelection)
{
    themes()->switchToDefaultTheme();
    // The identifier passed in is ignored: every filter cell reports "cell".
    OVFilterCellView cell(QStringLiteral("anything"));
    EXPECT_EQ(cell.reuseIdentifier(), QStringLiteral("cell"));
    EXPECT_EQ(cell.foregroundColor(), QColor(Qt::white));
    // The pixels are never set and do not matter. Copies of a QIcon share one cache key, so an
    // equal key means that the cell still holds this very icon.
    const QIcon mark = QIcon(QPixmap(8, 8));
    cell.setCheckmarkImage(mark);
    // Both the theme switch and the selection update the cell, and the image set by hand has to
    // survive the two.
    themes()->nextTheme();
    cell.setSelected(true, false);
    EXPECT_EQ(cell.foregroundColor(), QColor(Qt::black));
    EXPECT_EQ(cell.checkmarkImage().cacheKey(), mark.cacheKey());
}

// Writes each callback into one list, so the order across different callbacks can be checked.
// Texts get the prefix "text:", which leaves a cleared field visible as "text:" alone.
struct SearchLog : OVSearchToolbarDelegate
{
    QStringList calls;
    void searchToolbarPreviousTapped(OVSearchToolbarController *) override { calls << QStringLiteral("previous"); }
    void searchToolbarNextTapped(OVSearchToolbarController *) override { calls << QStringLiteral("next"); }
    void searchToolbarCancelTapped(OVSearchToolbarController *) override { calls << QStringLiteral("cancel"); }
    void searchToolbarDidBeginEditing(OVSearchToolbarController *) override { calls << QStringLiteral("begin"); }
    void searchToolbarDidEndEditing(OVSearchToolbarController *) override { calls << QStringLiteral("end"); }
    void searchToolbarTextDidChange(OVSearchToolbarController *, const QString &text) override { calls << QStringLiteral("text:") + text; }
};

TEST_F(FilterAndSearchTest, SearchToolbarForwardsEverythingToItsDelegate)
{
    themes()->switchToDefaultTheme();
    OVSearchToolbarController toolbar;
    toolbar.resize(600, 50);
    toolbar.show();
    // Without a delegate a tap does nothing (and nothing breaks).
    click(toolbar.nextButton());

    SearchLog log;
    toolbar.setDelegate(&log);
    QLineEdit *field = toolbar.searchBar();
    field->setFocus();
    QApplication::setActiveWindow(&toolbar);
    // The focus events are sent by hand, so the begin and end callbacks do not depend on the
    // window system giving this window focus.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(field, &focusIn);
    // One key at a time, so the log gets a text for each step from "f" to "fuel".
    keyClicks(field, QStringLiteral("fuel"));
    click(toolbar.nextButton());
    click(toolbar.prevButton());
    // Clearing the field reports the empty text.
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_A, Qt::ControlModifier}, std::pair{Qt::Key_Backspace, Qt::NoModifier}}) {
        // Ctrl+A selects the word, so one Backspace empties the field in a single change. Deleting
        // letter by letter would put "text:fue" and others between "previous" and "text:".
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(field, &press);
    }
    click(toolbar.cancelButton());
    QFocusEvent focusOut(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(field, &focusOut);
    EXPECT_EQ(log.calls.first(), QStringLiteral("begin"));
    EXPECT_TRUE(log.calls.contains(QStringLiteral("text:f")));
    EXPECT_TRUE(log.calls.contains(QStringLiteral("text:fuel")));
    const qsizetype next = log.calls.indexOf(QStringLiteral("next"));
    // indexOf gives -1 when nothing is found, and the slice below needs a valid start.
    ASSERT_GE(next, 0);
    EXPECT_EQ(log.calls.mid(next, 4),
              QStringList({QStringLiteral("next"), QStringLiteral("previous"), QStringLiteral("text:"), QStringLiteral("cancel")}));
    EXPECT_EQ(log.calls.last(), QStringLiteral("end"));

    // A theme switch re-colours the bar while it is shown.
    const QColor night = toolbar.palette().color(QPalette::Window);
    themes()->nextTheme();
    EXPECT_EQ(toolbar.palette().color(QPalette::Window), themes()->dayTheme()->colorForName(QStringLiteral("searchBarBackgroundColor")));
    EXPECT_NE(toolbar.palette().color(QPalette::Window), night);
}

TEST_F(FilterAndSearchTest, SearchBarNeverShowsACancelButton)
{
    OVSearchBar bar;
    EXPECT_EQ(bar.placeholderText(), QStringLiteral("Search"));
    // Both setters are accepted but have no effect, so the button stays off.
    bar.setShowsCancelButton(true);
    bar.setShowsCancelButton(true, true);
    EXPECT_FALSE(bar.showsCancelButton());
}

}
