#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <utility>

// Real PDFs for tests: hand-made bytes with an exact cross-reference table, pages painted by
// QPdfWriter, variants made by the qpdf tool, and what poppler's pdfinfo reports of a file.
namespace PDFFixtureBuilder {

struct HandPage
{
    QRectF mediaBox = QRectF(0, 0, 612, 792);
    int rotate = 0;
    QByteArray content = "BT /F1 12 Tf 72 712 Td (Hello) Tj ET";
};

// A PDF of the given pages; extraObjects are appended as further objects numbered from
// firstExtraObjectNumber() on (bodies without "N 0 obj"/"endobj"), and catalogExtra is added to
// the catalog dictionary (for example "/Extra 7 0 R").
QByteArray handMadePDF(const QList<HandPage> &pages, const QList<QByteArray> &extraObjects = {},
                       const QByteArray &catalogExtra = {});
// Objects 1..n from the bodies (without "N 0 obj"/"endobj") with a classic cross-reference
// table; trailerExtra goes into the trailer, header starts the file.
QByteArray classicPDF(const QList<QByteArray> &bodies, const QByteArray &trailerExtra = "/Root 1 0 R",
                      const QByteArray &header = "%PDF-1.7\n");
// A page tree of two inner nodes under the root, perNode pages each (page i, 0-based, is 100 + i
// points wide), whose /Count entries are the given texts (they may lie). With secondLoops the
// second node lists the root as its last kid in place of its last page.
QByteArray pageTreePDF(int perNode, const QByteArray &rootCount, const QByteArray &firstCount,
                       const QByteArray &secondCount, bool secondLoops = false);
// The object number the first of extraObjects gets for a given number of pages.
int firstExtraObjectNumber(int pageCount);

// A PDF of count pages painted with QPdfWriter: page n shows a black bar and the text "Page n".
bool writePaintedPDF(const QString &path, int count);

// Runs qpdf with the arguments; true on exit code 0 or 3 (warnings).
bool runQpdf(const QStringList &arguments, QString *errorText = nullptr);

struct InfoPage
{
    int rotation = 0;
    QRectF mediaBox, cropBox, bleedBox, trimBox, artBox;
};
// pdfinfo -box for pages 1..last (all when last is 0); empty when pdfinfo fails.
QList<InfoPage> pdfinfoBoxes(const QString &path, int last = 0, const QString &password = {});
// The page count pdfinfo reports; -1 on failure.
int pdfinfoPageCount(const QString &path, const QString &password = {});
// The words pdftotext -bbox finds on a page (1-based), with their boxes in top-down page points.
QList<std::pair<QString, QRectF>> pdftotextWords(const QString &path, int page);

// A file of about 1 MB whose first page's contents inflate to 1 GiB of spaces (made by python3,
// in pieces, so this process never holds them); a second page showing "Beside the bomb" when
// withTextPage. False when it could not be written.
bool writeFlateBombPDF(const QString &path, bool withTextPage);
// A file of about 150 KB whose first page's contents inflate to 60 MiB of two million text shows
// of one glyph each: within the budget on bytes, far beyond what a page can show; the second page
// as above.
bool writeGlyphBombPDF(const QString &path, bool withTextPage);

}
