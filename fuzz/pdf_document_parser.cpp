// PDF files as bytes: the document parser's cross-reference sections, object streams, page tree
// and annotation lookups, and the objects it cuts out of the file.
#include "support/FuzzSupport.h"

#include "pdf/Model/PVDocumentParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    auto parser = PVDocumentParser::createWithData(FuzzSupport::bytes(data, size));
    parser->parseDocument();
    parser->numberForNewObject();
    for (quint64 page = 0; page < quint64(parser->pageObjectNumbers().size()) && page < 8; ++page) {
        parser->objectDictionaryForPageIndex(page);
        parser->annotationObjectNumbersForPageIndex(page);
        parser->generationForObjectNumber(quint64(parser->objectNumberForPageIndex(page)));
    }
    int objects = 0;
    for (auto it = parser->crossReferenceTable().cbegin(); it != parser->crossReferenceTable().cend() && objects < 16; ++it, ++objects) {
        const QByteArray objectData = parser->objectDataForNumber(quint64(it.key()));
        parser->decodeStreamWithData(objectData);
        parser->objectDictionaryForNumber(quint64(it.key()));
    }
    return 0;
}
