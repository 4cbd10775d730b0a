#include "pdf/PVBookmarkParser.h"
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVBarButtonItems.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "ReaderScreenFixture.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

void bookmarkItemClick(QWidget *widget)
{
    const QPoint at = widget->rect().center();
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

class BookmarkItemTest : public ReaderScreenFixture
{
protected:
    // A twelve-page manual read from a file (its bookmarks have a file of their own), two pages a
    // screen in a landscape window.
    PVViewController *showSpreads()
    {
        const QString path = dir.filePath(QStringLiteral("manual.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PDFFixtureBuilder::handMadePDF(QList<PDFFixtureBuilder::HandPage>(12)));
        file.close();
        navigation = std::make_unique<OVNavigationController>(new QWidget);
        navigation->resize(1366, 1024);
        navigation->show();
        reader = new PVViewController(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path))));
        reader->documentController()->setPageMode(PVPageMode::Double);
        navigation->pushViewController(reader, false);
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
        reader->setRightBarButtonItems({reader->bars()->bookmarkButtonItem()});
        return reader;
    }
    QWidget *barButton(QAction *item) { return TestScreens::visibleBarButton(navigation.get(), item); }
    QTemporaryDir dir;
    QPointer<PVViewController> reader;
};

TEST_F(BookmarkItemTest, ASpreadWithItsRightPageMarkedOffersRemoveAndATapClearsBothPages)
{
    showSpreads();
    PVBookmarkBarButtonItem *item = reader->bars()->bookmarkButtonItem();
    PVBookmarkParser *parser = reader->document()->bookmarkParser();
    ASSERT_NE(parser, nullptr);
    ASSERT_TRUE(reader->setPage(3, false));
    ASSERT_EQ(reader->calculatedVisiblePageNumbers(), (QList<quint64>{3, 4}));
    EXPECT_EQ(item->text(), QStringLiteral("Add Bookmark"));

    // The right page of the spread is marked (elsewhere, as the list would): the item follows
    // once the page change settles.
    parser->addBookmarkForPage(4, 12);
    parser->addBookmarkForPage(9, 12);
    ASSERT_TRUE(TestWait::until([&] { return item->text() == QStringLiteral("Remove Bookmark"); }));
    EXPECT_EQ(item->bookmarkNumberForVisiblePages(), std::optional<quint64>(4));

    // With both pages marked, one tap takes both bookmarks off and adds none.
    parser->addBookmarkForPage(3, 12);
    bookmarkItemClick(barButton(item));
    EXPECT_FALSE(parser->bookmarkForPage(3));
    EXPECT_FALSE(parser->bookmarkForPage(4));
    ASSERT_TRUE(parser->bookmarkForPage(9));
    EXPECT_EQ(parser->bookmarks().size(), 1);
    EXPECT_EQ(item->text(), QStringLiteral("Add Bookmark"));

    // An unmarked spread: the tap marks the page shown.
    bookmarkItemClick(barButton(item));
    EXPECT_TRUE(parser->bookmarkForPage(3));
    EXPECT_EQ(item->text(), QStringLiteral("Remove Bookmark"));

    // Turning to an unmarked spread brings the add title back a moment later.
    ASSERT_TRUE(reader->setPage(5, false));
    EXPECT_TRUE(TestWait::until([&] { return item->text() == QStringLiteral("Add Bookmark"); }));
}

TEST_F(BookmarkItemTest, WithTapsOpeningTheListTheItemPresentsItAndASecondTapClosesIt)
{
    showSpreads();
    PVBookmarkBarButtonItem *item = reader->bars()->bookmarkButtonItem();
    item->setTapChangesBookmarkStatus(false);
    EXPECT_EQ(item->text(), QStringLiteral("Bookmarks"));
    bookmarkItemClick(barButton(item));
    ASSERT_TRUE(TestWait::until([&] { return PVBarButtonItem::currentPresenter() == item; }));
    EXPECT_TRUE(reader->document()->bookmarkParser()->bookmarks().isEmpty());
    bookmarkItemClick(barButton(item));
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), nullptr);
    EXPECT_TRUE(reader->document()->bookmarkParser()->bookmarks().isEmpty());
}

}
