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
#include <zlib.h>

namespace {

using FixtureBuilders::ZipEntry;

const QByteArray kBrokenContainer = R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>)";

// A package of the chapters given (id and href) in that spine order.
QByteArray brokenPackage(const QList<std::pair<QByteArray, QByteArray>> &chapters)
{
    QByteArray manifest;
    QByteArray spine;
    for (const auto &[id, href] : chapters) {
        manifest += "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
    }
    return R"(<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="uid">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Broken</dc:title><dc:identifier id="uid">b</dc:identifier></metadata>
  <manifest>)" + manifest + "</manifest><spine>" + spine + "</spine></package>";
}

QByteArray brokenChapter(const QByteArray &text)
{
    return "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>c</title></head><body><p id=\"p1\">" + text + "</p></body></html>";
}

QList<ZipEntry> brokenBookEntries(const QByteArray &package, const QMap<QByteArray, QByteArray> &files)
{
    QList<ZipEntry> entries{ZipEntry::file("mimetype", "application/epub+zip"), ZipEntry::file("META-INF/container.xml", kBrokenContainer),
                            ZipEntry::file("OEBPS/content.opf", package)};
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        entries << ZipEntry::file(it.key(), it.value());
    return entries;
}

// A book of about 1 MB whose one extra entry unpacks to 1 GiB of zeros, deflated as a real one
// is: a 1 MiB block flushed on its own deflates to the same bytes every time, so the body is
// those bytes 1024 times and never takes a gigabyte of memory to make.
bool writeGigabyteBook(const QString &path)
{
    const qint64 chunk = 1 << 20;
    const int chunks = 1024;
    const QByteArray zeros(chunk, '\0');
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const auto deflateSome = [&](const QByteArray &input, int flush) {
        QByteArray out(int(compressBound(uLong(input.size())) + 64), Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
        stream.avail_in = uInt(input.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, flush);
        out.truncate(out.size() - int(stream.avail_out));
        return out;
    };
    const QByteArray block = deflateSome(zeros, Z_FULL_FLUSH);
    const QByteArray again = deflateSome(zeros, Z_FULL_FLUSH);
    const QByteArray tail = deflateSome(QByteArray(), Z_FINISH);
    deflateEnd(&stream);
    if (block != again)
        return false;
    QByteArray body;
    body.reserve(block.size() * chunks + tail.size());
    for (int i = 0; i < chunks; ++i)
        body += block;
    body += tail;
    const uLong zerosCrc = crc32(0, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(chunk));
    uLong crc = zerosCrc;
    for (int i = 1; i < chunks; ++i)
        crc = crc32_combine(crc, zerosCrc, chunk);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    OVZipRecordWriter writer([&](QByteArrayView bytes) { return file.write(bytes.data(), bytes.size()) == bytes.size(); });
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray package = brokenPackage({{"c1", "c1.xhtml"}});
    bool ok = writer.addBytes(QStringLiteral("mimetype"), "application/epub+zip", false, now, 0100644)
              && writer.addBytes(QStringLiteral("META-INF/container.xml"), kBrokenContainer, true, now, 0100644)
              && writer.addBytes(QStringLiteral("OEBPS/content.opf"), package, true, now, 0100644)
              && writer.addBytes(QStringLiteral("OEBPS/c1.xhtml"), brokenChapter("one"), true, now, 0100644);
    ok = ok
         && writer.beginEntry(QStringLiteral("OEBPS/zeros.bin"), quint32(crc), qint64(chunk) * chunks, body.size(),
                              OVZipArchive::crc32(0, body), true, now, 0100644)
         && writer.writeBody(body) && writer.finish();
    return ok && file.flush();
}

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
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}

// Unpacking is bounded by the archive's own size: a real book takes a few times its size, a
// small archive that would fill a gigabyte is refused at once, and nothing of it stays.
TEST(EpubBrokenBooks, ABookThatExpandsFarBeyondItsSizeIsRefusedAtOnceAndLeavesNothing)
{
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
    ASSERT_LT(QFileInfo(path).size(), qint64(2) << 20);
    const std::optional<QList<OVZipArchive::Entry>> entries = OVZipArchive::entriesOfZipFile(path);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->last().size, qint64(1) << 30);

    const QString unzip = work.filePath(QStringLiteral("unzip"));
    QElapsedTimer took;
    took.start();
    BREpubParser parser;
    OVError error;
    EXPECT_FALSE(parser.readEpub(path, true, unzip, &error));
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_EQ(error.code(), OVZipArchive::ErrorTooLarge) << error.description().toStdString();
    EXPECT_TRUE(error.text().contains(QStringLiteral("50 MB"))) << error.text().toStdString();
    EXPECT_EQ(everythingIn(unzip), QStringList());
    EXPECT_TRUE(QFileInfo::exists(path)) << "a refused book keeps its file";

    // The Debian manuals are well inside their budgets.
    for (const QString &manual : {QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub"),
                                  QStringLiteral("/usr/share/doc/ubuntu-packaging-guide-epub/ubuntu-packaging-guide.epub")}) {
        BREpubParser reader;
        OVError readError;
        EXPECT_TRUE(reader.readEpub(manual, false, unzip, &readError)) << readError.description().toStdString();
    }
}

namespace {

class EpubBrokenBookScreens : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        delete container.data();
        TestAppHomeFixture::TearDown();
    }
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
        EXPECT_TRUE(FixtureBuilders::writeZip(path, entries));
        return path;
    }
    // The body text of the current chapter once it has loaded.
    QString shownText(int timeoutMs)
    {
        BookReaderPage *page = nullptr;
        if (!TestWait::until(
                [&] {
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
        took.start();
        open(write(QString::fromLatin1(entry.book), entry.entries));
        EXPECT_EQ(shownText(10000).trimmed().toStdString(), entry.shown.toStdString());
        std::cout << entry.book << ": the cell said why in " << took.elapsed() << " ms" << std::endl;
        EXPECT_LT(took.elapsed(), 3000);
        EXPECT_FALSE(container->loadErrorAlert());
    }
    // The error cell by day and by night (the cell shown last is that of the chapter outside).
    brokenBookGrab(container, QStringLiteral("epub-unreadable-chapter-day"), 300);
    container->bookReader()->setNightMode(true);
    ASSERT_TRUE(TestWait::until([&] {
        return TestScreens::evaluateInPage(container->center()->currentReaderPage()->readerWebView()->webView(),
                                           QStringLiteral("getComputedStyle(document.body).backgroundColor"))
                   .toString()
            == QStringLiteral("rgb(19, 19, 19)");
    }));
    brokenBookGrab(container, QStringLiteral("epub-unreadable-chapter-night"), 600);

    const QString gigabyte = work.filePath(QStringLiteral("gigabyte.epub"));
    ASSERT_TRUE(writeGigabyteBook(gigabyte));
    const struct
    {
        QString book;
        QString says;
    } alerts[] = {
        {write(QStringLiteral("empty.epub"), brokenBookEntries(brokenPackage({}), {})), QStringLiteral("The book has no chapters to show.")},
        {gigabyte, QStringLiteral("The book would unpack to more than 50 MB")},
    };
    for (const auto &entry : alerts) {
        SCOPED_TRACE(entry.book.toStdString());
        QElapsedTimer took;
        took.start();
        open(entry.book);
        ASSERT_TRUE(TestWait::until([&] { return container->loadErrorAlert() != nullptr; }, 10000));
        EXPECT_LT(took.elapsed(), 1000);
        EXPECT_TRUE(container->loadErrorAlert()->message().startsWith(entry.says)) << container->loadErrorAlert()->message().toStdString();
        EXPECT_EQ(container->center()->totalPages(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(appHome().path(QStringLiteral("unzip/gigabyte.epub"))));
    for (const QString &name : everythingIn(appHome().path(QStringLiteral("unzip"))))
        EXPECT_FALSE(name.contains(QStringLiteral("gigabyte"))) << name.toStdString();
}
