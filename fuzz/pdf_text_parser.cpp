// A page's text as the text parser reads it from a PDF it did not make: fonts, encodings, CMaps
// and widths, the content stream with its forms, the glyphs, words, lines and blocks, and the
// parse result archived and read back. An input starting with "bplist" is read as a stored parse
// result (archives live in caches a damaged disk or another build may have written).
#include "support/FuzzSupport.h"

#include "pdf/TextParser/PVFontInfo.h"
#include "pdf/TextParser/PVTextParser.h"
#include "platform/pdf/OVPDFDocumentRef.h"

namespace {

void readPvTextParser(PVTextParser &parser)
{
    parser.text();
    parser.words();
    parser.textBlocks();
    parser.textWithGlyphs(parser.glyphs());
    const QByteArray archive = parser.archivedData();
    if (std::unique_ptr<PVTextParser> again = PVTextParser::parserWithArchivedData(archive))
        again->text();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    if (bytes.startsWith("bplist")) {
        if (std::unique_ptr<PVTextParser> stored = PVTextParser::parserWithArchivedData(bytes)) {
            stored->text();
            stored->words();
        }
        return 0;
    }
    const std::shared_ptr<OVPDFDocumentRef> document = OVPDFDocumentRef::createWithData(bytes);
    if (!document)
        return 0;
    PVFontCache fonts;
    for (qint64 page = 0; page < document->pageCount() && page < 4; ++page) {
        PVTextParser parser(document, quint64(page), &fonts, true, OVPDFBox::Crop);
        readPvTextParser(parser);
    }
    return 0;
}
