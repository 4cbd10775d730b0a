#include "support/PDFFixtureBuilder.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

namespace PDFFixtureBuilder {

int firstExtraObjectNumber(int pageCount)
{
    // 1 catalog, 2 pages, 3 font, then a page and a content stream per page.
    return 4 + 2 * pageCount;
}

QByteArray handMadePDF(const QList<HandPage> &pages, const QList<QByteArray> &extraObjects, const QByteArray &catalogExtra)
{
    QList<QByteArray> bodies;
    QByteArray kids;
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    bodies << "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>";
    bodies << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    bodies << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    for (int i = 0; i < pages.size(); ++i) {
        const HandPage &page = pages.at(i);
        const QRectF &box = page.mediaBox;
        QByteArray dictionary = "<< /Type /Page /Parent 2 0 R /MediaBox [" + QByteArray::number(box.left()) + " "
                                + QByteArray::number(box.top()) + " " + QByteArray::number(box.right()) + " "
                                + QByteArray::number(box.bottom()) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents "
                                + QByteArray::number(5 + 2 * i) + " 0 R";
        if (page.rotate)
            dictionary += " /Rotate " + QByteArray::number(page.rotate);
        bodies << dictionary + " >>";
        bodies << "<< /Length " + QByteArray::number(page.content.size()) + " >>\nstream\n" + page.content + "\nendstream";
    }
    bodies << extraObjects;
    return classicPDF(bodies, "/Root 1 0 R", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

QByteArray classicPDF(const QList<QByteArray> &bodies, const QByteArray &trailerExtra, const QByteArray &header)
{
    QByteArray out = header;
    QList<qsizetype> offsets;
    for (int i = 0; i < bodies.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + bodies.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(bodies.size() + 1) + " " + trailerExtra + " >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray pageTreePDF(int perNode, const QByteArray &rootCount, const QByteArray &firstCount,
                       const QByteArray &secondCount, bool secondLoops)
{
    // 1 catalog, 2 root, 3 and 4 the nodes, pages from 5 on.
    QList<QByteArray> bodies{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count " + rootCount + " >>"};
    for (int node = 0; node < 2; ++node) {
        QByteArray kids;
        for (int i = 0; i < perNode; ++i) {
            const bool loop = secondLoops && node == 1 && i == perNode - 1;
            kids += loop ? "2 0 R " : QByteArray::number(5 + node * perNode + i) + " 0 R ";
        }
        bodies << "<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " + (node == 0 ? firstCount : secondCount) + " >>";
    }
    for (int i = 0; i < 2 * perNode; ++i)
        bodies << "<< /Type /Page /Parent " + QByteArray::number(3 + i / perNode) + " 0 R /MediaBox [0 0 "
                      + QByteArray::number(100 + i) + " 100] >>";
    return classicPDF(bodies);
}

bool writePaintedPDF(const QString &path, int count)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            writer.newPage();
        painter.fillRect(QRectF(40, 40, 300, 60), Qt::black);
        painter.drawText(QPointF(40, 160), QStringLiteral("Page %1").arg(i));
    }
    return painter.end();
}

bool runQpdf(const QStringList &arguments, QString *errorText)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), arguments);
    if (!qpdf.waitForFinished(120000) || qpdf.exitStatus() != QProcess::NormalExit
        || (qpdf.exitCode() != 0 && qpdf.exitCode() != 3)) {
        if (errorText)
            *errorText = QString::fromLocal8Bit(qpdf.readAllStandardError());
        return false;
    }
    return true;
}

namespace {

QString pdfFixtureRunPdfinfo(const QStringList &arguments)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), arguments);
    if (!pdfinfo.waitForFinished(120000) || pdfinfo.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(pdfinfo.readAllStandardOutput());
}

QStringList pdfFixturePasswordArguments(const QString &password)
{
    return password.isEmpty() ? QStringList() : QStringList{QStringLiteral("-upw"), password};
}

}

int pdfinfoPageCount(const QString &path, const QString &password)
{
    const QString out = pdfFixtureRunPdfinfo(pdfFixturePasswordArguments(password) << path);
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(out);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QList<InfoPage> pdfinfoBoxes(const QString &path, int last, const QString &password)
{
    if (last <= 0)
        last = pdfinfoPageCount(path, password);
    if (last <= 0)
        return {};
    const QString out = pdfFixtureRunPdfinfo(pdfFixturePasswordArguments(password)
                                             << QStringLiteral("-box") << QStringLiteral("-f") << QStringLiteral("1")
                                             << QStringLiteral("-l") << QString::number(last) << path);
    QList<InfoPage> pages(last);
    static const QRegularExpression rotLine(QStringLiteral("^Page\\s+(\\d+)\\s+rot:\\s+(-?\\d+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression boxLine(
        QStringLiteral("^Page\\s+(\\d+)\\s+(MediaBox|CropBox|BleedBox|TrimBox|ArtBox):\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)"),
        QRegularExpression::MultilineOption);
    for (auto it = rotLine.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int n = m.captured(1).toInt();
        if (n >= 1 && n <= last)
            pages[n - 1].rotation = m.captured(2).toInt();
    }
    for (auto it = boxLine.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int n = m.captured(1).toInt();
        if (n < 1 || n > last)
            continue;
        const QRectF rect(QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()),
                          QPointF(m.captured(5).toDouble(), m.captured(6).toDouble()));
        InfoPage &page = pages[n - 1];
        const QString kind = m.captured(2);
        (kind == QLatin1String("MediaBox")  ? page.mediaBox
         : kind == QLatin1String("CropBox") ? page.cropBox
         : kind == QLatin1String("BleedBox") ? page.bleedBox
         : kind == QLatin1String("TrimBox") ? page.trimBox
                                            : page.artBox) = rect;
    }
    return pages;
}

QList<std::pair<QString, QRectF>> pdftotextWords(const QString &path, int page)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {"-f", QString::number(page), "-l", QString::number(page), "-bbox", path, "-"});
    tool.waitForFinished(60000);
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<std::pair<QString, QRectF>> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        words.append({match.captured(5), QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                                                QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()))});
    }
    return words;
}

namespace {

// Writes a PDF whose first page's contents are one flate stream made by python3 in pieces, so this
// process never holds them: `mebibytes` MiB of spaces, or of one-glyph text shows when glyphs; a
// second page showing "Beside the bomb" when withTextPage.
bool writeBombPDF(const QString &path, bool glyphs, int mebibytes, bool withTextPage)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, zlib
z = zlib.compressobj(9)
unit = b'BT /F1 1 Tf 10 10 Td (A) Tj ET\n' if sys.argv[3] == 'glyphs' else b' '
chunk = unit * ((1 << 20) // len(unit))
bomb = b''.join(z.compress(chunk) for _ in range(int(sys.argv[4]))) + z.flush()
text = b'BT /F1 24 Tf 40 200 Td (Beside the bomb) Tj ET'
kids = b'[3 0 R 6 0 R] /Count 2' if sys.argv[2] == '1' else b'[3 0 R] /Count 1'
bodies = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids ' + kids + b' >>',
          b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>',
          b'<< /Length %d /Filter /FlateDecode >>\nstream\n' % len(bomb) + bomb + b'\nendstream', b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
          b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> >> /Contents 7 0 R >>',
          b'<< /Length %d >>\nstream\n' % len(text) + text + b'\nendstream']
out = b'%PDF-1.7\n'
offsets = []
for i, body in enumerate(bodies):
    offsets.append(len(out))
    out += b'%d 0 obj\n' % (i + 1) + body + b'\nendobj\n'
xref = len(out)
out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(bodies) + 1) + b''.join(b'%010d 00000 n \n' % o for o in offsets)
out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(bodies) + 1, xref)
open(sys.argv[1], 'wb').write(out)
)"),
                                         path, withTextPage ? QStringLiteral("1") : QStringLiteral("0"),
                                         glyphs ? QStringLiteral("glyphs") : QStringLiteral("spaces"), QString::number(mebibytes)});
    return python.waitForFinished(120000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

}

bool writeFlateBombPDF(const QString &path, bool withTextPage)
{
    return writeBombPDF(path, false, 1024, withTextPage);
}

bool writeGlyphBombPDF(const QString &path, bool withTextPage)
{
    return writeBombPDF(path, true, 60, withTextPage);
}

}
