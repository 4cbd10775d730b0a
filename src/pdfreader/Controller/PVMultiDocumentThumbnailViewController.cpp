/*
 * Shows the pages of several documents as one run of thumbnails, in list order, or one thumbnail
 * per document when only first pages are wanted. Items are known by a single running index;
 * documentAndPageFromIndex() turns it into a document and page, and the cell, key, size and
 * selection methods go through it. numberOfItemsInSection() and indexFromDocument() must count by
 * the same rules, so a change to one of the three needs the others changed too. New documents or a
 * change of mode end in reloadItems().
 */
#include "pdfreader/Controller/PVMultiDocumentThumbnailViewController.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"

#include "pdf/PVGlobals.h"
#include "pdfreader/PVLabelViews.h"

#include <QLabel>

#include <cmath>
#include <mutex>

PVMultiDocumentThumbnailViewController::PVMultiDocumentThumbnailViewController(const QList<std::shared_ptr<PVDocument>> &documents,
                                                                               QWidget *parent)
    : PVThumbnailViewController(documents.isEmpty() ? nullptr : documents.first(), parent), m_documents(documents)
{
    setObjectName(QStringLiteral("PVMultiDocumentThumbnailViewController"));
    setFilterOptions({});
    // Virtual calls made while the base is being constructed run the base's own versions, and
    // m_documents is not set then, so the items are loaded here.
    reloadItems();
}

PVMultiDocumentThumbnailViewController::PVMultiDocumentThumbnailViewController(const std::shared_ptr<PVDocument> &document, QWidget *parent)
    : PVMultiDocumentThumbnailViewController(document ? QList<std::shared_ptr<PVDocument>>{document} : QList<std::shared_ptr<PVDocument>>{},
                                             parent)
{
}

void PVMultiDocumentThumbnailViewController::registerClass()
{
    static std::once_flag once;
    // Repeated calls register nothing more. The base goes first, because the second entry names
    // it.
    std::call_once(once, [] {
        PVRegisterClassWithArguments<PVThumbnailViewController, PVThumbnailViewController, std::shared_ptr<PVDocument>, QWidget *>(
            QStringLiteral("PVThumbnailViewController"), QString());
        PVRegisterClassWithArguments<PVThumbnailViewController, PVMultiDocumentThumbnailViewController, std::shared_ptr<PVDocument>, QWidget *>(
            QStringLiteral("PVMultiDocumentThumbnailViewController"), QStringLiteral("PVThumbnailViewController"));
    });
}

void PVMultiDocumentThumbnailViewController::setDocuments(const QList<std::shared_ptr<PVDocument>> &documents)
{
    m_documents = documents;
    reloadItems();
}

void PVMultiDocumentThumbnailViewController::setFirstPageOnly(bool on)
{
    if (m_firstPageOnly == on)
        return;
    m_firstPageOnly = on;
    reloadItems();
}

qsizetype PVMultiDocumentThumbnailViewController::numberOfGridItems() const
{
    return qsizetype(numberOfItemsInSection(0));
}

// Items by document and page, so a document added before another moves no cell of the other.
QString PVMultiDocumentThumbnailViewController::gridItemKey(qsizetype index) const
{
    std::shared_ptr<PVDocument> document;
    quint64 page = 0;
    if (!documentAndPageFromIndex(quint64(index), &document, &page) || !document)
        return QStringLiteral("none/%1").arg(index);
    // The address tells apart two document objects with the same UID. The running index is left
    // out, since it shifts when the documents ahead change.
    return QStringLiteral("%1/%2/%3").arg(document->UID()).arg(quintptr(document.get())).arg(page);
}

void PVMultiDocumentThumbnailViewController::configureGridCell(PVThumbnailGridViewCell *cell, int index) const
{
    std::shared_ptr<PVDocument> document;
    quint64 page = 0;
    if (!documentAndPageFromIndex(quint64(std::max(0, index)), &document, &page))
        return;
    cell->setDocument(document);
    cell->setShowingPageLabel(true);
    cell->setPage(page);
    // Only first-page mode can bring a null document here; in the other mode a null entry has no
    // items.
    if (document)
        cell->pageLabel()->setText(document->pageLabelForPage(page, true));
}

void PVMultiDocumentThumbnailViewController::gridItemSelected(int index)
{
    std::shared_ptr<PVDocument> document;
    quint64 page = 0;
    // The delegate gets a plain pointer; sharedDocument() finds the owning pointer for it again.
    if (delegate() && documentAndPageFromIndex(quint64(std::max(0, index)), &document, &page) && document)
        delegate()->thumbnailViewControllerDidSelectPage(this, page, document.get());
}

std::shared_ptr<PVDocument> PVMultiDocumentThumbnailViewController::sharedDocument(const PVDocument *document) const
{
    for (const auto &candidate : m_documents)
        if (candidate.get() == document)
            return candidate;
    return nullptr;
}

quint64 PVMultiDocumentThumbnailViewController::numberOfItemsInSection(quint64 section) const
{
    if (section != 0)
        return 0;
    if (m_firstPageOnly)
        return quint64(m_documents.size());
    // With documents of 3 and 5 pages and a null entry this comes to 8; first-page mode gives 3,
    // because the null entry keeps its cell.
    quint64 count = 0;
    for (const auto &document : m_documents)
        count += document ? document->pageCount() : 0;
    return count;
}

// With documents of 3 and 5 pages, page 2 of the second has index 3 + 2 = 5. The page must lie
// below its document's page count: page 3 of the first would land on page 0 of the second.
// First-page mode ignores the page. A document listed twice yields its first place, and on false
// the index is left untouched.
bool PVMultiDocumentThumbnailViewController::indexFromDocument(const std::shared_ptr<PVDocument> &document, quint64 page,
                                                               quint64 *index) const
{
    quint64 before = 0;
    for (qsizetype i = 0; i < m_documents.size(); ++i) {
        if (m_documents[i] == document) {
            *index = m_firstPageOnly ? quint64(i) : before + page;
            return true;
        }
        before += m_documents[i] ? m_documents[i]->pageCount() : 0;
    }
    return false;
}

// Takes each page count off the index until the rest falls inside a document: over 3 and 5 pages,
// index 5 becomes 2, so page 2 of the second, while 8 runs down to 0 past the end and gives false.
// First-page mode can return true with a null document, so a caller has to test the pointer as
// well.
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
        if (index < count) {
            *document = candidate;
            *page = index;
            return true;
        }
        // The index is at least count here, so the unsigned subtraction cannot wrap.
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
    // An index past the end or a null document has no page to fit, so the cell takes the layout's
    // size.
    if (!documentAndPageFromIndex(index, &document, &page) || !document)
        return layoutItemSize;
    return fittedItemSize(document.get(), page, layoutItemSize);
}

bool PVMultiDocumentThumbnailViewController::gridItemDocumentAndPage(qsizetype index, std::shared_ptr<PVDocument> *document, quint64 *page) const
{
    return index >= 0 && documentAndPageFromIndex(quint64(index), document, page);
}
