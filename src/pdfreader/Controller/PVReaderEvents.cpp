// The reader screen's events handed on to its delegate.
#include "pdfreader/Controller/PVReaderEvents.h"

#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdfreader/Views/PVPageView.h"
#include "platform/foundation/OVNotificationCenter.h"

// The reader is also the QObject parent, so this object is deleted along with it at the latest. A
// null reader is not provided for: the methods use the pointer unchecked.
PVReaderEvents::PVReaderEvents(PVViewController *reader) : QObject(reader), m_reader(reader)
{
}

// Must stay free of calls on m_reader: when the parent's child clean-up deletes this object, the
// reader's own class part has already been destroyed.
PVReaderEvents::~PVReaderEvents() = default;

// Asked before a document is set. Without a delegate the answer is true, so a reader that nobody
// supervises takes the document; with one, its answer is final.
bool PVReaderEvents::delegateShouldSetDocument(PVDocument *document)
{
    // Fetched from the reader at the time of the event, here and in the methods below, and not
    // kept as a member, so a delegate that was exchanged or removed is respected from the next
    // event on.
    PVViewControllerDelegate *delegate = m_reader->delegate();
    return !delegate || delegate->pdfViewControllerShouldSetDocument(m_reader, document);
}

// Finds the view for a page number and passes it on. A page that has no view at the moment is
// dropped silently: neither the delegate call nor the notification happens.
void PVReaderEvents::delegateDidShowPage(quint64 page)
{
    if (PVPageView *view = m_reader->pageViewForPage(page))
        delegateDidShowPageView(view);
}

// Two audiences with different conditions: the delegate hears of the page view only when that view
// has a document, while the notification is posted in both cases, with the page view as its
// object. Observers must therefore be ready for a view whose document is null.
void PVReaderEvents::delegateDidShowPageView(PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    if (pageView->document() && delegate)
        delegate->pdfViewControllerDidShowPageView(m_reader, pageView);
    // Posted after the delegate call, so observers run once the delegate has reacted.
    OVNotificationCenter::defaultCenter()->postNotification(PVViewController::didShowPageViewNotification(), pageView);
}

// Unlike the show and load events, this one does not look at the view's document and posts no
// notification; the delegate is the only receiver.
void PVReaderEvents::delegateDidRenderPageView(PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    if (delegate)
        delegate->pdfViewControllerDidRenderPageView(m_reader, pageView);
}

// Follows the same pattern as delegateDidShowPageView: a document is required for the delegate
// call but not for the notification, which comes second.
void PVReaderEvents::delegateDidLoadPageView(PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    if (pageView->document() && delegate)
        delegate->pdfViewControllerDidLoadPageView(m_reader, pageView);
    OVNotificationCenter::defaultCenter()->postNotification(PVViewController::didLoadPageViewNotification(), pageView);
}

// The counterpart of the load event, but for the delegate alone: no notification tells observers
// that a page view is going. A view without a document is left unreported, as it is on loading.
void PVReaderEvents::delegateWillUnloadPageView(PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    if (pageView->document() && delegate)
        delegate->pdfViewControllerWillUnloadPageView(m_reader, pageView);
}

void PVReaderEvents::delegateDidBeginPageDragging(QWidget *scrollView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    if (delegate)
        delegate->pdfViewControllerDidBeginPageDragging(m_reader, scrollView);
}

// Does more than report: the end of the scrolling animation is also the moment at which a view
// state still waiting to be restored is applied.
void PVReaderEvents::delegateDidEndPageScrollingAnimation(QWidget *scrollView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    // Stands outside the delegate check, so the state is restored without a delegate too. It comes
    // before the delegate call, so the delegate is told only after setViewState has run.
    if (const std::optional<PVViewState> &pending = m_reader->restoreViewStatePending())
        m_reader->setViewState(*pending, true);
    if (delegate)
        delegate->pdfViewControllerDidEndPageScrollingAnimation(m_reader, scrollView);
}

void PVReaderEvents::delegateDidBeginZooming(PVScrollView *scrollView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    if (delegate)
        delegate->pdfViewControllerDidBeginPageZooming(m_reader, scrollView);
}

// The scale is handed on exactly as received, without rounding or limiting.
void PVReaderEvents::delegateDidEndZooming(PVScrollView *scrollView, double scale)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    if (delegate)
        delegate->pdfViewControllerDidEndPageZooming(m_reader, scrollView, scale);
}

// True only when a delegate exists and says it dealt with the tap. Without one the result is
// false, the opposite default to the "should" questions, because here false leaves the tap to the
// caller.
bool PVReaderEvents::delegateDidTapOnPageView(PVPageView *pageView, const QPointF &point)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    return delegate && delegate->pdfViewControllerDidTapOnPageView(m_reader, pageView, point);
}

bool PVReaderEvents::delegateDidLongPressOnPageView(PVPageView *pageView, const QPointF &point)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    return delegate && delegate->pdfViewControllerDidLongPressOnPageView(m_reader, pageView, point);
}

// Has one condition more than the tap on a page: until the reader has appeared, the delegate is
// not asked and the tap counts as not handled. The && chain tests this before the call, so the
// order of the operands matters.
bool PVReaderEvents::delegateDidTapOnAnnotation(const PVAnnotationRef &annotation, const QPointF &annotationPoint, QWidget *annotationView,
                                                PVPageView *pageView, const QPointF &viewPoint)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    return delegate && m_reader->viewDidAppearCalled()
           && delegate->pdfViewControllerDidTapOnAnnotation(m_reader, annotation, annotationPoint, annotationView, pageView, viewPoint);
}

bool PVReaderEvents::delegateShouldDisplayAnnotation(const PVAnnotationRef &annotation, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    return !delegate || delegate->pdfViewControllerShouldDisplayAnnotation(m_reader, annotation, pageView);
}

// The view passed in is only a proposal. The delegate's answer goes back unchanged, even when it
// is null or another view; the proposal is not used as a fallback once a delegate exists.
PVLinkAnnotationBaseView *PVReaderEvents::delegateAnnotationViewForAnnotation(PVLinkAnnotationBaseView *view, const PVAnnotationRef &annotation,
                                                                              PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    return delegate ? delegate->pdfViewControllerAnnotationViewForAnnotation(m_reader, view, annotation, pageView) : view;
}

void PVReaderEvents::delegateWillShowAnnotationView(PVLinkAnnotationBaseView *view, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    if (delegate)
        delegate->pdfViewControllerWillShowAnnotationView(m_reader, view, pageView);
}

void PVReaderEvents::delegateDidShowAnnotationView(PVLinkAnnotationBaseView *view, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    if (delegate)
        delegate->pdfViewControllerDidShowAnnotationView(m_reader, view, pageView);
}

// Only gives permission. It does not trigger delegateDidSelectAnnotation, so whoever makes the
// selection has to report it separately.
bool PVReaderEvents::delegateShouldSelectAnnotation(const PVAnnotationRef &annotation, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    return !delegate || delegate->pdfViewControllerShouldSelectAnnotation(m_reader, annotation, pageView);
}

void PVReaderEvents::delegateDidSelectAnnotation(const PVAnnotationRef &annotation, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    if (delegate)
        delegate->pdfViewControllerDidSelectAnnotation(m_reader, annotation, pageView);
}

// Text, glyphs and rectangle describe the selection as proposed; the delegate can accept or refuse
// it, not change it, since they are passed as constants and only a bool comes back.
bool PVReaderEvents::delegateShouldSelectText(const QString &text, const PVGlyphList &glyphs, const QRectF &rect, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    return !delegate || delegate->pdfViewControllerShouldSelectText(m_reader, text, glyphs, rect, pageView);
}

void PVReaderEvents::delegateDidSelectText(const QString &text, const PVGlyphList &glyphs, const QRectF &rect, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    if (delegate)
        delegate->pdfViewControllerDidSelectText(m_reader, text, glyphs, rect, pageView);
}

// Three outcomes: no delegate gives the proposed items untouched, a delegate before the reader has
// appeared gives an empty list, and otherwise the delegate's list replaces the proposal.
PVMenuItemList PVReaderEvents::delegateShouldShowMenuItemsForSelectedText(const PVMenuItemList &items, const QRectF &targetRect,
                                                                          const QString &text, const QRectF &textRect, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    if (!delegate)
        return items;
    // Reached only with a delegate, so the empty list applies to that case alone; without one the
    // items were already returned above.
    if (!m_reader->viewDidAppearCalled())
        return PVMenuItemList();
    return delegate->pdfViewControllerShouldShowMenuItemsForSelectedText(m_reader, items, targetRect, text, textRect, pageView);
}

// Decides in the same order as the menu for selected text, so a change to the rule there usually
// belongs here too.
PVMenuItemList PVReaderEvents::delegateShouldShowMenuItemsForSelectedImage(const PVMenuItemList &items, const QRectF &targetRect,
                                                                           const PVImageInfo &image, const QRectF &imageRect, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    if (!delegate)
        return items;
    if (!m_reader->viewDidAppearCalled())
        return PVMenuItemList();
    return delegate->pdfViewControllerShouldShowMenuItemsForSelectedImage(m_reader, items, targetRect, image, imageRect, pageView);
}

PVMenuItemList PVReaderEvents::delegateShouldShowMenuItemsForAnnotation(const PVMenuItemList &items, const QRectF &targetRect,
                                                                        const PVAnnotationRef &annotation, const QRectF &annotationRect,
                                                                        PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    // Tested before the delegate, the reverse of the text and image menus: before the reader has
    // appeared the annotation menu is empty even without a delegate.
    if (!m_reader->viewDidAppearCalled())
        return {};
    if (!delegate)
        return items;
    return delegate->pdfViewControllerShouldShowMenuItemsForAnnotation(m_reader, items, targetRect, annotation, annotationRect, pageView);
}
