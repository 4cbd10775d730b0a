// The ePub reader reached as a crew member reaches it: the app as app/main.cpp builds it, signed
// in and synchronised by clicks against the fake operator server, the book opened from the
// documentation tab's library by a click. The operator's ePub is the book under test.
#include "EpubAudioFakes.h"
#include "EpubBrokenBooks.h"
#include "EpubSoundServer.h"
#include "EpubPagingBooks.h"
#include "EpubWindowInput.h"

#include "epub/audio/BookReaderAudioPlayer.h"
#include "epub/highlights/Highlight.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderFont.h"
#include "epub/reader/BookReaderUserDefaults.h"
#include "epub/screens/BookReaderFontsMenu.h"
#include "epub/screens/BookReaderPlayerMenu.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderPage.h"
#include "epub/screens/BookReaderWebView.h"
#include "platform/web/OVWebView.h"
#include "support/AssembledApp.h"
#include "support/TestScreens.h"
#include "support/WindowInput.h"
#include "ui/HADiscreteSlider.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVSnackbarView.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/SMSegment.h"
#include "ui/SMSegmentView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScopeGuard>
#include <QThread>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class EpubReaderRoad : public AssembledAppFixture
{
protected:
    // The operator publishes the book as its ePub document; the crew synchronises and opens it
    // from the library.
    BookReaderContainer *openOperatorsBook(const QString &epub, QSize windowSize = QSize(1280, 800))
    {
        // The operator's ePub is this book.
        replaceDemoContentFile(QStringLiteral("phrasebook.epub"), epub);
        publishDemoContent();
        if (!startApp(Generation::Second, windowSize))
            return nullptr;
        EXPECT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        EXPECT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
        return openBookByClicks();
    }
    // Documentation, the library's search for the book's title, the book; the reader once it
    // shows.
    BookReaderContainer *openBookByClicks()
    {
        if (!openDocumentByClicks(QStringLiteral("Radiotelephony"), QStringLiteral("Radiotelephony Phrasebook")))
            return nullptr;
        BookReaderContainer *reader = nullptr;
        EXPECT_TRUE(waitFor([&] { return (reader = findVisible<BookReaderContainer>()); }, 30000)) << visibleAlerts().join('\n').toStdString();
        return reader;
    }
    std::optional<std::pair<int, int>> position(BookReaderContainer *reader) const
    {
        BookReaderPage *page = reader->center()->currentReaderPage();
        if (!page || !page->isLoaded() || page->pageNumber != reader->center()->currentPageNumber())
            return std::nullopt;
        return std::pair<int, int>(int(reader->center()->currentPageNumber()), reader->center()->currentPageItemNumber());
    }
    // The current page's layout as the engine has it now (its document's size in its window's)
    // and as the reader knows it (the length the engine last told of, in the view's size). The
    // engine hears of a new size later than the widget and tells of the length it lays out at a
    // later frame still, the later on a loaded machine: until the two agree, a count taken from
    // the reader's length is that of an earlier layout (a window just shown lays its page out
    // small first).
    struct PageLayout
    {
        QString engine;
        QString known;
        bool settled() const { return !engine.isEmpty() && engine == known; }
        std::string seen() const { return "the engine laid out " + engine.toStdString() + ", the reader knows " + known.toStdString(); }
    };
    static PageLayout pageLayout(BookReaderContainer *reader)
    {
        BookReaderPage *page = reader->center()->currentReaderPage();
        BookReaderWebView *view = page ? page->readerWebView() : nullptr;
        if (!view)
            return {};
        const QSizeF size = view->contentSize();
        return {TestScreens::evaluateInPage(view->webView(), QStringLiteral("document.documentElement.scrollWidth + 'x' + document.documentElement.scrollHeight"
                                                                            " + ' in ' + window.innerWidth + 'x' + window.innerHeight"))
                    .toString(),
                QStringLiteral("%1x%2 in %3x%4").arg(qRound(size.width())).arg(qRound(size.height())).arg(view->width()).arg(view->height())};
    }
    // A key as the crew presses it, to the window: the reader's shortcuts, or the page with the
    // keyboard.
    static void pressKey(BookReaderContainer *reader, Qt::Key key) { WindowInput::key(reader, key, Qt::NoModifier, QString()); }

    void expectRefused(const QString &book, const QString &alert, const QString &grabName)
    {
        BookReaderContainer *reader = openOperatorsBook(book);
        ASSERT_TRUE(reader);
        ASSERT_TRUE(waitFor([&] { return reader->loadErrorAlert() != nullptr; }, 15000)) << visibleAlerts().join('\n').toStdString();
        EXPECT_TRUE(visibleAlerts().contains(alert)) << visibleAlerts().join('\n').toStdString();
        grab(grabName, visibleAlert());
        EXPECT_TRUE(clickAlertButton(QStringLiteral("OK")));
        EXPECT_TRUE(waitFor([&] { return !findVisible<BookReaderContainer>(); }));
    }

    // One of the reader's bar items (Audio, Font), in its bar or behind its "…" item, clicked
    // through the window.
    bool clickBarItemByClicks(BookReaderContainer *reader, const char *buttonName, const QString &rowText)
    {
        OVNavigationController *navigation = reader->center()->navigationController();
        if (!navigation)
            return false;
        // The bar shows its items once the reader has laid it out, later on a loaded machine.
        QWidget *button = nullptr;
        waitFor([&] {
            button = nullptr;
            for (const char *name : {buttonName, "groupButton"}) {
                if (!button)
                    if (auto *item = reader->center()->findChild<QAction *>(QString::fromLatin1(name)))
                        button = navigation->widgetForBarButtonItem(item);
            }
            return button && button->isVisible();
        }, 20000);
        EXPECT_TRUE(button && button->isVisible()) << "no " << rowText.toStdString() << " item in the reader's bar";
        if (!button || !button->isVisible())
            return false;
        EpubWindowInput::click(button);
        if (button->objectName() != QString::fromLatin1(buttonName)) {
            OVTableCell *row = nullptr;
            EXPECT_TRUE(waitFor([&] {
                OVPopoverMenuViewController *menu = findVisible<OVPopoverMenuViewController>();
                for (OVTableCell *cell : menu ? menu->menuTable()->visibleCells() : QList<OVTableCell *>())
                    if (cell->textLabel() && cell->textLabel()->text() == rowText)
                        row = cell;
                return row != nullptr;
            })) << "no " << rowText.toStdString() << " row in the menu";
            if (!row)
                return false;
            EpubWindowInput::click(row);
        }
        return true;
    }
    // The player menu, opened by clicks, once it shows.
    BookReaderPlayerMenu *openPlayerMenuByClicks(BookReaderContainer *reader)
    {
        if (!clickBarItemByClicks(reader, "audioButton", QStringLiteral("Audio")))
            return nullptr;
        BookReaderPlayerMenu *menu = nullptr;
        EXPECT_TRUE(waitFor([&] { return (menu = findVisible<BookReaderPlayerMenu>()) && menu->viewDidAppear(); }));
        return menu;
    }
    // The fonts menu, opened by clicks, once it shows.
    BookReaderFontsMenu *openFontsMenuByClicks(BookReaderContainer *reader)
    {
        if (!clickBarItemByClicks(reader, "fontButton", QStringLiteral("Font")))
            return nullptr;
        BookReaderFontsMenu *menu = nullptr;
        EXPECT_TRUE(waitFor([&] { return (menu = findVisible<BookReaderFontsMenu>()); }));
        return menu;
    }

    // Read downwards: the paragraph at the top. Sideways: the word at the top, noted once per
    // page load, and whether it is on the screen.
    static QString passageAtTopScript()
    {
        return QStringLiteral(
            "(function () { if (getComputedStyle(document.documentElement).columnWidth !== 'auto') {"
            "  if (!window.noted) { var x = Math.round(window.innerWidth / 2);"
            "   for (var y = 1; y < window.innerHeight && !window.noted; y += 4) { var c = document.caretRangeFromPoint(x, y);"
            "    if (c && c.startContainer.nodeType === 3) { c.expand('word'); if (c.toString().trim()) window.noted = c; } } }"
            "  if (!window.noted) return '';"
            "  var r = window.noted.getBoundingClientRect();"
            "  return (r.right > 0 && r.left < window.innerWidth ? 'shown: ' : 'gone: ') + window.noted.toString(); }"
            " var all = document.body.querySelectorAll('p,h1,h2,h3,h4,h5,h6,li,pre,blockquote,dt,dd,figure,table,img');"
            " for (var i = 0; i < all.length; i++) { var b = all[i].getBoundingClientRect();"
            "  if ((b.width > 0 || b.height > 0) && b.bottom > 0) return i + ': ' + all[i].textContent.slice(0, 40); }"
            " return ''; })()");
    }
    // The live manual's first chapter long enough to scroll, current and loaded.
    int openLongChapter(BookReaderContainer *reader)
    {
        const QList<Spine> &spine = reader->book()->spine.spineReferences;
        int chapter = 0;
        for (int i = 1; i < spine.size() && !chapter; ++i)
            if (QFileInfo(*spine.at(i).resource->fullHref).size() > 20000)
                chapter = i + 1;
        EXPECT_GT(chapter, 0);
        reader->center()->changePage(chapter);
        EXPECT_TRUE(waitFor([&] { return position(reader) && position(reader)->first == chapter; }, 30000));
        return chapter;
    }

    // Paged sideways, screens on with the Right key from where the switch put the chapter, once
    // its place has been restored, and back with Left from its last screen (Right there would
    // open the next chapter). Each press is waited for until the page shows the screen it
    // steps to and the reader has heard so: the engine tells of a move at a later frame, and
    // the late report of the press before must not pass for this one's.
    void pageOnSideways(BookReaderContainer *reader, int chapter, int presses)
    {
        const auto evaluate = [&](const QString &script) {
            return TestScreens::evaluateInPage(reader->center()->currentReaderPage()->readerWebView()->webView(), script).toString();
        };
        ASSERT_TRUE(waitFor([&] { return !reader->center()->isRestoringPosition(); }, 30000));
        for (int press = 0; press < presses; ++press) {
            const QStringList place = evaluate(QStringLiteral("window.scrollX + ',' + document.documentElement.scrollWidth + ',' + window.innerWidth")).split(u',');
            ASSERT_EQ(place.size(), 3);
            const qreal screen = place[2].toDouble();
            ASSERT_GT(screen, 0);
            const qreal from = std::round(place[0].toDouble() / screen) * screen;
            const qreal length = place[1].toDouble();
            const bool on = from + screen < length;
            const qreal to = on ? qMin(from + screen, length - screen) : from - screen;
            ASSERT_GE(to, 0) << "a chapter of a single screen";
            EpubWindowInput::key(reader, on ? Qt::Key_Right : Qt::Key_Left);
            ASSERT_TRUE(waitFor([&] {
                return position(reader) && position(reader)->first == chapter && std::abs(evaluate(QStringLiteral("String(window.scrollX)")).toDouble() - to) < 1
                    && std::abs(reader->center()->currentReaderPage()->readerWebView()->contentOffset().x() - to) < 1;
            }, 20000)) << "press " << press << ": at " << evaluate(QStringLiteral("String(window.scrollX)")).toStdString() << " instead of " << to;
        }
    }
    // A book paged sideways after a switch and after a reopen: its first page whole, the pages
    // left counted down to none on its last page.
    void expectWholePagesAndPagesLeft(PagingScript script, BookReaderScrollDirection layout);

    QTemporaryDir work;
};

// A narrated book of five chapters, each opening with a heading the narration does not read,
// each overlay of another shape: flat; a nested "seq" last; a paragraph narrated in two clips
// (the same target twice) and two more after it; a nested "seq" in the middle with a loose
// "text" after it; a "seq" holding only a "seq". Every clip is a second of the fixture's Ogg
// file (the repeated target's two, one after the other). The ids in reading order, by chapter.
const QList<QStringList> &narratedBookClips()
{
    static const QList<QStringList> clips{{"a1", "a2", "a3"}, {"b1", "b2", "b3"}, {"c1", "c2", "c3", "c4"}, {"d1", "d2", "d4"}, {"e1", "e2", "e3"}};
    return clips;
}
constexpr int narratedBookChapters = 5;

QString writeNarratedBook(const QString &path)
{
    const auto par = [](const QByteArray &chapter, const QByteArray &id, int second) {
        return "<par id=\"p" + id + QByteArray::number(second) + "\"><text src=\"" + chapter + ".xhtml#" + id
               + "\"/><audio src=\"audio/clips.ogg\" clipBegin=\"" + QByteArray::number(second) + "s\" clipEnd=\""
               + QByteArray::number(second + 1) + "s\"/></par>";
    };
    const QByteArray overlays[] = {
        par("n1", "a1", 0) + par("n1", "a2", 1) + par("n1", "a3", 2),
        par("n2", "b1", 0) + "<seq>" + par("n2", "b2", 1) + par("n2", "b3", 2) + "</seq>",
        par("n3", "c1", 0) + par("n3", "c2", 1) + par("n3", "c2", 2) + par("n3", "c3", 3) + par("n3", "c4", 0),
        par("n4", "d1", 0) + "<seq>" + par("n4", "d2", 1) + "</seq><text src=\"n4.xhtml#d3\"/>" + par("n4", "d4", 3),
        "<seq><seq>" + par("n5", "e1", 0) + par("n5", "e2", 1) + "</seq></seq>" + par("n5", "e3", 2),
    };
    QFile ogg(TestPaths::sourceRoot() + QStringLiteral("/tests/epub/audiobook/OEBPS/audio/ch1.ogg"));
    EXPECT_TRUE(ogg.open(QIODevice::ReadOnly));
    QList<FixtureBuilders::ZipEntry> entries{FixtureBuilders::ZipEntry::file("mimetype", "application/epub+zip"),
                                             FixtureBuilders::ZipEntry::file("META-INF/container.xml", R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>)"),
                                             FixtureBuilders::ZipEntry::file("OEBPS/audio/clips.ogg", ogg.readAll())};
    QByteArray manifest = "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>";
    QByteArray spine;
    QByteArray contents;
    for (int chapter = 1; chapter <= narratedBookChapters; ++chapter) {
        const QByteArray n = "n" + QByteArray::number(chapter);
        contents += "<li><a href=\"" + n + ".xhtml\">Chapter " + QByteArray::number(chapter) + "</a></li>";
        manifest += "<item id=\"" + n + "\" href=\"" + n + ".xhtml\" media-type=\"application/xhtml+xml\" media-overlay=\"" + n
                    + "o\"/><item id=\"" + n + "o\" href=\"" + n + ".smil\" media-type=\"application/smil+xml\"/>";
        spine += "<itemref idref=\"" + n + "\"/>";
        QByteArray body = "<h1 id=\"" + n + "top\">Chapter " + QByteArray::number(chapter) + "</h1>";
        const QString letter = QString(QChar(u'a' + chapter - 1));
        for (int sentence = 1; sentence <= 4; ++sentence)
            body += "<p><span id=\"" + letter.toUtf8() + QByteArray::number(sentence) + "\">Sentence " + QByteArray::number(sentence)
                    + " of chapter " + QByteArray::number(chapter) + ".</span></p>";
        entries << FixtureBuilders::ZipEntry::file("OEBPS/" + n + ".xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" + n
                                                                                + "</title></head><body>" + body + "</body></html>")
                << FixtureBuilders::ZipEntry::file("OEBPS/" + n + ".smil",
                                                   "<smil xmlns=\"http://www.w3.org/ns/SMIL\" version=\"3.0\"><body><seq epub:textref=\"" + n
                                                       + ".xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">" + overlays[chapter - 1]
                                                       + "</seq></body></smil>");
    }
    manifest += "<item id=\"ogg\" href=\"audio/clips.ogg\" media-type=\"audio/ogg\"/>";
    entries << FixtureBuilders::ZipEntry::file("OEBPS/nav.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
                                                                  "<head><title>Contents</title></head><body><nav epub:type=\"toc\"><ol>"
                                                                      + contents + "</ol></nav></body></html>");
    entries << FixtureBuilders::ZipEntry::file("OEBPS/content.opf", R"(<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="uid">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Narrated</dc:title><dc:identifier id="uid">n</dc:identifier><dc:language>en</dc:language></metadata><manifest>)"
                                                                    + manifest + "</manifest><spine>" + spine + "</spine></package>");
    EXPECT_TRUE(FixtureBuilders::writeZip(path, entries));
    return path;
}

}

// A right-to-left book from the operator, paged sideways: Left, the way its pages go on, goes
// through every screen page of the first chapter, right to left, each within a second, then into
// the next.
TEST_F(EpubReaderRoad, ARightToLeftBookFromTheOperatorPagesThroughEveryScreenPage)
{
    ASSERT_TRUE(work.isValid());
    BookReaderContainer *reader = openOperatorsBook(writePagingBook(work.filePath(QStringLiteral("hebrew.epub")), true));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitFor([&] { return position(reader) == std::pair(1, 1); }, 60000));
    // The direction the fonts menu switches to.
    reader->bookReader()->setCurrentScrollDirection(int(BookReaderScrollDirection::horizontal));
    BookReaderWebView *view = nullptr;
    // Its length known to the reader as the engine lays it out at the reader's size.
    PageLayout layout;
    ASSERT_TRUE(waitFor([&] {
        view = reader->center()->currentReaderPage() ? reader->center()->currentReaderPage()->readerWebView() : nullptr;
        if (!view || !view->isMirrored() || position(reader) != std::pair(1, 1))
            return false;
        layout = pageLayout(reader);
        return layout.settled() && view->contentSize().width() > 2 * reader->center()->width();
    }, 30000)) << (view ? view->contentSize().width() : -1) << " of " << reader->center()->width() << " mirrored " << (view && view->isMirrored()) << ", "
               << layout.seen();
    const int pages = int(std::ceil(view->contentSize().width() / reader->center()->currentReaderPage()->width()));
    for (int page = 2; page <= pages + 1; ++page) {
        const std::pair<int, int> next = page <= pages ? std::pair(1, page) : std::pair(2, 1);
        QElapsedTimer took;
        took.start();
        pressKey(reader, Qt::Key_Left);
        ASSERT_TRUE(waitFor([&] { return position(reader) == next; }, 20000)) << "to page " << page << " of " << pages;
        EXPECT_LT(took.elapsed(), 1000) << "to page " << page;
        if (page == 2) {
            useTheme(true);
            grab(QStringLiteral("epub-road-rtl-page-day"));
            useTheme(false);
            reader->bookReader()->setNightMode(true);
            waitFor([] { return false; }, 800);
            grab(QStringLiteral("epub-road-rtl-page-night"));
            reader->bookReader()->setNightMode(false);
            useTheme(true);
        }
    }
    // Two pages on in chapter 2, then the app quits; started again, the book opens there and
    // the page key answers at once.
    for (const int page : {2, 3}) {
        pressKey(reader, Qt::Key_Left);
        ASSERT_TRUE(waitFor([&] { return position(reader) == std::pair(2, page); }, 20000))
            << (position(reader) ? position(reader)->first : -1) << "." << (position(reader) ? position(reader)->second : -1) << " focus "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " x "
            << reader->center()->currentReaderPage()->readerWebView()->contentOffset().x() << " of "
            << reader->center()->currentReaderPage()->readerWebView()->contentSize().width();
    }
    ASSERT_TRUE(waitFor([&] {
        const std::optional<QVariantMap> saved = reader->bookReader()->savedPositionForCurrentBook();
        return saved && saved->value(QStringLiteral("pageNumber")).toInt() == 2;
    }));
    ASSERT_TRUE(restartApp());
    reader = openBookByClicks();
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitFor([&] { return position(reader) == std::pair(2, 3); }, 60000))
        << (position(reader) ? position(reader)->first : -1) << "." << (position(reader) ? position(reader)->second : -1);
    QElapsedTimer took;
    took.start();
    pressKey(reader, Qt::Key_Left);
    ASSERT_TRUE(waitFor([&] { return position(reader) == std::pair(2, 4); }, 20000));
    EXPECT_LT(took.elapsed(), 1000);
}

// A book with a missing chapter shows why in the chapter's page; an empty one is refused with
// the alert of unreadable books.
TEST_F(EpubReaderRoad, ABrokenBookFromTheOperatorSaysWhatFails)
{
    ASSERT_TRUE(work.isValid());
    const QString path = work.filePath(QStringLiteral("missing.epub"));
    ASSERT_TRUE(FixtureBuilders::writeZip(path, brokenBookEntries(brokenPackage({{"c1", "gone.xhtml"}}), {})));
    BookReaderContainer *reader = openOperatorsBook(path);
    ASSERT_TRUE(reader);
    BookReaderPage *page = nullptr;
    ASSERT_TRUE(waitFor([&] { return (page = reader->center()->currentReaderPage()) && page->isLoaded(); }, 60000));
    EXPECT_EQ(TestScreens::evaluateInPage(page->readerWebView()->webView(), QStringLiteral("document.body.innerText")).toString().trimmed(),
              QStringLiteral("This chapter is missing from the book and cannot be shown.\n\ngone.xhtml"));
    EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();
    grab(QStringLiteral("epub-road-missing-chapter"));

    // The message is no text of the book: a drag over it through the window selects nothing and
    // brings no menu, and a highlight asked for there stores nothing.
    const auto evaluate = [&](const QString &script) { return TestScreens::evaluateInPage(page->readerWebView()->webView(), script).toString(); };
    const QStringList line = evaluate(QStringLiteral("var b = document.querySelector('h2').getBoundingClientRect();"
                                                     "document.addEventListener('mouseup', function () { window.released = true; }, true);"
                                                     "[Math.round(b.left + 2), Math.round(b.right - 2), Math.round(b.top + b.height / 2)].join(',')"))
                                 .split(u',');
    ASSERT_EQ(line.size(), 3);
    WindowInput::drag(page, QPointF(line[0].toInt(), line[2].toInt()), QPointF(line[1].toInt(), line[2].toInt()));
    ASSERT_TRUE(waitFor([&] { return evaluate(QStringLiteral("String(!!window.released)")) == QStringLiteral("true"); }));
    EXPECT_EQ(evaluate(QStringLiteral("getSelectedText()")), QString());
    EXPECT_FALSE(page->readerWebView()->visibleMenu());
    evaluate(QStringLiteral("(function () { var r = document.createRange(); r.selectNodeContents(document.querySelector('h2'));"
                            " getSelection().removeAllRanges(); getSelection().addRange(r); return ''; })()"));
    page->readerWebView()->highlight();
    // The page answers in order: once this comes back, the highlight's answer came before it.
    EXPECT_EQ(evaluate(QStringLiteral("'answered'")), QStringLiteral("answered"));
    EXPECT_TRUE(Highlight::allByBookId(*reader->readerConfig(), QFileInfo(*reader->book()->name).completeBaseName()).isEmpty());
    EXPECT_EQ(evaluate(QStringLiteral("String(document.querySelectorAll('highlight').length)")), QStringLiteral("0"));
}

// Books the reader cannot open at all get the alert of unreadable books, within a second of
// the click, and OK closes the reader: one with an empty spine, and one of about a megabyte that
// would unpack to a gigabyte.
TEST_F(EpubReaderRoad, AnEmptyBookFromTheOperatorIsRefusedWithTheAlert)
{
    ASSERT_TRUE(work.isValid());
    const QString empty = work.filePath(QStringLiteral("empty.epub"));
    ASSERT_TRUE(FixtureBuilders::writeZip(empty, brokenBookEntries(brokenPackage({}), {})));
    expectRefused(empty, QStringLiteral("Error: The book has no chapters to show."), QStringLiteral("epub-road-empty-book-alert"));
}

TEST_F(EpubReaderRoad, AnOversizedBookFromTheOperatorIsRefusedWithTheAlert)
{
    ASSERT_TRUE(work.isValid());
    const QString gigabyte = work.filePath(QStringLiteral("gigabyte.epub"));
    ASSERT_TRUE(writeGigabyteBook(gigabyte));
    expectRefused(gigabyte, QStringLiteral("Error: The book would unpack to more than 50 MB, far more than a book of its size holds; it is not opened."),
                  QStringLiteral("epub-road-oversized-book-alert"));
}

// The operator's narrated book read aloud from the player menu, on the system's own audio parts,
// as a second process of this program: with no audio output the crew is told, nothing plays and
// nothing stays marked; on a null output the marks advance from the first clip.
TEST_F(EpubReaderRoad, NarrationFromTheOperatorWithoutAnAudioOutputAndOnANullOutput)
{
    const QString inner = qEnvironmentVariable("ORVANTA_SOUND_INNER");
    if (inner.isEmpty()) {
        epubRunInSoundModes(QStringLiteral("EpubReaderRoad.NarrationFromTheOperatorWithoutAnAudioOutputAndOnANullOutput"));
        return;
    }
    ASSERT_TRUE(work.isValid());
    // The first two paragraphs are each narrated in four clips (a paragraph not split into
    // sentences), so that the chapter is still being read when the crew presses Pause.
    QList<std::pair<QByteArray, QByteArray>> longer;
    for (const auto &[id, clip] : {std::pair<QByteArray, QByteArray>("c1s1", R"(clipBegin="0:00:00.000" clipEnd="0:00:01.500")"),
                                   std::pair<QByteArray, QByteArray>("c1s2", R"(clipBegin="00:01.500" clipEnd="3.1s")")}) {
        const QByteArray par = "<audio src=\"audio/ch1.ogg\" " + clip + "/>\n      </par>";
        QByteArray again = par;
        for (int i = 1; i <= 3; ++i)
            again += "\n      <par id=\"" + id + "_again" + QByteArray::number(i) + "\">\n        <text src=\"ch1.xhtml#" + id + "\"/>\n        " + par;
        longer.append({par, again});
    }
    const QString book = epubAudioFixtureZip(work.path(), longer);
    ASSERT_FALSE(book.isEmpty());
    BookReaderContainer *reader = openOperatorsBook(book);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitFor([&] { return position(reader) && reader->audioPlayer(); }, 60000));
    const auto evaluate = [&](const QString &script) {
        return TestScreens::evaluateInPage(reader->center()->currentReaderPage()->readerWebView()->webView(), script).toString();
    };
    const auto marked = [&] { return evaluate(QStringLiteral("(document.querySelector('.epub-media-overlay-playing') || {}).id || ''")); };
    // Every passage the chapter's page marks, in order, noted by the page as it is marked: a look
    // at the page now and then misses a clip that passed in between on a loaded machine.
    evaluate(QStringLiteral("(function () { window.marksSeen = []; new MutationObserver(function () {"
                            " var mark = document.querySelector('.epub-media-overlay-playing');"
                            " if (mark && mark.id && window.marksSeen[window.marksSeen.length - 1] !== mark.id) { window.marksSeen.push(mark.id); } })"
                            ".observe(document.body, {subtree: true, attributes: true, attributeFilter: ['class']}); return ''; })()"));
    const auto marksSeen = [&] { return evaluate(QStringLiteral("window.marksSeen ? window.marksSeen.join(' ') : 'the chapter left'")); };
    reader->center()->presentPlayerMenu();
    BookReaderPlayerMenu *menu = nullptr;
    ASSERT_TRUE(waitFor([&] { return (menu = findVisible<BookReaderPlayerMenu>()); }));
    click(menu->playPauseButton());
    if (inner == QStringLiteral("null")) {
        QString seen;
        ASSERT_TRUE(waitFor([&] { return (seen = marksSeen()).split(u' ').contains(QStringLiteral("c1s2")); }, 30000))
            << "marked " << seen.toStdString() << "; playing " << reader->audioPlayer()->playing << ", button checked " << menu->playPauseButton()->isChecked()
            << ", at " << reader->audioPlayer()->currentFragment.value_or("-").toStdString() << ", alerts " << visibleAlerts().join('\n').toStdString();
        EXPECT_EQ(seen.toStdString(), "c1s1 c1s2");
        EXPECT_TRUE(reader->audioPlayer()->playing);
        EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();
        click(menu->playPauseButton());
        EXPECT_FALSE(reader->audioPlayer()->playing);
    } else {
        ASSERT_TRUE(waitFor([&] { return reader->audioErrorAlert() != nullptr; }, 30000));
        EXPECT_TRUE(visibleAlerts().contains(QStringLiteral("Reading aloud: The narration cannot be played. There is no audio output to play on.")))
            << visibleAlerts().join('\n').toStdString();
        EXPECT_FALSE(reader->audioPlayer()->playing);
        EXPECT_TRUE(waitFor([&] { return marked().isEmpty(); })) << marked().toStdString();
        EXPECT_FALSE(menu->playPauseButton()->isChecked());
        grab(QStringLiteral("epub-road-no-audio-output-alert"), visibleAlert());
        EXPECT_TRUE(clickAlertButton(QStringLiteral("OK")));
    }
}

// A book without narration read aloud from the player menu, reached by clicks, on a speech
// engine that refuses the sentence without a word: the crew is told in the reader's own words,
// reading aloud stops and nothing stays marked.
TEST_F(EpubReaderRoad, AFailingSpeechEngineIsAnsweredByItsMessage)
{
    ASSERT_TRUE(work.isValid());
    EpubFakeSpeechEngine::Shared speech;
    speech.broken = true;
    speech.failure.clear();
    OVSpeechSynthesizer::setMaker([&speech] { return std::make_unique<EpubFakeSpeechEngine>(&speech); });
    // The engine lives as long as the app and tells `speech` when it goes: the app quits while
    // `speech` is still there.
    const auto restore = qScopeGuard([this] {
        quitApp();
        OVSpeechSynthesizer::setMaker({});
    });
    BookReaderContainer *reader = openOperatorsBook(writePagingBook(work.filePath(QStringLiteral("spoken.epub")), false));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitFor([&] { return position(reader) == std::pair(1, 1) && reader->audioPlayer(); }, 60000));
    BookReaderPlayerMenu *menu = openPlayerMenuByClicks(reader);
    ASSERT_TRUE(menu);
    EpubWindowInput::click(menu->playPauseButton());
    ASSERT_TRUE(waitFor([&] { return reader->audioErrorAlert() != nullptr; }, 30000))
        << "engine made " << (speech.engine != nullptr) << ", playing " << reader->audioPlayer()->playing << ", button "
        << menu->playPauseButton()->isChecked() << ", alerts " << visibleAlerts().join('\n').toStdString();
    EXPECT_TRUE(visibleAlerts().contains(QStringLiteral("Reading aloud: The book cannot be read aloud. The speech engine failed.")))
        << visibleAlerts().join('\n').toStdString();
    EXPECT_FALSE(reader->audioPlayer()->playing);
    EXPECT_TRUE(waitFor([&] {
        return TestScreens::evaluateInPage(reader->center()->currentReaderPage()->readerWebView()->webView(),
                                           QStringLiteral("String(document.querySelectorAll('.epub-media-overlay-playing').length)"))
            == QStringLiteral("0");
    }));
    EXPECT_TRUE(clickAlertButton(QStringLiteral("OK")));
}

// The Debian live manual from the operator: the passage at the top of the screen stays there
// while the crew tries every text size in the fonts menu, read downwards (the same paragraph at
// the top) and paged sideways (the words at the top still on the screen).
TEST_F(EpubReaderRoad, TheLiveManualKeepsItsTopPassageThroughEveryTextSizeOfTheFontsMenu)
{
    BookReaderContainer *reader = openOperatorsBook(QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub"));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitFor([&] { return position(reader).has_value(); }, 60000));
    const int chapter = openLongChapter(reader);
    ASSERT_GT(chapter, 0);
    const auto evaluate = [&](const QString &script) {
        return TestScreens::evaluateInPage(reader->center()->currentReaderPage()->readerWebView()->webView(), script).toString();
    };
    const QString top = passageAtTopScript();
    for (const bool sideways : {false, true}) {
        SCOPED_TRACE(sideways ? "paged sideways" : "read downwards");
        if (sideways) {
            reader->bookReader()->setCurrentScrollDirection(int(BookReaderScrollDirection::horizontal));
            ASSERT_TRUE(waitFor([&] {
                return position(reader) && position(reader)->first == chapter
                    && evaluate(QStringLiteral("getComputedStyle(document.documentElement).columnWidth")) != QStringLiteral("auto");
            }, 30000));
            pageOnSideways(reader, chapter, 3);
            if (HasFatalFailure())
                return;
        } else {
            evaluate(QStringLiteral("(document.body.querySelectorAll('p')[8].scrollIntoView(), '')"));
        }
        QString before;
        ASSERT_TRUE(waitFor([&] { return !(before = evaluate(top)).isEmpty() && !before.startsWith(QStringLiteral("0:")); }));
        // The menu opens over the chapter as it is: on a reader whose layout was never chosen it
        // stores reading downwards, and a chapter loaded again for that would come later (the
        // later on a busy machine) in the size and at the share of the chapter of the menu's
        // opening.
        const int loads = reader->center()->currentReaderPage()->loadGeneration();
        BookReaderFontsMenu *menu = openFontsMenuByClicks(reader);
        ASSERT_TRUE(menu);
        EXPECT_EQ(reader->center()->currentReaderPage()->loadGeneration(), loads) << "the chapter loaded again";
        HADiscreteSlider *slider = menu->fontSizeSlider();
        ASSERT_EQ(slider->ticksAbscisses().size(), 5);
        // The synchronisation's snackbar takes the presses where it lies, over the slider's middle:
        // the crew member waits it away.
        ASSERT_TRUE(waitFor([] { return !findVisible<OVSnackbarView>(); }, 20000));
        const auto shownSize = [&] { return evaluate(QStringLiteral("document.documentElement.className")); };
        for (const int tick : {0, 1, 2, 3, 4, 2}) {
            clickAt(slider, slider->ticksAbscisses()[tick].toPoint());
            EXPECT_EQ(int(reader->bookReader()->currentFontSize()), tick);
            const QString size = BookReaderFonts::cssClass(BookReaderFontSize(tick));
            // The size shows, the reader knows the layout the engine has made of it, and the
            // passage is at the top: on a loaded machine each comes later, however much.
            QString shown;
            EXPECT_TRUE(waitFor([&] {
                return shownSize().split(u' ').contains(size) && pageLayout(reader).settled() && (shown = evaluate(top)) == before;
            }, 30000)) << "size " << tick << ": " << shown.toStdString() << " instead of " << before.toStdString() << " at x "
                       << evaluate(QStringLiteral("window.scrollX + ' y ' + window.scrollY")).toStdString() << ", the page's classes "
                       << shownSize().toStdString() << ", " << pageLayout(reader).seen() << ", restoring " << reader->center()->isRestoringPosition();
        }
        clickAt(menu, QPoint(200, 100));
        ASSERT_TRUE(waitFor([&] { return !findVisible<BookReaderFontsMenu>(); }));
        // The offscreen platform takes the window's activation away while the menu shows (a
        // display keeps it, and the page its keyboard): the window is the crew's again.
        if (!QGuiApplication::focusWindow())
            EpubWindowInput::windowOf(reader)->requestActivate();
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() != nullptr; }));
    }
}

// Paged sideways in the fonts menu and, before the chapter has come in that layout, a text size
// chosen: the chapter shows that size once it has come (its load began with the size before).
TEST_F(EpubReaderRoad, ATextSizeChosenWhileTheChapterLoadsForANewLayoutIsTheOneItShows)
{
    ASSERT_TRUE(work.isValid());
    BookReaderContainer *reader = openOperatorsBook(writePagingBook(work.filePath(QStringLiteral("sizes.epub")), false));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitFor([&] { return position(reader) == std::pair(1, 1); }, 60000));
    BookReaderFontsMenu *menu = openFontsMenuByClicks(reader);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->layoutControl());
    const int loads = reader->center()->currentReaderPage()->loadGeneration();
    SMSegment *sideways = menu->layoutControl()->segments().at(1);
    clickAt(sideways, sideways->rect().center());
    ASSERT_EQ(reader->bookReader()->currentScrollDirection(), int(BookReaderScrollDirection::horizontal));
    // The chapter is on its way in the new layout.
    ASSERT_NE(reader->center()->currentReaderPage()->loadGeneration(), loads);
    HADiscreteSlider *slider = menu->fontSizeSlider();
    clickAt(slider, slider->ticksAbscisses()[4].toPoint());
    ASSERT_EQ(reader->bookReader()->currentFontSize(), BookReaderFontSize::xl);
    const auto evaluate = [&](const QString &script) {
        return TestScreens::evaluateInPage(reader->center()->currentReaderPage()->readerWebView()->webView(), script).toString();
    };
    QString shown;
    EXPECT_TRUE(waitFor([&] {
        if (!position(reader) || evaluate(QStringLiteral("getComputedStyle(document.documentElement).columnWidth")) == QStringLiteral("auto"))
            return false;
        shown = evaluate(QStringLiteral("document.documentElement.className"));
        return shown.split(u' ').contains(QStringLiteral("textSizeFive"));
    }, 30000)) << "the page's classes " << shown.toStdString();
}

// A link in the operator's book to a paragraph of another chapter opens that chapter at the
// paragraph.
TEST_F(EpubReaderRoad, ALinkToAnotherChaptersParagraphLandsOnIt)
{
    ASSERT_TRUE(work.isValid());
    BookReaderContainer *reader = openOperatorsBook(writePagingBook(work.filePath(QStringLiteral("links.epub")), false));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitFor([&] { return position(reader) == std::pair(1, 1); }, 60000));
    const auto evaluate = [&](const QString &script) {
        return TestScreens::evaluateInPage(reader->center()->currentReaderPage()->readerWebView()->webView(), script).toString();
    };
    evaluate(QStringLiteral("document.getElementById('jump').click(), ''"));
    ASSERT_TRUE(waitFor([&] { return position(reader) && position(reader)->first == 3; }, 30000));
    const auto anchorTop = [&] { return evaluate(QStringLiteral("String(Math.round(document.getElementById('c3p20').getBoundingClientRect().top))")).toInt(); };
    EXPECT_TRUE(waitFor([&] { return std::abs(anchorTop()) < 5; }, 20000)) << "the paragraph at " << anchorTop();
}

// Play from the player menu, reached by clicks, on a book whose chapters open with a heading the
// narration does not read: every clip of every chapter is marked in the page, in order, whatever
// shape its overlay has, each chapter's before the next's, and after the book's last clip
// nothing stays marked. The last chapter's page comes later than its first clip would end (the
// main thread held as a slow layout holds it): that clip is marked all the same, while it is
// heard. On a null output of a sound server of the test's own.
TEST_F(EpubReaderRoad, PlayFromTheMenuMarksEveryClipOfEveryOverlayInOrder)
{
    if (qEnvironmentVariable("ORVANTA_SOUND_INNER").isEmpty()) {
        epubRunInSoundModes(QStringLiteral("EpubReaderRoad.PlayFromTheMenuMarksEveryClipOfEveryOverlayInOrder"), {QStringLiteral("null")});
        return;
    }
    ASSERT_TRUE(work.isValid());
    BookReaderContainer *reader = openOperatorsBook(writeNarratedBook(work.filePath(QStringLiteral("narrated.epub"))));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitFor([&] { return position(reader) == std::pair(1, 1) && reader->audioPlayer(); }, 60000));
    // What the page marks (each chapter has ids of its own); nothing while no page shows.
    const auto marked = [&]() -> QString {
        BookReaderPage *page = reader->center()->currentReaderPage();
        if (!page || !page->isLoaded())
            return {};
        const QString id = TestScreens::evaluateInPage(page->readerWebView()->webView(),
                                                       QStringLiteral("(document.querySelector('.epub-media-overlay-playing') || {}).id || ''"))
                               .toString();
        return id;
    };
    QStringList expected;
    for (const QStringList &chapter : narratedBookClips())
        expected += chapter;
    bool held = false;
    QObject::connect(reader->center(), &BookReaderCenter::currentPageChanged, reader, [&held](int number) {
        if (number != narratedBookChapters || std::exchange(held, true))
            return;
        QThread::msleep(1500);
    });
    BookReaderPlayerMenu *menu = openPlayerMenuByClicks(reader);
    ASSERT_TRUE(menu);
    EpubWindowInput::click(menu->playPauseButton());
    ASSERT_TRUE(waitFor([&] { return reader->audioPlayer()->playing; })) << "Play did not start the narration";
    QStringList seen;
    ASSERT_TRUE(waitFor([&] {
        const QString now = marked();
        if (!now.isEmpty() && (seen.isEmpty() || seen.last() != now))
            seen << now;
        return seen.size() >= expected.size() || (!reader->audioPlayer()->playing && !seen.isEmpty());
    }, 120000)) << seen.join(u' ').toStdString() << "; playing " << reader->audioPlayer()->playing << ", button checked "
                << menu->playPauseButton()->isChecked() << ", alerts " << visibleAlerts().join('\n').toStdString() << ", at " << reader->audioPlayer()->currentHref.value_or("-").toStdString()
                << reader->audioPlayer()->currentFragment.value_or("-").toStdString() << " chapter " << reader->center()->currentPageNumber();
    EXPECT_EQ(seen.join(u' ').toStdString(), expected.join(u' ').toStdString());
    EXPECT_TRUE(waitFor([&] { return !reader->audioPlayer()->playing; }, 10000));
    EXPECT_TRUE(waitFor([&] { return marked().isEmpty(); }, 20000)) << "still marked after the last clip: " << marked().toStdString();
    EXPECT_TRUE(held);
    EXPECT_EQ(reader->center()->currentPageNumber(), narratedBookChapters);
    EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();
}

// The live manual from the operator, read downwards and paged sideways: the window's height
// changes both ways (as a rotation does) and the bars slide out and in; the passage at the top
// of the screen stays there through every change, and the book opens there again.
TEST_F(EpubReaderRoad, TheLiveManualKeepsItsTopPassageThroughHeightChangesAndAReopen)
{
    BookReaderContainer *reader = openOperatorsBook(QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub"), QSize(1600, 1000));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitFor([&] { return position(reader).has_value(); }, 60000));
    const int chapter = openLongChapter(reader);
    ASSERT_GT(chapter, 0);
    const auto evaluate = [&](const QString &script) {
        return TestScreens::evaluateInPage(reader->center()->currentReaderPage()->readerWebView()->webView(), script).toString();
    };
    const QString top = passageAtTopScript();
    for (const bool sideways : {false, true}) {
        SCOPED_TRACE(sideways ? "paged sideways" : "read downwards");
        if (sideways) {
            reader->bookReader()->setCurrentScrollDirection(int(BookReaderScrollDirection::horizontal));
            ASSERT_TRUE(waitFor([&] {
                return position(reader) && position(reader)->first == chapter
                    && evaluate(QStringLiteral("getComputedStyle(document.documentElement).columnWidth")) != QStringLiteral("auto");
            }, 30000));
            pageOnSideways(reader, chapter, 3);
            if (HasFatalFailure())
                return;
        } else {
            evaluate(QStringLiteral("(document.body.querySelectorAll('p')[8].scrollIntoView(), '')"));
        }
        QString before;
        ASSERT_TRUE(waitFor([&] { return !(before = evaluate(top)).isEmpty() && !before.startsWith(QStringLiteral("0:")); }));
        // The reader has heard where the page is.
        ASSERT_TRUE(waitFor([&] {
            const QPointF offset = reader->center()->currentReaderPage()->readerWebView()->contentOffset();
            return (sideways ? offset.x() : offset.y()) > 0;
        }));
        const auto stays = [&](const char *step) {
            EXPECT_TRUE(waitFor([&] { return position(reader) && position(reader)->first == chapter && evaluate(top) == before; }, 10000))
                << step << ": " << evaluate(top).toStdString() << " instead of " << before.toStdString() << " ("
                << evaluate(QStringLiteral("(function () { var r = window.noted ? window.noted.getBoundingClientRect() : {left: -1};"
                                           " return 'x ' + window.scrollX + ' y ' + window.scrollY + ' of ' + document.documentElement.scrollWidth + 'x'"
                                           " + document.documentElement.scrollHeight + ' in ' + window.innerWidth + 'x' + window.innerHeight"
                                           " + ', word at ' + Math.round(r.left) + ',' + Math.round(r.top); })()"))
                       .toStdString()
                << ")";
        };
        window()->resize(1600, 700);
        stays("1600x700");
        window()->resize(1600, 1000);
        stays("back to 1600x1000");
        // The bars slide out and in again (the app's reader keeps them on a tap: the menus and
        // the reader's own code hide them).
        for (const bool hidden : {true, false}) {
            reader->center()->setBarsHidden(hidden);
            ASSERT_TRUE(waitFor([&] { return reader->center()->areBarsHidden() == hidden; }, 20000)) << "bars hidden " << hidden;
            stays(hidden ? "bars hidden" : "bars shown");
        }
        // Saved there: the book opens at the same place (and, read downwards, the same
        // paragraph at the top).
        const auto along = [&] {
            const QPointF offset = reader->center()->currentReaderPage()->readerWebView()->contentOffset();
            return sideways ? offset.x() : offset.y();
        };
        // What is shown once the page has settled (a loaded machine may still be moving it).
        qreal shown = along();
        ASSERT_TRUE(waitFor([&] {
            shown = along();
            const std::optional<QVariantMap> saved = reader->bookReader()->savedPositionForCurrentBook();
            return saved && saved->value(QStringLiteral("pageNumber")).toInt() == chapter
                && std::abs(saved->value(sideways ? QStringLiteral("pageOffsetX") : QStringLiteral("pageOffsetY")).toDouble() - shown) < 1;
        }, 30000)) << "shown " << shown;
        ASSERT_TRUE(restartApp());
        reader = openBookByClicks();
        ASSERT_TRUE(reader);
        EXPECT_TRUE(waitFor([&] { return position(reader) && position(reader)->first == chapter && std::abs(along() - shown) < 1; }, 30000))
            << "opened at " << along() << " instead of " << shown;
        if (!sideways)
            stays("opened again");
    }
}

// The live manual read downwards and paged sideways at 800x1000, closed, and opened by a click in
// a window made narrower, lower, or with its sides swapped: the passage that was at the top is
// on the screen again (read downwards, at its top), paged sideways on a whole screen page. A
// place stored before the reader kept the page size and passage opens on a whole page too.
TEST_F(EpubReaderRoad, TheLiveManualOpensAtItsPassageInAWindowOfAnotherSize)
{
    const QSize closedAt(800, 1000);
    BookReaderContainer *reader = openOperatorsBook(QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub"), closedAt);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitFor([&] { return position(reader).has_value(); }, 60000));
    const int chapter = openLongChapter(reader);
    ASSERT_GT(chapter, 0);
    const auto evaluate = [&](const QString &script) {
        return TestScreens::evaluateInPage(reader->center()->currentReaderPage()->readerWebView()->webView(), script).toString();
    };
    // The passage at the top: the characters of the chapter's text before the first letter found
    // down the middle of the screen. Where it shows: its letter's left, top and the window's size.
    const QString passageScript = QStringLiteral(
        "(function () { var x = Math.round(window.innerWidth / 2);"
        " for (var y = 1; y < window.innerHeight; y += 4) { var c = document.caretRangeFromPoint(x, y);"
        "  if (c && c.startContainer.nodeType === 3 && /\\S/.test(c.startContainer.textContent.charAt(c.startOffset))) {"
        "   var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), n = 0;"
        "   while (w.nextNode()) { if (w.currentNode === c.startContainer) return String(n + c.startOffset); n += w.currentNode.length; } } }"
        " return ''; })()");
    const auto whereShown = [&](const QString &passage) {
        return evaluate(QStringLiteral("(function (k) { var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
                                       " while (w.nextNode()) { if (k < w.currentNode.length) { var r = document.createRange();"
                                       "  r.setStart(w.currentNode, k); r.setEnd(w.currentNode, k + 1); var b = r.getBoundingClientRect();"
                                       "  return [Math.round(b.left), Math.round(b.top), window.innerWidth, window.innerHeight, window.scrollX, window.scrollY].join(','); }"
                                       "  k -= w.currentNode.length; } return ''; })(%1)")
                            .arg(passage))
            .split(u',');
    };
    const QString top = passageAtTopScript();
    const struct
    {
        const char *change;
        QSize openedAt;
    } sizes[] = {{"narrower", QSize(640, 1000)}, {"lower", QSize(800, 600)}, {"sides swapped", QSize(1000, 800)}};
    for (const bool sideways : {false, true}) {
        SCOPED_TRACE(sideways ? "paged sideways" : "read downwards");
        if (sideways)
            reader->bookReader()->setCurrentScrollDirection(int(BookReaderScrollDirection::horizontal));
        for (const auto &size : sizes) {
            SCOPED_TRACE(size.change);
            window()->resize(closedAt);
            ASSERT_TRUE(waitFor([&] {
                return position(reader) && position(reader)->first == chapter && reader->center()->currentReaderPage()->width() == closedAt.width()
                    && pageLayout(reader).settled()
                    && (evaluate(QStringLiteral("getComputedStyle(document.documentElement).columnWidth")) != QStringLiteral("auto")) == sideways;
            }, 30000)) << pageLayout(reader).seen();
            if (sideways) {
                // Three pages on from the chapter's start.
                ASSERT_TRUE(waitFor([&] { return !reader->center()->isRestoringPosition(); }, 30000));
                evaluate(QStringLiteral("(scrollPageTo(0, 0), '')"));
                ASSERT_TRUE(waitFor([&] { return reader->center()->currentReaderPage()->readerWebView()->contentOffset().x() == 0; }, 20000));
                pageOnSideways(reader, chapter, 3);
                if (HasFatalFailure())
                    return;
            } else {
                evaluate(QStringLiteral("(document.body.querySelectorAll('p')[25].scrollIntoView(), '')"));
            }
            QString passage;
            QString before;
            ASSERT_TRUE(waitFor([&] {
                passage = evaluate(passageScript);
                before = evaluate(top);
                return !passage.isEmpty() && passage.toInt() > 0 && !before.isEmpty();
            }));
            // Saved there, with the page's size.
            ASSERT_TRUE(waitFor([&] {
                const std::optional<QVariantMap> saved = reader->bookReader()->savedPositionForCurrentBook();
                const QPointF offset = reader->center()->currentReaderPage()->readerWebView()->contentOffset();
                return saved && saved->value(QStringLiteral("pageNumber")).toInt() == chapter
                    && saved->value(QStringLiteral("pageWidth")).toInt() == closedAt.width() && saved->contains(QStringLiteral("pagePassage"))
                    && std::abs(saved->value(sideways ? QStringLiteral("pageOffsetX") : QStringLiteral("pageOffsetY")).toDouble()
                                - (sideways ? offset.x() : offset.y())) < 1;
            }, 30000));
            ASSERT_TRUE(restartApp());
            window()->resize(size.openedAt);
            reader = openBookByClicks();
            ASSERT_TRUE(reader);
            QStringList shown;
            EXPECT_TRUE(waitFor([&] {
                if (!position(reader) || position(reader)->first != chapter || reader->center()->isRestoringPosition()
                    || reader->center()->currentReaderPage()->width() != size.openedAt.width())
                    return false;
                shown = whereShown(passage);
                if (shown.size() != 6)
                    return false;
                const int left = shown[0].toInt(), y = shown[1].toInt(), width = shown[2].toInt(), height = shown[3].toInt();
                // Paged sideways the last page may end the chapter short of a whole page width: the
                // engine holds it there.
                const int scrollX = shown[4].toInt();
                const bool wholePage = scrollX % width == 0
                                    || scrollX == evaluate(QStringLiteral("String(document.documentElement.scrollWidth - window.innerWidth)")).toInt();
                const bool onScreen = left >= 0 && left < width && y > -10 && y < height;
                return onScreen && (sideways ? wholePage : y < 40 && evaluate(top) == before);
            }, 30000)) << "passage " << passage.toStdString() << " at left, top, window, scroll " << shown.join(u' ').toStdString()
                       << "; at the top " << evaluate(top).toStdString() << " instead of " << before.toStdString();
        }
    }
    // Paged sideways on page 4 at 800 wide, stored without the page size and passage (as places
    // were stored before), opened 900 wide: on a whole page.
    window()->resize(closedAt);
    ASSERT_TRUE(waitFor([&] { return position(reader) && reader->center()->currentReaderPage()->width() == closedAt.width(); }, 30000));
    const std::optional<QString> identifier = reader->readerConfig()->identifier;
    const QString name = reader->book()->name.value_or(QString());
    ASSERT_TRUE(restartApp());
    BookReaderUserDefaults(identifier).set(QVariantMap{{QStringLiteral("pageNumber"), chapter}, {QStringLiteral("pageOffsetX"), 3 * closedAt.width()},
                                                       {QStringLiteral("pageOffsetY"), 0}},
                                           name);
    window()->resize(900, 700);
    reader = openBookByClicks();
    ASSERT_TRUE(reader);
    QString scrollX;
    EXPECT_TRUE(waitFor([&] {
        if (!position(reader) || position(reader)->first != chapter || reader->center()->isRestoringPosition()
            || reader->center()->currentReaderPage()->width() != 900)
            return false;
        scrollX = evaluate(QStringLiteral("String(window.scrollX)"));
        return scrollX.toInt() > 0 && scrollX.toInt() % 900 == 0;
    }, 30000)) << "at x " << scrollX.toStdString();
}

// What the bar along the bottom says of the chapter shown, and what it should say of the page as
// the engine lays it out now: read downwards, screens of the page's height; the minutes of the
// chapter's reading time shared out by the pages left.
struct PagesLeft
{
    QString shown;
    QString expected;
};
static PagesLeft pagesLeftOf(BookReaderContainer *reader)
{
    auto *pages = reader->center()->findChild<QLabel *>(QStringLiteral("pagesLabel"));
    auto *minutes = reader->center()->findChild<QLabel *>(QStringLiteral("minutesLabel"));
    BookReaderPage *page = reader->center()->currentReaderPage();
    if (!pages || !minutes || !page || !page->isLoaded())
        return {};
    const QStringList counts = TestScreens::evaluateInPage(page->readerWebView()->webView(),
                                                           QStringLiteral("[document.documentElement.scrollHeight, window.innerHeight, window.scrollY,"
                                                                          " getReadingTime()].join(',')"))
                                   .toString()
                                   .split(u',');
    if (counts.size() != 4 || counts[1].toInt() <= 0)
        return {};
    const int total = int(std::ceil(counts[0].toDouble() / counts[1].toDouble()));
    const int left = qMax(0, total - (int(std::ceil(counts[2].toDouble() / counts[1].toDouble())) + 1));
    const qint64 minutesLeft = total == 0 ? 0 : qint64(left) * counts[3].toInt() / total;
    return {minutes->text() + pages->text(), QString::number(minutesLeft) + QStringLiteral(" minutes, ") + QString::number(left) + QStringLiteral(" pages")};
}
static bool pagesLeftAgree(const PagesLeft &count, bool minutesToo = true)
{
    if (count.shown.isEmpty())
        return false;
    const QStringList expected = count.expected.split(u' ');
    const QString minutes = expected[0] == QStringLiteral("0") ? QStringLiteral("Less than a minute")
                          : expected[0] == QStringLiteral("1") ? QStringLiteral("1 minute")
                                                               : expected[0] + QStringLiteral(" minutes");
    const QString pages = expected[2] == QStringLiteral("1") ? QStringLiteral("1 page left") : expected[2] + QStringLiteral(" pages left");
    return (!minutesToo || count.shown.startsWith(minutes, Qt::CaseInsensitive)) && count.shown.endsWith(pages, Qt::CaseInsensitive);
}

// Read downwards in the middle of the live manual's long chapter, the window made lower and
// higher again: the pages left are counted for the new height as soon as the page has it.
TEST_F(EpubReaderRoad, TheLiveManualCountsThePagesLeftForANewHeight)
{
    BookReaderContainer *reader = openOperatorsBook(QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub"), QSize(800, 1000));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitFor([&] { return position(reader).has_value(); }, 60000));
    const int chapter = openLongChapter(reader);
    ASSERT_GT(chapter, 0);
    TestScreens::evaluateInPage(reader->center()->currentReaderPage()->readerWebView()->webView(),
                                QStringLiteral("(document.body.querySelectorAll('p')[25].scrollIntoView(), '')"));
    PagesLeft count;
    ASSERT_TRUE(waitFor([&] { return pageLayout(reader).settled() && pagesLeftAgree(count = pagesLeftOf(reader), false); }, 30000))
        << count.shown.toStdString() << " instead of " << count.expected.toStdString();
    for (const int height : {500, 1000}) {
        SCOPED_TRACE(height);
        window()->resize(800, height);
        ASSERT_TRUE(waitFor([&] { return pageLayout(reader).settled() && reader->center()->currentReaderPage()->readerWebView()->height() < height; }, 30000))
            << pageLayout(reader).seen();
        EXPECT_TRUE(waitFor([&] { return pagesLeftAgree(count = pagesLeftOf(reader), false); }, 10000))
            << count.shown.toStdString() << " instead of " << count.expected.toStdString();
    }
}

// The live manual's fifth chapter reached by a turn from the fourth's end and by opening the
// book again there: the same minutes and pages left, those of the chapter's own reading time.
TEST_F(EpubReaderRoad, TheLiveManualTellsOnePagesMinutesWhicheverWayItWasReached)
{
    BookReaderContainer *reader = openOperatorsBook(QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub"), QSize(800, 1000));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitFor([&] { return position(reader).has_value(); }, 60000));
    reader->center()->changePage(4);
    ASSERT_TRUE(waitFor([&] { return position(reader) && position(reader)->first == 4; }, 30000));
    pressKey(reader, Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return position(reader) == std::pair(5, 1); }, 30000));
    PagesLeft turned;
    EXPECT_TRUE(waitFor([&] { return pageLayout(reader).settled() && pagesLeftAgree(turned = pagesLeftOf(reader)); }, 30000))
        << "after the turn: " << turned.shown.toStdString() << " instead of " << turned.expected.toStdString();
    ASSERT_TRUE(waitFor([&] {
        const std::optional<QVariantMap> saved = reader->bookReader()->savedPositionForCurrentBook();
        return saved && saved->value(QStringLiteral("pageNumber")).toInt() == 5;
    }, 30000));
    ASSERT_TRUE(restartApp());
    reader = openBookByClicks();
    ASSERT_TRUE(reader);
    PagesLeft reopened;
    EXPECT_TRUE(waitFor([&] { return position(reader) == std::pair(5, 1) && pageLayout(reader).settled() && pagesLeftAgree(reopened = pagesLeftOf(reader)); }, 30000))
        << "opened again: " << reopened.shown.toStdString() << " instead of " << reopened.expected.toStdString();
    EXPECT_EQ(turned.shown.toStdString(), reopened.shown.toStdString());
}

// Books of both directions and one in vertical lines, in both layouts, switched to the layout
// while read and opened again so: the first page is whole (the chapter's start at the screen's
// edge, its first words shown), the indicator counts the pages left from the chapter's start
// and falls to 0 on its last page. The page keys work right after the book opens (the page has
// the keyboard): paged sideways the arrow the pages go on by (Left in a right-to-left book),
// read downwards Page Down; a chapter in vertical lines goes on sideways with Page Down and the
// wheel alike.
void EpubReaderRoad::expectWholePagesAndPagesLeft(PagingScript script, BookReaderScrollDirection layout)
{
    ASSERT_TRUE(work.isValid());
    const bool sideways = layout == BookReaderScrollDirection::horizontal;
    const bool rightToLeft = script != PagingScript::english;
    BookReaderContainer *reader = openOperatorsBook(writePagingBook(work.filePath(QStringLiteral("paging.epub")), script));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitFor([&] { return position(reader) == std::pair(1, 1); }, 60000));
    const auto evaluate = [&](const QString &script) {
        return TestScreens::evaluateInPage(reader->center()->currentReaderPage()->readerWebView()->webView(), script).toString();
    };
    const auto pagesLeft = [&] {
        auto *label = reader->center()->findChild<QLabel *>(QStringLiteral("pagesLabel"));
        return label ? label->text().trimmed() : QString();
    };
    const auto paged = [&] { return evaluate(QStringLiteral("getComputedStyle(document.documentElement).columnWidth")) != QStringLiteral("auto"); };
    const auto offset = [&] { return evaluate(QStringLiteral("window.scrollX + ',' + window.scrollY")); };
    for (const char *when : {"after the switch", "opened again"}) {
        SCOPED_TRACE(when);
        if (QLatin1String(when) == QLatin1String("after the switch")) {
            // Read downwards, a switch there goes through sideways paging first.
            reader->bookReader()->setCurrentScrollDirection(int(BookReaderScrollDirection::horizontal));
            if (!sideways) {
                ASSERT_TRUE(waitFor([&] { return position(reader) == std::pair(1, 1) && paged(); }, 30000));
                reader->bookReader()->setCurrentScrollDirection(int(layout));
            }
        } else {
            ASSERT_TRUE(restartApp());
            ASSERT_TRUE((reader = openBookByClicks()));
        }
        BookReaderWebView *view = nullptr;
        BookReaderPage *page = nullptr;
        const auto length = [&] { return view->readsAlongX() ? view->contentSize().width() : view->contentSize().height(); };
        const auto extent = [&] { return view->readsAlongX() ? page->width() : page->height(); };
        PageLayout layout;
        ASSERT_TRUE(waitFor([&] {
            page = reader->center()->currentReaderPage();
            view = page ? page->readerWebView() : nullptr;
            // Laid out at the reader's full size, by the page and its engine, and its length known
            // to the reader.
            if (!view || position(reader) != std::pair(1, 1) || !view->isLineFlowKnown() || page->width() != reader->center()->width()
                || paged() != sideways)
                return false;
            layout = pageLayout(reader);
            return layout.settled() && length() > 2 * extent();
        }, 30000)) << (position(reader) ? position(reader)->first : -1) << "." << (position(reader) ? position(reader)->second : -1) << " flow known "
                   << (view && view->isLineFlowKnown()) << " length " << (view ? length() : -1) << " of " << (view ? extent() : -1) << " page "
                   << (page ? page->width() : -1) << " of " << reader->center()->width() << " paged "
                   << (view && paged()) << ", " << layout.seen();
        EXPECT_EQ(view->readsAlongX(), sideways || script == PagingScript::japaneseVertical);
        // Whole: the engine's own offset at the chapter's start, not a few pixels off it.
        EXPECT_TRUE(waitFor([&] { return offset() == QStringLiteral("0,0"); }, 20000)) << "scrolled to " << offset().toStdString();
        const int pages = int(std::ceil(length() / extent()));
        EXPECT_TRUE(waitFor([&] { return pagesLeft() == QStringLiteral("%1 pages left").arg(pages - 1); }, 20000)) << pagesLeft().toStdString();
        if (rightToLeft && sideways && QLatin1String(when) == QLatin1String("after the switch")) {
            useTheme(true);
            grab(QStringLiteral("epub-road-rtl-first-page-after-switch-day"));
            useTheme(false);
            reader->bookReader()->setNightMode(true);
            waitFor([&] { return evaluate(QStringLiteral("String(document.documentElement.classList.contains('nightMode'))")) == QStringLiteral("true"); });
            grab(QStringLiteral("epub-road-rtl-first-page-after-switch-night"));
            reader->bookReader()->setNightMode(false);
            useTheme(true);
        }
        // Paged sideways, the arrow the pages go on by; read downwards, Page Down (and, in
        // vertical lines, the wheel too). Every press moves the page, the first by one page.
        const Qt::Key onward = !sideways ? Qt::Key_PageDown : rightToLeft ? Qt::Key_Left : Qt::Key_Right;
        const Qt::Key back = !sideways ? Qt::Key_PageUp : rightToLeft ? Qt::Key_Right : Qt::Key_Left;
        const std::function<void()> keyOn = [&] { WindowInput::key(reader, onward, Qt::NoModifier, QString()); };
        const std::function<void()> wheelOn = [&] { EpubWindowInput::wheel(page, page->rect().center()); };
        QList<std::pair<const char *, std::function<void()>>> ways{{"keys", keyOn}};
        if (script == PagingScript::japaneseVertical && !sideways)
            ways.append({"wheel", wheelOn});
        // What the indicator must say where the page is: the pages after the one shown, counted
        // from the chapter's start along its own axis.
        const auto pagesLeftThere = [&] {
            const QStringList xy = offset().split(u',');
            const qreal along = std::abs((view->readsAlongX() ? xy.value(0) : xy.value(1)).toDouble());
            const int left = pages - (int(std::ceil(along / extent())) + 1);
            return left == 1 ? QStringLiteral("1 page left") : QStringLiteral("%1 pages left").arg(left);
        };
        for (const auto &[how, turn] : ways) {
            SCOPED_TRACE(how);
            for (int presses = 1; pagesLeft() != QStringLiteral("0 pages left"); ++presses) {
                ASSERT_LT(presses, 200) << pagesLeft().toStdString();
                const QString from = offset();
                turn();
                ASSERT_TRUE(waitFor([&] { return offset() != from; }, 20000)) << "press " << presses << " at " << from.toStdString();
                ASSERT_TRUE(waitFor([&] { return position(reader) && position(reader)->first == 1 && pagesLeft() == pagesLeftThere(); }, 20000))
                    << "press " << presses << " to " << offset().toStdString() << ": " << pagesLeft().toStdString() << " instead of "
                    << pagesLeftThere().toStdString();
                if (presses == 1 && QLatin1String(how) == QLatin1String("keys")) {
                    EXPECT_EQ(pagesLeft(), QStringLiteral("%1 pages left").arg(pages - 2));
                }
            }
            if (rightToLeft && sideways && QLatin1String(when) == QLatin1String("after the switch"))
                grab(QStringLiteral("epub-road-rtl-indicator-last-page"), reader->center()->findChild<QWidget *>(QStringLiteral("bookReaderPageIndicator")));
            // The key back goes back (a whole page, where the pages are whole screens), and then to
            // the start. (The wheel goes back the same way the key does: tried once, with the keys.)
            if (QLatin1String(how) == QLatin1String("keys")) {
                const QString last = offset();
                WindowInput::key(reader, back, Qt::NoModifier, QString());
                EXPECT_TRUE(waitFor([&] { return offset() != last; }, 20000)) << "back from " << last.toStdString();
                EXPECT_TRUE(waitFor([&] { return pagesLeft() == pagesLeftThere(); }, 20000)) << pagesLeft().toStdString();
                if (view->readsAlongX()) {
                    EXPECT_EQ(pagesLeft(), QStringLiteral("1 page left"));
                }
            }
            reader->center()->changePage(2);
            ASSERT_TRUE(waitFor([&] { return position(reader) && position(reader)->first == 2; }, 10000));
            reader->center()->changePage(1);
            ASSERT_TRUE(waitFor([&] {
                page = reader->center()->currentReaderPage();
                view = page ? page->readerWebView() : nullptr;
                return view && position(reader) == std::pair(1, 1) && view->isLineFlowKnown() && offset() == QStringLiteral("0,0")
                    && pagesLeft() == QStringLiteral("%1 pages left").arg(pages - 1);
            }, 10000)) << offset().toStdString() << " " << pagesLeft().toStdString();
        }
        ASSERT_TRUE(waitFor([&] {
            const std::optional<QVariantMap> saved = reader->bookReader()->savedPositionForCurrentBook();
            return saved && saved->value(QStringLiteral("pageNumber")).toInt() == 1 && saved->value(QStringLiteral("pageOffsetX")).toDouble() == 0
                && saved->value(QStringLiteral("pageOffsetY")).toDouble() == 0;
        }));
    }
}

TEST_F(EpubReaderRoad, PagedSidewaysTheFirstPageIsWholeAndThePagesLeftFallToNoneRightToLeft)
{
    expectWholePagesAndPagesLeft(PagingScript::hebrew, BookReaderScrollDirection::horizontal);
}

TEST_F(EpubReaderRoad, PagedSidewaysTheFirstPageIsWholeAndThePagesLeftFallToNoneLeftToRight)
{
    expectWholePagesAndPagesLeft(PagingScript::english, BookReaderScrollDirection::horizontal);
}

TEST_F(EpubReaderRoad, ReadDownwardsTheFirstPageIsWholeAndThePagesLeftFallToNoneRightToLeft)
{
    expectWholePagesAndPagesLeft(PagingScript::hebrew, BookReaderScrollDirection::defaultVertical);
}

TEST_F(EpubReaderRoad, ReadDownwardsTheFirstPageIsWholeAndThePagesLeftFallToNoneLeftToRight)
{
    expectWholePagesAndPagesLeft(PagingScript::english, BookReaderScrollDirection::defaultVertical);
}

TEST_F(EpubReaderRoad, ReadDownwardsAChapterInVerticalLinesGoesOnSidewaysToItsLastPage)
{
    expectWholePagesAndPagesLeft(PagingScript::japaneseVertical, BookReaderScrollDirection::defaultVertical);
}

// A chapter in vertical lines read downwards, two pages on by Page Down: that place is saved
// along its lines, and the book opens there again.
TEST_F(EpubReaderRoad, ReadDownwardsAChapterInVerticalLinesOpensAgainWhereItWasLeft)
{
    ASSERT_TRUE(work.isValid());
    BookReaderContainer *reader = openOperatorsBook(writePagingBook(work.filePath(QStringLiteral("vertical.epub")), PagingScript::japaneseVertical));
    ASSERT_TRUE(reader);
    const auto view = [&] { return reader->center()->currentReaderPage()->readerWebView(); };
    ASSERT_TRUE(waitFor([&] { return position(reader) == std::pair(1, 1) && view()->isLineFlowKnown() && view()->readsAlongX(); }, 60000));
    const qreal width = reader->center()->currentReaderPage()->width();
    for (const int page : {2, 3}) {
        pressKey(reader, Qt::Key_PageDown);
        ASSERT_TRUE(waitFor([&] { return position(reader) == std::pair(1, page); }, 20000)) << "to page " << page;
    }
    ASSERT_TRUE(waitFor([&] {
        const std::optional<QVariantMap> saved = reader->bookReader()->savedPositionForCurrentBook();
        return saved && saved->value(QStringLiteral("pageNumber")).toInt() == 1 && saved->value(QStringLiteral("pageOffsetX")).toDouble() == 2 * width;
    }));
    ASSERT_TRUE(restartApp());
    reader = openBookByClicks();
    ASSERT_TRUE(reader);
    EXPECT_TRUE(waitFor([&] { return position(reader) == std::pair(1, 3) && view()->contentOffset().x() == 2 * width; }, 30000))
        << (position(reader) ? position(reader)->second : -1) << " at " << view()->contentOffset().x();
}
