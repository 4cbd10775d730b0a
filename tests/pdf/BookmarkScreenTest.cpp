#include "pdf/PVBookmarkParser.h"
#include "pdf/PVDocument.h"
#include "pdfreader/Controller/PVBookmarkViewController.h"
#include "pdfreader/PVLabelViews.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct BookmarkScreenDelegate : PVBookmarkViewControllerDelegate
{
    quint64 page = 0;
    QList<PVBookmark> opened;
    quint64 currentPageForBookmarkViewController(PVBookmarkViewController *) override { return page; }
    void bookmarkViewControllerDidSelectBookmark(PVBookmarkViewController *, const PVBookmark &bookmark) override { opened << bookmark; }
};

class BookmarkScreenTest : public TestAppHomeFixture
{
protected:
    // A document read from a file, so its bookmarks have a file of their own.
    std::shared_ptr<PVDocument> openDocument()
    {
        const QString path = dir.filePath(QStringLiteral("manual.pdf"));
        if (!QFile::exists(path)) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(PDFFixtureBuilder::handMadePDF(QList<PDFFixtureBuilder::HandPage>(12)));
        }
        return std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    }
    QTemporaryDir dir;
    BookmarkScreenDelegate delegate;
};

TEST_F(BookmarkScreenTest, AddingDeletingAndTheEmptyLabelFollowTheParser)
{
    auto document = openDocument();
    ASSERT_NE(document->bookmarkParser(), nullptr);
    PVBookmarkViewController screen(document, &delegate);
    screen.resize(320, 400);
    screen.show();
    ASSERT_NE(screen.emptyView(), nullptr);
    EXPECT_EQ(screen.emptyView()->parentWidget(), &screen);
    EXPECT_EQ(qobject_cast<QLabel *>(screen.emptyView())->text(), QStringLiteral("No Bookmarks"));
    EXPECT_TRUE(screen.addButtonItem()->isEnabled());
    delegate.page = 3;
    screen.addButtonItem()->trigger();
    EXPECT_EQ(screen.rowTexts(), QStringList{QStringLiteral("Page 4")});
    EXPECT_FALSE(screen.addButtonItem()->isEnabled());
    EXPECT_EQ(screen.emptyView()->parentWidget(), nullptr);
    screen.selectRow(0);
    ASSERT_EQ(delegate.opened.size(), 1);
    EXPECT_EQ(delegate.opened.first().page(), 3u);
    screen.deleteRow(0);
    EXPECT_TRUE(screen.rowTexts().isEmpty());
    EXPECT_TRUE(screen.addButtonItem()->isEnabled());
    EXPECT_EQ(screen.emptyView()->parentWidget(), &screen);
}

TEST_F(BookmarkScreenTest, RowsMoveAsShownNamesSurviveReopeningAndADeletedRowIsThatRowsBookmark)
{
    auto document = openDocument();
    PVBookmarkParser *parser = document->bookmarkParser();
    const auto named = [](quint64 page, const char *name) { return PVBookmark(page, QString::fromLatin1(name)); };
    parser->setBookmarks({named(0, "A"), named(1, "B"), named(2, "C"), named(3, "D")});
    {
        PVBookmarkViewController screen(document, &delegate);
        screen.moveRow(3, 1);
        EXPECT_EQ(screen.rowTexts(), (QStringList{"A", "D", "B", "C"}));
        parser->setBookmarks({named(0, "A"), named(1, "B"), named(2, "C"), named(3, "D")});
        screen.reloadData();
        screen.moveRow(0, 2);
        EXPECT_EQ(screen.rowTexts(), (QStringList{"B", "C", "A", "D"}));
        EXPECT_EQ(screen.popoverHeight(), 310);
        // An empty name shows the page again.
        screen.renameRow(0, QString());
        screen.reloadData();
        EXPECT_EQ(screen.rowTexts().first(), QStringLiteral("Page 2"));
        screen.renameRow(1, QStringLiteral("Engine fire"));
        screen.show();
        screen.hide();
    }
    {
        // A new document over the same file reads the saved names.
        auto reopened = openDocument();
        PVBookmarkViewController screen(reopened, &delegate);
        EXPECT_EQ(screen.rowTexts(), (QStringList{"Page 2", "Engine fire", "A", "D"}));
    }
    // Two bookmarks on one page: deleting the second keeps the first.
    parser->setBookmarks({named(5, "Before start"), named(5, "After start"), named(7, "Taxi")});
    PVBookmarkViewController screen(document, &delegate);
    screen.deleteRow(1);
    EXPECT_EQ(screen.rowTexts(), (QStringList{"Before start", "Taxi"}));
    QList<PVBookmark> ten;
    for (quint64 page = 0; page < 10; ++page)
        ten << PVBookmark(page);
    parser->setBookmarks(ten);
    EXPECT_EQ(screen.popoverHeight(), 440);
}

}
