#pragma once

#include "pdf/PVPageObjects.h"

#include <QPointF>
#include <QRectF>
#include <QVariantMap>

class PVDocument;

// Answers what lies in (or touches) a rect of one page of a document, for PVDocument's
// objectsAtPDFRect and objectsAtPDFPoint: glyphs, the text they spell, whole words, text blocks,
// annotations and images, as the kPVObjects options (PVDocument.h) ask. It reads the page's text
// parser, page info and annotations through the document and keeps nothing between calls.
//
// Thread contract: the document's; a finder is made for one call.
class PVPageObjectsFinder
{
public:
    explicit PVPageObjectsFinder(PVDocument &document) : m_document(document) {}

    // The rect is in PDF points of the page.
    PVPageObjects objectsAtPDFRect(const QRectF &rect, quint64 page, const QVariantMap &options);
    // The 1 x 1 square at the point; options given without a test mode test intersection.
    PVPageObjects objectsAtPDFPoint(const QPointF &point, quint64 page, const QVariantMap &options);

private:
    PVDocument &m_document;
};
