/*
 * Maps a flat thumbnail index to a document and page by walking the list and adding up page
 * counts, and back the same way. Nothing is cached, so a changed list or mode takes effect on the
 * next call. The count and both mappings must treat null documents and the first-page mode alike,
 * or indexes drift apart.
 */
#include "pdf/ui/Controller/PVMultiDocumentThumbnailViewController.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"

#include <cmath>

PVMultiDocumentThumbnailViewController::PVMultiDocumentThumbnailViewController(const QList<std::shared_ptr<PVDocument>> &documents)
    : m_documents(documents)
{
}

quint64 PVMultiDocumentThumbnailViewController::numberOfItemsInSection(quint64 section) const
{
    if (section != 0)
        return 0;
    if (m_firstPageOnly)
        return quint64(m_documents.size());
    quint64 count = 0;
    for (const auto &document : m_documents)
        count += document ? document->pageCount() : 0;
    return count;
}

bool PVMultiDocumentThumbnailViewController::indexFromDocument(const std::shared_ptr<PVDocument> &document, quint64 page,
                                                               quint64 *index) const
{
    quint64 before = 0;
    for (qsizetype i = 0; i < m_documents.size(); ++i) {
        // The first match wins, so a document listed twice always maps to its earlier place.
        if (m_documents[i] == document) {
            *index = m_firstPageOnly ? quint64(i) : before + page;
            return true;
        }
        before += m_documents[i] ? m_documents[i]->pageCount() : 0;
    }
    return false;
}

bool PVMultiDocumentThumbnailViewController::documentAndPageFromIndex(quint64 index, std::shared_ptr<PVDocument> *document,
                                                                      quint64 *page) const
{
    if (m_firstPageOnly) {
        if (index >= quint64(m_documents.size()))
            return false;
        *document = m_documents[qsizetype(index)];
        *page = 0;
        return true;
    }
    for (const auto &candidate : m_documents) {
        const quint64 count = candidate ? candidate->pageCount() : 0;
        // With documents of 3 and 5 pages, index 4 fails here, drops to 1 and gives page 1 of the
        // second.
        if (index < count) {
            *document = candidate;
            *page = index;
            return true;
        }
        index -= count;
    }
    return false;
}

QSizeF PVMultiDocumentThumbnailViewController::itemSizeAtIndex(quint64 index, const QSizeF &layoutItemSize, bool fixedItemSize) const
{
    if (fixedItemSize)
        return layoutItemSize;
    std::shared_ptr<PVDocument> document;
    quint64 page = 0;
    // In first-page mode a null entry still has an item, so the lookup can succeed without a
    // document.
    if (!documentAndPageFromIndex(index, &document, &page) || !document)
        return layoutItemSize;
    const QSizeF box = document->rectBoxForPage(page).size();
    const double scale = PVScaleForSizeWithinSizeWithOptions(box, layoutItemSize, true, false);
    // A 600 x 800 box in 150 x 150 scales by 0.1875 to 113 x 150.
    return QSizeF(std::round(box.width() * scale), std::round(box.height() * scale));
}
