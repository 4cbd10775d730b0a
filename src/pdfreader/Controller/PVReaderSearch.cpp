// The reader screen's search: the highlights of results on the visible pages, as the search
// screen and the document's search report them, and the search screen opened from the bars.
#include "pdfreader/Controller/PVReaderSearch.h"

#include "pdf/PVDocument.h"
#include "pdf/Search/PVTextSearch.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVBarButtonItem.h"
#include "pdfreader/PVBarButtonItems.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVSearchHighlightView.h"
#include "pdfreader/Views/PVTextSelectionView.h"
#include "platform/foundation/OVDispatch.h"
#include "ui/OVNavigationController.h"

#include <QLineEdit>
#include <QPointer>

PVReaderSearch::PVReaderSearch(PVViewController *reader) : QObject(reader), m_reader(reader) {}

PVReaderSearch::~PVReaderSearch() = default;

// Walks the page views the reader reports as visible and takes the highlights that are direct
// children of their annotation containers. Hidden ones are left out: clearHighlightedSearchResults
// hides a view before its deletion is carried out, so a cleared view may still be a child for a
// while. isHidden() tells only of an explicit hide, so highlights still count while the reader
// itself is off screen.
QList<PVSearchHighlightView *> PVReaderSearch::searchHighlightViews() const
{
    QList<PVSearchHighlightView *> views;
    for (PVPageView *pageView : m_reader->visiblePageViews())
        if (pageView && pageView->annotationContainerView())
            for (PVSearchHighlightView *view : pageView->annotationContainerView()->findChildren<PVSearchHighlightView *>(Qt::FindDirectChildrenOnly))
                if (!view->isHidden())
                    views.append(view);
    return views;
}

// Results without a selection and results of pages not visible now are passed over, not kept for
// later: with pages 3 and 4 visible, results on pages 3, 4 and 9 give two views. A result already
// marked is skipped, so the same results can be reported repeatedly, and the returned list holds
// only the views made by this call.
QList<PVSearchHighlightView *> PVReaderSearch::addHighlightSearchResults(const QList<PVSearchResultRef> &results, bool animated)
{
    QList<PVSearchHighlightView *> added;
    const QList<PVPageView *> pageViews = m_reader->visiblePageViews();
    for (const PVSearchResultRef &result : results) {
        if (!result || !result->selection)
            continue;
        for (PVPageView *pageView : pageViews) {
            QWidget *container = pageView ? pageView->annotationContainerView() : nullptr;
            if (!container || pageView->page() != result->pageIndex)
                continue;
            bool shown = false;
            // Compared by content rather than by pointer, so a second object for the same hit
            // counts as shown. A hidden view doesn't count, otherwise a search started right after
            // a clear would find its hits marked by views about to be deleted.
            for (PVSearchHighlightView *view : container->findChildren<PVSearchHighlightView *>(Qt::FindDirectChildrenOnly))
                shown = shown || (!view->isHidden() && view->searchResult() && view->searchResult()->isEqualToSearchResult(*result));
            if (shown)
                continue;
            PVSearchHighlightView *view = m_reader->makeSearchHighlightView(result, container);
            // Above the page content, below the annotations.
            view->lower();
            view->show();
            if (animated)
                view->popupAnimation();
            added.append(view);
        }
    }
    return added;
}

void PVReaderSearch::clearHighlightedSearchResults()
{
    for (PVSearchHighlightView *view : searchHighlightViews())
    {
        // Hiding takes effect at once for the screen and for the checks on hidden views; the
        // deletion waits for the event loop.
        view->hide();
        view->deleteLater();
    }
}

void PVReaderSearch::willStartSearch(PVTextSearch *, const QString &, bool isFullSearch)
{
    // A search that isn't full keeps the marks already there; repeated hits are dropped as they
    // are added.
    if (isFullSearch)
        clearHighlightedSearchResults();
}

void PVReaderSearch::didUpdateSearch(PVTextSearch *search, const QString &, const QList<PVSearchResultRef> &results, quint64)
{
    // Each update only adds to the marks of the earlier ones, and only in search mode 1.
    if (search && search->searchMode == 1)
        addHighlightSearchResults(results, true);
}

void PVReaderSearch::didCancelSearch(PVTextSearch *, const QString &, bool)
{
    clearHighlightedSearchResults();
}

void PVReaderSearch::searchViewControllerDidClearAllSearchResults(PVSearchViewController *)
{
    clearHighlightedSearchResults();
}

std::optional<QList<quint64>> PVReaderSearch::searchViewControllerGetVisiblePages(PVSearchViewController *)
{
    return m_reader->visiblePageNumbers();
}

void PVReaderSearch::searchViewControllerDidTapSearchResult(PVSearchViewController *controller, const PVSearchResultRef &result)
{
    if (!result)
        return;
    // The results and the mode are read before the popovers close, because closing may end the
    // search screen; the controller isn't used after that. Without a controller the tapped result
    // stands alone and is highlighted.
    const QList<PVSearchResultRef> all = controller && controller->searchResults() ? *controller->searchResults() : QList<PVSearchResultRef>{result};
    const bool highlights = !controller || !controller->textSearch() || controller->textSearch()->searchMode == 1;
    if (controller)
        controller->searchBar()->clearFocus();
    PVBarButtonItem::dismissPopoverAnimated(true);
    m_reader->dismissPopoverAnimated(true);
    // The page and view mode must be set before the highlights are added, since those go only onto
    // page views visible at that moment.
    m_reader->setPage(result->pageIndex, false);
    m_reader->setViewMode(PVViewMode::Document, false);
    if (!highlights)
        return;
    // Added without the pop-up, so that the tapped result can be popped up by itself afterwards.
    addHighlightSearchResults(all, false);
    animateSearchHighlight(result);
}

PVSearchHighlightView *PVReaderSearch::highlightViewForSearchResult(const PVSearchResultRef &result, PVPageView *pageView)
{
    QWidget *container = pageView ? pageView->annotationContainerView() : nullptr;
    if (!container || !result)
        return nullptr;
    for (PVSearchHighlightView *view : container->findChildren<PVSearchHighlightView *>(Qt::FindDirectChildrenOnly))
        if (!view->isHidden() && view->searchResult() && view->searchResult()->isEqualToSearchResult(*result))
            return view;
    return nullptr;
}

void PVReaderSearch::animateSearchHighlight(const PVSearchResultRef &result)
{
    for (PVSearchHighlightView *view : searchHighlightViews())
        if (view->searchResult() == result)
            view->popupAnimation();
}

void PVReaderSearch::iterateHighlightViewsWithBlock(const std::function<void(PVSearchHighlightView *, qsizetype)> &block) const
{
    if (!block || !m_reader->document() || !m_reader->document()->textSearch() || m_reader->document()->textSearch()->searchMode != 1)
        return;
    for (PVPageView *pageView : m_reader->visiblePageViews()) {
        QWidget *container = pageView ? pageView->annotationContainerView() : nullptr;
        if (!container)
            continue;
        // Counted afresh on each page and over shown highlights only: three on one page and two on
        // the next give 0, 1, 2 and 0, 1. The order is that of the container's children, where
        // lower() puts a widget first, so it needn't match the order of the results.
        qsizetype index = 0;
        for (PVSearchHighlightView *view : container->findChildren<PVSearchHighlightView *>(Qt::FindDirectChildrenOnly))
            if (!view->isHidden())
                block(view, index++);
    }
}

void PVReaderSearch::searchForString(const QString &text, bool animated)
{
    if (!m_reader->document())
        return;
    PVSearchViewController *search = m_reader->makeSearchViewController();
    search->setSearchText(text);
    // A dismissed screen deletes itself, so every call makes a new one.
    connect(search, &OVPopoverContentViewController::dismissed, search, &QObject::deleteLater);
    // The presentation may run on a later turn, when the screen may already be gone.
    const QPointer<PVSearchViewController> guarded(search);
    const auto present = [this, guarded, animated] {
        if (!guarded)
            return;
        QWidget *sender = nullptr;
        if (auto *item = m_reader->bars()->findBarButtonItemClass(QStringLiteral("PVSearchBarButtonItem")))
            if (auto *barItem = qobject_cast<PVBarButtonItem *>(item))
                sender = barItem->barButtonWidget();
        if (!sender && m_reader->bars()->madeSearchButtonItem())
            sender = m_reader->bars()->madeSearchButtonItem()->barButtonWidget();
        // Pointing at the first line of a text selected on a visible page.
        QRectF target;
        for (PVPageView *pageView : m_reader->visiblePageViews()) {
            PVTextSelectionView *selection = PVTextSelectionView::selectionViewForPageView(pageView, false);
            if (selection && !selection->selectedGlyphs().isEmpty()) {
                const QRectF line = selection->firstLineRect();
                // Only the corner is mapped into the reader's coordinates, rounded to whole
                // pixels; the size is kept. With the selection view at (40, 100) in the reader, a
                // 200 x 16 line at (10, 20) gives a target at (50, 120) of 200 x 16.
                target = QRectF(QPointF(selection->mapTo(m_reader, line.topLeft().toPoint())), line.size());
                break;
            }
        }
        QVariantMap options;
        if (!target.isNull())
            options.insert(QStringLiteral("PVPresentOptionRect"), target);
        // No popover returned isn't yet a failure, as a sheet may be under way instead. With
        // neither, no dismissal can be expected to delete the screen, so it is deleted here.
        if (!m_reader->presentViewControllerModalOrPopover(guarded, false, true, animated, sender, options) && !m_reader->isTryingToPresentController())
            guarded->deleteLater();
    };
    // With the bars hidden they come first, and the screen on the next turn.
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(m_reader);
    if (!m_reader->hud()->isHUDVisible() || (navigation && navigation->isNavigationBarHidden())) {
        m_reader->hud()->showControlsAnimated(animated);
        // The closure holds a plain this, which its own check of the search screen doesn't cover:
        // the reader, and this object with it, may be destroyed before the next turn.
        const QPointer<PVReaderSearch> alive(this);
        OVDispatch::async([alive, present] {
            if (alive)
                present();
        });
        return;
    }
    present();
}
