#pragma once

#include "platform/foundation/OVError.h"

#include "pdf/Model/PVDocumentParser.h"

#include <QByteArray>

// The writer of incremental updates to the PDF file (or data) that one PVDocumentParser read: the
// changed annotations as new objects, their pages written again with the new /Annots, a marker
// comment, a cross-reference section of the file's kind (a classic table, or a stream where the
// file uses object streams) and a trailer chained to the previous section. Bytes before the old
// end of the file never change. The parser's own saveAnnotations, removeWatermarks,
// generateTrailerWithObjects and markerData are this writer's; the parser tells it where
// things are, and its file path, data, provider and append delegate are what it writes through.
//
// Thread contract: the parser's (one thread at a time, normally the one that saves); saves into
// one file, from any parser of it, are serialised by a lock per file path. A writer is made for
// one call and holds nothing of its own.
class PVIncrementalUpdateWriter
{
public:
    explicit PVIncrementalUpdateWriter(PVDocumentParser &parser) : m_parser(parser) {}

    // The parser's saveAnnotations, with page numbers of the parser's pages when realPageIndexes
    // is set, else of the provider's capped pages.
    bool saveAnnotationsOnPages(const PVAnnotationsByPage &annotations, bool realPageIndexes, OVError *error);
    bool removeWatermarks(OVError *error);
    QByteArray generateTrailerWithObjects(const PVObjectsToWrite &objects, qint64 startObjectNumber);
    static QByteArray markerData();

private:
    // Appends the update to the file (beside it and renamed over it) or to the data in memory.
    bool appendUpdate(const QByteArray &bytes, quint64 keptLength, OVError *error);

    PVDocumentParser &m_parser;
};
