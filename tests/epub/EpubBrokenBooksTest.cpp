/*
 * Opens damaged books and checks that each is refused or explained, quickly and without leftovers.
 * The first test calls BREpubParser directly and looks at the error and the unzip folder. The
 * second opens the same kinds of book in a real BookReaderContainer and reads what a person would
 * see: the text of the chapter's cell when one chapter fails, or the alert when the whole book
 * does. The books come from the builders in EpubBrokenBooks.h, and all of them are written to
 * temporary folders.
 */
#include "EpubBrokenBooks.h"

#include "epub/model/BREpubParser.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderPage.h"
#include "epub/screens/BookReaderWebView.h"
#include "platform/files/OVZipArchive.h"
#include "platform/web/OVWebView.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using FixtureBuilders::ZipEntry;

// Saves a picture only when the environment names a folder, so an ordinary run skips the settling
// time as well.
void brokenBookGrab(QWidget *widget, const QString &name, int settleMs)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    TestWait::processEventsFor(settleMs);
    widget->grab().toImage().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QStringList everythingIn(const QString &folder)
{
    // Hidden and system entries are included so that a leftover temporary file with a leading dot
    // is found. A folder that does not exist gives an empty list too, so the callers accept both.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}

// Unpacking is bounded by the archive's own size: a real book takes a few times its size, a
// small archive that would fill a gigabyte is refused at once, and nothing of it stays.
TEST(EpubBrokenBooks, ABookThatExpandsFarBeyondItsSizeIsRefusedAtOnceAndLeavesNothing)
{
    // The rows cover the floor for a tiny archive, a value in between (1 MiB may take 50 MiB) and
    // the ceiling for a large one. In the last row the size is half of what qint64 holds, so
    // multiplying it by 3 or more would overflow; the ceiling has to hold there too.
    const struct
    {
        qint64 archive;
        qint64 budget;
    } budgets[] = {
        {1000, BREpubParser::minUnpackBudget},
        {qint64(1) << 20, qint64(50) << 20},
        {qint64(1) << 30, BREpubParser::maxUnpackedSize},
        {std::numeric_limits<qint64>::max() / 2, BREpubParser::maxUnpackedSize},
    };
    for (const auto &entry : budgets)
        EXPECT_EQ(BREpubParser::unpackBudget(entry.archive), entry.budget) << entry.archive;

    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString path = work.filePath(QStringLiteral("gigabyte.epub"));
    ASSERT_TRUE(writeGigabyteBook(path));
    // The book has to stay small itself, as its budget follows from the size of the archive and
    // not from what it claims to hold.
    ASSERT_LT(QFileInfo(path).size(), qint64(2) << 20);
    const std::optional<QList<OVZipArchive::Entry>> entries = OVZipArchive::entriesOfZipFile(path);
    ASSERT_TRUE(entries);
    // The size is the one stated in the archive's own records, so it can be known before anything
    // is unpacked.
    EXPECT_EQ(entries->last().size, qint64(1) << 30);

    const QString unzip = work.filePath(QStringLiteral("unzip"));
    QElapsedTimer took;
    took.start();
    BREpubParser parser;
    OVError error;
    EXPECT_FALSE(parser.readEpub(path, true, unzip, &error));
    // The time limit guards the order of the work: the refusal has to come before the effort of
    // unpacking.
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_EQ(error.code(), OVZipArchive::ErrorTooLarge) << error.description().toStdString();
    // The message names the limit that applied to this archive of about 1 MB, not the general
    // ceiling.
    EXPECT_TRUE(error.text().contains(QStringLiteral("50 MB"))) << error.text().toStdString();
    EXPECT_EQ(everythingIn(unzip), QStringList());
    EXPECT_TRUE(QFileInfo::exists(path)) << "a refused book keeps its file";

    // The Debian manuals are well inside their budgets.
    for (const QString &manual : {QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub"),
                                  QStringLiteral("/usr/share/doc/ubuntu-packaging-guide-epub/ubuntu-packaging-guide.epub")}) {
        // Both manuals are read from where their packages install them, so the machine needs those
        // packages. Each gets its own parser and error, so that nothing carries over from one to
        // the next.
        BREpubParser reader;
        OVError readError;
        EXPECT_TRUE(reader.readEpub(manual, false, unzip, &readError)) << readError.description().toStdString();
    }
}

namespace {

// Keeps one open reader at a time over a temporary app home. The QPointer turns null if the
// container is deleted elsewhere, so deleting through it again does no harm. The books lie in
// work, which outlives TearDown because it is a member.
class EpubBrokenBookScreens : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        // The reader goes before the base class tears down the app home, since its database and
        // unzip folder lie there.
        delete container.data();
        TestAppHomeFixture::TearDown();
    }
    // Replaces the reader shown so far. The fixture keeps the ownership, so a pointer from an
    // earlier call is dead after the next one. The night background set here is the colour the
    // night check waits for.
    BookReaderContainer *open(const QString &epub)
    {
        delete container.data();
        auto config = std::make_shared<BookReaderConfig>(QStringLiteral("broken-book"));
        config->databaseConfiguration.filePath = appHome().path(QStringLiteral("highlights.sqlite"));
        config->nightModeBackground = QColor(19, 19, 19);
        container = new BookReaderContainer(config, new BookReader, epub, appHome().path(QStringLiteral("unzip")), false);
        container->resize(480, 640);
        container->show();
        return container;
    }
    QString write(const QString &name, const QList<ZipEntry> &entries)
    {
        const QString path = work.filePath(name);
        // A failed write is recorded but does not stop the test, as the fatal form of the check
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(FixtureBuilders::writeZip(path, entries));
        return path;
    }
    // The body text of the current chapter once it has loaded.
    QString shownText(int timeoutMs)
    {
        BookReaderPage *page = nullptr;
        if (!TestWait::until(
                [&] {
                    // The page is looked up anew on each poll, because the centre may not have one
                    // yet or may have replaced it. On a timeout the text returned matches none of
                    // the expected ones, so the comparison fails and shows why.
                    page = container && container->center() ? container->center()->currentReaderPage() : nullptr;
                    return page && page->isLoaded();
                },
                timeoutMs))
            return QStringLiteral("(no page)");
        return TestScreens::evaluateInPage(page->readerWebView()->webView(), QStringLiteral("document.body.innerText")).toString();
    }

    QTemporaryDir work;
    QPointer<BookReaderContainer> container;
};

}

// A chapter the reader cannot show says so in its cell (it used to stay a blank white page);
// an empty spine and a book that would unpack to a gigabyte get the alert of unreadable books.
TEST_F(EpubBrokenBookScreens, ABrokenBookSaysWhatFailsInsteadOfABlankPage)
{
    ASSERT_TRUE(work.isValid());
    // The engine starts once, with a sound book, so that the times below are the reader's own.
    open(write(QStringLiteral("sound.epub"), brokenBookEntries(brokenPackage({{"c1", "c1.xhtml"}}), {{"OEBPS/c1.xhtml", brokenChapter("fine")}})));
    ASSERT_EQ(shownText(60000).trimmed(), QStringLiteral("fine"));

    // The first book lists gone.xhtml but holds no such entry; the href of the second climbs out
    // of the book's folder. Both cells repeat the href just as the package has it, after the
    // reason and an empty line.
    const struct
    {
        const char *book;
        QList<ZipEntry> entries;
        QString shown;
    } cells[] = {
        {"missing.epub", brokenBookEntries(brokenPackage({{"c1", "gone.xhtml"}}), {}),
         QStringLiteral("This chapter is missing from the book and cannot be shown.\n\ngone.xhtml")},
        {"outside.epub", brokenBookEntries(brokenPackage({{"c1", "../../../../etc/hostname"}}), {}),
         QStringLiteral("This chapter lies outside the book and cannot be shown.\n\n../../../../etc/hostname")},
    };
    for (const auto &entry : cells) {
        SCOPED_TRACE(entry.book);
        QElapsedTimer took;
        // Started before the archive is written, so the 3 seconds cover writing the small file as
        // well as opening it and showing the text.
        took.start();
        open(write(QString::fromLatin1(entry.book), entry.entries));
        EXPECT_EQ(shownText(10000).trimmed().toStdString(), entry.shown.toStdString());
        std::cout << entry.book << ": the cell said why in " << took.elapsed() << " ms" << std::endl;
        EXPECT_LT(took.elapsed(), 3000);
        // A single bad chapter is explained in its own cell; the alert is kept for books that
        // cannot be opened at all.
        EXPECT_FALSE(container->loadErrorAlert());
    }
    // The error cell by day and by night (the cell shown last is that of the chapter outside).
    brokenBookGrab(container, QStringLiteral("epub-unreadable-chapter-day"), 300);
    container->bookReader()->setNightMode(true);
    // The colour is polled as the page computes it, because the switch reaches the page's style
    // some time after the call. This proves that the error page follows night mode like any
    // chapter.
    ASSERT_TRUE(TestWait::until([&] {
        return TestScreens::evaluateInPage(container->center()->currentReaderPage()->readerWebView()->webView(),
                                           QStringLiteral("getComputedStyle(document.body).backgroundColor"))
                   .toString()
            == QStringLiteral("rgb(19, 19, 19)");
    }));
    brokenBookGrab(container, QStringLiteral("epub-unreadable-chapter-night"), 600);

    const QString gigabyte = work.filePath(QStringLiteral("gigabyte.epub"));
    ASSERT_TRUE(writeGigabyteBook(gigabyte));
    // All four books are written while this table is filled, so the times in the loop cover the
    // opening alone. In no-package.epub the container names a package that is not in the archive,
    // and in cut-package.epub the XML breaks off inside the manifest.
    const struct
    {
        QString book;
        QString says;
    } alerts[] = {
        {write(QStringLiteral("empty.epub"), brokenBookEntries(brokenPackage({}), {})), QStringLiteral("The book has no chapters to show.")},
        {gigabyte, QStringLiteral("The book would unpack to more than 50 MB")},
        // A damaged package says so, not in the parser's words nor with the app's paths.
        {write(QStringLiteral("no-package.epub"), brokenBookEntries(brokenPackage({}), {}).mid(0, 2)),
         QStringLiteral("The book is damaged and cannot be opened.")},
        {write(QStringLiteral("cut-package.epub"), brokenBookEntries("<?xml version=\"1.0\"?><package><manifest>", {})),
         QStringLiteral("The book is damaged and cannot be opened.")},
    };
    for (const auto &entry : alerts) {
        SCOPED_TRACE(entry.book.toStdString());
        QElapsedTimer took;
        took.start();
        open(entry.book);
        // The alert comes up after open has returned, so it is awaited; the check on the time then
        // holds the wait to a second.
        ASSERT_TRUE(TestWait::until([&] { return container->loadErrorAlert() != nullptr; }, 10000));
        EXPECT_LT(took.elapsed(), 1000);
        // Only the beginning is compared, since a message may go on after it, as the one about the
        // size limit can.
        EXPECT_TRUE(container->loadErrorAlert()->message().startsWith(entry.says)) << container->loadErrorAlert()->message().toStdString();
        EXPECT_EQ(container->center()->totalPages(), 0);
        // Nothing of it stays unpacked.
        EXPECT_FALSE(QFileInfo::exists(appHome().path(QStringLiteral("unzip/") + QFileInfo(entry.book).fileName())));
    }
    EXPECT_FALSE(QFileInfo::exists(appHome().path(QStringLiteral("unzip/gigabyte.epub"))));
    // Looks for the name anywhere in an entry, so a partly unpacked folder with something added
    // before or after the name is found as well.
    for (const QString &name : everythingIn(appHome().path(QStringLiteral("unzip"))))
        EXPECT_FALSE(name.contains(QStringLiteral("gigabyte"))) << name.toStdString();
}
