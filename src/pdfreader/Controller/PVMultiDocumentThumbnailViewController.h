#pragma once

#include "pdfreader/Views/PVThumbnailBar.h"

#include <QList>
#include <QSizeF>

#include <memory>

class PVDocument;

// The reader's thumbnail grid over several documents (a multi-document container swaps it in for
// the plain grid): one item per page of every document, in list order, or with firstPageOnly one
// per document showing its first page. A tapped item tells the grid's delegate its page and its
// document, so the reader can show another document. No filter switch. Maps an item to its
// document and page and back, and sizes an item's page into the layout's item size. Main thread
// only.
class PVMultiDocumentThumbnailViewController : public PVThumbnailViewController
{
    Q_OBJECT
public:
    explicit PVMultiDocumentThumbnailViewController(const QList<std::shared_ptr<PVDocument>> &documents = {}, QWidget *parent = nullptr);
    // The reader makes its grid from its document; the container then gives the list.
    PVMultiDocumentThumbnailViewController(const std::shared_ptr<PVDocument> &document, QWidget *parent);

    const QList<std::shared_ptr<PVDocument>> &documents() const { return m_documents; }
    void setDocuments(const QList<std::shared_ptr<PVDocument>> &documents);
    bool firstPageOnly() const { return m_firstPageOnly; }
    void setFirstPageOnly(bool on);

    quint64 numberOfItemsInSection(quint64 section) const;
    // False for a document not in the list or an index past the last item.
    bool indexFromDocument(const std::shared_ptr<PVDocument> &document, quint64 page, quint64 *index) const;
    bool documentAndPageFromIndex(quint64 index, std::shared_ptr<PVDocument> *document, quint64 *page) const;
    // The page's box fitted into the layout's item size (enlarged too), sides rounded; the
    // layout's size itself when the grid has a fixed item size.
    QSizeF itemSizeAtIndex(quint64 index, const QSizeF &layoutItemSize, bool fixedItemSize) const;
    using PVThumbnailViewController::itemSizeAtIndex;

    std::shared_ptr<PVDocument> sharedDocument(const PVDocument *document) const override;

    // Registers the grid under its name, so that a reader's class overrides can make it.
    static void registerClass();

protected:
    qsizetype numberOfGridItems() const override;
    QString gridItemKey(qsizetype index) const override;
    void configureGridCell(PVThumbnailGridViewCell *cell, int index) const override;
    void gridItemSelected(int index) override;
    bool gridItemDocumentAndPage(qsizetype index, std::shared_ptr<PVDocument> *document, quint64 *page) const override;

private:
    QList<std::shared_ptr<PVDocument>> m_documents;
    bool m_firstPageOnly = false;
};
