/*
 * Exercises PVDocument, PVDocumentProvider and PVAESCryptoDataProvider through GoogleTest cases,
 * feeding them small PDFs built in memory, files written to a temporary folder, or encrypted
 * copies. Data runs from a fixture builder into a document, which splits its pages over one
 * provider per source, and the checks read back counts, geometry, identifiers and rendered images.
 * Many generated pages have a size that grows with their index, so a returned rectangle tells
 * which source page was reached. Page releases finish later on the global thread pool, so checks
 * on them poll instead of comparing at once, and the pool is drained before the app home goes
 * away. The notification center, log level and open-document count are shared beyond a single
 * document, so the tests that use them depend on order and on restoring what they change.
 */
#include "core/OVPathUtilities.h"
#include "pdf/Encryption/PVAESCryptoDataProvider.h"
#include "pdf/Helper/PVGlobalLock.h"
#include "pdf/Model/PVDocumentParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageInfo.h"
#include "pdf/TextParser/PVTextParser.h"
#include "platform/application/OVMemoryWarning.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/logging/OVLog.h"
#include "platform/pdf/OVPDFDocumentRef.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// A real multi-feature PDF expected on the system. The openssl test encrypts it and uses it as the
// reference, so on a machine without it that test stops at the exit code of the encryption step.
const QString kMimeSpec = QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");

// Creates or truncates the file and returns false if it can't be opened or takes fewer bytes than
// given. The QFile is closed as it leaves scope, so the content is written out before a caller
// opens the path again.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives page i (from 0) a media box of 100 + i by 200 + i, so page 1 is 101 x 201. Tests recognise
// a page by that size alone; changing the formula breaks their expected rectangles. The same
// rotation goes to each page.
QByteArray pagesPDF(int count, int rotate = 0)
{
    QList<PDFFixtureBuilder::HandPage> pages;
    for (int i = 0; i < count; ++i) {
        PDFFixtureBuilder::HandPage page;
        page.mediaBox = QRectF(0, 0, 100 + i, 200 + i);
        page.rotate = rotate;
        pages << page;
    }
    return PDFFixtureBuilder::handMadePDF(pages);
}

// GoogleTest builds a new fixture object for each test, so the temporary folder starts empty every
// time and file names can't clash between tests.
class DocumentAndProviderTest : public TestAppHomeFixture
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

    // Deferred page releases and trims run on the global pool; they finish before the app home
    // drops the shared instances they use.
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        TestAppHomeFixture::TearDown();
    }

    // Deferred page releases run on the global queue.
    static bool waitForNoTracker(PVDocumentProvider *provider, quint64 page)
    {
        // A page's tracker goes away when its last release has been processed, which can be after
        // releasePageRef has returned. Callers have to check the result, since the wait can end
        // without the tracker being gone.
        return TestWait::until([&] { return !provider->pageTracker(page); });
    }
};

// ---- Page info -----------------------------------------------------------------------------------

TEST_F(DocumentAndProviderTest, PageInfoNormalisesRotationAndRotatesItsRect)
{
    // Rotations are brought into 0 to 359: -90 + 360 = 270 and 450 - 360 = 90. A quarter turn
    // swaps x with y and width with height, so (10, 20, 600, 800) becomes (20, 10, 800, 600); 0
    // and 180 leave the rectangle alone.
    const struct
    {
        qint64 rotation;
        quint64 stored;
        QRectF rotated;
    } cases[] = {
        {-90, 270, QRectF(20, 10, 800, 600)},
        {450, 90, QRectF(20, 10, 800, 600)},
        {180, 180, QRectF(10, 20, 600, 800)},
        {0, 0, QRectF(10, 20, 600, 800)},
    };
    for (const auto &c : cases) {
        const PVPageInfo info(3, QRectF(10, 20, 600, 800), c.rotation, nullptr);
        EXPECT_EQ(info.pageRotation(), c.stored) << c.rotation;
        EXPECT_EQ(info.rotatedPageRect(), c.rotated) << c.rotation;
    }
    // The two infos differ only in their provider, which must count neither for equality nor for
    // the hash. Equal values with different hashes would be lost in hashed containers.
    auto providerA = PVDocumentProvider::createWithData(pagesPDF(1), nullptr);
    const PVPageInfo a(1, QRectF(0, 0, 10, 20), 90, providerA.get());
    const PVPageInfo b(1, QRectF(0, 0, 10, 20), 90, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    PVPageInfo changed = a;
    // The transform is read once before the rotation changes, so a value kept from this first call
    // and not renewed by the setter would make the comparison fail.
    const QTransform before = changed.pageRotationTransform();
    changed.setPageRotation(0);
    EXPECT_NE(changed.pageRotationTransform(), before);

    QByteArray archive;
    {
        // The inner scope ends the writing stream before the reading stream is opened on the same
        // bytes.
        QDataStream out(&archive, QIODevice::WriteOnly);
        a.encode(out);
    }
    QDataStream in(archive);
    // The provider is not part of the encoded form. The decoded info has none, yet still equals
    // the one that had a provider.
    const PVPageInfo decoded = PVPageInfo::decode(in);
    EXPECT_EQ(decoded, a);
    EXPECT_EQ(decoded.documentProvider(), nullptr);
}

// ---- UIDs and names --------------------------------------------------------------------------------

TEST_F(DocumentAndProviderTest, UIDsFollowTitleFilesAndData)
{
    // A file URL is split into its folder and one file name. The UID starts with that name in
    // lower case without space or extension, then an underscore and 32 hex digits.
    auto flight = PVDocument::documentWithURL(QUrl::fromLocalFile(QStringLiteral("/docs/Flight Manual.pdf")));
    EXPECT_EQ(flight->basePath(), QUrl::fromLocalFile(QStringLiteral("/docs")));
    EXPECT_EQ(flight->files(), QStringList{QStringLiteral("Flight Manual.pdf")});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^flightmanual_[0-9a-f]{32}$")).match(flight->UID()).hasMatch()) << flight->UID().toStdString();

    const QUrl base = QUrl::fromLocalFile(QStringLiteral("/docs"));
    auto one = PVDocument::documentWithBaseURL(base, {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")});
    auto two = PVDocument::documentWithBaseURL(base, {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")});
    // The UID is read before the title changes, because it must stay fixed once asked for. The
    // second document shows that it follows from base path and files and not from the instance.
    const QString uid = one->UID();
    one->setTitle(QStringLiteral("Changed"));
    EXPECT_EQ(one->UID(), uid);
    EXPECT_EQ(two->UID(), uid);

    // Without files the UID is the MD5 of the title in hex. Adding a file after it was read does
    // not alter it.
    PVDocument titled;
    titled.setTitle(QStringLiteral("Ops"));
    EXPECT_EQ(titled.UID(), QString::fromLatin1(OVCrypto::md5("Ops").toHex()));
    titled.setFiles({QStringLiteral("x.pdf")});
    EXPECT_EQ(titled.UID(), QString::fromLatin1(OVCrypto::md5("Ops").toHex()));

    // The two inputs share their first 5000 bytes and differ only after them, and still get one
    // UID, so a document made from data is identified by a leading part of it. Differences inside
    // that part do count, as the one-byte inputs show.
    const QByteArray head(5000, 'h');
    EXPECT_EQ(PVDocument::documentWithData(head + "one")->UID(), PVDocument::documentWithData(head + "two")->UID());
    EXPECT_NE(PVDocument::documentWithData("a")->UID(), PVDocument::documentWithData("b")->UID());

    // The pattern is filled with each number from first to last, both included: 1 to 3 gives three
    // names padded to three digits. A reversed range gives a document without files, while a
    // pattern without a placeholder gives no document at all.
    auto pages = PVDocument::documentWithBaseURL(base, QStringLiteral("page_%03d.pdf"), 1, 3);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->files(), (QStringList{QStringLiteral("page_001.pdf"), QStringLiteral("page_002.pdf"), QStringLiteral("page_003.pdf")}));
    EXPECT_TRUE(PVDocument::documentWithBaseURL(base, QStringLiteral("page_%03d.pdf"), 3, 1)->files().isEmpty());
    EXPECT_FALSE(PVDocument::documentWithBaseURL(base, QStringLiteral("page.pdf"), 1, 3));

    // With a title and no files, names are made from the title and the index plus one, so index 2
    // becomes Report_3.pdf. Index 0 gets no number.
    PVDocument report;
    report.setTitle(QStringLiteral("Report"));
    EXPECT_EQ(report.fileNameForIndex(2), QStringLiteral("Report_3.pdf"));
    EXPECT_EQ(report.fileNameForIndex(0), QStringLiteral("Report.pdf"));
}

TEST_F(DocumentAndProviderTest, UnsafeUIDsNameTheirDataFolderByTheirMD5)
{
    // A UID becomes a folder name, so one that holds a slash or is ".." could lead out of the data
    // directory. Such a UID is replaced by the hex MD5 of its text; a plain one is used as it
    // stands.
    const struct
    {
        const char *uid;
        bool safe;
    } cases[] = {{"abc123", true}, {"../escape", false}, {"a/b", false}, {"..", false}};
    for (const auto &c : cases) {
        PVDocument document(QUrl::fromLocalFile(path(QStringLiteral("x.pdf"))), QString::fromUtf8(c.uid));
        document.setDataDirectory(path(QStringLiteral("data")));
        const QString folder = document.dataFolderPath();
        const QString expectedName = c.safe ? QString::fromUtf8(c.uid) : QString::fromLatin1(OVCrypto::md5(c.uid).toHex());
        EXPECT_EQ(folder, QDir(path(QStringLiteral("data"))).filePath(expectedName)) << c.uid;
        // Creating the folder for real lets the check after the loop see where it ended up. Used
        // unchanged, "../escape" below "data" would have made "escape" directly in the temporary
        // folder.
        EXPECT_TRUE(document.ensureDataDirectoryExistsWithError(nullptr));
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("escape"))));
}

// ---- Page mapping over providers --------------------------------------------------------------------

TEST_F(DocumentAndProviderTest, PagesMapOverProvidersOfThreeZeroAndFourPages)
{
    // A file without pages: a valid PDF whose page tree is empty.
    auto document = PVDocument::documentWithDataArray({pagesPDF(3), PDFFixtureBuilder::handMadePDF({}), pagesPDF(4)});
    // Document pages 0 to 2 belong to the first source and 3 to 6 to the third. The empty source
    // owns no page but still has a provider and takes up index 1.
    const auto providers = document->documentProviders();
    ASSERT_EQ(providers.size(), 3);
    EXPECT_EQ(document->pageCount(), 7u);
    EXPECT_EQ(document->documentProviderForPage(0), providers.at(0));
    EXPECT_EQ(document->documentProviderForPage(3), providers.at(2));
    // Page 3 is where the third source begins: three pages lie before it, its index inside the
    // source is 3 - 3 = 0, and its page number, counted from 1, is 1.
    EXPECT_EQ(document->pageOffsetForPage(3), 3u);
    EXPECT_EQ(document->compensatedPageForPage(3), 0u);
    EXPECT_EQ(document->pageNumberForPage(3), 1u);
    // 7 is the first index past the end. It has no provider, and its offset is the total page
    // count.
    EXPECT_EQ(document->documentProviderForPage(7), nullptr);
    EXPECT_EQ(document->pageOffsetForPage(7), 7u);
    EXPECT_EQ(document->pageOffsetForDocumentProvider(providers.at(2).get()), 3u);
    EXPECT_EQ(document->fileIndexForPage(4), 2);
    // Geometry of document page 4 is page 2 of the third source.
    EXPECT_EQ(document->rectBoxForPage(4), QRectF(0, 0, 101, 201));
    // A page out of range gives an empty rectangle, not the geometry of a neighbour.
    EXPECT_EQ(document->rectBoxForPage(9), QRectF());
}

// A page tree whose inner node lists the root among its kids: the pages it reaches, each once,
// as the file parser of the save path lists them too.
TEST_F(DocumentAndProviderTest, APageTreeLoopGivesTheReachablePages)
{
    // Objects are numbered in list order: 2 is the root, 3 and 4 are pages, 5 is the inner node.
    // Node 5 lists page 4, then the root again, then page 4 once more, so a walk that doesn't
    // remember visited nodes would never end or would count page 4 twice. The stated count of 3 is
    // wrong too, as two pages can be reached.
    const QByteArray looped = PDFFixtureBuilder::classicPDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 300] >>",
         "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 200 100] >>",
         "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 2 0 R 4 0 R] /Count 2 >>"});
    auto document = PVDocument::documentWithDataArray({looped});
    ASSERT_EQ(document->pageCount(), 2u);
    // Page object 3 has no media box and inherits 300 x 300 from the root, while object 4 brings
    // its own.
    EXPECT_EQ(document->rectBoxForPage(0), QRectF(0, 0, 300, 300));
    EXPECT_EQ(document->rectBoxForPage(1), QRectF(0, 0, 200, 100));
    // The parser has to list the same pages in the same order as the document; otherwise a page
    // index would mean different objects to the two.
    auto parser = PVDocumentParser::createWithData(looped);
    ASSERT_TRUE(parser->parseDocument());
    EXPECT_EQ(parser->pageObjectNumbers(), QList<qint64>({3, 4}));
}

// A long file is opened on the count its root states; when its first page shows that the tree
// holds fewer, the document counts the tree's pages, says so once, and has nothing past them.
TEST_F(DocumentAndProviderTest, APageTreeThatHoldsFewerPagesThanItStatesEndsWithTheTreesCount)
{
    auto document = PVDocument::documentWithDataArray({PDFFixtureBuilder::pageTreePDF(50, "102", "52", "50")});
    // The notification carries the address of the document that changed, so this list checks the
    // sender as well as how often it was told.
    QList<quintptr> told;
    QObject observer;
    OVNotificationCenter::defaultCenter()->addObserver(&observer, PVDocument::didChangePageCountNotification(),
                                                       [&](const OVNotification &note) { told << note.value.value<quintptr>(); });
    EXPECT_EQ(document->pageCount(), 102u);
    // Loading the first page is what sets off the recount, so it has to stand between the two
    // count checks: 102 as stated before it, 100 as found after it.
    ASSERT_TRUE(document->pageInfoForPage(0));
    EXPECT_EQ(document->pageCount(), 100u);
    EXPECT_EQ(told, QList<quintptr>{quintptr(document.get())});
    // Index 99 is the last real page, with width 199. Indices 100 and 101 lie within the stated
    // 102 but must give no info and no image.
    EXPECT_EQ(document->rectBoxForPage(99), QRectF(0, 0, 199, 100));
    EXPECT_FALSE(document->pageInfoForPage(100));
    EXPECT_TRUE(document->renderImageForPage(101, QSize(50, 50), {}, std::nullopt, {}).isNull());
    // Filling the cache goes through the page infos again and must not announce the correction a
    // second time.
    document->fillPageInfoCache();
    EXPECT_EQ(told.size(), 1);
}

// A reader paging through a long manual keeps the text of the pages it asked for last, not of
// every page it ever showed.
TEST_F(DocumentAndProviderTest, KeptPageTextsAreTheLastAskedFor)
{
    auto document = PVDocument::documentWithDataArray({pagesPDF(40)});
    // Weak pointers watch which parsers the document still holds without keeping them alive. A
    // shared pointer in this list would make each parser look kept.
    QList<std::weak_ptr<PVTextParser>> parsers;
    for (quint64 page = 0; page < 40; ++page) {
        parsers << document->textParserForPage(page);
        // Page 0 is asked for again and again (the page shown while its neighbours preload).
        if (page % 8 == 0) {
            // Asking again renews the place of page 0 among the recently used. Had its parser been
            // dropped, lock() would give null and the comparison would fail against the newly made
            // one.
            EXPECT_EQ(document->textParserForPage(0), parsers.first().lock());
        }
    }
    // Page 0 was last asked for right after page 32, so only pages 33 to 39 are more recent. It is
    // the eighth latest and survives, whereas page 1, asked for once near the start, does not.
    EXPECT_FALSE(parsers.first().expired());
    qsizetype alive = 0;
    for (const auto &parser : std::as_const(parsers))
        alive += !parser.expired();
    EXPECT_EQ(alive, PVDocument::kMaxKeptTextParsers);
    EXPECT_TRUE(parsers.at(1).expired());
    EXPECT_FALSE(parsers.last().expired());
    // The same pointer must come back, which shows that the text was served from the kept parser
    // and not parsed again.
    EXPECT_EQ(document->textParserForPage(39), parsers.last().lock());
}

// Page texts cost memory by their glyphs (an index page holds three times what a page of prose
// does), so dense pages are kept fewer at a time, though never fewer than the pages around the
// one shown.
TEST_F(DocumentAndProviderTest, KeptPageTextsAreBoundedByTheirGlyphs)
{
    struct Case
    {
        const char *name;
        int glyphsPerPage;
    };
    // The cases cover both limits and the range between them. Few glyphs would allow more parsers
    // than the upper limit, an eighth of the budget per page allows about eight, and a page larger
    // than the budget is held up by the lower limit.
    const QList<Case> cases{{"sparse", 5},
                            {"eight fill the budget", int(PVDocument::kMaxKeptTextParserGlyphs / 8)},
                            {"one exceeds it", int(PVDocument::kMaxKeptTextParserGlyphs) + 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lines of 1000 glyphs at 1 pt, all inside the page.
        QByteArray content = "BT /F1 1 Tf 1.2 TL 5 780 Td";
        // Splits the glyphs into lines of at most 1000 and moves down after each: 2500 would give
        // lines of 1000, 1000 and 500.
        for (int left = c.glyphsPerPage; left > 0; left -= 1000)
            content += " (" + QByteArray(std::min(left, 1000), 'a') + ") Tj T*";
        content += " ET";
        // All 24 pages get the same content, so the glyph count read from any one of them holds
        // for the rest.
        QList<PDFFixtureBuilder::HandPage> pages(24);
        for (PDFFixtureBuilder::HandPage &page : pages)
            page.content = content;
        auto document = PVDocument::documentWithDataArray({PDFFixtureBuilder::handMadePDF(pages)});
        QList<std::weak_ptr<PVTextParser>> parsers;
        quint64 glyphs = 0;
        for (quint64 page = 0; page < 24; ++page) {
            // This strong reference ends with each pass of the loop, so when survivors are counted
            // only the document can still be holding a parser.
            const std::shared_ptr<PVTextParser> parser = document->textParserForPage(page);
            ASSERT_TRUE(parser);
            glyphs = parser->glyphCount();
            parsers << parser;
        }
        // Makes sure that the text was really extracted before the budget is computed from it. For
        // 5 glyphs the bound is 45 / 10 = 4, so the division that follows can't be by zero.
        ASSERT_GE(glyphs, quint64(c.glyphsPerPage) * 9 / 10);
        // Uses the measured count, not the requested one, since the parser may report slightly
        // fewer glyphs. The whole-number quotient is then held between the two limits.
        const qsizetype expected = std::clamp(qsizetype(PVDocument::kMaxKeptTextParserGlyphs / glyphs),
                                              PVDocument::kMinKeptTextParsers, PVDocument::kMaxKeptTextParsers);
        qsizetype alive = 0;
        for (const auto &parser : std::as_const(parsers))
            alive += !parser.expired();
        EXPECT_EQ(alive, expected);
        // The kept ones are the last asked for.
        for (qsizetype i = 0; i < parsers.size(); ++i)
            EXPECT_EQ(parsers.at(i).expired(), i < parsers.size() - expected) << i;
    }
}

TEST_F(DocumentAndProviderTest, PageRangesFilterAndTranslate)
{
    auto document = PVDocument::documentWithDataArray({pagesPDF(3), pagesPDF(3)});
    // The range is given in document pages and split by source. Page 1 stays 1 in the first; 4 and
    // 5 lie in the second, which starts at 3, and become 1 and 2.
    document->setPageRange(QList<quint64>{1, 4, 5});
    const auto providers = document->documentProviders();
    ASSERT_EQ(providers.size(), 2);
    EXPECT_EQ(providers.at(0)->pageRange(), QList<quint64>{1});
    EXPECT_EQ(providers.at(1)->pageRange(), (QList<quint64>{1, 2}));
    EXPECT_EQ(document->pageCount(), 3u);
    // Translates an unfiltered page into its position in the range: 4 is the second entry of 1, 4,
    // 5, hence 1. Page 2 was filtered out and has no position.
    EXPECT_EQ(document->pageWithPageRange(4), 1u);
    EXPECT_EQ(document->pageWithPageRange(2), PVDocument::kNotFound);
    // Document page 1 is the second source's real page index 1 (height 201).
    EXPECT_EQ(document->rectBoxForPage(1), QRectF(0, 0, 101, 201));

    auto provider = PVDocumentProvider::createWithData(pagesPDF(10), nullptr);
    provider->setPageRange(QList<quint64>{2, 5, 9});
    EXPECT_EQ(provider->pageCount(), 3u);
    EXPECT_EQ(provider->pageCountUnfiltered(), 10u);
    // Position 1 of 2, 5, 9 is real page 5. A position past the end, such as 7, is held at the
    // last entry, 9.
    EXPECT_EQ(provider->translateCappedPageToRealPage(1), 5u);
    EXPECT_EQ(provider->translateCappedPageToRealPage(7), 9u);
    // Real page 4 is not in the range, and the answer is 3, one past the last valid position.
    // Callers have to compare the result with the page count before using it as an index.
    EXPECT_EQ(provider->translateRealPageToCappedPage(4), 3u);
    EXPECT_EQ(provider->translateRealPageToCappedPage(5), 1u);
    // An empty range is not the same as having no range: it shows zero pages, and translation then
    // returns the number unchanged.
    provider->setPageRange(QList<quint64>{});
    EXPECT_EQ(provider->pageCount(), 0u);
    EXPECT_EQ(provider->translateCappedPageToRealPage(4), 4u);
}

// ---- Trackers, flushing, allowance ----------------------------------------------------------------

TEST_F(DocumentAndProviderTest, PageTrackersCountRequestsAndReleaseTheDocument)
{
    auto provider = PVDocumentProvider::createWithData(pagesPDF(4), nullptr);
    const PVPageRef first = provider->requestPageRefForPageNumber(3);
    const PVPageRef second = provider->requestPageRefForPageNumber(3);
    ASSERT_FALSE(first.isNull());
    // Two requests for one page share a tracker, which counts both, while the document itself is
    // retained just once for that page.
    EXPECT_EQ(provider->pageTracker(3)->refCount, 2u);
    EXPECT_EQ(provider->documentRefRetainCount(), 1);
    provider->releasePageRef(first);
    // The release is processed on the pool, so the count is polled. Waiting here, before the
    // second release, lets the step from 2 to 1 be seen on its own.
    ASSERT_TRUE(TestWait::until([&] { return provider->pageTracker(3)->refCount == 1; }));
    provider->releasePageRef(second);
    ASSERT_TRUE(waitForNoTracker(provider.get(), 3));
    EXPECT_EQ(provider->documentRefRetainCount(), 0);
    // The document stays open for the next request until something flushes it.
    EXPECT_TRUE(provider->hasOpenDocumentRef());

    // A failed page request right after opening leaves the count as it was.
    OVError error;
    // By the time the page turns out not to exist, the document has been requested for it. That
    // reference must be given back, or the count would stay above zero and block a later flush.
    EXPECT_TRUE(provider->requestPageRefForPageNumber(99, &error).isNull());
    EXPECT_EQ(error.code(), PVDocumentProvider::kErrorPageRef);
    EXPECT_EQ(provider->documentRefRetainCount(), 0);
}

TEST_F(DocumentAndProviderTest, FlushWaitsForTheLastOwner)
{
    auto provider = PVDocumentProvider::createWithData(pagesPDF(2), nullptr);
    // Only the address of this variable matters: it identifies the owner, and the same address has
    // to be passed on release.
    int owner = 0;
    const std::shared_ptr<OVPDFDocumentRef> held = provider->requestDocumentRefWithOwner(&owner);
    ASSERT_TRUE(held);
    // A flush can't close a document that someone holds. It returns false and is remembered, and
    // the release by the last owner then carries it out without another call.
    EXPECT_FALSE(provider->flushDocumentReference());
    EXPECT_TRUE(provider->needsFlushing());
    EXPECT_TRUE(provider->hasOpenDocumentRef());
    provider->releaseDocumentRef(held, &owner);
    EXPECT_FALSE(provider->hasOpenDocumentRef());
    // With nothing left open, a flush has no work to do and reports success.
    EXPECT_TRUE(provider->flushDocumentReference());
}

TEST_F(DocumentAndProviderTest, MissingFileFailsOnceUntilAFlush)
{
    auto provider = PVDocumentProvider::createWithFileURL(QUrl::fromLocalFile(path(QStringLiteral("missing.pdf"))), nullptr);
    for (int i = 0; i < 2; ++i) {
        const std::shared_ptr<OVPDFDocumentRef> none = provider->requestDocumentRefWithOwner(nullptr);
        EXPECT_FALSE(none);
        // A failed request is paired with a release as well, so releasing a null reference has to
        // be accepted.
        provider->releaseDocumentRef(none, nullptr);
    }
    EXPECT_EQ(provider->pageCount(), 0u);
    // The file is written only after this flush. The same provider must then open it, so a failure
    // that outlived the flush would show in the next request.
    EXPECT_TRUE(provider->flushDocumentReference());
    ASSERT_TRUE(writeBytes(path(QStringLiteral("missing.pdf")), pagesPDF(2)));
    const std::shared_ptr<OVPDFDocumentRef> opened = provider->requestDocumentRefWithOwner(nullptr);
    EXPECT_TRUE(opened);
    provider->releaseDocumentRef(opened, nullptr);
}

TEST_F(DocumentAndProviderTest, IdleDocumentsAreClosedBeyondTheAllowance)
{
    PVGlobalLock *lock = PVGlobalLock::sharedGlobalLock();
    // The allowance is read from the shared lock, so the test doesn't depend on a particular
    // number.
    const quint64 allowed = lock->allowedOpenDocumentRequests();
    QList<std::shared_ptr<PVDocumentProvider>> providers;
    for (int i = 0; i < 4; ++i) {
        providers << PVDocumentProvider::createWithData(pagesPDF(1), nullptr);
        // Each document is opened for the block and is idle afterwards. The list keeps the
        // providers alive, so a falling open count comes from documents being closed and not from
        // providers being destroyed.
        providers.last()->performBlock([](PVDocumentProvider *, OVPDFDocumentRef *ref) { EXPECT_TRUE(ref); });
    }
    EXPECT_TRUE(TestWait::until([&] { return quint64(PVDocumentProvider::openDocumentCount()) <= allowed; }));
    // A memory warning closes the idle rest.
    OVNotificationCenter::defaultCenter()->postNotification(QString::fromLatin1(OVApplicationDidReceiveMemoryWarningNotification));
    // The count is asked of the class and not of one provider, so reaching zero needs all
    // documents that it counts to be closed.
    EXPECT_TRUE(TestWait::until([&] { return PVDocumentProvider::openDocumentCount() == 0; }));
}

// ---- Passwords ---------------------------------------------------------------------------------------

TEST_F(DocumentAndProviderTest, PasswordsUnlockAndNeverReachTheLog)
{
    const QString plain = path(QStringLiteral("plain.pdf"));
    const QString locked = path(QStringLiteral("locked.pdf"));
    // The two escaped bytes are one non-ASCII letter in UTF-8, which brings text encoding into the
    // unlock. The second escape ends at the "s" because that is not a hex digit.
    const QString password = QString::fromUtf8("P\xC3\xA4sswort");
    ASSERT_TRUE(writeBytes(plain, pagesPDF(2)));
    ASSERT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--encrypt"), password, QStringLiteral("owner"), QStringLiteral("256"),
                                            QStringLiteral("--"), plain, locked}));
    PVSetGlobalLogLevel(4);
    QStringList lines;
    // The observer writes into a local list by reference and has to be removed by its token before
    // the list dies. Up to that point only EXPECT checks are used, since a failing ASSERT would
    // leave the function with the observer still registered.
    const int token = OVLog::addObserver([&](OVLog::Level, const QDateTime &, const QString &line) { lines << line; });
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(locked));
    EXPECT_TRUE(document->isEncrypted());
    EXPECT_TRUE(document->isLocked());
    // A locked document reports no pages. This zero must not be kept, because the same document
    // has to answer 2 once it is unlocked.
    EXPECT_EQ(document->pageCount(), 0u);
    EXPECT_FALSE(document->unlockWithPassword(QString()));
    EXPECT_FALSE(document->unlockWithPassword(QStringLiteral("wrong")));
    EXPECT_TRUE(document->isLocked());
    EXPECT_TRUE(document->unlockWithPassword(password));
    EXPECT_FALSE(document->isLocked());
    EXPECT_EQ(document->pageCount(), 2u);
    EXPECT_EQ(document->rectBoxForPage(1), QRectF(0, 0, 101, 201));

    // A password set before the providers exist unlocks each as it is made, also after a flush.
    auto again = PVDocument::documentWithURL(QUrl::fromLocalFile(locked));
    again->setPassword(password);
    EXPECT_EQ(again->pageCount(), 2u);
    // Flushing closes the open document, so the rendering that follows has to open the file again
    // and unlock it with the password set earlier.
    again->documentProviders().first()->flushDocumentReference();
    EXPECT_FALSE(again->renderPage(0, QSize(50, 100)).isNull());
    OVLog::removeObserver(token);
    PVSetGlobalLogLevel(2);
    // Both the accepted and the rejected password are looked for, so neither a successful nor a
    // failed attempt may write its input to the log.
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("wrong"))) << line.toStdString();
    }
}

TEST_F(DocumentAndProviderTest, EncryptionFilterNamesOnlyAHandlerOtherThanPasswords)
{
    const QString plain = path(QStringLiteral("plain-filter.pdf"));
    const QString locked = path(QStringLiteral("locked-filter.pdf"));
    ASSERT_TRUE(writeBytes(plain, pagesPDF(2)));
    ASSERT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
                                            QStringLiteral("256"), QStringLiteral("--"), plain, locked}));
    // The platform document names the handler, also while it waits for the password.
    const auto lockedRef = OVPDFDocumentRef::createWithFile(locked);
    ASSERT_NE(lockedRef, nullptr);
    EXPECT_FALSE(lockedRef->isUnlocked());
    // "Standard" is the name that PDF gives to its built-in password security. The platform layer
    // reports it as it is, while a file without encryption gives an empty name.
    EXPECT_EQ(lockedRef->encryptionFilter(), "Standard");
    EXPECT_EQ(OVPDFDocumentRef::createWithFile(plain)->encryptionFilter(), QString());

    // Password security is not a filter the provider reports: the file unlocks as usual.
    auto passwords = PVDocumentProvider::createWithFileURL(QUrl::fromLocalFile(locked), nullptr);
    // Makes the provider load its parser first, so the empty filter name below is what it reports
    // after reading the file and not merely a starting value.
    passwords->documentParser();
    EXPECT_EQ(passwords->encryptionFilter(), QString());
    EXPECT_TRUE(passwords->unlockWithPassword(QStringLiteral("user")));
    EXPECT_EQ(passwords->pageCount(), 2u);

    // Another handler: encrypted, no pages, nothing embedded.
    const QString custom = path(QStringLiteral("custom-filter.pdf"));
    // The trailer points to object 4 as the encryption dictionary, and its filter name is not the
    // password handler. The page tree is intact, so the zero pages expected below come from the
    // handler and not from a broken file.
    ASSERT_TRUE(writeBytes(custom, PDFFixtureBuilder::classicPDF({"<< /Type /Catalog /Pages 2 0 R >>",
                                                                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
                                                                  "<</Filter/Custom.Sec/V 1>>"},
                                                                 "/Root 1 0 R /Encrypt 4 0 R")));
    auto handler = PVDocumentProvider::createWithFileURL(QUrl::fromLocalFile(custom), nullptr);
    EXPECT_FALSE(handler->canEmbedAnnotations());
    EXPECT_EQ(handler->encryptionFilter(), "Custom.Sec");
    EXPECT_TRUE(handler->isEncrypted());
    EXPECT_EQ(handler->pageCount(), 0u);
    // Drains the pool while the local providers still exist. TearDown waits too, but only after
    // the locals of the test body have been destroyed.
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(DocumentAndProviderTest, ArchivedDocumentsComeBackUnderTheCurrentHomeFolder)
{
    const QString home = OVPathUtilities::applicationHomeFolderPath();
    auto document = PVDocument::documentWithBaseURL(QUrl::fromLocalFile(home + QStringLiteral("/Documents")),
                                                    QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.pdf")});
    document->setTitle(QStringLiteral("Manual"));
    document->setAspectRatioEqual(true);
    document->setAnnotationsEnabled(false);
    document->setAllowedMenuActions(5);
    document->setPageRange(QList<quint64>{1, 4});
    document->setRenderOptions({{QStringLiteral("kPVInvertRendering"), true}});
    OVError error;
    const QByteArray archive = document->archivedData(&error);
    ASSERT_FALSE(archive.isEmpty()) << error.text().toStdString();
    // A document that was never given a home folder reports the current one. The archive needs it
    // to tell later which part of the base path can move.
    EXPECT_EQ(document->basePathHomeFolder(), QUrl::fromLocalFile(home));

    const auto restored = PVDocument::documentWithArchivedData(archive);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->files(), document->files());
    EXPECT_EQ(restored->basePath(), document->basePath());
    EXPECT_EQ(restored->UID(), document->UID());
    EXPECT_EQ(restored->title(), QStringLiteral("Manual"));
    EXPECT_TRUE(restored->isAspectRatioEqual());
    EXPECT_FALSE(restored->isAnnotationsEnabled());
    EXPECT_EQ(restored->allowedMenuActions(), 5u);
    // The range comes back as an optional, so the comparison also shows that a range is set and
    // not just what it holds.
    EXPECT_EQ(restored->pageRange(), (std::optional<QList<quint64>>(QList<quint64>{1, 4})));
    EXPECT_EQ(restored->renderOptions().value(QStringLiteral("kPVInvertRendering")), QVariant(true));

    // Archived under an older home folder: the base path moves under the current one.
    auto moved = PVDocument::documentWithBaseURL(QUrl::fromLocalFile(QStringLiteral("/old/home/Documents/sub")),
                                                 QStringList{QStringLiteral("a.pdf")});
    // Stands in for an archive made under another home. On restoring, the old home is cut from the
    // front of the base path and the rest, /Documents/sub, is put after the current home.
    moved->setBasePathHomeFolder(QUrl::fromLocalFile(QStringLiteral("/old/home")));
    const auto movedBack = PVDocument::documentWithArchivedData(moved->archivedData());
    ASSERT_TRUE(movedBack);
    EXPECT_EQ(movedBack->basePath(), QUrl::fromLocalFile(home + QStringLiteral("/Documents/sub")));
    EXPECT_EQ(movedBack->basePathHomeFolder(), QUrl::fromLocalFile(home));
    // A base path elsewhere, and one merely sharing the old home's prefix, stay.
    moved->setBasePath(QUrl::fromLocalFile(QStringLiteral("/old/homework")));
    // "/old/homework" begins with the text "/old/home" but is not inside that folder. The
    // comparison has to respect whole path components, or the path would be rewritten by mistake.
    EXPECT_EQ(PVDocument::documentWithArchivedData(moved->archivedData())->basePath(), QUrl::fromLocalFile("/old/homework"));

    // Covers empty input, bytes that are no property list, and a well-formed property list that
    // holds a plain list. Each must give no document and an error with a domain.
    for (const QByteArray &bad : {QByteArray(), QByteArray("garbage"), OVPropertyList::write(QVariantList{1, 2})}) {
        OVError badError;
        EXPECT_FALSE(PVDocument::documentWithArchivedData(bad, &badError));
        EXPECT_FALSE(badError.domain().isEmpty());
    }
}

TEST_F(DocumentAndProviderTest, PageCountAskedFromManyThreadsNeverAnswersZero)
{
    auto document = PVDocument::documentWithDataArray({pagesPDF(30), pagesPDF(30), pagesPDF(30)});
    // Counts each answer other than 90, so a partial sum such as 30 or 60 fails as well as a zero.
    // It is atomic because several threads may raise it at once.
    std::atomic<int> zeros{0};
    QList<QThread *> threads;
    // No page count is asked for before the threads start, so their first calls compete to set up
    // the document. The lambda captures by reference, which holds because all threads are joined
    // before the document and the counter go away.
    for (int i = 0; i < 6; ++i)
        threads << QThread::create([&] {
            if (document->pageCount() != 90)
                ++zeros;
        });
    for (QThread *thread : threads)
        thread->start();
    // QThread::create hands ownership to the caller, and a thread object must not be deleted while
    // it runs, hence the wait before the delete.
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(zeros.load(), 0);
}

// ---- AES-encrypted files ---------------------------------------------------------------------------

// Writes IV + AES-256-CBC(PKCS#7) of plain with the key derived as the reader derives it.
QByteArray encryptForTest(const QByteArray &plain, const QString &passphrase, const QString &salt, QByteArray iv = {})
{
    // A fixed default IV makes the encrypted file the same on each run for the same input.
    if (iv.isEmpty())
        iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    // 50000 rounds and a 32-byte key have to match what the provider uses; the openssl test passes
    // the same two values. With any mismatch the provider would derive another key and the file
    // would not decrypt.
    const QByteArray key = OVCrypto::pbkdf2Sha256(passphrase.toUtf8(), salt.toUtf8(), 50000, 32);
    // If encryption fails, only the 16 IV bytes are returned, and a file of that length is refused
    // by the provider.
    return iv + OVCrypto::aesCbcEncrypt(key, iv, plain).value_or(QByteArray());
}

TEST_F(DocumentAndProviderTest, AESBlocksAreReadAndMappedAsStored)
{
    // 27 plaintext bytes: two blocks, the last padded with 5.
    const QByteArray plain = "0123456789abcdefghijklmnopq";
    ASSERT_TRUE(writeBytes(path(QStringLiteral("small.aes")), encryptForTest(plain, QStringLiteral("pass"), QStringLiteral("salt"))));
    auto provider = PVAESCryptoDataProvider::create(QUrl::fromLocalFile(path(QStringLiteral("small.aes"))), QStringLiteral("pass"),
                                                    QStringLiteral("salt"));
    ASSERT_TRUE(provider);
    // 16 bytes of IV plus two 16-byte blocks make 48. The provider must report the 27 bytes left
    // once the IV and the 5 padding bytes are taken off.
    EXPECT_EQ(QFileInfo(path(QStringLiteral("small.aes"))).size(), 48);
    EXPECT_EQ(provider->size(), 27);
    // Bytes 20 to 24 lie wholly in the second block, so reading starts away from offset 0. The
    // next request asks for 100 bytes and is cut to the 27 there are.
    EXPECT_EQ(provider->readAt(20, 5), plain.mid(20, 5));
    EXPECT_EQ(provider->readAt(0, 100), plain);
    EXPECT_TRUE(PVAESCryptoDataProvider::isAESCryptoDataProvider(provider.get()));

    // A longer file for the block arithmetic and the chaining.
    QByteArray longer;
    // The alphabet repeats every 26 bytes, which doesn't line up with 16-byte blocks, so the
    // blocks differ and a mix-up between them would be noticed.
    for (int i = 0; i < 100; ++i)
        longer.append(char('A' + i % 26));
    ASSERT_TRUE(writeBytes(path(QStringLiteral("long.aes")), encryptForTest(longer, QStringLiteral("pass"), QStringLiteral("salt"))));
    provider = PVAESCryptoDataProvider::create(QUrl::fromLocalFile(path(QStringLiteral("long.aes"))), QStringLiteral("pass"),
                                               QStringLiteral("salt"));
    ASSERT_TRUE(provider);
    // Bytes 20 to 29 stay inside block 1. The next read, 8 to 47, starts in the middle of block 0
    // and runs to the last byte of block 2, so it joins three blocks.
    EXPECT_EQ(provider->readAt(20, 10), longer.mid(20, 10));
    EXPECT_EQ(provider->readAt(8, 40), longer.mid(8, 40));
    // Creating the provider and the reads above may already have fetched the IV, so the checks
    // compare against this starting value.
    const int before = provider->initialisationVectorReads();
    unsigned char block[16];
    // In CBC each block is combined with the ciphertext before it, and only block 0 needs the IV.
    // Going through 0, 1, 2 in order reads it once; returning to block 0 breaks the sequence and
    // reads it a second time.
    ASSERT_TRUE(provider->decryptBlock(0, block));
    ASSERT_TRUE(provider->decryptBlock(1, block));
    ASSERT_TRUE(provider->decryptBlock(2, block));
    EXPECT_EQ(provider->initialisationVectorReads(), before + 1);
    ASSERT_TRUE(provider->decryptBlock(0, block));
    EXPECT_EQ(provider->initialisationVectorReads(), before + 2);
    // The buffer is reused by each call, so it now holds block 0 again, which must be correct
    // after the jump back.
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(block), 16), longer.left(16));
}

TEST_F(DocumentAndProviderTest, AESFilesThatCannotBeUsedAreRefused)
{
    // Three sizes that can't be right: 16 bytes are an IV with no block after it, 15 are too few
    // for an IV, and 40 leave 24 after the IV, which is one and a half blocks.
    ASSERT_TRUE(writeBytes(path(QStringLiteral("iv-only.aes")), QByteArray(16, '\1')));
    ASSERT_TRUE(writeBytes(path(QStringLiteral("short.aes")), QByteArray(15, '\1')));
    ASSERT_TRUE(writeBytes(path(QStringLiteral("unaligned.aes")), QByteArray(40, '\1')));
    ASSERT_TRUE(writeBytes(path(QStringLiteral("good.aes")), encryptForTest(pagesPDF(1), QStringLiteral("right"), QStringLiteral("salt"))));
    QDir().mkpath(path(QStringLiteral("folder.aes")));
    for (const QString &name : {QStringLiteral("iv-only.aes"), QStringLiteral("short.aes"), QStringLiteral("unaligned.aes"),
                                QStringLiteral("folder.aes"), QStringLiteral("missing.aes")}) {
        OVError error;
        EXPECT_FALSE(PVAESCryptoDataProvider::create(QUrl::fromLocalFile(path(name)), QStringLiteral("p"), QStringLiteral("s"), &error))
            << name.toStdString();
        EXPECT_FALSE(error.text().isEmpty());
    }
    // Only local files are accepted. The call also leaves out the error argument, which is
    // optional.
    EXPECT_FALSE(PVAESCryptoDataProvider::create(QUrl(QStringLiteral("https://127.0.0.1/x.aes")), QStringLiteral("p"), QStringLiteral("s")));
    // Wrong passphrases: most fail at the pad byte; one that slips through gives no PDF.
    int refused = 0;
    // A wrong key makes the last plaintext byte practically random, and 16 of its 256 values, 1 to
    // 16, could be a pad length. About one try in sixteen may pass a check of that byte alone, so
    // at least 10 refusals out of 16 leaves ample room.
    for (int i = 0; i < 16; ++i) {
        auto provider = PVAESCryptoDataProvider::create(QUrl::fromLocalFile(path(QStringLiteral("good.aes"))),
                                                        QStringLiteral("wrong%1").arg(i), QStringLiteral("salt"));
        if (!provider)
            ++refused;
        else
            EXPECT_FALSE(OVPDFDocumentRef::createWithByteSource(provider));
    }
    EXPECT_GE(refused, 10);
}

// A copy encrypted by the openssl tool (key from its PBKDF2, body from its AES-256-CBC) renders
// page 1 as the plain file does, and no decrypted byte reaches the disk.
TEST_F(DocumentAndProviderTest, OpensslEncryptedCopyRendersLikeThePlainFile)
{
    const QString passphrase = QStringLiteral("crew-secret");
    const QString salt = QStringLiteral("OrvantaSalt");
    QProcess kdf;
    kdf.start(QStringLiteral("openssl"), {QStringLiteral("kdf"), QStringLiteral("-keylen"), QStringLiteral("32"), QStringLiteral("-kdfopt"),
                                          QStringLiteral("digest:SHA256"), QStringLiteral("-kdfopt"), QStringLiteral("pass:") + passphrase,
                                          QStringLiteral("-kdfopt"), QStringLiteral("salt:") + salt, QStringLiteral("-kdfopt"),
                                          QStringLiteral("iter:50000"), QStringLiteral("PBKDF2")});
    ASSERT_TRUE(kdf.waitForFinished(60000));
    // The tool prints the key as hex pairs with colons between them. Without the colons, 32 bytes
    // must give 64 digits; a missing tool or other output fails at the next check.
    const QString key = QString::fromLatin1(kdf.readAllStandardOutput()).trimmed().remove(QLatin1Char(':'));
    ASSERT_EQ(key.size(), 64);
    const QString iv = QStringLiteral("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
    QProcess enc;
    // Key and IV are passed directly, so openssl writes bare ciphertext with no salt header. The
    // IV is not in its output and is put in front by hand below, where the reader expects it.
    enc.start(QStringLiteral("openssl"), {QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"), key,
                                          QStringLiteral("-iv"), iv, QStringLiteral("-in"), kMimeSpec, QStringLiteral("-out"),
                                          path(QStringLiteral("body.bin"))});
    ASSERT_TRUE(enc.waitForFinished(60000));
    ASSERT_EQ(enc.exitCode(), 0);
    QFile body(path(QStringLiteral("body.bin")));
    ASSERT_TRUE(body.open(QIODevice::ReadOnly));
    ASSERT_TRUE(writeBytes(path(QStringLiteral("manual.aes")), QByteArray::fromHex(iv.toLatin1()) + body.readAll()));
    body.close();
    QFile::remove(path(QStringLiteral("body.bin")));

    auto provider = PVAESCryptoDataProvider::create(QUrl::fromLocalFile(path(QStringLiteral("manual.aes"))), passphrase, salt);
    ASSERT_TRUE(provider);
    // The size must be that of the original file, which shows that the IV and padding have been
    // taken off.
    EXPECT_EQ(provider->size(), QFileInfo(kMimeSpec).size());
    auto encrypted = PVDocument::documentWithDataProvider(provider);
    // A document fed by this provider has to report strategy 0 without being told to. The scan at
    // the end of the test looks at what actually reached the disk.
    EXPECT_EQ(encrypted->diskCacheStrategy(), 0);
    auto plainDocument = PVDocument::documentWithURL(QUrl::fromLocalFile(kMimeSpec));
    EXPECT_EQ(encrypted->pageCount(), plainDocument->pageCount());
    // Both documents render the same page at the same size, so the images can be compared pixel by
    // pixel.
    const QImage a = encrypted->renderPage(0, QSize(300, 390));
    const QImage b = plainDocument->renderPage(0, QSize(300, 390));
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a, b);

    // Nothing on disk holds the plaintext's start.
    QFile plainFile(kMimeSpec);
    ASSERT_TRUE(plainFile.open(QIODevice::ReadOnly));
    // The first 64 bytes serve as a marker that a decrypted copy of the file would contain.
    const QByteArray signature = plainFile.read(64);
    for (const QString &root : {dir.path(), homePath()}) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile candidate(it.next());
            // Files above 64 MiB, or that can't be opened, are passed over, because each candidate
            // is read whole into memory.
            if (candidate.size() > 64 * 1024 * 1024 || !candidate.open(QIODevice::ReadOnly))
                continue;
            EXPECT_FALSE(candidate.readAll().contains(signature)) << candidate.fileName().toStdString();
        }
    }
}

}
