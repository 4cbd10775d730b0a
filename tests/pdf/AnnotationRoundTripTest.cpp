// Saving annotations into files whose /Annots the app did not write, checked by outside readers:
// qpdf (structure and the annotation dictionaries) and pdftotext (the page still draws its text).
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Annotations/PVFileAnnotation.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Annotations/PVLineAnnotation.h"

#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/TextParser/PVTextParser.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Objects 1..n with a classic cross-reference table; an object's generation is the number after
// a "gen:" prefix of its body ("gen:2 << ... >>"), 0 otherwise.
QByteArray roundTripPDF(const QList<QByteArray> &bodies)
{
    // Offsets in the table at the end are byte positions in this buffer, so text may only be
    // appended; inserting something earlier would invalidate the entries already recorded.
    QByteArray out = "%PDF-1.7\n";
    QList<std::pair<qsizetype, int>> entries;
    for (int i = 0; i < bodies.size(); ++i) {
        QByteArray body = bodies.at(i);
        int generation = 0;
        // For "gen:2 << /Type ..." the space is at index 5, so mid(4, 1) yields "2" and the body
        // proper starts at index 6. The prefix never reaches the file.
        if (body.startsWith("gen:")) {
            const qsizetype space = body.indexOf(' ');
            generation = body.mid(4, space - 4).toInt();
            body = body.mid(space + 1);
        }
        // The entry is noted before the object is appended, because the table must point at the
        // first digit of "N G obj".
        entries.append({out.size(), generation});
        out += QByteArray::number(i + 1) + " " + QByteArray::number(generation) + " obj\n" + body + "\nendobj\n";
    }
    // Taken before the keyword is written, since startxref has to give the position of "xref"
    // itself.
    const qsizetype xref = out.size();
    // The table has one row more than there are bodies: object 0 heads the free list with
    // generation 65535. Five bodies give "0 6" here and /Size 6 in the trailer.
    out += "xref\n0 " + QByteArray::number(bodies.size() + 1) + "\n0000000000 65535 f \n";
    // A classic row is exactly 20 bytes: ten digits, a space, five digits, a space, "n", then a
    // space and a newline. Readers find a row by multiplying, so neither the padding nor the space
    // before the newline can go.
    for (const auto &[offset, generation] : entries)
        out += QByteArray::number(offset).rightJustified(10, '0') + " " + QByteArray::number(generation).rightJustified(5, '0') + " n \n";
    // The trailer names object 1 as the root, so the first body passed in has to be the catalog.
    out += "trailer\n<< /Size " + QByteArray::number(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref)
           + "\n%%EOF\n";
    return out;
}

// Catalog 1, pages 2, page 3 with the /Annots value, a content stream 4 that writes "Kept page
// text", its font 5, then the extra objects as 6, 7, ...
QByteArray roundTripPage(const QByteArray &annots, const QList<QByteArray> &extra)
{
    // The baseline starts at x 40, y 240, in the upper part of the 300-point page. The highlight
    // test's box and the place of the written marks depend on this position.
    const QByteArray content = "BT /F1 18 Tf 40 240 Td (Kept page text) Tj ET";
    // Object numbers follow from the order in this list, and the references inside the bodies are
    // written by hand. Adding or moving a body here would shift the extras away from 6 and break
    // the references in the test cases.
    QList<QByteArray> bodies{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots " + annots
                                 + " /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
                             "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
                             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    return roundTripPDF(bodies + extra);
}

// A 20-point blue square with its lower edge at y 20; x 60 gives /Rect [60 20 80 40]. The name
// goes unescaped into a PDF literal string, so it must not hold a backslash or an unbalanced
// parenthesis. No appearance stream is written.
QByteArray roundTripSquare(const QByteArray &name, int x)
{
    return "<< /Type /Annot /Subtype /Square /Rect [" + QByteArray::number(x) + " 20 " + QByteArray::number(x + 20) + " 40] /NM (" + name
           + ") /C [0 0 1] >>";
}

// Runs an outside tool to its end, waiting up to a minute, and returns its standard output only;
// what it prints as errors is dropped.
QByteArray roundTripRun(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    // A crashed tool is turned into -1, so that it cannot be mistaken for the success code 0.
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

// qpdf ends with 0 only when it has neither errors nor warnings, so a file it could read after
// repairing it fails here too.
bool roundTripQpdfCheck(const QString &path)
{
    int exitCode = -1;
    roundTripRun(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &exitCode);
    return exitCode == 0;
}

// What qpdf reads of the first page's annotations: each dictionary of /Annots, references
// followed, with the objects it lives in ("direct" for none).
struct RoundTripAnnotation
{
    // Values keep qpdf's JSON spelling: names carry their slash ("/Square"), text strings a "u:"
    // prefix, and references are plain strings such as "7 2 R".
    QJsonObject dictionary;
    QString object;
    // Strips the prefix qpdf puts before text strings, so "u:first" becomes "first". An annotation
    // without /NM gives an empty string.
    QString name() const
    {
        const QString nm = dictionary.value("/NM").toString();
        return nm.startsWith("u:") ? nm.mid(2) : nm;
    }
};

struct RoundTripPageView
{
    QJsonObject page;
    QList<RoundTripAnnotation> annotations;
    // The whole object map, keyed "obj:6 0 R" and so on, kept so that tests can follow further
    // references themselves.
    QJsonObject objects;
    // Returns the dictionary of an ordinary object. A stream has no "value" but a "stream" member
    // in this JSON, so for one the result is empty and callers go through the objects map instead.
    QJsonObject object(const QString &reference) const { return objects.value("obj:" + reference).toObject().value("value").toObject(); }
};

RoundTripPageView roundTripQpdfPage(const QString &path)
{
    RoundTripPageView view;
    const QJsonObject json = QJsonDocument::fromJson(roundTripRun(QStringLiteral("qpdf"), {"--json=2", path})).object();
    // In version 2 of the JSON, "qpdf" is an array of two: a header with the versions first, then
    // the map of objects.
    const QJsonArray qpdf = json.value("qpdf").toArray();
    view.objects = qpdf.at(1).toObject();
    const QString pageReference = json.value("pages").toArray().at(0).toObject().value("object").toString();
    view.page = view.object(pageReference);
    // The value is either the array itself or a reference to it, which shows up as a string like
    // "8 0 R" and is followed one step.
    QJsonValue annots = view.page.value("/Annots");
    if (annots.isString())
        annots = view.objects.value("obj:" + annots.toString()).toObject().value("value");
    // A null entry is neither a string nor an object, so it falls through both branches. "[null 6
    // 0 R null 7 0 R]" therefore yields two annotations.
    for (const QJsonValue &entry : annots.toArray()) {
        if (entry.isString())
            view.annotations.append({view.object(entry.toString()), entry.toString()});
        else if (entry.isObject())
            view.annotations.append({entry.toObject(), QStringLiteral("direct")});
    }
    return view;
}

// Lists the annotations in /Annots order, which lets a test compare both content and order at
// once. One without a name is shown by its subtype in angle brackets, so a square becomes
// "</Square>"; the tests recognise the newly saved mark by that.
QStringList roundTripNames(const RoundTripPageView &view)
{
    QStringList names;
    for (const RoundTripAnnotation &annotation : view.annotations)
        names << (annotation.name().isEmpty() ? QStringLiteral("<%1>").arg(annotation.dictionary.value("/Subtype").toString()) : annotation.name());
    return names;
}

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray roundTripReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AnnotationRoundTripTest : public TestAppHomeFixture
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        return appHome().writeFile(name, bytes);
    }
    // Embedded mode is set on each opening, before a test touches the annotations, because the
    // outside readers look for the marks in the PDF itself.
    static std::shared_ptr<PVDocument> open(const QString &path)
    {
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
        document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
        return document;
    }
    // The pointer is not owned by the caller, so the tests keep the document in a local variable
    // while they use it. The document must have at least one provider, as value(0) on an empty
    // list gives a null one.
    static PVAnnotationParser *annotations(const std::shared_ptr<PVDocument> &document)
    {
        return document->documentProviders().value(0)->annotationParser();
    }
    // A 30-point square with its lower edge at y 200, away from the file's own squares at y 20 to
    // 40. It is given no name.
    static std::shared_ptr<PVShapeAnnotation> square(double x)
    {
        auto shape = std::make_shared<PVShapeAnnotation>();
        shape->setBoundingBox(QRectF(x, 200, 30, 30));
        return shape;
    }
};

struct RoundTripCase
{
    // Serves as the file name, as the text of a failure message and, without its hyphens, as the
    // test name, so it must be unique among the cases.
    const char *label;
    // Raw PDF text placed directly after /Annots, which is how a case can hold comments, nulls or
    // a bare reference.
    QByteArray annots;
    QList<QByteArray> extra;  // objects 6, 7, ...
    QStringList names;        // the file's annotations, in /Annots order
};

// Found by GoogleTest through argument-dependent lookup, so it has to live in the same namespace
// as the type.
void PrintTo(const RoundTripCase &form, std::ostream *out)
{
    *out << form.label;
}

class AnnotationRoundTripFormsTest : public AnnotationRoundTripTest, public testing::WithParamInterface<RoundTripCase>
{
};

} // namespace

// Every form /Annots takes in files made elsewhere: a save adds the new mark, keeps every entry
// as the file had it (dictionary, null, generation), and the page stays a page with its text; a
// delete then takes exactly its own entry.
TEST_P(AnnotationRoundTripFormsTest, SavesKeepEveryEntryAndThePage)
{
    const RoundTripCase &form = GetParam();
    const QString path = write(QStringLiteral("%1.pdf").arg(form.label), roundTripPage(form.annots, form.extra));
    // Checks the fixture with the outside reader first; otherwise a mistake in the hand-written
    // file would look like an annotation lost by the save.
    ASSERT_EQ(roundTripNames(roundTripQpdfPage(path)), form.names);

    {
        // The block drops this test's hold on the document before the file is examined and opened
        // anew, so later checks rest on what was written and not on this object's state.
        auto document = open(path);
        const QList<PVAnnotationRef> read = annotations(document)->annotationsForPage(0, PVAnnotationTypeAll);
        // The app has to count as qpdf does: nulls are no annotations, direct dictionaries are.
        ASSERT_EQ(read.size(), form.names.size());
        ASSERT_TRUE(annotations(document)->addAnnotations({square(200)}, 0));
        OVError error;
        ASSERT_TRUE(document->documentProviders().value(0)->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    }
    EXPECT_TRUE(roundTripQpdfCheck(path));
    RoundTripPageView saved = roundTripQpdfPage(path);
    EXPECT_EQ(saved.page.value("/Type").toString(), "/Page");
    EXPECT_EQ(saved.page.value("/Contents").toString(), "4 0 R");
    // The new mark comes last and the old order is unchanged: for the first case "first",
    // "inline", "last", "</Square>".
    EXPECT_EQ(roundTripNames(saved), QStringList(form.names) << "</Square>");
    EXPECT_TRUE(roundTripRun(QStringLiteral("pdftotext"), {path, "-"}).contains("Kept page text"));

    // Deleting the first of the file's own marks, from a fresh opening.
    {
        auto document = open(path);
        const QList<PVAnnotationRef> read = annotations(document)->annotationsForPage(0, PVAnnotationTypeAll);
        // One more than the file had at the start, which shows that the app reads back the mark it
        // wrote.
        ASSERT_EQ(read.size(), form.names.size() + 1);
        read.first()->setDeleted(true);
        OVError error;
        ASSERT_TRUE(document->documentProviders().value(0)->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    }
    EXPECT_TRUE(roundTripQpdfCheck(path));
    saved = roundTripQpdfPage(path);
    // Only the first name is gone. In the first case "inline", "last" and "</Square>" remain, so a
    // direct dictionary survives a second rewrite as well.
    EXPECT_EQ(roundTripNames(saved), QStringList(form.names.mid(1)) << "</Square>");
    auto reopened = open(path);
    // One added and one deleted bring the count back to where it began.
    EXPECT_EQ(annotations(reopened)->annotationsForPage(0, PVAnnotationTypeAll).size(), form.names.size());
}

// Each case is hard in its own way. The reference "7 2 R" must keep its generation, since "7 0 R"
// would name no object in that file. In "indirect-array" the array is the third extra and so
// object 8. In the last case the bracket after "%a comment" belongs to the comment, which runs to
// the end of the line, so a plain search for "]" would end the array after one entry.
INSTANTIATE_TEST_SUITE_P(
    AnnotsForms, AnnotationRoundTripFormsTest,
    testing::Values(RoundTripCase{"direct-dictionary", "[6 0 R " + roundTripSquare("inline", 60) + " 7 0 R]",
                                  {roundTripSquare("first", 20), roundTripSquare("last", 100)}, {"first", "inline", "last"}},
                    RoundTripCase{"null-entry", "[null 6 0 R null 7 0 R]", {roundTripSquare("a", 20), roundTripSquare("b", 60)}, {"a", "b"}},
                    RoundTripCase{"generation-2", "[6 0 R 7 2 R]", {roundTripSquare("zero", 20), "gen:2 " + roundTripSquare("two", 60)},
                                  {"zero", "two"}},
                    RoundTripCase{"indirect-array", "8 0 R", {roundTripSquare("x", 20), roundTripSquare("y", 60), "[6 0 R 7 0 R]"}, {"x", "y"}},
                    RoundTripCase{"comments-and-spacing", "[ 6 0 R %a comment ] here\n7\n0\nR ]",
                                  {roundTripSquare("p", 20), roundTripSquare("q", 60)}, {"p", "q"}}),
    [](const testing::TestParamInfo<RoundTripCase> &param) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so
        // "null-entry" becomes "nullentry".
        QString name = QString::fromLatin1(param.param.label);
        return name.remove('-').toStdString();
    });

// A page whose /Annots is no array cannot be rewritten without guessing: the save says so and the
// file stays byte for byte as it was.
TEST_F(AnnotationRoundTripTest, APageItCannotReadRefusesTheSave)
{
    // The reference is valid and leads to an existing object, but that object is a dictionary
    // where an array is required.
    const QString path = write("unreadable.pdf", roundTripPage("6 0 R", {"<< /Not /AnArray >>"}));
    const QByteArray before = roundTripReadAll(path);
    auto document = open(path);
    // Adding succeeds even on such a page; it is the save that has to refuse.
    ASSERT_TRUE(annotations(document)->addAnnotations({square(100)}, 0));
    OVError error;
    EXPECT_FALSE(document->documentProviders().value(0)->saveChangedAnnotationsWithError(&error));
    EXPECT_TRUE(error.description().contains("cannot be saved")) << error.description().toStdString();
    EXPECT_EQ(roundTripReadAll(path), before);
}

// Two documents on one file: a delete saved by the second takes the annotation it names, also
// after the first has saved a delete that moved every position.
TEST_F(AnnotationRoundTripTest, DeletesNameTheirObjectAcrossDocuments)
{
    const QString path = write("shared.pdf", roundTripPage("[6 0 R 7 0 R 8 0 R]", {roundTripSquare("one", 20), roundTripSquare("two", 60),
                                                                                    roundTripSquare("three", 100)}));
    auto first = open(path);
    // Both documents are opened before either saves, so the second knows only the file with three
    // entries.
    auto second = open(path);
    const auto firstRead = annotations(first)->annotationsForPage(0, PVAnnotationTypeAll);
    const auto secondRead = annotations(second)->annotationsForPage(0, PVAnnotationTypeAll);
    ASSERT_EQ(firstRead.size(), 3);
    ASSERT_EQ(secondRead.size(), 3);

    firstRead.at(0)->setDeleted(true);
    OVError error;
    ASSERT_TRUE(first->documentProviders().value(0)->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    EXPECT_EQ(roundTripNames(roundTripQpdfPage(path)), QStringList({"two", "three"}));

    // The second still holds the positions of its opening: "two" was at 1, where "three" is now.
    secondRead.at(1)->setDeleted(true);
    // Deleting by the remembered position 1 would remove "three" and leave "two"; the expected
    // names below tell the two outcomes apart.
    ASSERT_TRUE(second->documentProviders().value(0)->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    EXPECT_TRUE(roundTripQpdfCheck(path));
    EXPECT_EQ(roundTripNames(roundTripQpdfPage(path)), QStringList({"three"}));
}

// An edited note replaces its dictionary: the new one names the old pop-up, the pop-up's parent
// is the new note, and what the kind does not write (its name, its subject) comes along; the
// appearance of the old one does not.
TEST_F(AnnotationRoundTripTest, AnEditedNoteKeepsItsPopupAndItsOtherKeys)
{
    // Object 6 is the note, 7 its pop-up and 8 the old appearance. Note and pop-up refer to each
    // other, so replacing the note means that both references have to be right afterwards.
    const QString path = write("note.pdf", roundTripPage("[6 0 R 7 0 R]",
                                                         {"<< /Type /Annot /Subtype /Text /Rect [20 20 40 40] /Contents (before) /NM (note-1) "
                                                          "/Subj (Remark) /Popup 7 0 R /AP << /N 8 0 R >> >>",
                                                          "<< /Type /Annot /Subtype /Popup /Rect [50 50 150 100] /Parent 6 0 R /NM (pop) >>",
                                                          "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream"}));
    {
        auto document = open(path);
        const auto read = annotations(document)->annotationsForPage(0, PVAnnotationTypeAll);
        std::shared_ptr<PVNoteAnnotation> note;
        // The note is picked by its type, so the test does not depend on the order of the list or
        // on whether the pop-up is listed too.
        for (const auto &annotation : read)
            if (auto candidate = std::dynamic_pointer_cast<PVNoteAnnotation>(annotation))
                note = candidate;
        ASSERT_TRUE(note);
        // Changes go to the returned annotation, not to the one that was read; continuing with the
        // old pointer would edit the wrong object.
        const auto edited = note->copyAndDeleteOriginalIfNeeded();
        edited->setContents("after");
        OVError error;
        ASSERT_TRUE(document->documentProviders().value(0)->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    }
    EXPECT_TRUE(roundTripQpdfCheck(path));
    const RoundTripPageView saved = roundTripQpdfPage(path);
    // The replaced note leaves its place and the new one is appended: the pop-up moves from second
    // to first.
    ASSERT_EQ(roundTripNames(saved), QStringList({"pop", "note-1"}));
    const RoundTripAnnotation &popup = saved.annotations.at(0);
    const RoundTripAnnotation &note = saved.annotations.at(1);
    EXPECT_EQ(note.dictionary.value("/Contents").toString(), "u:after");
    EXPECT_EQ(note.dictionary.value("/Subj").toString(), "u:Remark");
    // Both sides are reference strings, so this compares object numbers and generations. Together
    // with the next check it shows that the pair points at each other and not at the old object 6.
    EXPECT_EQ(note.dictionary.value("/Popup").toString(), popup.object);
    EXPECT_EQ(popup.dictionary.value("/Parent").toString(), note.object);
    // The old appearance still shows the old text, so carrying it over would make readers draw
    // "before" under the new contents.
    EXPECT_NE(note.dictionary.value("/AP").toObject().value("/N").toString(), "8 0 R");
}

namespace {

// Non-white pixels of a 72 dpi pdftoppm rendering of page 1 inside a box given in PDF page points
// (the page is 300 points high).
int roundTripInkIn(const QString &path, const QRectF &box, const QString &keepAs = {}, int below = 230)
{
    // The picture is put beside the PDF under a name derived from it, so renderings of different
    // files do not overwrite each other.
    const QString prefix = path + ".render";
    // At 72 dpi one pixel is one point, which lets the box be used without scaling. With
    // -singlefile no page number is added, so the output is exactly the prefix plus ".png".
    roundTripRun(QStringLiteral("pdftoppm"), {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", path, prefix});
    const QImage image(prefix + ".png");
    if (!keepAs.isEmpty())
        image.save(keepAs);
    QFile::remove(prefix + ".png");
    int ink = 0;
    // PDF counts y upwards and the image downwards. For a box from y 60 to 84 bottom() is 84, so
    // the pixel rows start at 300 - 84 = 216. The rectangle is rounded outwards and cut to the
    // image; if no image was loaded it is empty and the result is 0.
    const QRect pixels = QRectF(box.left(), 300 - box.bottom(), box.width(), box.height()).toAlignedRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ink += qGray(image.pixel(x, y)) < below;
    return ink;
}

struct RoundTripKind
{
    // Spelled as in the PDF but without the slash; it is also used in file names and in the byte
    // search below.
    const char *subtype;
    std::function<PVAnnotationRef()> make;
};

} // namespace

// Readers that draw only appearance streams show every kind the app writes: its dictionary names
// a Form XObject of its box, and that stream alone draws the mark (the subtype is renamed to one
// no reader knows, so only the stream can draw it).
TEST_F(AnnotationRoundTripTest, EveryWrittenKindCarriesAnAppearanceThatDrawsIt)
{
    // Well below the page text at y 240, so ink counted inside a mark's box cannot come from the
    // letters.
    const QRectF markBox(60, 60, 160, 24);
    const QList<RoundTripKind> kinds = {
        {"Highlight", [&] {
             auto mark = std::make_shared<PVHighlightAnnotation>(PVHighlightAnnotation::Highlight);
             mark->setRects({markBox});
             mark->setBoundingBox(markBox);
             return PVAnnotationRef(mark);
         }},
        {"Underline", [&] {
             auto mark = std::make_shared<PVHighlightAnnotation>(PVHighlightAnnotation::Underline);
             mark->setRects({markBox});
             mark->setBoundingBox(markBox);
             return PVAnnotationRef(mark);
         }},
        {"StrikeOut", [&] {
             auto mark = std::make_shared<PVHighlightAnnotation>(PVHighlightAnnotation::StrikeOut);
             mark->setRects({markBox});
             mark->setBoundingBox(markBox);
             return PVAnnotationRef(mark);
         }},
        {"Line", [] {
             auto line = std::make_shared<PVLineAnnotation>();
             line->setColor(Qt::blue);
             line->setLineWidth(3);
             // Only the end points are given, from corner to corner of the same area; the box used
             // for counting is later asked from the mark itself.
             line->setLinePoints({QPointF(60, 60), QPointF(220, 84)});
             line->setLineEnd2(PVLineEndTypeOpenArrow);
             return PVAnnotationRef(line);
         }},
        {"Polygon", [] {
             auto polygon = std::make_shared<PVPolygonAnnotation>(PVPolygonAnnotation::Polygon);
             polygon->setColor(Qt::red);
             polygon->setLineWidth(2);
             polygon->setPoints({QPointF(60, 60), QPointF(220, 60), QPointF(140, 84)});
             // The box is brought up to date after the points are set, as it is needed both for
             // the save and for the ink count.
             polygon->recalculateBoundingBox();
             return PVAnnotationRef(polygon);
         }},
        {"FreeText", [&] {
             auto text = std::make_shared<PVFreeTextAnnotation>();
             text->setBoundingBox(markBox);
             text->setFontSize(14);
             text->setContents(QStringLiteral("Fuel 12.4 t"));
             text->setColor(Qt::red);
             return PVAnnotationRef(text);
         }},
        {"Text", [] {
             auto note = std::make_shared<PVNoteAnnotation>();
             note->setBoundingBox(QRectF(60, 60, 24, 24));
             note->setContents(QStringLiteral("Check the QNH"));
             return PVAnnotationRef(note);
         }},
        {"Caret", [] {
             auto caret = std::make_shared<PVCaretAnnotation>();
             caret->setBoundingBox(QRectF(60, 60, 24, 24));
             caret->setColor(Qt::blue);
             return PVAnnotationRef(caret);
         }},
    };
    // When the variable is not set the string is empty and no pictures are kept.
    const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    for (const RoundTripKind &kind : kinds) {
        SCOPED_TRACE(kind.subtype);
        const QString path = write(QStringLiteral("kind-%1.pdf").arg(kind.subtype), roundTripPage("[]", {}));
        // Held outside the block, because its bounding box is still needed after the document is
        // gone.
        const PVAnnotationRef mark = kind.make();
        {
            auto document = open(path);
            ASSERT_TRUE(annotations(document)->addAnnotations({mark}, 0));
            OVError error;
            ASSERT_TRUE(document->documentProviders().value(0)->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
        }
        EXPECT_TRUE(roundTripQpdfCheck(path));
        const RoundTripPageView saved = roundTripQpdfPage(path);
        ASSERT_EQ(saved.annotations.size(), 1);
        const QJsonObject dictionary = saved.annotations.first().dictionary;
        EXPECT_EQ(dictionary.value("/Subtype").toString(), QStringLiteral("/%1").arg(kind.subtype));
        // Looked up in the map directly, since the appearance is a stream and object() would
        // return nothing for it.
        const QJsonObject stream = saved.objects.value("obj:" + dictionary.value("/AP").toObject().value("/N").toString()).toObject();
        EXPECT_EQ(stream.value("stream").toObject().value("dict").toObject().value("/Subtype").toString(), "/Form");
        const QJsonArray rect = dictionary.value("/Rect").toArray();
        const QJsonArray bbox = stream.value("stream").toObject().value("dict").toObject().value("/BBox").toArray();
        ASSERT_EQ(rect.size(), 4);
        ASSERT_EQ(bbox.size(), 4);
        // The upper right corner of /BBox is compared with the size of /Rect, as the box is
        // expected to start at 0 0. A note at [60 60 84 84] needs 24 here and 24 in the next
        // check.
        EXPECT_NEAR(bbox.at(2).toDouble(), rect.at(2).toDouble() - rect.at(0).toDouble(), 0.01);
        EXPECT_NEAR(bbox.at(3).toDouble(), rect.at(3).toDouble() - rect.at(1).toDouble(), 0.01);
        const QRectF box = mark->boundingBox().normalized();
        if (!shots.isEmpty())
            roundTripInkIn(path, box, QDir(shots).filePath(QStringLiteral("written-%1.png").arg(kind.subtype)));

        QByteArray bytes = roundTripReadAll(path);
        const QByteArray subtype = "/Subtype/" + QByteArray(kind.subtype);
        // The fixture writes a space after /Subtype, so this compact spelling cannot match its own
        // dictionaries. The last match is taken.
        const qsizetype at = bytes.lastIndexOf(subtype);
        ASSERT_GT(at, 0);
        // The replacement has the same length, "Line" becoming "ZZZZ", because one byte more or
        // less would shift the offsets in the cross-reference data.
        bytes.replace(at, subtype.size(), "/Subtype/" + QByteArray(qstrlen(kind.subtype), 'Z'));
        const QString renamed = write(QStringLiteral("kind-%1-unknown.pdf").arg(kind.subtype), bytes);
        EXPECT_GT(roundTripInkIn(renamed, box), 20);
    }
}

// A highlight's appearance marks the words as a marker does: drawn by its stream alone over the
// page text, the letters under it stay dark.
TEST_F(AnnotationRoundTripTest, AHighlightAppearanceKeepsTheWordsUnderItReadable)
{
    // Encloses the text line, whose baseline is at y 240, with room for descenders and capitals.
    const QRectF words(36, 234, 140, 24);
    const QString plain = write("plain.pdf", roundTripPage("[]", {}));
    // The limit of 100 counts only dark pixels, the letters themselves, whereas the default of 230
    // would count a pale tint as well.
    const int letters = roundTripInkIn(plain, words, {}, 100);
    ASSERT_GT(letters, 50);
    const QString path = write("highlighted.pdf", roundTripPage("[]", {}));
    {
        auto document = open(path);
        auto mark = std::make_shared<PVHighlightAnnotation>(PVHighlightAnnotation::Highlight);
        mark->setRects({words});
        mark->setBoundingBox(words);
        ASSERT_TRUE(annotations(document)->addAnnotations({mark}, 0));
        ASSERT_TRUE(document->documentProviders().value(0)->saveChangedAnnotationsWithError());
    }
    QByteArray bytes = roundTripReadAll(path);
    const qsizetype at = bytes.lastIndexOf("/Subtype/Highlight");
    ASSERT_GT(at, 0);
    // 18 is the length of "/Subtype/Highlight", and the replacement is just as long, so the file's
    // offsets stay valid.
    bytes.replace(at, 18, "/Subtype/ZZZZZZZZZ");
    const QString renamed = write("highlighted-unknown.pdf", bytes);
    // The tint must show: the box covers 140 by 24, about 3360 pixels, and at least 501 more than
    // on the plain page have to be coloured.
    EXPECT_GT(roundTripInkIn(renamed, words), roundTripInkIn(plain, words) + 500);
    // At least three quarters of the dark pixels must remain; of 200 more than 150. An opaque fill
    // over the text would hide nearly all of them.
    EXPECT_GT(roundTripInkIn(renamed, words, {}, 100), letters * 3 / 4);
}

// Paging on far has the file opened afresh behind the reader's back, also while another thread
// renders and across a save made meanwhile: every page draws as it did before, and the mark not
// yet saved, the one saved and the file's text all stay.
TEST_F(AnnotationRoundTripTest, PagingFarOpensTheFileAfreshAndKeepsPagesAndMarks)
{
    // Three times the reopening threshold, so that drawing the pages in turn passes it more than
    // once.
    const int count = int(PVDocumentProvider::kReopenAfterPages) * 3;
    QList<PDFFixtureBuilder::HandPage> pages(count);
    // Each page gets its own bar position and number, so a page drawn in place of another would
    // differ in its pixels.
    for (int i = 0; i < count; ++i)
        pages[i].content = "0 0 0 rg " + QByteArray::number(20 + i * 3) + " 300 40 40 re f BT /F1 24 Tf 72 712 Td (Page "
                           + QByteArray::number(i + 1) + ") Tj ET";
    const QString path = write("long.pdf", PDFFixtureBuilder::handMadePDF(pages));
    auto document = open(path);
    const std::shared_ptr<PVDocumentProvider> provider = document->documentProviders().value(0);
    ASSERT_TRUE(provider);
    const QSize size(153, 198);
    const auto draw = [&](quint64 page) { return document->renderImageForPage(page, size, {}, std::nullopt, {}); };
    // Counts clearly red pixels. White fails on its high green value and the black bar on its low
    // red value, so only the marks count.
    const auto redIn = [](const QImage &image) {
        qsizetype red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += qRed(image.pixel(x, y)) > 180 && qGreen(image.pixel(x, y)) < 100;
        return red;
    };

    // Added before the reference pictures are taken and not followed by a save until halfway, so
    // until then a fresh opening has nothing in the file to restore it from.
    auto unsaved = square(300);
    unsaved->setColor(Qt::red);
    unsaved->setFillColor(Qt::red);
    ASSERT_TRUE(annotations(document)->addAnnotations({unsaved}, 0));
    const QImage first = draw(0);
    const QImage second = draw(1);
    ASSERT_FALSE(first.isNull());
    // Makes sure that the mark is in the reference picture; without it the later comparison would
    // prove nothing about the mark.
    ASSERT_GT(redIn(first), 30);

    // Page 2 drawn again and again from another thread while this one pages on.
    std::atomic<bool> paging{true};
    // Shared by the two threads, hence atomic. The drawing thread only counts mismatches and the
    // main thread judges them after the join.
    std::atomic<int> drawn{0}, wrong{0};
    std::thread other([&] {
        while (paging.load()) {
            wrong += draw(1) != second;
            ++drawn;
            std::this_thread::yield();
        }
    });
    bool saved = false;
    for (int page = 2; page < count; ++page) {
        EXPECT_FALSE(draw(quint64(page)).isNull()) << page;
        EXPECT_TRUE(document->textParserForPage(quint64(page))) << page;
        // The save falls in the middle of the paging, while the other thread is still drawing from
        // the same document.
        if (page == count / 2) {
            auto kept = square(100);
            kept->setColor(Qt::red);
            kept->setFillColor(Qt::red);
            ASSERT_TRUE(annotations(document)->addAnnotations({kept}, 5));
            OVError error;
            saved = provider->saveChangedAnnotationsWithError(&error);
            EXPECT_TRUE(saved) << error.description().toStdString();
        }
    }
    // The flag has to be cleared before the join, as the other thread leaves its loop only when it
    // sees it.
    paging = false;
    other.join();
    // Without a single drawing from the other thread, zero mismatches would mean nothing.
    EXPECT_GT(drawn.load(), 0);
    EXPECT_EQ(wrong.load(), 0);

    // Compared pixel by pixel with the pictures from before the paging, so a lost mark or a
    // shifted page shows up.
    EXPECT_TRUE(draw(0) == first);
    EXPECT_TRUE(draw(1) == second);
    EXPECT_GT(redIn(draw(5)), 30);
    // Opened at the start, after the save, and afresh at least once more by the paging.
    EXPECT_GE(provider->documentRefOpenCount(), 3);
    // Page indexes start at 0 while the printed numbers start at 1, so index 3 reads "Page 4".
    const std::shared_ptr<PVTextParser> text = document->textParserForPage(3);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->text().contains("Page 4"));
    // Lets work still queued in the global pool finish before the file is handed to qpdf.
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(roundTripQpdfCheck(path));
}
