// PDF files as the annotation layer reads them: every page's annotations of every kind, and the
// appearance-stream extraction that copies a page's drawing with what it references.
#include "support/FuzzSupport.h"

#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Model/PVDocumentParser.h"
#include "pdf/PVDocumentProvider.h"

#include <QRectF>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    {
        auto provider = PVDocumentProvider::createWithData(bytes, nullptr);
        if (PVAnnotationParser *parser = provider->annotationParser())
            parser->allAnnotationsOfType(PVAnnotationTypeAll);
    }
    PVDocumentParser::extractAppearanceStreamFromData(bytes, QRectF(0, 0, 100, 50), 1000);
    // The provider's page releases run on the worker pool and hold it until they have: the input
    // ends when they are done, so nothing of it is left for the next input or the process's exit.
    FuzzSupport::settle();
    return 0;
}
