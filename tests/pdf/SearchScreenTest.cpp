/*
 * Drives the reader's document search through its widgets and checks the rows, status texts and
 * page marks that come out. A reader is pushed into a navigation controller, a click on its bar
 * button opens the search screen, typed text starts a PVTextSearch, and a click on a result row
 * leads back to highlight views on the page. The number of hits is compared with what pdftotext
 * finds in the same file. The tests of the excerpt and of the cap build the screen alone and call
 * its search callbacks by hand, in the order start, update, finish, with a recorder as delegate.
 * The last search text and the theme manager are shared across the process, so the fixture resets
 * the text before each test.
 */
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdf/Search/PVTextSearch.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVSearchViewController.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVReaderSearch.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVBarButtonItems.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVSearchHighlightView.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kSearchMimeSpec = QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");

// Sends a left press and release straight to the widget, then lets queued events run. A negative
// x, as in the default point, stands for the widget's centre.
void searchClick(QWidget *widget, QPoint at = QPoint(-1, -1))
{
    // A fatal assertion in a helper leaves only the helper: the calling test is marked as failed
    // but runs on.
    ASSERT_NE(widget, nullptr);
    if (at.x() < 0)
        at = widget->rect().center();
    const QPointF global = widget->mapToGlobal(at);
    // The press lists the left button among those held down, while the release lists none, because
    // Qt reports the state after the event.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

// Typed into the field one key at a time, as a keyboard sends it.
void searchType(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        // The key code is 0 because a line edit inserts the event's text, not its key. One event
        // for each character makes the field change once per letter, so "lob" passes through three
        // texts.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
    QApplication::processEvents();
}

// Backspace carries no text, so here it is the key code that the field acts on.
void searchBackspace(QWidget *field)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    QApplication::processEvents();
}

// How often the term occurs in the file's text as pdftotext gives it, case ignored.
int searchPdftotextCount(const QString &path, const QString &term)
{
    // Gives -1 when pdftotext cannot be started or does not end within 60 seconds; the caller's
    // check for more than 12 hits then fails. The argument "-" sends the text to standard output
    // instead of a file.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!process.waitForFinished(60000))
        return -1;
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    // Escaping makes the term literal, so a dot or bracket in it would match only itself.
    return int(text.count(QRegularExpression(QRegularExpression::escape(term), QRegularExpression::CaseInsensitiveOption)));
}

// What the reader side hears, besides its own answers.
struct SearchScreenRecorder : PVSearchViewControllerDelegate
{
    // Counts and lists only grow until a test clears them, so tests compare with an earlier value
    // or clear the list first.
    int cleared = 0;
    QList<PVSearchResultRef> tapped;
    QStringList reports;
    void searchViewControllerDidClearAllSearchResults(PVSearchViewController *) override { ++cleared; }
    void searchViewControllerDidTapSearchResult(PVSearchViewController *, const PVSearchResultRef &result) override { tapped << result; }
    void didUpdateSearch(PVTextSearch *, const QString &term, const QList<PVSearchResultRef> &results, quint64 page) override
    {
        // Each report becomes "term page count": 299 results for "ab" on page index 0 are kept as
        // "ab 0 299".
        reports << QStringLiteral("%1 %2 %3").arg(term).arg(page).arg(results.size());
    }
};

class SearchScreenTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // Without this, a text typed in an earlier test of the same process could come back in
        // this one.
        PVSearchViewController::resetLastSearch();
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
    }
    void TearDown() override
    {
        // The order matters: popover and reader go first so that they ask for no more rendering,
        // then the queue is cancelled and drained, then pool threads end and their queued events
        // are delivered. The test home is taken down last, when no job still works on files in it.
        PVBarButtonItem::dismissPopoverAnimated(false);
        navigation.reset();
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        queue->cancelAllJobs();
        // The outcome is not checked, so a queue that stays busy delays the end of the test but
        // does not fail it.
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }

    // Puts a copy into the test's temporary folder, so the source is never the file opened. A name
    // that exists already is reused, since QFile::copy does not overwrite.
    QString copyOf(const QString &source, const QString &name)
    {
        const QString path = dir.filePath(name);
        if (!QFile::exists(path)) {
            EXPECT_TRUE(QFile::copy(source, path));
        }
        return path;
    }

    // The reader pushed over a root screen in a 1024 x 768 window, as the document viewer shows it.
    PVViewController *showReader(const std::shared_ptr<PVDocument> &document)
    {
        auto *root = new QWidget;
        navigation = std::make_unique<OVNavigationController>(root);
        navigation->resize(1024, 768);
        navigation->show();
        reader = new PVViewController(document);
        navigation->pushViewController(reader, false);
        // The reader is handed back even if it did not appear in time; the failure is recorded and
        // the test goes on.
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
        return reader;
    }
    // A tap on the reader's search button; the screen it opens.
    PVSearchViewController *openSearch()
    {
        // The widget is looked up again on each round, because the bar may create or show it only
        // after the reader has appeared.
        QWidget *button = nullptr;
        EXPECT_TRUE(TestWait::until([&] {
            button = navigation->widgetForBarButtonItem(reader->bars()->searchButtonItem());
            return button && button->isVisible();
        }));
        searchClick(button);
        PVPopoverController *popover = reader->popoverController();
        EXPECT_NE(popover, nullptr);
        // Null when no popover opened or when it holds some other screen, so callers assert on the
        // result before using it.
        return popover ? qobject_cast<PVSearchViewController *>(popover->contentViewController()) : nullptr;
    }
    void grab(const QString &name)
    {
        // The environment variable sends the pictures to a folder that outlives the test;
        // otherwise they go below the test's home.
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        TestWait::processEventsFor(30);
        EXPECT_TRUE(navigation->grab().save(QStringLiteral("%1/%2.png").arg(folder, name)));
    }
    // Steps the shared theme once after each picture. With two themes the second step returns to
    // the one the test started with.
    void grabBothThemes(const QString &name)
    {
        grab(name + QStringLiteral("-a"));
        OVThemeManager::sharedThemeManager()->nextTheme();
        grab(name + QStringLiteral("-b"));
        OVThemeManager::sharedThemeManager()->nextTheme();
    }

    QTemporaryDir dir;
    std::unique_ptr<OVNavigationController> navigation;
    // Only watches the reader: it turns null by itself once the reader is deleted, for instance
    // with the navigation controller.
    QPointer<PVViewController> reader;
};

// One long pass through the reader: type, compare the hits, tap one, check its marks, then reopen
// the search and look for a term that is not there. Each stage needs the state the previous one
// left.
TEST_F(SearchScreenTest, TypingInTheReadersSearchFindsWhatPdftotextFindsAndATapMarksItOnItsPage)
{
    const QString path = copyOf(kSearchMimeSpec, QStringLiteral("mime.pdf"));
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    showReader(document);
    PVSearchViewController *search = openSearch();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->searchBar()->placeholderText(), QStringLiteral("Search Document"));
    EXPECT_TRUE(TestWait::until([&] { return search->searchBar()->hasFocus(); })) << "an empty field takes the keyboard";
    grabBothThemes(QStringLiteral("search-empty"));

    // One character clears; the second searches at once.
    searchType(search->searchBar(), QStringLiteral("g"));
    EXPECT_EQ(search->numberOfRows(), 0);
    EXPECT_EQ(search->searchStatus(), PVSearchStatusIdle);
    // The results are optional: no value means that the search was cleared, while a search without
    // hits ends with an empty list.
    EXPECT_FALSE(search->searchResults().has_value());
    searchType(search->searchBar(), QStringLiteral("lob"));
    ASSERT_TRUE(TestWait::until([&] { return search->searchStatus() == PVSearchStatusFinished; }, 120000));
    const int expected = searchPdftotextCount(path, QStringLiteral("glob"));
    // The lower bound rejects the -1 of a failed pdftotext run and makes sure that row 3, tapped
    // later, is a result.
    ASSERT_GT(expected, 12);
    ASSERT_TRUE(search->searchResults().has_value());
    EXPECT_EQ(search->searchResults()->size(), expected);
    // The results, then the status row last.
    ASSERT_EQ(search->numberOfRows(), expected + 1);
    // The table must agree with the screen's own row count; with 40 hits both would say 41.
    ASSERT_EQ(search->tableView()->count(), expected + 1);
    ASSERT_NE(search->statusCell(), nullptr);
    EXPECT_EQ(search->statusCell()->text(), QStringLiteral("Search Completed"));
    EXPECT_EQ(search->statusCell()->detailText(), QStringLiteral("%1 matches found").arg(expected));
    EXPECT_FALSE(search->statusCell()->isSpinnerShown());
    const PVSearchResultRef first = search->searchResults()->first();
    // The page index counts from 0 and the title from 1, so a hit at index 4 reads "Page 5".
    EXPECT_TRUE(search->titleForSearchResult(first).endsWith(QStringLiteral("Page %1").arg(first->pageIndex + 1)));
    // The popover grows with the rows and stops once past 2000 points.
    EXPECT_EQ(search->preferredContentSize().width(), 300);
    EXPECT_GT(search->preferredContentSize().height(), 2000);
    // At most 56 points a row, with room for one row besides results and status. Together with the
    // line above this needs at least 34 hits: 36 * 56 is 2016, but 35 * 56 is only 1960.
    EXPECT_LE(search->preferredContentSize().height(), (expected + 2) * 56);
    grabBothThemes(QStringLiteral("search-results"));

    // The status row does nothing; a result row closes the screen and marks the page.
    QListWidget *table = search->tableView();
    // An item view receives its mouse events on the viewport, and visualItemRect is in the
    // viewport's coordinates, so the click has to go there and not to the table.
    searchClick(table->viewport(), table->visualItemRect(table->item(table->count() - 1)).center());
    ASSERT_NE(reader->popoverController(), nullptr);
    // Becomes null when the screen is deleted, which is how the wait further down notices that it
    // has gone.
    QPointer<PVSearchViewController> alive(search);
    const int row = 3;
    const PVSearchResultRef chosen = search->searchResults()->at(row);
    // The screen goes once it closes: what it found is read before the tap.
    const auto results = *search->searchResults();
    table->scrollToItem(table->item(row));
    searchClick(table->viewport(), table->visualItemRect(table->item(row)).center());
    // Either state counts as closed: the popover may already be deleted or merely hidden.
    EXPECT_TRUE(TestWait::until([&] { return !reader->popoverController() || !reader->popoverController()->isPopoverVisible(); }));
    EXPECT_TRUE(reader->visiblePageNumbers().contains(chosen->pageIndex));
    // Every result on the pages shown is marked, the tapped one among them.
    QList<PVSearchHighlightView *> marks;
    ASSERT_TRUE(TestWait::until([&] {
        marks = reader->search()->searchHighlightViews();
        return !marks.isEmpty();
    }));
    // A result without a selection has no words to draw a box around, so it is left out of the
    // expected number of marks.
    int onVisible = 0;
    for (const PVSearchResultRef &result : results)
        onVisible += reader->visiblePageNumbers().contains(result->pageIndex) && result->selection;
    EXPECT_EQ(marks.size(), onVisible);
    EXPECT_TRUE(std::any_of(marks.begin(), marks.end(), [&](PVSearchHighlightView *mark) { return mark->searchResult() == chosen; }));
    // The same results once more mark nothing twice.
    EXPECT_TRUE(reader->search()->addHighlightSearchResults(results, false).isEmpty());
    EXPECT_EQ(reader->search()->searchHighlightViews().size(), marks.size());
    TestWait::until([&] { return !alive; });
    grabBothThemes(QStringLiteral("search-marked"));

    // Each word box is its word's box on the page view, a point taller at top and bottom.
    PVSearchHighlightView *mark = marks.first();
    ASSERT_TRUE(mark->searchResult()->selection);
    const QList<PVWordRef> &words = mark->searchResult()->selection->words();
    // The selection holds the words the hit touches, and each gets a box of its own.
    ASSERT_EQ(mark->searchViews().size(), words.size());
    // This wait may run out without failing the test; the comparison of heights below decides.
    TestWait::until([&] { return mark->searchViews().first()->geometry().width() < 200; }, 3000);
    const QRectF pageRect = document->pageInfoForPage(mark->searchResult()->pageIndex)->rotatedPageRect();
    // The mark's parent is the page view, so its size at origin 0,0 is the area onto which the PDF
    // page is mapped.
    const QRectF bounds(QPointF(), QSizeF(mark->parentWidget()->size()));
    // Word frames are in PDF page coordinates and need converting before they can be compared with
    // widgets. toAlignedRect then rounds outwards to whole pixels: edges at 10.3 and 20.6 become
    // 10 and 21.
    const QRect word = PVConvertPDFRectToViewRect(0, words.first()->frame(), pageRect, bounds).toAlignedRect();
    ASSERT_TRUE(TestWait::until([&] { return mark->searchViews().first()->height() == word.height() + 2; }, 5000));
    // The box is placed inside the mark, hence the mapping to the page view. A word with top 100
    // and height 12 gets a box with top 99 and height 14.
    EXPECT_EQ(mark->mapToParent(mark->searchViews().first()->geometry().topLeft()).y(), word.top() - 1);

    // Back in the search: the last text comes back for this document, and searching it again
    // starts by clearing the marks.
    search = openSearch();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->searchText(), QStringLiteral("glob"));
    // Nothing is typed here: the restored text starts its own search.
    ASSERT_TRUE(TestWait::until([&] { return search->searchStatus() == PVSearchStatusFinished; }, 120000));
    EXPECT_EQ(search->searchResults()->size(), expected);
    // A term nowhere in the file.
    searchBackspace(search->searchBar());
    searchBackspace(search->searchBar());
    searchType(search->searchBar(), QStringLiteral("qzx"));
    // The finished status alone could still be that of "glob", which had many rows. A single row,
    // the status row, shows that the new term's search has ended.
    ASSERT_TRUE(TestWait::until([&] { return search->searchStatus() == PVSearchStatusFinished && search->numberOfRows() == 1; }, 120000));
    EXPECT_EQ(search->searchText(), QStringLiteral("glqzx"));
    EXPECT_EQ(search->statusCell()->detailText(), QStringLiteral("No matches found"));
    EXPECT_TRUE(reader->search()->searchHighlightViews().isEmpty());
    grabBothThemes(QStringLiteral("search-none"));
}

// The screens live one after another in their own blocks, so the text can only survive outside
// them. Opening another document in between must neither show "magic" nor lose it.
TEST_F(SearchScreenTest, AnotherDocumentStartsEmptyAndTheStatusRowCountsAsTheTableSays)
{
    // The last text belongs to the document it was typed for.
    auto first = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(copyOf(kSearchMimeSpec, "mime.pdf"))));
    {
        PVSearchViewController screen(first, nullptr);
        screen.show();
        screen.setSearchText(QStringLiteral("magic"));
        screen.hide();
    }
    auto other = std::shared_ptr<PVDocument>(PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(QList<PDFFixtureBuilder::HandPage>(3))));
    {
        PVSearchViewController screen(other, nullptr);
        screen.show();
        EXPECT_TRUE(screen.searchText().isEmpty());
    }
    {
        PVSearchViewController screen(first, nullptr);
        screen.show();
        EXPECT_EQ(screen.searchText(), QStringLiteral("magic"));
    }

    struct Row
    {
        qint64 status;
        qsizetype results;
        const char *text;
        const char *detail;
        bool spinner;
    };
    // The page numbers 7 and 17 are passed for every row, but only the searching text may show
    // them.
    const Row rows[] = {
        {PVSearchStatusSearching, 4, "Searching Page 7 of 17...", "", true},
        {PVSearchStatusFinished, 0, "Search Completed", "No matches found", false},
        {PVSearchStatusFinished, 1, "Search Completed", "One match found", false},
        {PVSearchStatusFinished, 12, "Search Completed", "12 matches found", false},
        {PVSearchStatusCancelled, 3, "Search Cancelled", "", false},
        {PVSearchStatusIdle, 0, "", "", false},
    };
    // One cell serves all rows, so each update must also remove what the last one left, such as
    // the spinner of the first row or the detail "12 matches found" before the cancelled one.
    PVSearchStatusCell cell;
    for (const Row &row : rows) {
        cell.updateCellWithSearchStatus(row.status, row.results, 7, 17);
        EXPECT_EQ(cell.text(), QString::fromLatin1(row.text));
        EXPECT_EQ(cell.detailText(), QString::fromLatin1(row.detail));
        EXPECT_EQ(cell.isSpinnerShown(), row.spinner) << row.text;
    }
}

TEST_F(SearchScreenTest, ResultRowsDrawTheirExcerptThroughTheAttributedLabelWithTheMatchInBold)
{
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(QList<PDFFixtureBuilder::HandPage>(2))));
    SearchScreenRecorder recorder;
    PVSearchViewController screen(document, &recorder);
    screen.resize(300, 400);
    screen.show();
    screen.searchBar()->setText(QStringLiteral("gear"));
    PVTextSearch *search = screen.textSearch();
    // The real search has to end first, or its own callbacks could mix with those made by hand
    // below.
    ASSERT_TRUE(TestWait::until([&] { return screen.searchStatus() == PVSearchStatusFinished; }, 60000));
    auto result = std::make_shared<PVSearchResult>();
    result->pageIndex = 1;
    result->document = document.get();
    result->range = {0, 4};
    // Markup in a page is text; the match is "gear".
    result->previewText = QStringLiteral("check <b>gear</b>\ndown");
    // The match starts after "check " with 6 characters and "<b>" with 3, so at 9, and is 4 long.
    result->rangeInPreviewText = {9, 4};
    screen.willStartSearch(search, QStringLiteral("gear"), true);
    screen.didUpdateSearch(search, QStringLiteral("gear"), {result}, 1);
    screen.didFinishSearch(search, QStringLiteral("gear"), {result}, true);
    // One result and the status row make two.
    ASSERT_TRUE(TestWait::until([&] { return screen.tableView()->count() == 2; }, 30000));
    // Grabbing the area of row 0 makes the view paint it at once, so the label is read after a row
    // has been drawn.
    const QImage row = screen.tableView()->viewport()->grab(screen.tableView()->visualItemRect(screen.tableView()->item(0))).toImage();
    ASSERT_FALSE(row.isNull());

    PVAttributedLabel *label = screen.searchPreviewLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isVisible());
    const PVAttributedString shown = label->attributedText();
    // The line break has become a space. One character replaces one, so the match still starts at
    // 9.
    EXPECT_EQ(shown.string, QStringLiteral("check <b>gear</b> down"));
    // The first format is the plain one; the second lies over it and makes only the match bold.
    ASSERT_EQ(shown.formats.size(), 2);
    EXPECT_FALSE(shown.formats.first().format.font().bold());
    EXPECT_EQ(shown.formats.last().start, 9);
    EXPECT_EQ(shown.formats.last().length, 4);
    EXPECT_TRUE(shown.formats.last().format.font().bold());
    EXPECT_EQ(shown.formats.last().format.font().pixelSize(), 14);
    EXPECT_EQ(shown, PVSearchViewController::previewTextForSearchResult(*result));
    // The excerpt is drawn: the row's lower half holds text-coloured pixels right of the thumbnail.
    int inked = 0;
    // Lightness runs from 0 to 255, and a pixel counts when it lies within 60 of the theme's text
    // colour. With black text that means any pixel below 60, and the same rule works for light
    // text on a dark ground.
    const QColor text = screen.tableView()->palette().color(QPalette::Text);
    for (int y = row.height() / 2; y < row.height(); ++y)
        for (int x = 90; x < row.width(); ++x)
            if (qAbs(QColor(row.pixel(x, y)).lightness() - text.lightness()) < 60)
                ++inked;
    EXPECT_GT(inked, 20);
}

TEST_F(SearchScreenTest, TheCapStopsAfterTheBatchThatPassesItAndAReplacedTermsReportsAreDropped)
{
    // Six hundred-odd hits of one word on pages of 299 and 5: the cap lets one page's batch pass.
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(QList<PDFFixtureBuilder::HandPage>(4))));
    SearchScreenRecorder recorder;
    PVSearchViewController screen(document, &recorder);
    screen.show();
    // Builds made-up hits for one page. Their ranges start at 0, 4, 8 and so on with length 2, so
    // no two of them overlap.
    const auto batch = [&](int count, quint64 page) {
        QList<PVSearchResultRef> results;
        for (int i = 0; i < count; ++i) {
            auto result = std::make_shared<PVSearchResult>();
            result->pageIndex = page;
            result->document = document.get();
            result->range = {quint64(i) * 4, 2};
            result->previewText = QStringLiteral("an ab here");
            result->rangeInPreviewText = {3, 2};
            results << result;
        }
        return results;
    };
    screen.searchBar()->setText(QStringLiteral("ab"));
    PVTextSearch *search = screen.textSearch();
    // The real search of "ab" on an empty file ends at once; what follows stands for a long one.
    ASSERT_TRUE(TestWait::until([&] { return screen.searchStatus() == PVSearchStatusFinished; }, 60000));
    screen.willStartSearch(search, QStringLiteral("ab"), true);
    screen.didUpdateSearch(search, QStringLiteral("ab"), batch(299, 0), 0);
    screen.didUpdateSearch(search, QStringLiteral("ab"), batch(299, 1), 1);
    EXPECT_EQ(screen.searchStatus(), PVSearchStatusSearching);
    // The last report was for page index 1, which is the second page.
    EXPECT_EQ(screen.lastSearchedPage(), 2u);
    screen.didUpdateSearch(search, QStringLiteral("ab"), batch(5, 2), 2);
    screen.didUpdateSearch(search, QStringLiteral("ab"), batch(5, 3), 3);
    // 299 + 299 is 598, still below the cap, so the batch of 5 is taken whole and gives 603. The
    // next 5 arrive after the cap was passed and are dropped.
    EXPECT_EQ(screen.searchResults()->size(), 603);
    // A report of an older term changes nothing.
    screen.setSearchText(QStringLiteral("abc"));
    // Emptied so that the check below sees only what was passed on after the term had changed.
    recorder.reports.clear();
    screen.willStartSearch(search, QStringLiteral("ab"), true);
    screen.didUpdateSearch(search, QStringLiteral("ab"), batch(2, 0), 0);
    screen.didFinishSearch(search, QStringLiteral("ab"), batch(2, 0), true);
    EXPECT_FALSE(screen.searchResults().has_value() && !screen.searchResults()->isEmpty());
    // The space after "ab" matters: reports for the new term begin with "abc " and must not match.
    EXPECT_TRUE(recorder.reports.filter(QStringLiteral("ab ")).isEmpty());
    ASSERT_TRUE(TestWait::until([&] { return screen.searchStatus() == PVSearchStatusFinished && screen.searchText() == "abc"; }, 60000));
    EXPECT_EQ(screen.numberOfRows(), 1);
    // Back to one character: cleared, no rows, the reader told.
    const int cleared = recorder.cleared;
    screen.searchBar()->setText(QStringLiteral("a"));
    EXPECT_EQ(screen.numberOfRows(), 0);
    // Compared with the count taken just before, since earlier changes of the text may have
    // cleared as well.
    EXPECT_EQ(recorder.cleared, cleared + 1);
    EXPECT_TRUE(recorder.tapped.isEmpty());
}

}
