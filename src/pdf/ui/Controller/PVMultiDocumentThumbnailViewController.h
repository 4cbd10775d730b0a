#pragma once

#include <QList>
#include <QSizeF>

#include <memory>

class PVDocument;

// The thumbnail grid's items over several documents: one item per page of every document, in
// list order, or with firstPageOnly one per document showing its first page. Maps an item to
// its document and page and back, and sizes an item's page into the layout's item size. Main
// thread only.
class PVMultiDocumentThumbnailViewController
{
public:
    explicit PVMultiDocumentThumbnailViewController(const QList<std::shared_ptr<PVDocument>> &documents = {});

    const QList<std::shared_ptr<PVDocument>> &documents() const { return m_documents; }
    void setDocuments(const QList<std::shared_ptr<PVDocument>> &documents) { m_documents = documents; }
    bool firstPageOnly() const { return m_firstPageOnly; }
    void setFirstPageOnly(bool on) { m_firstPageOnly = on; }

    quint64 numberOfItemsInSection(quint64 section) const;
    // False for a document not in the list or an index past the last item.
    bool indexFromDocument(const std::shared_ptr<PVDocument> &document, quint64 page, quint64 *index) const;
    bool documentAndPageFromIndex(quint64 index, std::shared_ptr<PVDocument> *document, quint64 *page) const;
    // The page's box fitted into the layout's item size (enlarged too), sides rounded; the
    // layout's size itself when the grid has a fixed item size.
    QSizeF itemSizeAtIndex(quint64 index, const QSizeF &layoutItemSize, bool fixedItemSize) const;

private:
    QList<std::shared_ptr<PVDocument>> m_documents;
    bool m_firstPageOnly = false;
};
