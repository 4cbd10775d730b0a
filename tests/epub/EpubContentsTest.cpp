/*
 * Drives the reader's contents screen with synthetic mouse and key events, sent straight to its
 * widgets, and checks the chapter, bookmark and highlight lists behind it. A test opens a book in
 * a container, waits until chapter 1 is loaded, opens the screen with the bar's button, acts on a
 * row or segment, and waits for the screen to close before it looks at the reader. The lists read
 * state that outlives one opening of the screen: the remembered segment, the bookmark file and the
 * highlight store. Bookmarks and highlights are therefore written before the screen opens. The
 * app's theme is shared as well, so tests that step it step it again afterwards.
 */
#include "EpubAudioFakes.h"
#include "epub/bookmarks/BookReaderBookmark.h"
#include "epub/bookmarks/BookReaderBookmarkManager.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderBookmarkList.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderChapterList.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderHighlightList.h"
#include "epub/highlights/Highlight.h"
#include "epub/screens/BookReaderPage.h"
#include "epub/screens/BookReaderWebView.h"
#include "epub/screens/PageViewController.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"
#include "ui/OVAlertController.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "EpubContrast.h"
#include "ui/OVUITheme.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The tests that use this installed book lean on its shape: twelve pages or more, entries nested
// under parts, and a long chapter with an element id in its last third.
QString contentsLiveManualPath()
{
    return QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub");
}

// Delivers one left-button event synchronously, so its direct effects can be checked on the next
// line. The point is in the widget's own coordinates, and the global one is derived from it.
void contentsMouse(QWidget *widget, QEvent::Type type, const QPoint &at)
{
    // Qt reports the buttons still held after the event: none on a release, the left one during a
    // press or a drag.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    // A move is caused by no button, so its button is NoButton while its held buttons still say
    // left; a drag is recognised by the latter.
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, {});
    QApplication::sendEvent(widget, &event);
}

// A negative x stands for the widget's centre, so the default {-1, -1} clicks the middle while {0,
// 5} is used as given.
void contentsClick(QWidget *widget, const QPoint &at = {-1, -1})
{
    const QPoint point = at.x() < 0 ? widget->rect().center() : at;
    contentsMouse(widget, QEvent::MouseButtonPress, point);
    contentsMouse(widget, QEvent::MouseButtonRelease, point);
}

// The events go to the widget itself whatever has the focus, and they carry no text, so this suits
// command keys such as Delete rather than typing.
void contentsKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Makes a folder take no new files and no renames (for root too, where the file system lets the
// immutable flag be set), else read-only by its permissions.
void contentsLockFolder(const QString &folder, bool locked)
{
    // The flag calls need a descriptor, and O_DIRECTORY makes the open fail on anything but a
    // folder. A failed open skips the flag and leaves the permissions below to do the work.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        int flags = 0;
        // Reading the flags first keeps the folder's other flags as they were. Where the file
        // system has no such flags the call fails and nothing is set.
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // Only the one bit changes: 0x80000 becomes 0x80010 when locked and 0x80000 again when
            // unlocked.
            flags = locked ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    // When unlocking, this has to come after the flag is cleared, since an immutable folder
    // refuses a change of its permissions. Neither means is sure to work for each user and file
    // system, so callers probe the folder after locking it.
    QFile::setPermissions(folder, locked ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                         : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Saves a picture only when the environment names a folder, so an ordinary run writes nothing.
// Pictures are named by the caller, and a repeated name replaces the earlier picture.
void contentsGrab(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Gives each test one reader container and the gestures to work it. The helpers read the center
// through the container, so open() comes first.
class EpubContents : public TestAppHomeFixture
{
protected:
    // Takes things down from the outside in: the contents window while the center can still name
    // it, then the container, then the app home that holds the container's database and unzipped
    // book.
    void TearDown() override
    {
        // A test may end with the contents screen still open. The center is null if open() was not
        // reached or the container is already gone.
        if (center() && center()->contentsPager())
            delete center()->contentsPager()->window();
        // The QPointer yields null if the container was deleted earlier, and deleting null does
        // nothing.
        delete container.data();
        TestAppHomeFixture::TearDown();
    }
    // Starts the reader on a book but does not wait for it; a test calls showsChapter() before it
    // relies on a page.
    void open(const QString &epub)
    {
        auto config = std::make_shared<BookReaderConfig>(QStringLiteral("contents-under-test"));
        // The highlight database and the unzipped book both lie under the test's app home, so the
        // test's files stay together there.
        config->databaseConfiguration.filePath = appHome().path(QStringLiteral("highlights.sqlite"));
        config->databaseConfiguration.schemaVersion = 0;
        config->nightModeBackground = QColor(19, 19, 19);
        container = new BookReaderContainer(config, new BookReader, epub, appHome().path(QStringLiteral("unzip")), false);
        // The fixed size settles how many rows are on screen, which matters because several checks
        // read the visible cells only.
        container->resize(600, 760);
        container->show();
    }
    // Waits up to a minute for three things at once: the current page has loaded, it is the wanted
    // chapter, and the center agrees on the number. Asking for less could pass during a change of
    // chapter, while the old page is still loaded. Numbers start at 1.
    bool showsChapter(int number)
    {
        return TestWait::until(
            [&] {
                // Looked up afresh on each poll, because the current page can be another object
                // after a chapter change.
                BookReaderPage *page = container && center() ? center()->currentReaderPage() : nullptr;
                return page && page->isLoaded() && page->pageNumber == number && center()->currentPageNumber() == number;
            },
            60000);
    }
    // Null before open() and after the container is deleted, which TearDown and showsChapter()
    // count on.
    BookReaderCenter *center() const { return container ? container->center() : nullptr; }
    BookReader *reader() const { return container->bookReader(); }
    // Opens the contents screen as the crew does, with the bar's contents button.
    PageViewController *openContents()
    {
        EXPECT_TRUE(center()->tocBarButton());
        center()->tocBarButton()->trigger();
        PageViewController *pager = center()->contentsPager();
        // The pager can exist before it is shown, so the wait asks for visibility and for the
        // segmented control that the tests use next. EXPECT does not end the test, so a null pager
        // can be returned and callers assert on it.
        EXPECT_TRUE(pager && TestWait::until([&] { return pager->isVisible() && pager->segmentedControl(); }));
        return pager;
    }
    // The screen counts as closed once the center no longer holds a pager, not when it merely
    // stops being visible.
    bool contentsClosed()
    {
        return TestWait::until([&] { return !center()->contentsPager(); }, 10000);
    }
    // The pages lie in the order of the segments, chapters at 0 and bookmarks at 1. A missing page
    // or one of another type gives null.
    static BookReaderChapterList *chapters(PageViewController *pager) { return qobject_cast<BookReaderChapterList *>(pager->viewList().value(0)); }
    static BookReaderBookmarkList *bookmarks(PageViewController *pager) { return qobject_cast<BookReaderBookmarkList *>(pager->viewList().value(1)); }
    // Clicks the control rather than setting its index, so the choice goes through the same path
    // as a user's, including the remembering that a swipe does not do.
    static void clickSegment(PageViewController *pager, int index)
    {
        contentsClick(pager->segmentedControl(), pager->segmentedControl()->segmentRect(index).center().toPoint());
    }
    // The row is scrolled into view first, because the rectangle of a row out of view lies outside
    // the viewport and a click there would miss it. Mouse events of a table arrive at its
    // viewport.
    static void clickRow(OVTableView *table, int row)
    {
        table->scrollToItem(table->item(row));
        contentsClick(table->viewport(), table->visualItemRect(table->item(row)).center());
    }
    // A drag across a page's list, from right to left when towardsNext.
    static void swipe(QWidget *page, bool towardsNext)
    {
        // The drag starts on the list, so the table has the first chance to take it; the swipe
        // must work in spite of that.
        QWidget *viewport = page->findChild<OVTableView *>()->viewport();
        // In a viewport 600 wide a swipe to the next page runs from x 400 to 200, and one back
        // from 200 to 400. The y moves by 4 only, so the drag is plainly sideways.
        const QPoint start(viewport->width() / 2 + (towardsNext ? 100 : -100), 40);
        const QPoint end(viewport->width() / 2 + (towardsNext ? -100 : 100), 44);
        contentsMouse(viewport, QEvent::MouseButtonPress, start);
        contentsMouse(viewport, QEvent::MouseMove, end);
        contentsMouse(viewport, QEvent::MouseButtonRelease, end);
    }
    // Replaces the whole bookmark file and returns its path. It needs an opened book, since the
    // path comes from the center's bookmark manager.
    QString writeBookmarks(const QJsonObject &entries)
    {
        const QString path = center()->bookmarkManager()->filePath();
        // The folder may not exist before a first bookmark is stored, and opening a file does not
        // create its folder.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(entries).toJson());
        return path;
    }
    // Reads the rows on screen, not the whole model, so it suits lists short enough to fit the
    // window.
    static QStringList rowTitles(BookReaderBookmarkList *list)
    {
        QStringList titles;
        for (OVTableCell *cell : list->tableView()->visibleCells())
            titles << cell->text();
        return titles;
    }

    // A guarded pointer, so the helpers see null rather than a dangling address once the container
    // is deleted.
    QPointer<BookReaderContainer> container;
};

// Builds one entry of the bookmark file. The file keys its entries by the same id that stands
// inside them, which callers have to keep alike.
QJsonObject contentsBookmark(const QString &id, const QString &title, const QJsonValue &page)
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("bookID"), QStringLiteral("book")},
                       {QStringLiteral("title"), title}, {QStringLiteral("page"), page}};
}

// Under the app's dark theme (its bar tint a light grey) the contents screen's close item and
// "Highlights" read on the screen's bar, by day and by night.
TEST_F(EpubContents, TheBarItemsReadUnderTheDarkAppTheme)
{
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    if (themes->isDayMode())
        themes->nextTheme();
    open(contentsLiveManualPath());
    ASSERT_TRUE(showsChapter(1));
    // The screen is opened anew for each mode, after the mode is set, so the check covers the
    // colours it is built with.
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        container->bookReader()->setNightMode(night);
        PageViewController *pager = openContents();
        ASSERT_TRUE(pager && pager->highlightsButton());
        const BookReaderConfig &config = *container->readerConfig();
        // Both items are measured against the bar colour from the reader's configuration, not
        // against the app theme's tint.
        const QColor bar = night ? config.nightModeMenuBackground : config.daysModeNavBackground;
        const QColor text = pager->highlightsButton()->palette().color(QPalette::ButtonText);
        // At 4.5 to 1 text counts as readable; black on white gives 21, and two equal colours give
        // 1.
        EXPECT_GE(epubContrast(text, bar), 4.5) << text.name().toStdString() << " on " << bar.name().toStdString();
        const QImage close = pager->closeButton()->icon().pixmap(24, 24).toImage();
        QColor drawn;
        // The close item is an icon without a text colour to ask for, so its colour is read from
        // the first fully opaque pixel. Half-transparent edge pixels are passed over because their
        // colour is not the one seen on the bar.
        for (int y = 0; y < close.height() && !drawn.isValid(); ++y)
            for (int x = 0; x < close.width() && !drawn.isValid(); ++x)
                if (close.pixelColor(x, y).alpha() == 255)
                    drawn = close.pixelColor(x, y);
        // An icon that drew nothing opaque would leave no colour to measure.
        ASSERT_TRUE(drawn.isValid());
        EXPECT_GE(epubContrast(drawn, bar), 4.5) << drawn.name().toStdString() << " on " << bar.name().toStdString();
        TestWait::until([&] { return !pager->isSliding(); });
        contentsGrab(pager->window(), QStringLiteral("contents-dark-theme-") + (night ? "night" : "day"));
        pager->closeButton()->click();
        // The old pager must be gone before the next pass, or openContents() could hand it back.
        ASSERT_TRUE(contentsClosed());
    }
    container->bookReader()->setNightMode(false);
    themes->nextTheme();
}

// The segment choice lives in the reader as currentTOCMenu and decides which page the next opening
// shows. A click on a segment writes it; a swipe changes the shown page and the control but leaves
// it alone.
TEST_F(EpubContents, OpensOnChaptersAndRemembersTheSegmentChosenNotTheSwipe)
{
    open(contentsLiveManualPath());
    ASSERT_TRUE(showsChapter(1));
    PageViewController *pager = openContents();
    ASSERT_TRUE(pager);
    EXPECT_EQ(pager->segmentedControl()->selectedSegmentIndex(), 0);
    EXPECT_EQ(pager->shownPage(), 0);
    EXPECT_EQ(pager->segmentedControl()->titleForSegmentAtIndex(0), QStringLiteral("Contents"));
    EXPECT_EQ(pager->segmentedControl()->titleForSegmentAtIndex(1), QStringLiteral("Bookmarks"));
    // One row for each entry of the flattened table of contents, nested entries included.
    EXPECT_EQ(chapters(pager)->tableView()->count(), container->book()->flatTableOfContents->size());
    contentsGrab(pager->window(), QStringLiteral("contents-chapters-day"));

    // The bookmark segment slides its page in from the right and is remembered.
    clickSegment(pager, 1);
    // Checked without a wait, so the shown page, the direction and the remembered segment must
    // change with the click and not at the end of the slide.
    EXPECT_EQ(pager->shownPage(), 1);
    EXPECT_EQ(pager->lastDirection(), PageViewController::Direction::forward);
    EXPECT_EQ(reader()->currentTOCMenu(), 1);
    contentsClick(pager->closeButton());
    ASSERT_TRUE(contentsClosed());

    // Opening again is what shows the memory at work, since this is a new look at the stored
    // value.
    pager = openContents();
    EXPECT_EQ(pager->shownPage(), 1);
    EXPECT_EQ(pager->segmentedControl()->selectedSegmentIndex(), 1);
    // A swipe back to the chapters moves the control along but is not remembered.
    swipe(bookmarks(pager), false);
    EXPECT_EQ(pager->shownPage(), 0);
    EXPECT_EQ(pager->lastDirection(), PageViewController::Direction::reverse);
    EXPECT_EQ(pager->segmentedControl()->selectedSegmentIndex(), 0);
    EXPECT_EQ(reader()->currentTOCMenu(), 1);
    // No page before the first.
    EXPECT_FALSE(pager->swipe(false));
    // After the swipe the control already stands on 0 while 1 is remembered. Going to 1 first
    // makes the click on 0 a real change, which then stores 0.
    clickSegment(pager, 1);
    clickSegment(pager, 0);
    EXPECT_EQ(pager->lastDirection(), PageViewController::Direction::reverse);
    EXPECT_EQ(reader()->currentTOCMenu(), 0);
    // The swipe leaves the bookmarks showing with 0 still remembered, so the next opening must be
    // back on the chapters.
    swipe(chapters(pager), true);
    EXPECT_EQ(pager->shownPage(), 1);
    contentsClick(pager->closeButton());
    ASSERT_TRUE(contentsClosed());
    pager = openContents();
    EXPECT_EQ(pager->shownPage(), 0);
    contentsClick(pager->closeButton());
    ASSERT_TRUE(contentsClosed());

    // A stored page that is neither opens the chapters.
    reader()->setCurrentTOCMenu(5);
    pager = openContents();
    EXPECT_EQ(pager->shownPage(), 0);
    EXPECT_EQ(pager->segmentedControl()->selectedSegmentIndex(), 0);
}

// Night mode is set before the screen opens, and the colours are then read from the control, the
// table and each visible row.
TEST_F(EpubContents, NightColoursAndSectionRows)
{
    open(contentsLiveManualPath());
    ASSERT_TRUE(showsChapter(1));
    reader()->setNightMode(true);
    PageViewController *pager = openContents();
    ASSERT_TRUE(pager);
    EXPECT_EQ(pager->segmentedControl()->titleTextColor(), QColor(Qt::white));
    EXPECT_EQ(pager->segmentedControl()->selectedTitleTextColor(), QColor(Qt::black));
    OVTableView *table = chapters(pager)->tableView();
    BookReaderConfig *config = container->readerConfig();
    EXPECT_EQ(table->viewport()->palette().color(QPalette::Window), config->nightModeMenuBackground);
    ASSERT_FALSE(table->visibleCells().isEmpty());
    int sections = 0;
    for (OVTableCell *cell : table->visibleCells()) {
        // The cast is unchecked and relies on the chapter list building its rows as this cell
        // type.
        auto *row = static_cast<BookReaderChapterListCell *>(cell);
        EXPECT_EQ(row->indexLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
        // The list marks a row that heads other entries with this property, so the test need not
        // work out the nesting itself.
        const bool section = cell->property("sectionEntry").toBool();
        sections += section;
        // Compares two truths, so it checks both ways: a section row must differ from the menu
        // background and a plain row must match it.
        EXPECT_EQ(cell->backgroundColor() != config->nightModeMenuBackground, section) << row->indexLabel()->text().toStdString();
    }
    // Without at least one section on screen the loop above would have tested plain rows only.
    EXPECT_GT(sections, 0) << "the manual's parts have chapters under them";
    // Sub-entries are rows of their own, not indented.
    EXPECT_GT(table->count(), container->book()->tableOfContents->size());
    contentsGrab(pager->window(), QStringLiteral("contents-chapters-night"));
    clickSegment(pager, 1);
    TestWait::until([&] { return !pager->isSliding(); });
    contentsGrab(pager->window(), QStringLiteral("contents-bookmarks-night"));
}

// Opens the screen from a chapter far down, checks that its row is marked and centred, then
// chooses another row and follows the reader there.
TEST_F(EpubContents, ChoosingAChapterMovesTheReaderThereAfterTheScreenCloses)
{
    open(contentsLiveManualPath());
    ASSERT_TRUE(showsChapter(1));
    const BRBookRef book = container->book();
    const QList<BRTocReferenceRef> toc = *book->flatTableOfContents;
    // A chapter far enough down the list that it has to scroll, and another one to choose.
    int deepRow = -1;
    int otherRow = -1;
    QSet<int> seen;
    for (int row = 0; row < toc.size(); ++row) {
        // Several entries can point into one chapter, so rows and chapters do not match one to
        // one. The index starts at 0 while page numbers start at 1.
        const int chapter = book->chapterIndex(toc.at(row));
        // The current row is expected to be the first one of its chapter. If rows 14 and 15 both
        // lie in one chapter, row 15 is no candidate, as the list would mark 14 or an earlier row.
        const bool firstOfChapter = !seen.contains(chapter);
        seen.insert(chapter);
        if (deepRow < 0 && row >= 15 && chapter < center()->totalPages() && firstOfChapter)
            deepRow = row;
        if (otherRow < 0 && row >= 3 && chapter > 2 && chapter < center()->totalPages())
            otherRow = row;
    }
    ASSERT_GE(deepRow, 0);
    ASSERT_GE(otherRow, 0);
    // A chapter index of 6 is page 7. The search kept the index below the page count, so this page
    // exists.
    const int deepChapter = book->chapterIndex(toc.at(deepRow)) + 1;
    center()->changePage(deepChapter);
    ASSERT_TRUE(showsChapter(deepChapter));

    PageViewController *pager = openContents();
    ASSERT_TRUE(pager);
    BookReaderChapterList *list = chapters(pager);
    EXPECT_EQ(list->currentChapterRow(), deepRow);
    OVTableView *table = list->tableView();
    // The row's centre must come within one row height of the viewport's middle: with rows of 30
    // in a viewport of 600, between 270 and 330. It is polled so that scrolling after the first
    // layout is allowed for.
    EXPECT_TRUE(TestWait::until([&] {
        const QRect rect = table->visualItemRect(table->item(deepRow));
        return qAbs(rect.center().y() - table->viewport()->height() / 2) <= rect.height();
    })) << table->visualItemRect(table->item(deepRow)).y() << " of " << table->viewport()->height();
    contentsGrab(pager->window(), QStringLiteral("contents-chapters-current"));

    int posted = 0;
    QObject observer;
    // Whatever its name suggests, this notification is also posted when a chapter row is chosen.
    // The local observer object stands for this registration, and the handler counts into a local
    // variable.
    OVNotificationCenter::defaultCenter()->addObserver(&observer, BookReaderBookmarkManager::bookReaderBookmarkListChangedNotification(),
                                                       [&](const OVNotification &) { ++posted; });
    clickRow(table, otherRow);
    // Exactly one post, and already there when the click returns; a second one would mean the
    // choice was handled twice.
    EXPECT_EQ(posted, 1);
    ASSERT_TRUE(contentsClosed());
    EXPECT_TRUE(showsChapter(book->chapterIndex(toc.at(otherRow)) + 1));
}

TEST_F(EpubContents, ChapterRowsShowTrimmedTitlesAndDeclaredDurations)
{
    QTemporaryDir work;
    // Each pair replaces a text of the fixture book by another: two clock values in different
    // notations, and a chapter title with blanks and a line feed around it.
    const QString epub = epubAudioFixtureZip(work.path(), {{"0:00:04.769", "0:01:15.4"},
                                                         {"0:00:03.017", "59.9s"},
                                                         {"<a href=\"ch1.xhtml\">Before Departure</a>", "<a href=\"ch1.xhtml\">  Before Departure\n</a>"}});
    ASSERT_FALSE(epub.isEmpty());
    open(epub);
    ASSERT_TRUE(showsChapter(1));
    PageViewController *pager = openContents();
    ASSERT_TRUE(pager);
    BookReaderChapterList *list = chapters(pager);
    ASSERT_EQ(list->tocItems().size(), 2);
    // Fractions are cut, not rounded: 0:01:15.4 shows as 01:15, and 59.9s as 00:59 rather than
    // 01:00.
    EXPECT_EQ(list->rowText(0), QStringLiteral("Before Departure - 01:15"));
    EXPECT_EQ(list->rowText(1), QStringLiteral("Arrival - 00:59"));
    auto *cell = static_cast<BookReaderChapterListCell *>(list->tableView()->cellForRowAtIndexPath(OVIndexPath(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->indexLabel()->text(), QStringLiteral("Before Departure - 01:15"));
    EXPECT_EQ(cell->indexLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(cell->backgroundColor(), QColor(Qt::white));
}

// Walks one set of bookmarks through ordering, a theme change, a page that does not exist, a real
// jump and deletion down to an empty file.
TEST_F(EpubContents, BookmarksListByPageMoveTheReaderAndDelete)
{
    open(contentsLiveManualPath());
    ASSERT_TRUE(showsChapter(1));
    // The bookmark on page 12 has to be a real page, so that 999 is the only one out of range.
    ASSERT_GE(center()->totalPages(), 12);
    // The ids run A to D while the pages run 12, 3, 7, 999. A list in the file's order would start
    // with Twelve, so the expected Three, Seven, Twelve, Far shows a sort by page.
    const QString path = writeBookmarks(QJsonObject{{QStringLiteral("A"), contentsBookmark(QStringLiteral("A"), QStringLiteral("Twelve"), 12)},
                                                    {QStringLiteral("B"), contentsBookmark(QStringLiteral("B"), QStringLiteral("Three"), 3)},
                                                    {QStringLiteral("C"), contentsBookmark(QStringLiteral("C"), QStringLiteral("Seven"), 7)},
                                                    {QStringLiteral("D"), contentsBookmark(QStringLiteral("D"), QStringLiteral("Far"), 999)}});
    PageViewController *pager = openContents();
    ASSERT_TRUE(pager);
    clickSegment(pager, 1);
    BookReaderBookmarkList *list = bookmarks(pager);
    EXPECT_EQ(rowTitles(list), (QStringList{QStringLiteral("Three"), QStringLiteral("Seven"), QStringLiteral("Twelve"), QStringLiteral("Far")}));
    TestWait::until([&] { return !pager->isSliding(); });
    contentsGrab(pager->window(), QStringLiteral("contents-bookmarks-theme-a"));

    // A change of the app's theme recolours the rows; the separators stay light grey.
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    const QColor before = list->tableView()->visibleCells().first()->backgroundColor();
    themes->nextTheme();
    const QColor after = themes->currentTheme()->colorForName(QStringLiteral("backgroundColor"));
    // If both themes had the same background, the checks below would pass even without any
    // recolouring.
    ASSERT_NE(before, after);
    for (OVTableCell *cell : list->tableView()->visibleCells()) {
        EXPECT_EQ(cell->backgroundColor(), after);
        EXPECT_EQ(cell->separatorColor(), QColor(Qt::lightGray));
    }
    contentsGrab(pager->window(), QStringLiteral("contents-bookmarks-theme-b"));
    themes->nextTheme();

    // A page past the book's end closes the screen and leaves the reader where it was.
    int posted = 0;
    QObject observer;
    OVNotificationCenter::defaultCenter()->addObserver(&observer, BookReaderBookmarkManager::bookReaderBookmarkListChangedNotification(),
                                                       [&](const OVNotification &) { ++posted; });
    // Row 3 is Far, the bookmark on page 999.
    clickRow(list->tableView(), 3);
    EXPECT_EQ(posted, 1);
    ASSERT_TRUE(contentsClosed());
    // Gives a wrong jump time to happen; checking at once could pass just because the reader had
    // not moved yet.
    TestWait::processEventsFor(200);
    EXPECT_EQ(center()->currentPageNumber(), 1);

    pager = openContents();
    // No segment click is needed, since the bookmarks were chosen by click earlier and are
    // remembered. Row 1 is Seven.
    clickRow(bookmarks(pager)->tableView(), 1);
    ASSERT_TRUE(contentsClosed());
    EXPECT_TRUE(showsChapter(7));

    // Delete removes the row's bookmark from the file; the list follows the file.
    pager = openContents();
    list = bookmarks(pager);
    // The order takes rows from the start and the middle, and the row is looked up each time
    // because a delete shifts those below it: once Three is gone, Twelve has moved from row 2 to
    // row 1.
    for (const QString &title : {QStringLiteral("Three"), QStringLiteral("Twelve"), QStringLiteral("Seven"), QStringLiteral("Far")}) {
        const int row = int(rowTitles(list).indexOf(title));
        ASSERT_GE(row, 0) << title.toStdString();
        // Delete acts on the selected row, so the selection has to be set before the key is sent.
        list->tableView()->selectRowAtIndexPath(OVIndexPath(0, row));
        list->tableView()->setFocus();
        contentsKey(list->tableView(), Qt::Key_Delete);
        EXPECT_FALSE(rowTitles(list).contains(title));
    }
    EXPECT_EQ(list->tableView()->count(), 0);
    // After the last delete no empty JSON object is left behind. QFileInfo gives 0 both for an
    // empty file and for one that is gone, so either passes.
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

// Makes the bookmark folder refuse writes during one delete, then checks that row, file and alert
// all tell of the failure.
TEST_F(EpubContents, ADeleteThatCouldNotBeWrittenKeepsTheRowAndSaysSo)
{
    open(contentsLiveManualPath());
    ASSERT_TRUE(showsChapter(1));
    const QString path = writeBookmarks(QJsonObject{{QStringLiteral("A"), contentsBookmark(QStringLiteral("A"), QStringLiteral("Three"), 3)}});
    // The exact bytes are kept, so that even a rewrite with the same entries in another layout
    // would be noticed.
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    PageViewController *pager = openContents();
    ASSERT_TRUE(pager);
    BookReaderBookmarkList *list = bookmarks(pager);
    const QString folder = QFileInfo(path).path();
    contentsLockFolder(folder, true);
    // Tries to create a file to learn whether the lock took hold, because neither the flag nor the
    // permissions need bind the user running the tests.
    const bool locked = !QFile(folder + QStringLiteral("/probe")).open(QIODevice::WriteOnly);
    if (locked)
        list->deleteRow(0);
    // Unlocks before anything can leave the test, be it a skip or a failed assertion, so that the
    // folder can be cleaned up.
    contentsLockFolder(folder, false);
    if (!locked)
        GTEST_SKIP() << "this file system lets the test process write into a locked folder";
    EXPECT_EQ(rowTitles(list), QStringList{QStringLiteral("Three")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    OVAlertController *alert = nullptr;
    EXPECT_TRUE(TestWait::until([&] {
        // The alert is a window of its own rather than a child of the list, so it is sought by
        // name among the top-level windows.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("bookReaderBookmarkAlert") && widget->isVisible())
                alert = qobject_cast<OVAlertController *>(widget);
        return alert != nullptr;
    }));
    delete alert;
}


// The highlight list from the contents screen's "Highlights" item, on the live manual with
// stored highlights: rows in store order, the row measured for a five-line note of which three
// show, a choice on another chapter opens it at the highlight's element (an element id far down
// the chapter), a delete takes the record out of the store, and one the store refuses stays.
TEST_F(EpubContents, TheHighlightListMovesToAHighlightAndDeletesOnlyWhatTheStoreDeleted)
{
    open(contentsLiveManualPath());
    ASSERT_TRUE(showsChapter(1));
    const BookReaderConfig &config = *container->readerConfig();
    // The highlights must be stored under the id by which the list looks them up. Only the last
    // suffix is cut: live-manual.en.epub gives live-manual.en.
    const QString bookId = QFileInfo(*container->book()->name).completeBaseName();
    // A chapter with an element id in its last third, for the highlight's fragment.
    int far = 0;
    QString anchor;
    const QList<Spine> &spine = container->book()->spine.spineReferences;
    static const QRegularExpression ids(QStringLiteral("id=\"([A-Za-z][^\"]*)\""));
    // Starting at index 2 gives page 3 or later, apart from pages 1 and 2 that the other two
    // highlights use. The search ends with the first chapter that fits.
    for (int i = 2; i < spine.size() && !far; ++i) {
        QFile chapter(*spine.at(i).resource->fullHref);
        // A short chapter might fit on the screen or hardly scroll, which would make the later
        // check of the scroll position meaningless.
        if (!chapter.open(QIODevice::ReadOnly) || chapter.size() < 20000)
            continue;
        const QString markup = QString::fromUtf8(chapter.readAll());
        QRegularExpressionMatchIterator it = ids.globalMatch(markup);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // In a markup of 30000 characters the id must start after position 20000.
            if (match.capturedStart() > markup.size() * 2 / 3) {
                far = i + 1;
                anchor = match.captured(1);
                break;
            }
        }
    }
    ASSERT_GT(far, 0) << "no chapter with an id far down";
    // Stores one highlight and returns it for later comparison. An empty note is left unset rather
    // than stored as an empty text, so the row is measured as one without a note.
    const auto make = [&](const QString &id, qint64 page, qint64 type, const QString &content, const QString &note) {
        Highlight highlight;
        highlight.bookId = bookId;
        highlight.highlightId = id;
        highlight.page = page;
        highlight.type = type;
        highlight.content = content;
        highlight.date = QDateTime(QDate(2026, 3, 4), QTime(5, 6));
        if (!note.isEmpty())
            highlight.noteForHighlight = note;
        // Stays empty unless the handler is given an error, and it is read right after the call.
        std::optional<OVError> failed;
        highlight.persist(config, [&](const std::optional<OVError> &error) { failed = error; });
        EXPECT_FALSE(failed.has_value());
        return highlight;
    };
    const QString longText = QString(240, QLatin1Char('x')) + QStringLiteral("\n") + QString(60, QLatin1Char('y'));
    const Highlight noted = make(QStringLiteral("h-noted"), 1, 0, QStringLiteral("<span class=\"sentence\">Alpha</span> and beta"),
                                 QStringLiteral("one\ntwo\nthree\nfour\nfive"));
    // The highlight's id doubles as the element id in the chapter, and that is what the reader
    // scrolls to. Type 4 is the underline style checked further down.
    const Highlight underlined = make(anchor, far, 4, longText, QString());
    // Stored last but on page 2, before the one on the far chapter, so the row order tells store
    // order from page order.
    make(QStringLiteral("h-second"), 2, 2, QStringLiteral("Second chapter"), QString());

    PageViewController *pager = openContents();
    ASSERT_TRUE(pager && pager->highlightsButton());
    EXPECT_EQ(pager->highlightsButton()->text(), config.localizedHighlightsTitle);
    contentsClick(pager->highlightsButton());
    ASSERT_TRUE(contentsClosed());
    BookReaderHighlightList *list = nullptr;
    // The list opens after the contents screen has closed, so the pointer is fetched anew on each
    // poll and kept once the list is visible.
    ASSERT_TRUE(TestWait::until([&] { return (list = center()->highlightList()) && list->isVisible(); }));
    // Captures the list variable by reference, so the same helper serves the second list opened
    // later.
    const auto rowIds = [&] {
        QStringList names;
        for (const Highlight &highlight : list->highlights())
            names << highlight.highlightId.value_or(QString());
        return names;
    };
    EXPECT_EQ(rowIds(), (QStringList{QStringLiteral("h-noted"), anchor, QStringLiteral("h-second")}));

    // Texts without markup, cut to 250 before the line feeds go.
    EXPECT_EQ(BookReaderHighlightList::displayText(*noted.content), QStringLiteral("Alpha and beta"));
    // The first 250 characters are 240 x, the line feed and 9 y; taking the line feed out leaves
    // 249. Cutting afterwards would have kept 10 y.
    EXPECT_EQ(BookReaderHighlightList::displayText(longText), QString(240, QLatin1Char('x')) + QString(9, QLatin1Char('y')));
    // The row makes room for all five lines of the note; the label shows three.
    OVTableView *table = list->tableView();
    ASSERT_TRUE(TestWait::until([&] { return table->cellForRowAtIndexPath(OVIndexPath(0, 0)) != nullptr; }));
    // The text wraps at the viewport's width less both margins, and the document measured here
    // must use the same width or its height would differ from the row's.
    const int inner = table->viewport()->width() - 2 * BookReaderHighlightList::sideMargin;
    std::unique_ptr<QTextDocument> text(BookReaderHighlightList::makeTextDocument(noted, false, inner, nullptr));
    QFont noteFont;
    noteFont.setPixelSize(14);
    const int line = QFontMetrics(noteFont).lineSpacing();
    const int rowHeight = list->heightForRowAtIndexPath(table, OVIndexPath(0, 0));
    // What is left of the row after the text and 66 pixels of fixed space is the note's share. The
    // row without a note, checked below, is just its text plus those 66.
    const int noteRoom = rowHeight - qCeil(text->size().height()) - 66;
    // The room must hold five lines but not six, which leaves less than a line for spacing.
    EXPECT_GE(noteRoom, 5 * line);
    EXPECT_LT(noteRoom, 6 * line);
    QLabel *note = table->cellForRowAtIndexPath(OVIndexPath(0, 0))->findChild<QLabel *>(QStringLiteral("highlightNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->height(), 3 * line);
    // The label keeps the whole note although its height shows three lines of it.
    EXPECT_EQ(note->text(), *noted.noteForHighlight);
    EXPECT_EQ(list->heightForRowAtIndexPath(table, OVIndexPath(0, 2)),
              qCeil(std::unique_ptr<QTextDocument>(BookReaderHighlightList::makeTextDocument(list->highlights().at(2), false, inner, nullptr))->size().height()) + 66);
    // Underline in its colour over no background; the other styles on their colour; at night
    // the colours thinner.
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night);
        std::unique_ptr<QTextDocument> under(BookReaderHighlightList::makeTextDocument(underlined, night, inner, nullptr));
        // The first fragment of the first block carries the format given to the highlight's text.
        const QTextCharFormat format = under->begin().begin().fragment().charFormat();
        EXPECT_TRUE(format.fontUnderline());
        EXPECT_EQ(format.underlineColor(), HighlightStyle::color(4, night));
        EXPECT_EQ(format.background().style(), Qt::NoBrush);
        std::unique_ptr<QTextDocument> coloured(BookReaderHighlightList::makeTextDocument(noted, night, inner, nullptr));
        EXPECT_EQ(coloured->begin().begin().fragment().charFormat().background().color(), HighlightStyle::color(0, night));
    }
    contentsGrab(list->window(), QStringLiteral("epub-highlight-list-day"));

    // The highlight on another chapter: that chapter, scrolled to the highlight's element.
    clickRow(table, 1);
    // The highlight list closes before the chapter is awaited, as the contents screen does.
    EXPECT_TRUE(TestWait::until([&] { return !center()->highlightList(); }, 10000));
    ASSERT_TRUE(showsChapter(far));
    BookReaderWebView *view = center()->currentReaderPage()->readerWebView();
    // The id lies past two thirds of the markup, but layout does not follow markup length exactly,
    // so half of the content's height is asked for. The scroll can come after the page has loaded,
    // hence the wait.
    EXPECT_TRUE(TestWait::until([&] { return view->contentOffset().y() > view->contentSize().height() / 2; }, 20000))
        << view->contentOffset().y() << " of " << view->contentSize().height();

    // A delete of a highlight elsewhere: gone from the store and the list, the chapter stays.
    reader()->setNightMode(true);
    pager = openContents();
    contentsClick(pager->highlightsButton());
    ASSERT_TRUE(TestWait::until([&] { return (list = center()->highlightList()) && list->isVisible(); }));
    contentsGrab(list->window(), QStringLiteral("epub-highlight-list-night"));
    table = list->tableView();
    // Row 2 is the highlight on page 2, while the reader stands on the far chapter.
    table->selectRowAtIndexPath(OVIndexPath(0, 2));
    table->setFocus();
    contentsKey(table, Qt::Key_Delete);
    EXPECT_EQ(rowIds(), (QStringList{QStringLiteral("h-noted"), anchor}));
    // Reads the store itself, so a row that only vanished from the list would be caught.
    EXPECT_EQ(Highlight::allByBookId(config, bookId).size(), 2);
    EXPECT_EQ(center()->currentPageNumber(), far);

    // The store refuses: the row stays and the crew is told.
    const QString folder = QFileInfo(config.databaseConfiguration.filePath).path();
    contentsLockFolder(folder, true);
    const bool locked = !QFile(folder + QStringLiteral("/probe")).open(QIODevice::WriteOnly);
    if (locked)
        list->deleteRow(0);
    contentsLockFolder(folder, false);
    if (!locked)
        GTEST_SKIP() << "this file system lets the test process write into a locked folder";
    // The row must still be there together with its record: a list that dropped the row before
    // asking the store would fail here.
    EXPECT_EQ(rowIds(), (QStringList{QStringLiteral("h-noted"), anchor}));
    EXPECT_EQ(Highlight::allByBookId(config, bookId).size(), 2);
    OVAlertController *alert = nullptr;
    EXPECT_TRUE(TestWait::until([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("bookReaderHighlightAlert") && widget->isVisible())
                alert = qobject_cast<OVAlertController *>(widget);
        return alert != nullptr;
    }));
    delete alert;
    // TearDown deletes the contents screen's window and the container, so the highlight list's
    // window is deleted here.
    delete list->window();
}

}
