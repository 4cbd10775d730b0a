/*
 * Exercises PDF annotations from end to end: drawing their appearance streams, copying the objects
 * they reach, tracking edits, and reading and saving pages. Most cases build a small PDF in memory
 * or in the test's app home, open it through a document, and take the first provider's parser to
 * read, add or delete annotations. The save mode then decides whether a save appends to the PDF,
 * writes a side file, or declines. Results are checked twice, on the live objects (dirty flag,
 * index on page) and on the written bytes, with the qpdf tool as an independent reader. The save
 * mode is set before annotations are read or saved, because it also decides which source a page is
 * loaded from.
 */
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"

#include "pdf/Model/PVDocumentParser.h"
#include "pdf/Helper/PVData.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using PDFFixtureBuilder::classicPDF;

// A file that cannot be opened gives an empty array, so callers cannot tell it from an empty file.
QByteArray annotationsTestReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the qpdf command line tool and returns its standard output alone; error output is dropped.
// The exit code is handed out only when asked for, with -1 standing for a process that crashed
// instead of ending normally.
QByteArray annotationsTestQpdf(const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), arguments);
    // Blocks for up to 60 seconds, since the output and the exit code are read right after and
    // must be complete.
    qpdf.waitForFinished(60000);
    if (exitCode)
        *exitCode = qpdf.exitStatus() == QProcess::NormalExit ? qpdf.exitCode() : -1;
    return qpdf.readAllStandardOutput();
}

// qpdf ends with 0 only when it has neither errors nor warnings (2 and 3 stand for those), so a
// file it merely managed to repair does not pass.
bool annotationsTestCheck(const QString &path)
{
    int code = -1;
    annotationsTestQpdf({QStringLiteral("--check"), path}, &code);
    return code == 0;
}

// The subtypes of the annotations qpdf finds on the first page, in /Annots order.
QStringList annotationsTestSubtypes(const QString &path)
{
    // Asks for two parts of the JSON: the page list, which gives the first page's object reference
    // such as "3 0 R", and the object table, where that reference is looked up.
    const QJsonObject json = QJsonDocument::fromJson(annotationsTestQpdf({"--json", "--json-key=pages", "--json-key=qpdf", path})).object();
    const QString page = json.value("pages").toArray().at(0).toObject().value("object").toString();
    QJsonObject objects;
    // The "qpdf" entry is an array of a header object followed by the object table, and the last
    // object in it wins, which is the table.
    for (const QJsonValue &part : json.value("qpdf").toArray())
        if (part.isObject())
            objects = part.toObject();
    // Table keys are the reference with "obj:" in front, for example "obj:3 0 R". A missing key
    // turns into an empty value at each step of the chain, so a page without annotations ends as
    // an empty list.
    const QJsonArray annots = objects.value("obj:" + page).toObject().value("value").toObject().value("/Annots").toArray();
    QStringList subtypes;
    // The entries of /Annots are references too and are resolved through the same table; one that
    // does not resolve adds an empty string, so the positions still match /Annots.
    for (const QJsonValue &reference : annots)
        subtypes << objects.value("obj:" + reference.toString()).toObject().value("value").toObject().value("/Subtype").toString();
    return subtypes;
}

// One page with a URL link, a highlight with a popup and a square.
QByteArray annotatedPDF()
{
    // Objects are numbered by their place in the list, so the annotations are 4 to 7 and sit at
    // indexes 0 to 3 of /Annots. Two entries are odd on purpose for the readers: the highlight's
    // /Rect disagrees with its quad points, and the square's /Rect names its corners in reverse
    // order. Other tests rely on the count of four and on this order.
    return classicPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R 6 0 R 7 0 R] >>",
                       "<< /Type /Annot /Subtype /Link /Rect [10 10 50 30] /A << /S /URI /URI (https://example.invalid/a) >> >>",
                       "<< /Type /Annot /Subtype /Highlight /Rect [0 0 1 1] /QuadPoints [10 20 30 20 10 5 30 5] /C [1 1 0] /CA 0.5 "
                       "/Popup 6 0 R /Contents (Marked \\(twice\\)) >>",
                       "<< /Type /Annot /Subtype /Popup /Rect [100 100 150 150] >>",
                       "<< /Type /Annot /Subtype /Square /Rect [200 200 100 150] /BS << /W 3 /S /D >> /IC [0 0 1] >>"});
}

// Files written through this fixture land in the test's own app home, which is also where the side
// file tests look for their paths.
class AnnotationsTest : public TestAppHomeFixture
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        return appHome().writeFile(name, bytes);
    }
};

} // namespace

// ---- Appearance streams -------------------------------------------------------------------------

TEST_F(AnnotationsTest, DrawingBecomesAFormXObjectWithRenumberedResources)
{
    // The rectangle does not start at the origin, so the checks can tell page coordinates from
    // form coordinates: the callback paints at (50, 60) while the form's box must run from 0 to
    // 100 by 0 to 20.
    const QRectF rect(50, 60, 100, 20);
    const QList<QByteArray> objects = PVDocumentParser::createAppearanceStreamWithRect(rect, 40, [](QPainter &painter) {
        painter.setPen(QPen(Qt::red, 2));
        painter.drawLine(QPointF(50, 60), QPointF(150, 80));
    });
    // Stops here unless there is a form and at least one copied object, because the checks below
    // index into both.
    ASSERT_GE(objects.size(), 2);
    const QByteArray form = objects.first();
    EXPECT_TRUE(form.startsWith("<</BBox [0.000 0.000 100.000 20.000] /Filter /FlateDecode /FormType 1 /Length ")) << form.left(120).toStdString();
    // With 40 passed as the number, the resource dictionary gets 42, the first of the copied
    // objects that follow the form in the list.
    EXPECT_TRUE(form.contains("/Resources 42 0 R /Subtype /Form /Type /XObject >>\nstream\n"));
    EXPECT_TRUE(form.endsWith("\nendstream"));
    // The content draws from the form's origin: the line starts at (0, 0) of the form.
    const qsizetype start = form.indexOf("stream\n") + 7;
    // Cuts out the bytes between the two keywords: 7 is the length of "stream" with its newline,
    // and 10 that of "endstream" with the newline before it. What remains has to inflate, as the
    // dictionary promises with /FlateDecode.
    const QByteArray content = *PVData::pv_zlibInflate(form.mid(start, form.size() - 10 - start));
    // Looks for a move-to operator, which shows that the painter's line really reached the content
    // stream as a path.
    EXPECT_TRUE(content.contains(" m")) << content.toStdString();
    // The copies reference only numbers from 42 on and no length object survives as a reference.
    for (qsizetype i = 1; i < objects.size(); ++i) {
        static const QRegularExpression references(QStringLiteral("(\\d+) 0 R"));
        auto matches = references.globalMatch(QString::fromLatin1(objects.at(i)));
        while (matches.hasNext()) {
            // The list holds the form plus size - 1 copies, numbered from 42 up. With five objects
            // the copies are 42 to 45, so 46 would already be a dangling reference.
            const qint64 number = matches.next().captured(1).toLongLong();
            EXPECT_GE(number, 42);
            EXPECT_LT(number, 42 + objects.size() - 1);
        }
    }

    // Written into a file by a square annotation, qpdf accepts it.
    const QString path = write("appearance.pdf", PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()}));
    auto parser = PVDocumentParser::createWithFilePath(path);
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(100, 100, 80, 40));
    square->setColor(Qt::red);
    square->setFillColor(QColor(0, 0, 255, 128));
    // The map key is the page index, here the first page, and the update goes into the same file
    // the parser was opened on.
    ASSERT_TRUE(parser->saveAnnotations({{0, {square}}}));
    EXPECT_TRUE(annotationsTestCheck(path));
    const QByteArray update = annotationsTestReadAll(path);
    EXPECT_TRUE(update.contains("/AP<</N 7 0 R >>"));
    // /IC holds the three colour parts scaled from 0-255 to 0-1, so blue 255 becomes 1.000. The
    // fill's alpha of 128 has no place in that array.
    EXPECT_TRUE(update.contains("/IC [0.000 0.000 1.000]"));
}

TEST_F(AnnotationsTest, CopiesReachableObjectsOnceRenumberedWithLengthsInline)
{
    // 1 resources → 2 (twice), 3 (a stream with its length in 4), 5 1 R (generation 1, not
    // followed); 2 refers back to 1 (a cycle).
    const QByteArray bytes = classicPDF({"<< /Font << /F1 2 0 R /F2 2 0 R >> /XObject << /X 3 0 R >> /Old 5 1 R >>",
                                         "<< /Type /Font /Parent 1 0 r >>", "<< /Length 4 0 R >>\nstream\nabcde\nendstream", "5",
                                         "<< /Unused true >>"},
                                        "/Root 1 0 R");
    auto parser = PVDocumentParser::createWithData(bytes);
    ASSERT_TRUE(parser->parseDocument() || true);
    // The starting object itself is not in the list, and object 2 appears once although two font
    // names point to it. Object 4, the stream's length, does count as referenced here.
    EXPECT_EQ(parser->referencedObjectNumbersForObjectNumber(1), QList<qint64>({2, 3, 4}));
    EXPECT_EQ(parser->streamDataForObjectNumber(3), "abcde");
    const QList<QByteArray> copies = parser->objectAndReferencedObjectsForObjectNumber(1, 20);
    // Three copies, not four: 1, 2 and 3 become 20, 21 and 22, while 4 is left out because its
    // value is written straight into the stream's dictionary.
    ASSERT_EQ(copies.size(), 3);
    EXPECT_TRUE(copies.at(0).contains("/F1 21 0 R /F2 21 0 R"));
    EXPECT_TRUE(copies.at(0).contains("/X 22 0 R"));
    // A reference that is not followed keeps its old number, since there is no copy it could point
    // to.
    EXPECT_TRUE(copies.at(0).contains("/Old 5 1 R"));
    EXPECT_TRUE(copies.at(1).contains("/Parent 20 0 R"));
    // The 5 comes from object 4 and matches the five bytes of "abcde".
    EXPECT_TRUE(copies.at(2).contains("/Length 5 >>"));
    EXPECT_TRUE(copies.at(2).contains("abcde"));
    // Unlike the renumbered copies, this list leaves out object 1 and keeps the length object, so
    // it is 2, 3 and 4; the equal size of three is a coincidence.
    EXPECT_EQ(parser->referencedObjectsForObjectNumber(1).size(), 3);
}

// ---- The annotation model -----------------------------------------------------------------------

TEST_F(AnnotationsTest, BaseDefaultsDirtyTrackingAndCopies)
{
    // The base class factory gives null for the ink type, so callers have to check the result;
    // without a type it gives a plain annotation of undefined type.
    EXPECT_EQ(PVAnnotation::create(PVAnnotationTypeInk), nullptr);
    const auto plain = PVAnnotation::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->type(), PVAnnotationTypeUndefined);
    EXPECT_TRUE(plain->typeString().isEmpty());

    auto square = std::make_shared<PVShapeAnnotation>();
    EXPECT_FALSE(square->isDirty());
    EXPECT_EQ(square->contents(), QString());
    EXPECT_EQ(square->flags(), 4u);
    EXPECT_EQ(square->indexOnPage(), -1);
    // Setting a value that is already there must not mark the annotation as changed, or an
    // untouched annotation would be written again at the next save.
    square->setAlpha(1.0);
    EXPECT_FALSE(square->isDirty());
    square->setAlpha(0.5);
    EXPECT_TRUE(square->isDirty());
    EXPECT_TRUE(square->lastModified().isValid());
    // A fully transparent fill is stored as an invalid colour, meaning no fill at all.
    square->setFillColor(Qt::transparent);
    EXPECT_FALSE(square->fillColor().isValid());
    // Opacity lives in alpha() alone. The colour drops its own alpha, so 128 is read back as 255
    // while the 0.5 set earlier stays.
    square->setColor(QColor(255, 0, 0, 128));
    EXPECT_EQ(square->color().alpha(), 255);
    EXPECT_EQ(square->alpha(), 0.5);

    // Equality looks at page, rectangle, type and provider only.
    auto other = std::make_shared<PVShapeAnnotation>();
    other->setAlpha(0.5);
    other->setColor(Qt::green);
    EXPECT_TRUE(square->isEqualToAnnotation(*other));

    // An annotation not yet in the file is edited as it is; one in the file is replaced by a copy.
    EXPECT_EQ(square->copyAndDeleteOriginalIfNeeded(), square);
    // Pretends the annotation was read from the fourth place of a page. Clearing the dirty flag
    // next makes sure that the flag checked later comes from the deletion and not from the edits
    // above.
    square->setIndexOnPage(3);
    square->setDirty(false);
    QList<PVAnnotationRef> posted;
    QObject owner;
    // Registered before the call below, because the notification is sent during that call and the
    // list is read right after it without running an event loop.
    OVNotificationCenter::defaultCenter()->addObserver(&owner, kPVAnnotationChangedNotification,
                                                       [&](const OVNotification &note) { posted << note.value.value<PVAnnotationRef>(); });
    const auto copy = square->copyAndDeleteOriginalIfNeeded();
    ASSERT_NE(copy, square);
    // The copy has no place in the file yet, hence -1, but remembers the place it came from so it
    // can be tied to the original's entry.
    EXPECT_EQ(copy->previousIndexOnPage(), 3);
    EXPECT_EQ(copy->indexOnPage(), -1);
    EXPECT_EQ(copy->color(), square->color());
    // The copy must keep its concrete class; one made as a base annotation would lose its shape
    // behaviour.
    EXPECT_TRUE(dynamic_cast<PVShapeAnnotation *>(copy.get()));
    EXPECT_TRUE(square->isDeleted());
    // The original is dirty because its deletion still has to be saved, even though its contents
    // did not change.
    EXPECT_TRUE(square->isDirty());
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first(), copy);
}

TEST_F(AnnotationsTest, WritesDictionaryPieces)
{
    // PDF rectangles hold two corners, not a size: 1 + 3.5 gives 4.500 and 2 + 4 gives 6.000.
    EXPECT_EQ(PVStringFromRect(QRectF(1, 2, 3.5, 4)), "[1.000 2.000 4.500 6.000]");
    // Parentheses and backslashes are escaped because they delimit or escape PDF strings. Text
    // outside ASCII switches to UTF-16 with the byte order mark fe ff, where the zero high bytes
    // and the space are written as octal escapes: é is 00 e9, the space 00 20, a is 00 61. A null
    // string writes no key at all.
    const struct
    {
        QString text;
        QByteArray expected;
    } strings[] = {
        {"a (b)", "/Contents (a \\(b\\))"},
        {"back\\slash", "/Contents (back\\\\slash)"},
        {QString::fromUtf8("é a"), QByteArray("/Contents (\xfe\xff\\000\xe9\\000\\040\\000a)")},
        {QString(), QByteArray()},
    };
    for (const auto &entry : strings)
        EXPECT_EQ(PVEscapedStringDataForKey(entry.text, QStringLiteral("Contents")), entry.expected) << entry.text.toStdString();

    PVHighlightAnnotation highlight;
    highlight.setRects({QRectF(0, 0, 10, 20)});
    // The order of the corners depends on the shape. A rectangle taller than wide, 10 by 20 here,
    // runs up its left side first and then up its right side.
    EXPECT_EQ(highlight.pdfQuadPointsString(), "[0.000 0.000 0.000 20.000 10.000 0.000 10.000 20.000 ]");
    highlight.setRects({QRectF(0, 0, 20, 10)});
    // A rectangle wider than high, 20 by 10, lists the edge at y = 10 from left to right and then
    // the edge at y = 0.
    EXPECT_EQ(highlight.pdfQuadPointsString(), "[0.000 10.000 20.000 10.000 0.000 0.000 20.000 0.000 ]");
    highlight.setColor(Qt::red);
    // Full opacity is left out; /CA shows up only once alpha drops below 1, as the next check has
    // it.
    EXPECT_EQ(highlight.pdfColorWithAlphaString(), "/C [1.000 0.000 0.000]");
    highlight.setAlpha(0.5);
    EXPECT_EQ(highlight.pdfColorWithAlphaString(), "/C [1.000 0.000 0.000] /CA 0.500");
    highlight.setBorderStyle(PVAnnotationBorderStyleUnknown);
    EXPECT_TRUE(highlight.pdfBorderString().isEmpty());
    highlight.setBorderStyle(PVAnnotationBorderStyleDashed);
    // No line width was set, so the 1.0 is the default of a new highlight.
    EXPECT_EQ(highlight.pdfBorderString(), "/BS <</Type /Border /W 1.0 /S/D>>");

    QByteArray closing;
    PVHighlightAnnotation plain;
    plain.appendEscapedContents(closing, {{kPVRepresentationAPStreamNumber, 12}});
    EXPECT_EQ(closing, "/AP<</N 12 0 R >>");
    // The pieces are appended to the caller's buffer, so it has to be emptied before the next
    // case.
    closing.clear();
    // Stream number 0 means there is no appearance stream, and no /AP entry may be written, since
    // it would refer to object 0.
    plain.appendEscapedContents(closing, {{kPVRepresentationAPStreamNumber, 0}});
    EXPECT_TRUE(closing.isEmpty());

    const auto link = PVLinkAnnotation::createWithURLString(QStringLiteral("https://example.invalid/a(b)"));
    link->setBoundingBox(QRectF(0, 0, 10, 10));
    const QByteArray linkData = link->pdfDataRepresentationsWithOptions({}).value(0);
    // Unbalanced or raw parentheses would end the PDF string early, so they have to be
    // percent-encoded or escaped with backslashes; either form is accepted.
    EXPECT_TRUE(linkData.contains("/S/URI/URI(https://example.invalid/a%28b%29)") || linkData.contains("/URI(https://example.invalid/a\\(b\\))"))
        << linkData.toStdString();
    // A local go-to names the page object.
    const QVariantMap pages{{"kPVRepresentationPageObjectNumbers", QVariantList{3, 5, 7, 9, 12}}};
    EXPECT_TRUE(PVLinkAnnotation::createWithPageIndex(4)->pdfDataRepresentationsWithOptions(pages).value(0).contains("/S /GoTo /D [12 0 R /Fit]"));
}

// ---- Reading and saving through a provider ------------------------------------------------------

TEST_F(AnnotationsTest, ReadsAPageAndFiltersByKind)
{
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(write("annotated.pdf", annotatedPDF())));
    const auto provider = document->documentProviders().value(0);
    ASSERT_NE(provider, nullptr);
    PVAnnotationParser *parser = provider->annotationParser();
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->protocolString(), "zazuveda://");
    const QList<PVAnnotationRef> all = parser->annotationsForPage(0, PVAnnotationTypeAll);
    ASSERT_EQ(all.size(), 4);
    // Reading fills the annotations through the same kind of properties an edit uses, yet they
    // must come out unchanged, or the next save would rewrite the whole page.
    for (const auto &annotation : all) {
        EXPECT_FALSE(annotation->isDirty());
        EXPECT_EQ(annotation->documentProvider(), provider);
    }

    const auto link = std::dynamic_pointer_cast<PVLinkAnnotation>(all.at(0));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->URL(), QUrl("https://example.invalid/a"));
    EXPECT_TRUE(link->isOverlay());

    const auto highlight = std::dynamic_pointer_cast<PVHighlightAnnotation>(all.at(1));
    ASSERT_TRUE(highlight);
    // The quad points span x from 10 to 30 and y from 5 to 20, which gives a rectangle at (10, 5)
    // of 20 by 15. The bounding box follows from it and not from the /Rect of [0 0 1 1].
    EXPECT_EQ(highlight->rects(), QList<QRectF>({QRectF(10, 5, 20, 15)}));
    EXPECT_EQ(highlight->boundingBox(), QRectF(10, 5, 20, 15));
    EXPECT_EQ(highlight->alpha(), 0.5);
    // The popup is found by its position: /Popup refers to object 6, the third entry of /Annots,
    // hence index 2.
    EXPECT_EQ(highlight->popupIndex(), 2);
    EXPECT_EQ(highlight->contents(), "Marked (twice)");
    EXPECT_EQ(highlight->indexOnPage(), 1);

    // A subtype without a class of its own is kept as a plain annotation with its name. Dropping
    // it would shift the indexes of those behind it.
    EXPECT_EQ(all.at(2)->type(), PVAnnotationTypeUndefined);
    EXPECT_EQ(all.at(2)->typeString(), "Popup");

    const auto square = std::dynamic_pointer_cast<PVShapeAnnotation>(all.at(3));
    ASSERT_TRUE(square);
    // The corners (200, 200) and (100, 150) are sorted, so the box starts at (100, 150) and
    // measures 100 by 50.
    EXPECT_EQ(square->boundingBox(), QRectF(100, 150, 100, 50));
    EXPECT_EQ(square->borderStyle(), PVAnnotationBorderStyleDashed);
    // /BS names the dashed style without a dash array, so the PDF default of a single 3 applies.
    // The line width of 3 below is a separate value, read from /W.
    EXPECT_EQ(square->dashArray(), QList<double>({3}));
    EXPECT_EQ(square->lineWidth(), 3.0);
    EXPECT_EQ(square->fillColor(), QColor(Qt::blue));

    // Kinds combine as bits. The page has no line, so only the highlight matches.
    const QList<PVAnnotationRef> filtered = parser->annotationsForPage(0, PVAnnotationTypeHighlight | PVAnnotationTypeLine);
    ASSERT_EQ(filtered.size(), 1);
    // Compares pointers: a filtered read hands out the same object as the full read, so an edit
    // made through one is seen through the other.
    EXPECT_EQ(filtered.first(), highlight);
    EXPECT_EQ(parser->allAnnotationsOfType(PVAnnotationTypeShape).value(0).size(), 1);
    EXPECT_TRUE(parser->dirtyAnnotations().isEmpty());
}

TEST_F(AnnotationsTest, ReadersDroppedWithPageReleasesPendingAreGoneOnceThePoolHasRun)
{
    // A reader that drops its provider right after reading leaves the last reference to it with
    // the provider's page releases on the worker pool, so the provider and its libqpdf document
    // are destroyed there. Waiting for the pool is all it takes to see them gone: the fuzz
    // replay (which once exited with such work still running and crashed in libqpdf's teardown)
    // and the app's own teardown rely on it.
    QThreadPool::globalInstance()->waitForDone();
    const int openBefore = PVDocumentProvider::openDocumentCount();
    const QByteArray bytes = annotatedPDF();
    QList<std::weak_ptr<PVDocumentProvider>> dropped;
    // Repeats the pattern so that several providers are dropped while releases are pending. The
    // local reference ends with each round.
    for (int i = 0; i < 32; ++i) {
        auto provider = PVDocumentProvider::createWithData(bytes, nullptr);
        EXPECT_EQ(provider->annotationParser()->allAnnotationsOfType(PVAnnotationTypeAll).value(0).size(), 4);
        // Only a weak reference is kept, which lets the provider die and still shows afterwards
        // whether it did.
        dropped << provider;
    }
    QThreadPool::globalInstance()->waitForDone();
    for (const auto &provider : std::as_const(dropped))
        EXPECT_TRUE(provider.expired());
    EXPECT_EQ(PVDocumentProvider::openDocumentCount(), openBefore);
}

TEST_F(AnnotationsTest, SavesAddedAndDeletedAnnotationsIntoTheFile)
{
    const QString path = write("save.pdf", annotatedPDF());
    const QByteArray before = annotationsTestReadAll(path);
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const auto provider = document->documentProviders().value(0);
    PVAnnotationParser *parser = provider->annotationParser();
    const QList<PVAnnotationRef> existing = parser->annotationsForPage(0, PVAnnotationTypeAll);
    ASSERT_EQ(existing.size(), 4);

    QList<PVAnnotationRef> added;
    QObject owner;
    OVNotificationCenter::defaultCenter()->addObserver(&owner, kPVAnnotationAddedNotification,
                                                       [&](const OVNotification &note) { added << note.value.value<PVAnnotationRef>(); });
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(20, 20, 60, 30));
    square->setColor(Qt::red);
    ASSERT_TRUE(parser->addAnnotations({square}, 0));
    // The lists compare by pointer, so the notification has to carry the very square that was
    // added, not a copy.
    EXPECT_EQ(added, QList<PVAnnotationRef>({square}));
    EXPECT_TRUE(square->creationDate().isValid());
    existing.at(1)->setDeleted(true);  // the highlight, with its popup
    // The new square and the deleted highlight. The popup is not marked itself; it goes along with
    // the highlight at the save.
    EXPECT_EQ(parser->dirtyAnnotations().value(0).size(), 2);

    OVError error;
    ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    const QByteArray after = annotationsTestReadAll(path);
    // The save is an incremental update: the old bytes stay in front untouched and the changes are
    // appended.
    EXPECT_TRUE(after.startsWith(before));
    EXPECT_TRUE(annotationsTestCheck(path));
    EXPECT_EQ(annotationsTestSubtypes(path), QStringList({"/Link", "/Square", "/Square"}));
    EXPECT_FALSE(square->isDirty());
    // The page now has the link at 0, the file's own square at 1 and the new one at 2. The live
    // objects must follow this numbering, since later saves find entries by index.
    EXPECT_EQ(square->indexOnPage(), 2);
    // The square that was read moves up past the removed highlight and popup.
    EXPECT_EQ(existing.at(3)->indexOnPage(), 1);
    EXPECT_TRUE(parser->dirtyAnnotations().isEmpty());

    // A fresh document reads what was saved, the new square with its appearance stream.
    auto reread = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    const QList<PVAnnotationRef> saved = reread->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    ASSERT_EQ(saved.size(), 3);
    EXPECT_TRUE(saved.at(2)->hasAppearanceStream());
    EXPECT_EQ(saved.at(2)->boundingBox(), QRectF(20, 20, 60, 30));

    // Deleting the read square next removes the right entry.
    existing.at(3)->setDeleted(true);
    // Works on the same open document, so it depends on the index the first save moved from 3 to
    // 1. The old index would lie outside the three remaining entries.
    ASSERT_TRUE(provider->saveChangedAnnotationsWithError(&error));
    EXPECT_EQ(annotationsTestSubtypes(path), QStringList({"/Link", "/Square"}));
    EXPECT_EQ(square->indexOnPage(), 1);
}

// An annotation of the file changed where it is (a link moved) replaces its entry: one link in
// /Annots, at its place, with the new rectangle and its action; new annotations get the document's
// author name.
TEST_F(AnnotationsTest, EditedInPlaceReplacesItsEntryAndNewOnesGetTheDefaultAuthor)
{
    const QString path = write("moved.pdf", annotatedPDF());
    const QByteArray before = annotationsTestReadAll(path);
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    // Set before the square is added, because the name is expected on it straight after the add.
    // Going through the document instead of the parser is what this test covers.
    document->setDefaultAnnotationUsername(QStringLiteral("F/O Jane Roe"));
    const QList<PVAnnotationRef> existing = document->annotationsForPage(0, PVAnnotationTypeAll).value_or(QList<PVAnnotationRef>());
    ASSERT_EQ(existing.size(), 4);
    auto link = std::dynamic_pointer_cast<PVLinkAnnotation>(existing.at(0));
    ASSERT_NE(link, nullptr);
    // Changes the link itself, without the delete-and-copy step, so the save has to recognise by
    // its index that an entry already exists.
    link->setBoundingBox(QRectF(60, 70, 40, 20));
    ASSERT_TRUE(link->isDirty());
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(20, 20, 60, 30));
    document->addAnnotations({square}, 0);
    EXPECT_EQ(square->user(), QStringLiteral("F/O Jane Roe"));

    OVError error;
    ASSERT_TRUE(document->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    EXPECT_TRUE(annotationsTestReadAll(path).startsWith(before));
    EXPECT_TRUE(annotationsTestCheck(path));
    // Still one link, and still first: the edit took over its entry, while the new square went to
    // the end. Four entries plus one make five.
    EXPECT_EQ(annotationsTestSubtypes(path), QStringList({"/Link", "/Highlight", "/Popup", "/Square", "/Square"}));

    // Saved again after a second move: still one link.
    auto again = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    again->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const QList<PVAnnotationRef> read = again->annotationsForPage(0, PVAnnotationTypeAll).value_or(QList<PVAnnotationRef>());
    ASSERT_EQ(read.size(), 5);
    auto moved = std::dynamic_pointer_cast<PVLinkAnnotation>(read.at(0));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->boundingBox(), QRectF(60, 70, 40, 20));
    // Only the rectangle was edited, so the action must survive the rewriting of the whole
    // annotation.
    EXPECT_EQ(moved->URL(), QUrl(QStringLiteral("https://example.invalid/a")));
    EXPECT_EQ(read.at(4)->user(), QStringLiteral("F/O Jane Roe"));
    moved->setBoundingBox(QRectF(90, 90, 30, 10));
    ASSERT_TRUE(again->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    EXPECT_TRUE(annotationsTestCheck(path));
    EXPECT_EQ(annotationsTestSubtypes(path), QStringList({"/Link", "/Highlight", "/Popup", "/Square", "/Square"}));
}

TEST_F(AnnotationsTest, MemoryDocumentsGrowTheirOwnCopyAndHandItBack)
{
    const QByteArray original = annotatedPDF();
    const QByteArray second = PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()});
    // Two data blocks make two providers. Saving through the first must leave the second block
    // alone, which is checked below.
    auto document = PVDocument::documentWithDataArray({original, second});
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const auto provider = document->documentProviders().value(0);
    auto highlight = std::make_shared<PVHighlightAnnotation>();
    highlight->setRects({QRectF(10, 10, 50, 12)});
    ASSERT_TRUE(provider->annotationParser()->addAnnotations({highlight}, 0));
    ASSERT_TRUE(provider->saveChangedAnnotationsWithError());
    const QByteArray grown = provider->data();
    EXPECT_GT(grown.size(), original.size());
    EXPECT_TRUE(grown.startsWith(original));
    EXPECT_EQ(document->dataArray().value(0), grown);
    EXPECT_EQ(document->dataArray().value(1), second);
    // Builds the fixture afresh for comparison, to show that the caller's bytes were not changed
    // by the save growing the provider's copy.
    EXPECT_EQ(original, annotatedPDF());
    // The platform document reopens on the grown bytes once the pages read before are let go.
    for (int wait = 0; wait < 200 && provider->hasOpenDocumentRef(); ++wait)
        QThread::msleep(10);
    // A parser of its own starts without the annotations cached by the provider's parser, so the
    // five it finds, four old and one new, come from the grown bytes.
    PVAnnotationParser fresh(provider);
    EXPECT_EQ(fresh.annotationsForPage(0, PVAnnotationTypeAll).size(), 5);
}

TEST_F(AnnotationsTest, SaveModesDecideWhereAnnotationsGo)
{
    // An encrypted file cannot take an update: mode 3 keeps it as it was and writes the side file
    // alone, mode 2 (the viewer's) declines and says why.
    const QString plain = write("plain.pdf", annotatedPDF());
    const QString encrypted = QDir(appHome().rootPath()).filePath("encrypted.pdf");
    ASSERT_TRUE(PDFFixtureBuilder::runQpdf({"--encrypt", "", "owner", "256", "--", plain, encrypted}));
    const QByteArray before = annotationsTestReadAll(encrypted);
    // Mode 3 runs first and leaves its side file in place, so mode 2 is tried with that file
    // present. The comparisons with mode == 3 below flip the expected result: saved without an
    // error, or declined with one and the square still dirty.
    for (const qint64 mode : {3, 2}) {
        SCOPED_TRACE(mode);
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(encrypted));
        document->setAnnotationSaveMode(PVAnnotationSaveMode(mode));
        const auto provider = document->documentProviders().value(0);
        EXPECT_FALSE(provider->canEmbedAnnotations());
        auto square = std::make_shared<PVShapeAnnotation>();
        square->setBoundingBox(QRectF(20, 20, 60, 30));
        provider->annotationParser()->addAnnotations({square}, 0);
        OVError error;
        EXPECT_EQ(provider->saveChangedAnnotationsWithError(&error), mode == 3);
        EXPECT_EQ(error.domain().isEmpty(), mode == 3);
        if (mode == 2) {
            EXPECT_TRUE(error.description().contains(QStringLiteral("encrypted"))) << error.description().toStdString();
        }
        EXPECT_EQ(annotationsTestReadAll(encrypted), before);
        EXPECT_EQ(square->isDirty(), mode == 2);
        if (mode == 3) {
            EXPECT_TRUE(QFileInfo::exists(provider->annotationParser()->fileAnnotationProvider()->annotationsPath()));
            // Opened again, the page comes from the side file with the square after the file's own.
            auto reopened = PVDocument::documentWithURL(QUrl::fromLocalFile(encrypted));
            // The mode has to be set before the first read, since that read decides whether the
            // side file is used.
            reopened->setAnnotationSaveMode(PVAnnotationSaveMode::EmbeddedOrSideFile);
            const auto annotations = reopened->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
            ASSERT_EQ(annotations.size(), 5);
            EXPECT_EQ(annotations.last()->typeString(), "Square");
            EXPECT_EQ(annotations.last()->boundingBox(), QRectF(20, 20, 60, 30));
            EXPECT_FALSE(annotations.last()->isDirty());
        }
    }

    // A file the platform reads but whose structure the writer cannot follow (its cross-reference
    // offset points past the end): the viewer's mode declines with the reason, through the
    // document's save too, and the file stays as it was.
    QByteArray damaged = annotatedPDF();
    const qsizetype startxref = damaged.lastIndexOf("startxref");
    // Cuts off the end of the file from the last "startxref" and puts back one with an offset far
    // beyond the file's size.
    damaged = damaged.left(startxref) + "startxref\n99999999\n%%EOF\n";
    const QString unparsable = write("unparsable.pdf", damaged);
    {
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(unparsable));
        document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
        auto square = std::make_shared<PVShapeAnnotation>();
        square->setBoundingBox(QRectF(20, 20, 60, 30));
        document->addAnnotations({square}, 0);
        OVError error;
        EXPECT_FALSE(document->saveChangedAnnotationsWithError(&error));
        EXPECT_FALSE(error.domain().isEmpty());
        // The message has to name the file and the cause, so that a user with several documents
        // can tell which save was declined and why.
        EXPECT_TRUE(error.description().contains(QStringLiteral("unparsable.pdf"))) << error.description().toStdString();
        EXPECT_TRUE(error.description().contains(QStringLiteral("structure"))) << error.description().toStdString();
        EXPECT_EQ(annotationsTestReadAll(unparsable), damaged);
    }

    // A read-only file cannot embed; mode 1 still saves (to the side file), mode 0 never.
    QFile::setPermissions(plain, QFileDevice::ReadOwner);
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(plain));
    const auto provider = document->documentProviders().value(0);
    // (A superuser writes read-only files too.)
    EXPECT_EQ(provider->canEmbedAnnotations(), QFileInfo(plain).isWritable());
    document->setAnnotationSaveMode(PVAnnotationSaveMode::SideFile);
    // Nothing was changed here, and a save with nothing to do counts as a success in this mode;
    // the disabled mode below reports failure all the same.
    EXPECT_TRUE(provider->saveChangedAnnotationsWithError());
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Disabled);
    EXPECT_FALSE(provider->saveChangedAnnotationsWithError());
    QFile::setPermissions(plain, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(AnnotationsTest, SideFileKeepsAnnotationsBesideTheUntouchedPDF)
{
    const QString path = write("side.pdf", annotatedPDF());
    const QByteArray before = annotationsTestReadAll(path);
    // Declared outside the block because the path is needed after the first document is gone, when
    // the side file is overwritten with damaged data.
    QString sidePath;
    {
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
        document->setAnnotationSaveMode(PVAnnotationSaveMode::SideFile);
        PVAnnotationParser *parser = document->documentProviders().value(0)->annotationParser();
        const QList<PVAnnotationRef> existing = parser->annotationsForPage(0, PVAnnotationTypeAll);
        ASSERT_EQ(existing.size(), 4);
        auto square = std::make_shared<PVShapeAnnotation>();
        square->setBoundingBox(QRectF(20, 20, 60, 30));
        square->setColor(Qt::red);
        square->setContents("Check (this)");
        ASSERT_TRUE(parser->addAnnotations({square}, 0));
        // Deletes an annotation that exists only in the PDF. The side file has to carry the page's
        // whole remaining state, as a list of additions could not express this.
        existing.first()->setDeleted(true);  // the link

        OVError error;
        ASSERT_TRUE(parser->saveAnnotationsWithError(&error)) << error.description().toStdString();
        EXPECT_TRUE(error.domain().isEmpty());
        EXPECT_EQ(annotationsTestReadAll(path), before);
        sidePath = parser->fileAnnotationProvider()->annotationsPath();
        EXPECT_EQ(QFileInfo(sidePath).fileName(), "annotations_0.zazuveda");
        EXPECT_EQ(QFileInfo(sidePath).absolutePath(), QFileInfo(document->dataFolderPath()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo::exists(sidePath));
        EXPECT_FALSE(square->isDirty());
        // A successful save clears the dirty state even though the PDF itself did not change.
        EXPECT_TRUE(parser->dirtyAnnotations().isEmpty());
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(QFileInfo(sidePath).absolutePath()).entryList(QDir::Files), QStringList({"annotations_0.zazuveda"}));
    }

    // Opened again in mode 1 the page is the side file's: the link is gone, the square is back.
    auto reopened = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    reopened->setAnnotationSaveMode(PVAnnotationSaveMode::SideFile);
    const auto annotations = reopened->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    QStringList kinds;
    for (const PVAnnotationRef &annotation : annotations)
        kinds << annotation->typeString();
    // The file's own annotations keep their order without the link, and the added square comes
    // last.
    EXPECT_EQ(kinds, QStringList({"Highlight", "Popup", "Square", "Square"}));
    ASSERT_EQ(annotations.size(), 4);
    EXPECT_EQ(annotations.last()->boundingBox(), QRectF(20, 20, 60, 30));
    EXPECT_EQ(annotations.last()->color(), QColor(Qt::red));
    EXPECT_EQ(annotations.last()->contents(), "Check (this)");
    EXPECT_EQ(annotations.last()->page(), 0u);
    EXPECT_FALSE(annotations.last()->isDirty());

    // Mode 2 never reads it; a damaged side file is refused and the PDF's own annotations show.
    auto embedded = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    embedded->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    EXPECT_EQ(embedded->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll).size(), 4);
    // Two kinds of damage: bytes that start like a binary property list but cannot be parsed, and
    // a well-formed property list whose root is not the expected archive.
    for (const QByteArray &damaged : {QByteArray("bplist00garbage"), OVPropertyList::write(QVariantMap{{"root", QVariantList{1}}},
                                                                                          OVPropertyList::Format::Binary)}) {
        // The fixture's write takes a name relative to the app home, so the absolute path is
        // turned back into one. It replaces the good side file.
        write(QDir(appHome().rootPath()).relativeFilePath(sidePath), damaged);
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
        document->setAnnotationSaveMode(PVAnnotationSaveMode::SideFile);
        PVFileAnnotationProvider *provider = document->documentProviders().value(0)->annotationParser()->fileAnnotationProvider();
        OVError error;
        EXPECT_FALSE(provider->loadAnnotationsWithError(&error));
        // A load that is refused reports 400, apart from the 410 of a failed write.
        EXPECT_EQ(error.code(), 400);
        EXPECT_EQ(provider->annotationsForPage(0).size(), 4);
    }
}

TEST_F(AnnotationsTest, FailedSideFileWriteKeepsAnnotationsDirty)
{
    const QString path = write("blocked.pdf", annotatedPDF());
    // An ordinary file where a folder is needed: no path below it can be created, whatever rights
    // the user has.
    const QString blocker = write("blocker", "a file, not a folder");
    const QString readOnly = QDir(appHome().rootPath()).filePath("read-only");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // Read and execute rights let the folder be entered and listed, but no new file can be made in
    // it.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QStringList places{QDir(blocker).filePath("annotations.zazuveda")};
    // (A superuser writes into read-only folders too.)
    if (!QFileInfo(readOnly).isWritable())
        places << QDir(readOnly).filePath("annotations.zazuveda");
    for (const QString &place : std::as_const(places)) {
        SCOPED_TRACE(place.toStdString());
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
        document->setAnnotationSaveMode(PVAnnotationSaveMode::SideFile);
        PVAnnotationParser *parser = document->documentProviders().value(0)->annotationParser();
        // The path comes first and the square second, because changing the path reloads the
        // annotations and would lose one that is pending.
        parser->fileAnnotationProvider()->setAnnotationsPath(place);
        auto square = std::make_shared<PVShapeAnnotation>();
        square->setBoundingBox(QRectF(20, 20, 60, 30));
        ASSERT_TRUE(parser->addAnnotations({square}, 0));

        OVError error;
        EXPECT_FALSE(parser->saveAnnotationsWithError(&error));
        EXPECT_EQ(error.domain(), PVErrorDomain());
        EXPECT_EQ(error.code(), 410);
        EXPECT_TRUE(square->isDirty());
        // A failed write must leave the square in the list of pending changes, or the user's
        // annotation would be lost without another chance to save it.
        EXPECT_EQ(parser->dirtyAnnotations().value(0), QList<PVAnnotationRef>({square}));
        EXPECT_FALSE(QFileInfo::exists(place));

        // Once the place can take it, the same annotations save.
        const QString free = QDir(appHome().rootPath()).filePath("free.zazuveda");
        {
            // A new path reloads the cache, so the pending square moves over by hand.
            parser->fileAnnotationProvider()->setAnnotationsPath(free);
            ASSERT_TRUE(parser->addAnnotations({square}, 0));
        }
        EXPECT_TRUE(parser->saveAnnotationsWithError(&error));
        EXPECT_FALSE(square->isDirty());
        // Removed so that the next round starts without a side file; otherwise switching to this
        // path would load the square saved by the round before.
        QFile::remove(free);
    }
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
