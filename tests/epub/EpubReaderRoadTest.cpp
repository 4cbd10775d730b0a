// The ePub reader reached as a crew member reaches it: the app as app/main.cpp builds it, signed
// in and synchronised by clicks against the fake operator server, the book opened from the
// documentation tab by a click. The operator's ePub is the book under test.
#include "EpubPagingBooks.h"

#include "epub/reader/BookReader.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderPage.h"
#include "epub/screens/BookReaderWebView.h"
#include "platform/web/OVWebView.h"
#include "support/AssembledApp.h"
#include "support/TestScreens.h"
#include "ui/OVAlertController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class EpubReaderRoad : public AssembledAppFixture
{
protected:
    // The operator publishes the book as its ePub document; the crew synchronises and opens it
    // from the Manuals folder.
    BookReaderContainer *openOperatorsBook(const QString &epub)
    {
        // The demo content keeps a file it finds in its folder: the operator's ePub is this book.
        const QString content = appHome().path(QStringLiteral("demo-server/content"));
        EXPECT_TRUE(QDir().mkpath(content));
        QFile::remove(QDir(content).filePath(QStringLiteral("phrasebook.epub")));
        EXPECT_TRUE(QFile::copy(epub, QDir(content).filePath(QStringLiteral("phrasebook.epub"))));
        publishDemoContent();
        if (!startApp())
            return nullptr;
        EXPECT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        EXPECT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
        EXPECT_TRUE(openTab(QStringLiteral("Documentation")));
        QLabel *manuals = nullptr;
        EXPECT_TRUE(waitFor([&] { return (manuals = findVisible<QLabel>([](QLabel *label) { return label->text() == QStringLiteral("Manuals"); })); }));
        if (!manuals)
            return nullptr;
        click(manuals);
        QLabel *book = nullptr;
        EXPECT_TRUE(waitFor([&] {
            return (book = findVisible<QLabel>([](QLabel *label) { return label->text() == QStringLiteral("Radiotelephony Phrasebook"); }));
        }));
        if (!book)
            return nullptr;
        click(book);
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
    void pressRight(BookReaderContainer *reader)
    {
        QWidget *target = QApplication::focusWidget();
        if (!target || !reader->center()->isAncestorOf(target))
            target = reader->center();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }

    QTemporaryDir work;
};

}

// A right-to-left book from the operator, paged sideways: the page key goes through every
// screen page of the first chapter, right to left, each within a second, then into the next.
TEST_F(EpubReaderRoad, ARightToLeftBookFromTheOperatorPagesThroughEveryScreenPage)
{
    ASSERT_TRUE(work.isValid());
    BookReaderContainer *reader = openOperatorsBook(writePagingBook(work.filePath(QStringLiteral("hebrew.epub")), true));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitFor([&] { return position(reader) == std::pair(1, 1); }, 60000));
    // The direction the fonts menu switches to.
    reader->bookReader()->setCurrentScrollDirection(int(BookReaderScrollDirection::horizontal));
    BookReaderWebView *view = nullptr;
    ASSERT_TRUE(waitFor([&] {
        view = reader->center()->currentReaderPage() ? reader->center()->currentReaderPage()->readerWebView() : nullptr;
        return view && view->isMirrored() && position(reader) == std::pair(1, 1) && view->contentSize().width() > 2 * reader->center()->width();
    }, 30000)) << (view ? view->contentSize().width() : -1) << " of " << reader->center()->width() << " mirrored " << (view && view->isMirrored());
    const int pages = int(std::ceil(view->contentSize().width() / reader->center()->currentReaderPage()->width()));
    for (int page = 2; page <= pages + 1; ++page) {
        const std::pair<int, int> next = page <= pages ? std::pair(1, page) : std::pair(2, 1);
        QElapsedTimer took;
        took.start();
        pressRight(reader);
        ASSERT_TRUE(waitFor([&] { return position(reader) == next; }, 5000)) << "to page " << page << " of " << pages;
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
}

// A book with a missing chapter shows why in the chapter's page; an empty one is refused with
// the alert of unreadable books.
TEST_F(EpubReaderRoad, ABrokenBookFromTheOperatorSaysWhatFails)
{
    ASSERT_TRUE(work.isValid());
    const QByteArray container = R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>)";
    const QByteArray package = R"(<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="uid">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Broken</dc:title><dc:identifier id="uid">b</dc:identifier></metadata>
  <manifest><item id="c1" href="gone.xhtml" media-type="application/xhtml+xml"/></manifest><spine><itemref idref="c1"/></spine></package>)";
    const QString path = work.filePath(QStringLiteral("missing.epub"));
    ASSERT_TRUE(FixtureBuilders::writeZip(path, {FixtureBuilders::ZipEntry::file("mimetype", "application/epub+zip"),
                                                 FixtureBuilders::ZipEntry::file("META-INF/container.xml", container),
                                                 FixtureBuilders::ZipEntry::file("OEBPS/content.opf", package)}));
    BookReaderContainer *reader = openOperatorsBook(path);
    ASSERT_TRUE(reader);
    BookReaderPage *page = nullptr;
    ASSERT_TRUE(waitFor([&] { return (page = reader->center()->currentReaderPage()) && page->isLoaded(); }, 60000));
    EXPECT_EQ(TestScreens::evaluateInPage(page->readerWebView()->webView(), QStringLiteral("document.body.innerText")).toString().trimmed(),
              QStringLiteral("This chapter is missing from the book and cannot be shown.\n\ngone.xhtml"));
    EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();
    grab(QStringLiteral("epub-road-missing-chapter"));
}
