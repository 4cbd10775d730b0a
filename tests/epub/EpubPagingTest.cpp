#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderPage.h"
#include "epub/screens/BookReaderWebView.h"
#include "platform/web/OVWebView.h"
#include "EpubPagingBooks.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace {

class EpubPaging : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        delete container.data();
        TestAppHomeFixture::TearDown();
    }
    BookReaderContainer *open(const QString &epub, BookReaderScrollDirection direction)
    {
        delete container.data();
        auto config = std::make_shared<BookReaderConfig>(QFileInfo(epub).completeBaseName());
        config->databaseConfiguration.filePath = appHome().path(QStringLiteral("highlights.sqlite"));
        config->nightModeBackground = QColor(19, 19, 19);
        config->scrollDirection = direction;
        config->canChangeScrollDirection = false;
        container = new BookReaderContainer(config, new BookReader, epub, appHome().path(QStringLiteral("unzip")), false);
        container->resize(480, 640);
        container->show();
        container->activateWindow();
        return container;
    }
    BookReaderCenter *center() const { return container->center(); }
    BookReaderWebView *view() const
    {
        BookReaderPage *page = center()->currentReaderPage();
        return page ? page->readerWebView() : nullptr;
    }
    bool showsChapter(int number, int timeoutMs = 60000)
    {
        return TestWait::until(
            [&] {
                BookReaderPage *page = container && container->center() ? center()->currentReaderPage() : nullptr;
                return page && page->isLoaded() && page->pageNumber == number && center()->currentPageNumber() == number;
            },
            timeoutMs);
    }
    // The page key as the crew presses it: to the widget with the focus inside the reader.
    void pressPageKey(Qt::Key key)
    {
        QWidget *target = QApplication::focusWidget();
        if (!target || !center()->isAncestorOf(target))
            target = center();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
    std::string where() const
    {
        BookReaderWebView *shown = container ? view() : nullptr;
        return QStringLiteral("chapter %1 item %2 x %3 width %4 page %5")
            .arg(center()->currentPageNumber())
            .arg(center()->currentPageItemNumber())
            .arg(shown ? shown->contentOffset().x() : -1)
            .arg(shown ? shown->contentSize().width() : -1)
            .arg(center()->currentReaderPage() ? center()->currentReaderPage()->width() : -1)
            .toStdString();
    }

    QString evaluate(const QString &script) const
    {
        return TestScreens::evaluateInPage(view()->webView(), script).toString();
    }

    // Where the reader is: the chapter and the screen page in it, once the chapter's page has
    // loaded; nothing while it loads.
    std::optional<std::pair<int, int>> position() const
    {
        BookReaderPage *page = container ? center()->currentReaderPage() : nullptr;
        if (!page || !page->isLoaded() || page->pageNumber != center()->currentPageNumber())
            return std::nullopt;
        return std::pair<int, int>(int(center()->currentPageNumber()), center()->currentPageItemNumber());
    }
    // The screen pages of the chapter shown, from the page's own width (the engine reports it a
    // little after the chapter has come).
    int pagesInChapter() const
    {
        const qreal width = qMax(evaluate(QStringLiteral("String(document.scrollingElement.scrollWidth)")).toDouble(), view()->contentSize().width());
        return int(std::ceil(width / center()->currentReaderPage()->width()));
    }
    // The arrow the chapter's pages go on by: Left in a right-to-left book.
    Qt::Key onward() const { return view() && view()->goesOnLeftwards() ? Qt::Key_Left : Qt::Key_Right; }
    // Presses the page key from where the reader is to the book's end: each press shows the
    // next screen page of the chapter, or the next chapter's first, within a second.
    void pageToTheEnd()
    {
        for (int press = 0; press < 200; ++press) {
            const std::optional<std::pair<int, int>> from = position();
            ASSERT_TRUE(from) << where();
            const int pages = pagesInChapter();
            const bool lastChapter = from->first == center()->totalPages();
            if (lastChapter && from->second >= pages)
                return;
            const std::pair<int, int> next = from->second < pages ? std::pair(from->first, from->second + 1) : std::pair(from->first + 1, 1);
            QElapsedTimer took;
            took.start();
            pressPageKey(onward());
            ASSERT_TRUE(TestWait::until([&] { return position() && *position() != *from; }, 5000))
                << "from chapter " << from->first << " page " << from->second << ": " << where();
            EXPECT_LT(took.elapsed(), 1000) << where();
            ASSERT_EQ(*position(), next) << "from chapter " << from->first << " page " << from->second << " of " << pages << ": " << where();
            visited << QStringLiteral("%1.%2").arg(next.first).arg(next.second);
        }
        FAIL() << "no end: " << where();
    }

    QTemporaryDir work;
    QPointer<BookReaderContainer> container;
    QStringList visited;
};

void pagingGrab(QWidget *widget, const QString &name, int settleMs)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    TestWait::processEventsFor(settleMs);
    widget->grab().toImage().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}

// Sideways paging, for books of both directions, reopened at a saved page and after a switch
// from vertical reading: the page key answers at once (a restore used to hold it for 30 s) and
// goes through every screen page of every chapter (a right-to-left chapter used to end at its
// first page).
TEST_F(EpubPaging, ThePageKeyReachesEveryScreenPageAfterReopenAndAfterASwitch)
{
    ASSERT_TRUE(work.isValid());
    for (const bool rtl : {false, true}) {
        const QString book = writePagingBook(work.filePath(rtl ? QStringLiteral("hebrew.epub") : QStringLiteral("english.epub")), rtl);
        SCOPED_TRACE(rtl ? "right to left" : "left to right");

        // Reopened at the third screen page of chapter 2.
        open(book, BookReaderScrollDirection::horizontal);
        ASSERT_TRUE(showsChapter(1)) << where();
        center()->changePage(2);
        ASSERT_TRUE(showsChapter(2)) << where();
        ASSERT_TRUE(TestWait::until([&] { return pagesInChapter() > 4; })) << where();
        pressPageKey(onward());
        ASSERT_TRUE(TestWait::until([&] { return position() == std::pair(2, 2); })) << where();
        pressPageKey(onward());
        ASSERT_TRUE(TestWait::until([&] { return position() == std::pair(2, 3); })) << where();
        ASSERT_TRUE(TestWait::until([&] {
            const std::optional<QVariantMap> saved = container->bookReader()->savedPositionForCurrentBook();
            return saved && saved->value(QStringLiteral("pageNumber")).toInt() == 2
                && saved->value(QStringLiteral("pageOffsetX")).toDouble() == 2 * center()->currentReaderPage()->width();
        })) << where();
        if (rtl) {
            pagingGrab(container, QStringLiteral("epub-rtl-horizontal-day"), 300);
            container->bookReader()->setNightMode(true);
            pagingGrab(container, QStringLiteral("epub-rtl-horizontal-night"), 900);
            container->bookReader()->setNightMode(false);
        }
        open(book, BookReaderScrollDirection::horizontal);
        ASSERT_TRUE(TestWait::until([&] { return position() == std::pair(2, 3); }, 60000)) << where();
        visited.clear();
        pageToTheEnd();
        ASSERT_FALSE(visited.isEmpty());
        EXPECT_EQ(visited.first(), QStringLiteral("2.4"));
        EXPECT_TRUE(visited.contains(QStringLiteral("3.1")));

        // Read vertically, then switched: the same chapter, paged sideways from the switch on.
        open(book, BookReaderScrollDirection::vertical);
        ASSERT_TRUE(TestWait::until([&] { return position() && position()->first == 3; }, 60000)) << where();
        center()->changePage(1);
        ASSERT_TRUE(showsChapter(1)) << where();
        center()->setScrollDirection(BookReaderScrollDirection::horizontal);
        ASSERT_TRUE(TestWait::until([&] { return position() == std::pair(1, 1) && pagesInChapter() > 4; }, 60000)) << where();
        visited.clear();
        pageToTheEnd();
        EXPECT_EQ(visited.first(), QStringLiteral("1.2"));
        EXPECT_TRUE(visited.contains(QStringLiteral("2.1")));
        EXPECT_TRUE(visited.contains(QStringLiteral("3.1")));
    }
}

// A link to an anchor of another chapter opens that chapter at the anchor, not at its top.
TEST_F(EpubPaging, ALinkToAnotherChaptersAnchorLandsOnIt)
{
    ASSERT_TRUE(work.isValid());
    open(writePagingBook(work.filePath(QStringLiteral("links.epub")), false), BookReaderScrollDirection::vertical);
    ASSERT_TRUE(showsChapter(1)) << where();
    evaluate(QStringLiteral("document.getElementById('jump').click(), ''"));
    ASSERT_TRUE(showsChapter(3)) << where();
    const auto anchorTop = [&] { return evaluate(QStringLiteral("String(Math.round(document.getElementById('c3p20').getBoundingClientRect().top))")).toInt(); };
    EXPECT_TRUE(TestWait::until([&] { return view()->contentOffset().y() > 0 && std::abs(anchorTop()) < 5; }, 5000))
        << where() << " y " << view()->contentOffset().y() << " anchor at " << anchorTop();
}

// The paragraph at the top of the screen stays there through every text size, in the Debian
// live manual read downwards and in a book paged sideways of either direction.
TEST_F(EpubPaging, ThePassageAtTheTopStaysThroughEveryTextSize)
{
    ASSERT_TRUE(work.isValid());
    // What is at the top, as the reader sees it. Read downwards: the first block that reaches
    // into the screen, which stays the first. Paged sideways the columns flow anew: the words at
    // the top of the screen (noted in the page before the first change) stay on the screen.
    const QString topBlock = QStringLiteral(
        "(function () { if (getComputedStyle(document.documentElement).columnWidth !== 'auto') {"
        "  if (!window.noted) { var x = Math.round(window.innerWidth / 2);"
        "   for (var y = 1; y < window.innerHeight && !window.noted; y += 4) { var c = document.caretRangeFromPoint(x, y);"
        "    if (c && c.startContainer.nodeType === 3) { c.expand('word'); window.noted = c; } } }"
        "  if (!window.noted) return '';"
        "  var r = window.noted.getBoundingClientRect();"
        "  return r.right > 0 && r.left < window.innerWidth ? 'shown: ' + window.noted.toString() : 'gone: ' + window.noted.toString(); }"
        " var all = document.body.querySelectorAll('p,h1,h2,h3,h4,h5,h6,li,pre,blockquote,dt,dd,figure,table,img');"
        " for (var i = 0; i < all.length; i++) { var b = all[i].getBoundingClientRect();"
        "  if ((b.width > 0 || b.height > 0) && b.bottom > 0) return i + ': ' + all[i].textContent.slice(0, 40); }"
        " return ''; })()");
    const struct
    {
        QString book;
        BookReaderScrollDirection direction;
        int chapter;
        QString block;
    } cases[] = {
        {QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub"), BookReaderScrollDirection::vertical, 0, QStringLiteral("p")},
        {writePagingBook(work.filePath(QStringLiteral("sizes-ltr.epub")), false), BookReaderScrollDirection::horizontal, 2, QStringLiteral("#c2p12")},
        {writePagingBook(work.filePath(QStringLiteral("sizes-rtl.epub")), true), BookReaderScrollDirection::horizontal, 2, QStringLiteral("#c2p12")},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.book.toStdString());
        open(entry.book, entry.direction);
        ASSERT_TRUE(TestWait::until([&] { return position().has_value(); }, 60000)) << where();
        int chapter = entry.chapter;
        if (chapter == 0) {
            // The manual's first chapter longer than a few screens.
            const QList<Spine> &spine = container->book()->spine.spineReferences;
            for (int i = 1; i < spine.size() && !chapter; ++i)
                if (QFileInfo(*spine.at(i).resource->fullHref).size() > 20000)
                    chapter = i + 1;
        }
        ASSERT_GT(chapter, 0);
        center()->changePage(chapter);
        ASSERT_TRUE(showsChapter(chapter)) << where();
        TestWait::processEventsFor(500);
        // The eighth block of the chapter (or the paragraph named) at the top of the screen.
        const QString target = entry.block.startsWith(QLatin1Char('#')) ? QStringLiteral("document.querySelector('%1')").arg(entry.block)
                                                                         : QStringLiteral("document.body.querySelectorAll('p')[8]");
        evaluate(QStringLiteral("(function () { var e = %1; var r = e.getBoundingClientRect(); var w = window.innerWidth;"
                                " if (getComputedStyle(document.documentElement).columnWidth !== 'auto')"
                                "  window.scrollTo(Math.floor((r.left + window.scrollX) / w) * w, 0);"
                                " else window.scrollTo(0, r.top + window.scrollY); return ''; })()")
                     .arg(target));
        QString before;
        ASSERT_TRUE(TestWait::until([&] { return !(before = evaluate(topBlock)).isEmpty() && !before.startsWith(QStringLiteral("0:")); })) << where();
        for (const BookReaderFontSize size : {BookReaderFontSize::xs, BookReaderFontSize::s, BookReaderFontSize::m, BookReaderFontSize::l,
                                              BookReaderFontSize::xl, BookReaderFontSize::m}) {
            container->bookReader()->setCurrentFontSize(size);
            EXPECT_TRUE(TestWait::until([&] { return evaluate(topBlock) == before; }, 2000))
                << "size " << int(size) << ": " << evaluate(topBlock).toStdString() << " instead of " << before.toStdString();
        }
    }
}


