/*
 * Opens PDFs from files, from bytes in memory and through a byte source, and checks what the
 * document, its objects and the content scanner give back. Two real manuals, some rewritten by
 * qpdf, are compared with what pdfinfo prints; hand-built files supply page trees, streams and
 * operators with known values. A document is opened first, unlocked if it is encrypted, and then
 * asked for pages, whose dictionaries lead on to further objects. Page numbers start at 1 for
 * page(), boxRect() and rotationAngle(), while renderPage() takes an index from 0.
 */
#include "platform/pdf/OVPDFByteSource.h"
#include "platform/pdf/OVPDFContentScanner.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "platform/pdf/OVPDFRasterizer.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both paths belong to the system's installed documentation, so the tests that open them depend on
// the packages that put them there.
const QString kMimeSpec = QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");
const QString kTasn1 = QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf");
// C3 A4 is the UTF-8 form of one letter, an a with two dots, so this password has a character
// outside ASCII that qpdf and the document must encode alike.
const QString kPassword = QString::fromUtf8("P\xC3\xA4sswort");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure. Empty bytes succeed, as 0 written equals a size of 0,
    // which the empty.pdf case relies on.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether the image has anything but white.
bool hasInk(const QImage &image)
{
    // Samples every second pixel of every second row, and takes a grey below 128 as ink, so pale
    // marks do not count. A null image has no rows and gives false.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

class PdfDocumentRefTest : public TestAppHomeFixture
{
protected:
    // Removed with its contents when the fixture goes; gtest makes a new fixture for each test, so
    // file names may repeat between tests.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

struct RealFileCase
{
    const char *name;
    QString source;
    QStringList qpdfArguments; // empty: the source itself
    // Empty for a file that opens without one; otherwise the test expects the document to start
    // out locked.
    QString password;
};

// Every variant gives the page count, the boxes and the rotation that poppler's pdfinfo gives,
// and page 1 draws.
TEST_F(PdfDocumentRefTest, RealFilesAndQpdfVariantsMatchPdfinfo)
{
    // After --encrypt come the user password, the owner password and the key length, and "--" ends
    // the encryption options. The source and the target are appended behind these arguments, so
    // that "--" must stay last in its case.
    const QList<RealFileCase> cases{
        {"mime spec", kMimeSpec, {}, {}},
        {"tasn1", kTasn1, {}, {}},
        {"no object streams", kTasn1, {QStringLiteral("--object-streams=disable")}, {}},
        {"linearised", kMimeSpec, {QStringLiteral("--linearize")}, {}},
        {"aes-256", kTasn1, {QStringLiteral("--encrypt"), kPassword, QStringLiteral("owner"), QStringLiteral("256"), QStringLiteral("--")}, kPassword},
        {"aes-128", kMimeSpec, {QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"), QStringLiteral("128"), QStringLiteral("--use-aes=y"), QStringLiteral("--")}, QStringLiteral("user")},
        {"rc4", kMimeSpec, {QStringLiteral("--allow-weak-crypto"), QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"), QStringLiteral("128"), QStringLiteral("--use-aes=n"), QStringLiteral("--")}, QStringLiteral("user")},
        {"rotated", kTasn1, {QStringLiteral("--rotate=90")}, {}},
    };
    for (const RealFileCase &c : cases) {
        SCOPED_TRACE(c.name);
        QString file = c.source;
        if (!c.qpdfArguments.isEmpty()) {
            // The file is named after the case, "no object streams" becoming
            // no_object_streams.pdf, so case names must differ or one variant would overwrite
            // another.
            file = path(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".pdf"));
            QString errorText;
            ASSERT_TRUE(PDFFixtureBuilder::runQpdf(QStringList(c.qpdfArguments) << c.source << file, &errorText)) << errorText.toStdString();
        }
        const QList<PDFFixtureBuilder::InfoPage> expected = PDFFixtureBuilder::pdfinfoBoxes(file, 0, c.password);
        // With nothing from pdfinfo, the page loop below would compare nothing, so an empty list
        // stops the test here.
        ASSERT_FALSE(expected.isEmpty());

        OVError error;
        std::shared_ptr<OVPDFDocumentRef> document = OVPDFDocumentRef::createWithFile(file, &error);
        ASSERT_TRUE(document) << error.description().toStdString();
        // A locked document opens but counts 0 pages. A refused password must leave it ready for
        // another try: "wrong" and a null string fail before the right one unlocks it, and the
        // page count below is asked after that.
        if (!c.password.isEmpty()) {
            EXPECT_TRUE(document->isEncrypted());
            EXPECT_FALSE(document->isUnlocked());
            EXPECT_EQ(document->pageCount(), 0);
            EXPECT_FALSE(document->unlockWithPassword(QStringLiteral("wrong")));
            EXPECT_FALSE(document->unlockWithPassword(QString()));
            EXPECT_TRUE(document->unlockWithPassword(c.password));
        }
        ASSERT_EQ(document->pageCount(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const PDFFixtureBuilder::InfoPage &page = expected.at(i);
            // Compares the four edges within 0.01, because pdfinfo prints rounded decimals that
            // need not equal the numbers stored in the file.
            const auto near = [](const QRectF &a, const QRectF &b) {
                return std::abs(a.left() - b.left()) < 0.01 && std::abs(a.top() - b.top()) < 0.01
                       && std::abs(a.right() - b.right()) < 0.01 && std::abs(a.bottom() - b.bottom()) < 0.01;
            };
            EXPECT_TRUE(near(document->boxRect(i + 1, OVPDFBox::Media), page.mediaBox)) << "page " << i + 1;
            EXPECT_TRUE(near(document->boxRect(i + 1, OVPDFBox::Crop), page.cropBox)) << "page " << i + 1;
            EXPECT_TRUE(near(document->boxRect(i + 1, OVPDFBox::Bleed), page.bleedBox)) << "page " << i + 1;
            EXPECT_TRUE(near(document->boxRect(i + 1, OVPDFBox::Trim), page.trimBox)) << "page " << i + 1;
            EXPECT_TRUE(near(document->boxRect(i + 1, OVPDFBox::Art), page.artBox)) << "page " << i + 1;
            EXPECT_EQ(document->rotationAngle(i + 1), page.rotation) << "page " << i + 1;
        }
        // Index 0 is the page that page(1) names. The null check goes before hasInk(), which would
        // give false for a null image too and hide the reason held in the error.
        const QImage image = document->renderPage(0, QSize(306, 396), &error);
        ASSERT_FALSE(image.isNull()) << error.description().toStdString();
        EXPECT_TRUE(hasInk(image));
    }
}

TEST_F(PdfDocumentRefTest, BadInputFailsWithAnErrorAndWritesNothing)
{
    // The unusable inputs are a file of no bytes, 4096 equal bytes, the first 300 bytes of a real
    // PDF, a folder named like a PDF, and missing.pdf, which is never created.
    ASSERT_TRUE(writeFile(path(QStringLiteral("empty.pdf")), {}));
    ASSERT_TRUE(writeFile(path(QStringLiteral("garbage.pdf")), QByteArray(4096, '\x5a')));
    QFile tasn1(kTasn1);
    ASSERT_TRUE(tasn1.open(QIODevice::ReadOnly));
    ASSERT_TRUE(writeFile(path(QStringLiteral("truncated.pdf")), tasn1.read(300)));
    QDir().mkpath(path(QStringLiteral("folder.pdf")));
    // Listed once the inputs are in place, so that the comparison at the end shows a name that an
    // attempt to open added, for instance missing.pdf, or took away.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString &name : {QStringLiteral("empty.pdf"), QStringLiteral("garbage.pdf"), QStringLiteral("truncated.pdf"),
                                QStringLiteral("missing.pdf"), QStringLiteral("folder.pdf")}) {
        SCOPED_TRACE(name.toStdString());
        // A fresh error for each name, so that the code and text left by one failure cannot
        // satisfy the checks of the next.
        OVError error;
        EXPECT_FALSE(OVPDFDocumentRef::createWithFile(path(name), &error));
        EXPECT_EQ(error.code(), OVPDFDocumentRef::kErrorCannotOpen);
        EXPECT_FALSE(error.text().isEmpty());
    }
    OVError error;
    EXPECT_FALSE(OVPDFDocumentRef::createWithData(QByteArray("%PDF-1.4\n garbage"), &error));
    EXPECT_FALSE(OVPDFDocumentRef::createWithData(QByteArray(), &error));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// A long page tree is not walked when the file opens: its root's /Count stands for it while it is
// plausible, and pages are found by going down the kids by their counts. Counts that lie (at the
// root, or in a node the root agrees with), that are negative, huge or no number, and loops all
// end with the pages the tree holds, in its order, once it is walked; nothing past them is a page.
TEST_F(PdfDocumentRefTest, PageTreeCountsThatLieGiveWayToTheTree)
{
    // The three byte arrays are the count texts of the root and its two nodes, held as text so
    // that "/Many" can stand where a number belongs. The members with AtOpen are expected before a
    // page is asked for, the others after paging. When nodes trade counts, 60 + 40 still makes the
    // root's 100, so nothing shows at opening; the lie comes out on the way through the pages.
    const struct
    {
        const char *name;
        QByteArray root, first, second;
        bool loops;
        qint64 countAtOpen;
        bool walkedAtOpen;
        qint64 treeCount;
        // False for the honest counts alone: there no number contradicts the tree, so paging to
        // the end gives no cause to walk it.
        bool walkedAfterAllPages;
    } cases[] = {
        {"honest counts", "100", "50", "50", false, 100, false, 100, false},
        {"root states more", "150", "50", "50", false, 100, true, 100, true},
        {"root states fewer", "90", "50", "50", false, 100, true, 100, true},
        {"negative root", "-5", "50", "50", false, 100, true, 100, true},
        {"huge root", "999999999999", "50", "50", false, 100, true, 100, true},
        {"root count no number", "/Many", "50", "50", false, 100, true, 100, true},
        {"negative node", "100", "-50", "150", false, 100, true, 100, true},
        // 102 pages fit the file's 104 objects; 110 would not, and is not believed.
        {"a node states more, the root agrees", "102", "52", "50", false, 102, false, 100, true},
        {"more pages than objects", "110", "60", "50", false, 100, true, 100, true},
        {"nodes trade counts", "100", "60", "40", false, 100, false, 100, true},
        {"loop back to the root", "100", "50", "50", true, 100, false, 99, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<OVPDFDocumentRef> document =
            OVPDFDocumentRef::createWithData(PDFFixtureBuilder::pageTreePDF(50, c.root, c.first, c.second, c.loops));
        ASSERT_TRUE(document);
        EXPECT_EQ(document->pageCount(), c.countAtOpen);
        EXPECT_EQ(document->pageCountIsTheTrees(), c.walkedAtOpen);
        // Paged through as a reader does, from the first page on.
        for (qint64 number = 1; number <= c.countAtOpen; ++number) {
            // Where 102 pages were stated and the tree holds 100, pages 101 and 102 are asked for
            // too and must be invalid. The document's own count may drop during this loop, so the
            // loop runs to the case's number instead.
            const bool inTree = number <= c.treeCount;
            EXPECT_EQ(document->page(number).isValid(), inTree) << "page " << number;
            if (inTree) {
                // Each page has its own width, 100 for page 1 and 159 for page 60, so a page
                // delivered under the wrong number is noticed.
                EXPECT_EQ(document->boxRect(number, OVPDFBox::Media), QRectF(0, 0, 100 + number - 1, 100)) << "page " << number;
            }
        }
        EXPECT_EQ(document->pageCount(), c.treeCount);
        EXPECT_EQ(document->pageCountIsTheTrees(), c.walkedAfterAllPages);
        // The number past the last page and 0, below the first, both give an invalid object.
        EXPECT_FALSE(document->page(c.treeCount + 1).isValid());
        EXPECT_FALSE(document->page(0).isValid());
        // An explicit walk settles the count in the honest case as well; where the tree was walked
        // before, it must change nothing.
        document->walkPageTree();
        EXPECT_EQ(document->pageCount(), c.treeCount);
        EXPECT_TRUE(document->pageCountIsTheTrees());
    }
}

// A byte source read as libqpdf's input and as the rasteriser's device gives the same document
// as the file.
class PdfTestMemorySource : public OVPDFByteSource
{
public:
    explicit PdfTestMemorySource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qint64 size() const override { return m_bytes.size(); }
    // Counts the calls of readBytes(), which lets the test tell that the document really read
    // through the source.
    int reads = 0;

protected:
    qint64 readBytes(qint64 offset, char *buffer, qint64 length) override
    {
        // Takes offset and length as lying within m_bytes. The full length is returned, since a
        // copy from memory has no short reads.
        ++reads;
        std::memcpy(buffer, m_bytes.constData() + offset, size_t(length));
        return length;
    }

private:
    QByteArray m_bytes;
};

TEST_F(PdfDocumentRefTest, ByteSourceOpensAndDrawsLikeTheFile)
{
    QFile file(kMimeSpec);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The pointer is kept here as well as handed over, so that the read counter can be looked at
    // after the opening.
    auto source = std::make_shared<PdfTestMemorySource>(file.readAll());
    std::shared_ptr<OVPDFDocumentRef> fromSource = OVPDFDocumentRef::createWithByteSource(source);
    std::shared_ptr<OVPDFDocumentRef> fromFile = OVPDFDocumentRef::createWithFile(kMimeSpec);
    ASSERT_TRUE(fromSource && fromFile);
    EXPECT_EQ(fromSource->pageCount(), fromFile->pageCount());
    EXPECT_GT(source->reads, 0);
    const QImage a = fromSource->renderPage(0, QSize(200, 260));
    const QImage b = fromFile->renderPage(0, QSize(200, 260));
    ASSERT_FALSE(a.isNull());
    // Both images are brought to one pixel format first, so that the comparison is about the
    // pixels and not about how each was stored.
    EXPECT_EQ(a.convertToFormat(QImage::Format_RGB32), b.convertToFormat(QImage::Format_RGB32));
    // Asked after renderPage(): the rasteriser that drew the page is expected to stay open.
    EXPECT_TRUE(fromSource->hasOpenRasterizer());
}

TEST_F(PdfDocumentRefTest, ContentScannerCallsTheOperatorTable)
{
    PDFFixtureBuilder::HandPage page;
    // Holds one q, one Tf, one Tj and one TJ, so that each callback below has a single known
    // result.
    page.content = "q 1 0 0 1 10 20 cm BT /F1 12 Tf 72 712 Td (Hello) Tj [(A) 120 (B)] TJ ET Q";
    std::shared_ptr<OVPDFDocumentRef> document = OVPDFDocumentRef::createWithData(PDFFixtureBuilder::handMadePDF({page}));
    ASSERT_TRUE(document);
    OVPDFOperatorTable table;
    QList<QByteArray> strings;
    QByteArray font;
    double size = 0;
    int arrays = 0;
    int saves = 0;
    table.setCallback("Tj", [&](OVPDFContentScanner &scanner) {
        QByteArray text;
        if (scanner.popString(&text))
            strings << text;
    });
    table.setCallback("Tf", [&](OVPDFContentScanner &scanner) {
        // Operands come off the stack last first: "/F1 12 Tf" gives the number 12, then the name
        // F1. Popping the name first would find the number on top.
        EXPECT_TRUE(scanner.popNumber(&size));
        EXPECT_TRUE(scanner.popName(&font));
    });
    table.setCallback("TJ", [&](OVPDFContentScanner &scanner) {
        OVPDFObject array;
        // Counts strings and spacing numbers alike, so [(A) 120 (B)] adds 3.
        if (scanner.popArray(&array))
            arrays += int(array.count().value_or(0));
    });
    table.setCallback("q", [&](OVPDFContentScanner &) { ++saves; });
    // The callbacks are in the table before the scanner is made from it. They write to the locals
    // above by reference, so those must live through both scans.
    OVPDFContentScanner scanner(table);
    EXPECT_TRUE(scanner.scan(document->page(1)));
    EXPECT_EQ(strings, QList<QByteArray>{"Hello"});
    EXPECT_EQ(font, "F1");
    EXPECT_EQ(size, 12);
    EXPECT_EQ(arrays, 3);
    EXPECT_EQ(saves, 1);

    // Damage ends the scan where it is.
    page.content = "BT (One) Tj ET BT (Two) Tj <<";
    document = OVPDFDocumentRef::createWithData(PDFFixtureBuilder::handMadePDF({page}));
    strings.clear();
    // The same scanner goes on with the second document. The dictionary left open at the end must
    // not make scan() fail, and the string well ahead of it must have arrived; whether "Two" does
    // is left open.
    EXPECT_TRUE(scanner.scan(document->page(1)));
    EXPECT_TRUE(strings.contains("One"));
}

TEST_F(PdfDocumentRefTest, StreamDataIsDecodedAndJpegKeptEncoded)
{
    // 10 bytes and 32 of filler make 42. They need not form a picture, because they must come back
    // exactly as they went in.
    const QByteArray jpegLike = QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(32, '\x11');
    // In the first stream, 48656c6c6f> is 11 characters long and decodes to the 5 of "Hello"; the
    // cap of 3 at the end of the test is set against those 5.
    const QList<QByteArray> extra{
        "<< /Length 11 /Filter /ASCIIHexDecode >>\nstream\n48656c6c6f>\n\nendstream",
        "<< /Length " + QByteArray::number(jpegLike.size()) + " /Filter /DCTDecode /Subtype /Image >>\nstream\n" + jpegLike + "\nendstream",
        "<< /Length 4 /Filter /NoSuchFilter >>\nstream\nabcd\nendstream",
        // A declared length of 2^62: libqpdf finds the real end; nothing that large is allocated.
        "<< /Length 4611686018427387904 >>\nstream\nshort data\nendstream",
    };
    // The extra objects are numbered in a row from here, and the catalog's /Extra array refers to
    // them in that order, so arrayItem(i) below is the i-th entry of the list.
    const int first = PDFFixtureBuilder::firstExtraObjectNumber(1);
    QByteArray catalogExtra = "/Extra [";
    for (int i = 0; i < extra.size(); ++i)
        catalogExtra += QByteArray::number(first + i) + " 0 R ";
    catalogExtra += "]";
    std::shared_ptr<OVPDFDocumentRef> document =
        OVPDFDocumentRef::createWithData(PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()}, extra, catalogExtra));
    ASSERT_TRUE(document);
    const OVPDFObject streams = document->catalog().dictionaryValue("Extra");
    ASSERT_EQ(streams.count().value_or(0), 4);
    // Starts with a format that none of the streams has, so the first check proves that
    // streamData() set it.
    OVPDFDataFormat format = OVPDFDataFormat::JPEG2000;
    EXPECT_EQ(streams.arrayItem(0).streamData(&format), QByteArray("Hello"));
    EXPECT_EQ(format, OVPDFDataFormat::Raw);
    EXPECT_EQ(streams.arrayItem(1).streamData(&format), jpegLike);
    EXPECT_EQ(format, OVPDFDataFormat::JPEGEncoded);
    OVError error;
    // A filter that is not known gives no data and an error text, instead of passing the still
    // encoded bytes off as decoded.
    EXPECT_FALSE(streams.arrayItem(2).streamData(&format, OVPDFObject::kMaxStreamDataInMemory, &error));
    EXPECT_FALSE(error.text().isEmpty());
    const std::optional<QByteArray> recovered = streams.arrayItem(3).streamData(&format);
    ASSERT_TRUE(recovered);
    // Compares the beginning alone, as recovered data may also carry the line end that stands
    // before endstream.
    EXPECT_TRUE(recovered->startsWith("short data"));
    // The dictionary keeps the declared length, although the data was found by its real end.
    EXPECT_EQ(streams.arrayItem(3).dictionaryValue("Length").integerValue(), qint64(1) << 62);
    // A cap below the decoded size refuses instead of growing.
    EXPECT_FALSE(streams.arrayItem(0).streamData(&format, 3));
}

TEST_F(PdfDocumentRefTest, ObjectsKeepTheirIdentity)
{
    std::shared_ptr<OVPDFDocumentRef> document = OVPDFDocumentRef::createWithFile(kTasn1);
    ASSERT_TRUE(document);
    const OVPDFObject pagesFromCatalog = document->catalog().dictionaryValue("Pages");
    const OVPDFObject parent = document->page(1).dictionaryValue("Parent");
    ASSERT_TRUE(pagesFromCatalog.isValid());
    // Page 1's parent may be an intermediate node; walk up to the root.
    OVPDFObject root = parent;
    // The node without a /Parent is the root, and must be the same object that the catalog's
    // /Pages names, though it was reached from the other side.
    while (root.dictionaryValue("Parent").isValid())
        root = root.dictionaryValue("Parent");
    EXPECT_EQ(root.identity(), pagesFromCatalog.identity());
    EXPECT_NE(document->page(1).identity(), document->page(2).identity());
    // /Info is optional in a PDF, so a valid trailer is enough.
    EXPECT_TRUE(document->info().isValid() || document->trailer().isValid());
}

// Objects keep the parsed file alive, including bytes read from memory that libqpdf reads in
// place: an object resolved only after its document and the caller's bytes are gone still reads.
// Copies, moves and assignments between valid and invalid objects keep each handle exactly once.
TEST_F(PdfDocumentRefTest, ObjectsOutliveTheirDocumentAndCopyTheirHandles)
{
    // Declared outside the block, so that it outlives both the document and the bytes.
    OVPDFObject catalog;
    {
        const int extra = PDFFixtureBuilder::firstExtraObjectNumber(1);
        QByteArray bytes = PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()}, {"(kept after the document)"},
                                                          "/Extra " + QByteArray::number(extra) + " 0 R");
        std::shared_ptr<OVPDFDocumentRef> document = OVPDFDocumentRef::createWithData(bytes);
        ASSERT_TRUE(document);
        catalog = document->catalog();
        // QByteArray shares its data between copies, so fill() moves to a block of its own if
        // another copy still holds the old one. Either way the x's must not show in what the
        // object reads below.
        bytes.fill('x');
    }
    EXPECT_EQ(catalog.dictionaryValue("Extra").stringBytes(), QByteArray("kept after the document"));

    OVPDFObject invalid;
    OVPDFObject copy = catalog;
    EXPECT_EQ(copy.identity(), catalog.identity());
    // Assigning an invalid object must give up the handle that copy held; the next assignment then
    // starts from no handle.
    copy = invalid;
    EXPECT_FALSE(copy.isValid());
    copy = catalog;
    // A self-assignment: an operator that let go of its own handle before taking the other's would
    // lose the object here.
    copy = static_cast<const OVPDFObject &>(copy);
    EXPECT_EQ(copy.type(), OVPDFObjectType::Dictionary);
    OVPDFObject moved = std::move(copy);
    // A move hands the handle on and leaves the source invalid, so that one handle does not end up
    // with two owners.
    EXPECT_FALSE(copy.isValid());
    EXPECT_EQ(moved.identity(), catalog.identity());
    moved = OVPDFObject();
    EXPECT_FALSE(moved.isValid());
    EXPECT_EQ(moved.type(), OVPDFObjectType::Invalid);
    // A lookup in an invalid object gives another invalid object, which lets lookups be chained
    // without a check between the steps.
    EXPECT_FALSE(moved.dictionaryValue("Pages").isValid());
    // A thousand copies of one object, and an append that can make the list move them. The first
    // must still read afterwards; its /Count is 1 for the file's single page.
    QList<OVPDFObject> many(1000, catalog.dictionaryValue("Pages"));
    many.append(invalid);
    EXPECT_EQ(many.first().dictionaryValue("Count").integerValue(), 1);
}

}
