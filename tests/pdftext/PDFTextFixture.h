#pragma once

#include "pdf/TextParser/PVTextParser.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"

#include <QByteArray>
#include <QList>

// Hand-made one-page PDFs for the text parser: object 1 catalog, 2 pages, 3 the page, 4 its
// content; extra objects are numbered from 5 on.
namespace PDFTextFixture {

// A one-byte font whose glyphs are all 0.6 wide, ascent 0.8 and descent -0.2 (a glyph box is
// exactly the font size high, its bottom 0.2 × size under the baseline), WinAnsi encoded.
inline QByteArray monoFont(const QByteArray &baseFont = "TestMono")
{
    QByteArray widths;
    for (int i = 0; i < 256; ++i)
        widths += "600 ";
    return "<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont
           + " /Encoding /WinAnsiEncoding /FirstChar 0 /LastChar 255 /Widths [" + widths
           + "] /FontDescriptor << /Type /FontDescriptor /Ascent 800 /Descent -200 >> >>";
}

inline QByteArray stream(const QByteArray &dictionaryEntries, const QByteArray &data)
{
    return "<< " + dictionaryEntries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data
           + "\nendstream";
}

inline QByteArray pdf(const QByteArray &content, const QByteArray &resources, const QList<QByteArray> &extraObjects = {},
                      const QByteArray &pageExtra = {}, const QByteArray &mediaBox = "[0 0 612 792]")
{
    QList<QByteArray> bodies;
    bodies << "<< /Type /Catalog /Pages 2 0 R >>";
    bodies << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    bodies << "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Resources " + resources + " /Contents 4 0 R "
                  + pageExtra + " >>";
    bodies << stream({}, content);
    bodies << extraObjects;
    return PDFFixtureBuilder::classicPDF(bodies);
}

// The content scanned with the mono font as /F1 (object 5) and any further objects from 6 on.
inline QByteArray monoPdf(const QByteArray &content, const QList<QByteArray> &moreObjects = {},
                          const QByteArray &pageExtra = {}, const QByteArray &mediaBox = "[0 0 612 792]",
                          const QByteArray &moreResources = {})
{
    return pdf(content, "<< /Font << /F1 5 0 R >> " + moreResources + " >>", QList<QByteArray>{monoFont()} + moreObjects,
               pageExtra, mediaBox);
}

inline std::shared_ptr<OVPDFDocumentRef> open(const QByteArray &data)
{
    return OVPDFDocumentRef::createWithData(data);
}

inline std::unique_ptr<PVTextParser> parse(const QByteArray &data, bool hide = true)
{
    const std::shared_ptr<OVPDFDocumentRef> document = open(data);
    if (!document)
        return nullptr;
    return std::make_unique<PVTextParser>(document, 0, nullptr, hide, OVPDFBox::Crop);
}

// The font dictionary /F1 of the page's resources.
inline OVPDFObject fontF1(const std::shared_ptr<OVPDFDocumentRef> &document)
{
    return document->page(1).dictionaryValue("Resources").dictionaryValue("Font").dictionaryValue("F1");
}

}
