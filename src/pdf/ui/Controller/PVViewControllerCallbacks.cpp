// The reader screen's smaller answers to its screens and searches: the highlights of search
// results, the selected mark, the rotation hook and the kinds of marks drawn.
#include "pdf/ui/Controller/PVViewController.h"

#include "pdf/Search/PVTextSearch.h"
#include "pdf/ui/Views/PVPageView.h"
#include "pdf/ui/Views/PVSearchHighlightView.h"

// Answers from the live view tree: highlight views are looked up among the direct children of a
// page's annotation container, and the selection is read from the visible page views, so no
// separate list has to be kept in step. Hidden highlight views don't count in the lookup or the
// iteration. The drawn kinds are instead stored here and passed on to the document.
PVSearchHighlightView *PVViewController::highlightViewForSearchResult(const PVSearchResultRef &result, PVPageView *pageView)
{
    QWidget *container = pageView ? pageView->annotationContainerView() : nullptr;
    if (!container || !result)
        return nullptr;
    for (PVSearchHighlightView *view : container->findChildren<PVSearchHighlightView *>(Qt::FindDirectChildrenOnly))
        if (!view->isHidden() && view->searchResult() && view->searchResult()->isEqualToSearchResult(*result))
            return view;
    return nullptr;
}

void PVViewController::animateSearchHighlight(const PVSearchResultRef &result)
{
    // Matches by comparing the references themselves, not through isEqualToSearchResult as the
    // lookup above does.
    for (PVSearchHighlightView *view : searchHighlightViews())
        if (view->searchResult() == result)
            view->popupAnimation();
}

void PVViewController::iterateHighlightViewsWithBlock(const std::function<void(PVSearchHighlightView *, qsizetype)> &block) const
{
    if (!block || !m_document || !m_document->textSearch() || m_document->textSearch()->searchMode != 1)
        return;
    for (PVPageView *pageView : visiblePageViews()) {
        QWidget *container = pageView ? pageView->annotationContainerView() : nullptr;
        if (!container)
            continue;
        // Numbering restarts on each page and skips hidden views: with three views and the second
        // hidden, the block gets 0 and 1.
        qsizetype index = 0;
        for (PVSearchHighlightView *view : container->findChildren<PVSearchHighlightView *>(Qt::FindDirectChildrenOnly))
            if (!view->isHidden())
                block(view, index++);
    }
}

PVAnnotationRef PVViewController::selectedAnnotation() const
{
    // The first visible page with a selection wins, in the order visiblePageViews gives.
    for (PVPageView *pageView : visiblePageViews())
        if (pageView && pageView->selectedAnnotation())
            return pageView->selectedAnnotation();
    return nullptr;
}

void PVViewController::updateSettingsForRotation(qint64 orientation)
{
    if (m_updateSettingsForRotationBlock)
        m_updateSettingsForRotationBlock(this, orientation);
}

void PVViewController::setRenderAnnotationTypes(quint64 types)
{
    // Kept even without a document, when there is nothing yet to pass it to.
    m_renderAnnotationTypes = types;
    if (m_document)
        m_document->setRenderAnnotationTypes(types);
}
