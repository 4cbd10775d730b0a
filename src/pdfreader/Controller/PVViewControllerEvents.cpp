// The reader screen's events handed on to its delegate.
#include "pdfreader/Controller/PVViewController.h"

#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdfreader/Views/PVPageView.h"
#include "platform/foundation/OVNotificationCenter.h"

// A missing delegate counts as consent: the answer is true unless a delegate is set and says no.
// The other "should" questions answered with a bool below follow the same rule.
bool PVViewController::delegateShouldSetDocument(PVDocument *document)
{
    PVViewControllerDelegate *delegate = m_delegate;
    return !delegate || delegate->pdfViewControllerShouldSetDocument(this, document);
}

// The page number is turned into its view first. A page that has no view at this moment is dropped
// here, so neither the delegate nor the notification centre hears of it.
void PVViewController::delegateDidShowPage(quint64 page)
{
    if (PVPageView *view = pageViewForPage(page))
        delegateDidShowPageView(view);
}

// The page view is used without a null test, so a caller must hand in a real one;
// delegateDidShowPage makes that test before it calls.
void PVViewController::delegateDidShowPageView(PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    // The delegate is told only of a page view that has a document. The notification below goes
    // out either way, with the page view as its object, so an observer has to cope with a view
    // that has no document.
    if (pageView->document() && delegate)
        delegate->pdfViewControllerDidShowPageView(this, pageView);
    OVNotificationCenter::defaultCenter()->postNotification(PVViewController::didShowPageViewNotification(), pageView);
}

// Neither the document test nor the notification of the show and load events applies here: a
// delegate is told even when the page view has no document.
void PVViewController::delegateDidRenderPageView(PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    if (delegate)
        delegate->pdfViewControllerDidRenderPageView(this, pageView);
}

// Works like delegateDidShowPageView: the delegate call depends on the view's document, the
// notification does not.
void PVViewController::delegateDidLoadPageView(PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    if (pageView->document() && delegate)
        delegate->pdfViewControllerDidLoadPageView(this, pageView);
    OVNotificationCenter::defaultCenter()->postNotification(PVViewController::didLoadPageViewNotification(), pageView);
}

// The delegate is the one listener told here, as no notification is posted for an unload. A view
// without a document unloads silently.
void PVViewController::delegateWillUnloadPageView(PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    if (pageView->document() && delegate)
        delegate->pdfViewControllerWillUnloadPageView(this, pageView);
}

void PVViewController::delegateDidBeginPageDragging(QWidget *scrollView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    if (delegate)
        delegate->pdfViewControllerDidBeginPageDragging(this, scrollView);
}

void PVViewController::delegateDidEndPageScrollingAnimation(QWidget *scrollView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    // A view state still waiting to be restored is applied now that the scroll animation is over.
    // This comes before the delegate call, so a delegate that looks at the reader in its handler
    // does so after setViewState has run.
    if (const std::optional<PVViewState> &pending = restoreViewStatePending())
        setViewState(*pending, true);
    if (delegate)
        delegate->pdfViewControllerDidEndPageScrollingAnimation(this, scrollView);
}

void PVViewController::delegateDidBeginZooming(PVScrollView *scrollView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    if (delegate)
        delegate->pdfViewControllerDidBeginPageZooming(this, scrollView);
}

void PVViewController::delegateDidEndZooming(PVScrollView *scrollView, double scale)
{
    PVViewControllerDelegate *delegate = m_delegate;
    if (delegate)
        delegate->pdfViewControllerDidEndPageZooming(this, scrollView, scale);
}

// The tap and long press questions default to false without a delegate, the opposite of the
// "should" questions, which default to true.
bool PVViewController::delegateDidTapOnPageView(PVPageView *pageView, const QPointF &point)
{
    PVViewControllerDelegate *delegate = m_delegate;
    return delegate && delegate->pdfViewControllerDidTapOnPageView(this, pageView, point);
}

bool PVViewController::delegateDidLongPressOnPageView(PVPageView *pageView, const QPointF &point)
{
    PVViewControllerDelegate *delegate = m_delegate;
    return delegate && delegate->pdfViewControllerDidLongPressOnPageView(this, pageView, point);
}

bool PVViewController::delegateDidTapOnAnnotation(const PVAnnotationRef &annotation, const QPointF &annotationPoint, QWidget *annotationView,
                                                PVPageView *pageView, const QPointF &viewPoint)
{
    PVViewControllerDelegate *delegate = m_delegate;
    // A tap on an annotation that comes before the screen has appeared gives false without the
    // delegate being asked. The checks run left to right, so the delegate is called only when both
    // hold.
    return delegate && viewDidAppearCalled()
           && delegate->pdfViewControllerDidTapOnAnnotation(this, annotation, annotationPoint, annotationView, pageView, viewPoint);
}

bool PVViewController::delegateShouldDisplayAnnotation(const PVAnnotationRef &annotation, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    return !delegate || delegate->pdfViewControllerShouldDisplayAnnotation(this, annotation, pageView);
}

// The delegate may put another view in place of the proposed one, and its answer is passed on
// unchecked. A caller must therefore go on with the returned pointer, not with the one it passed
// in.
PVLinkAnnotationBaseView *PVViewController::delegateAnnotationViewForAnnotation(PVLinkAnnotationBaseView *view, const PVAnnotationRef &annotation,
                                                                              PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    return delegate ? delegate->pdfViewControllerAnnotationViewForAnnotation(this, view, annotation, pageView) : view;
}

void PVViewController::delegateWillShowAnnotationView(PVLinkAnnotationBaseView *view, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    if (delegate)
        delegate->pdfViewControllerWillShowAnnotationView(this, view, pageView);
}

void PVViewController::delegateDidShowAnnotationView(PVLinkAnnotationBaseView *view, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    if (delegate)
        delegate->pdfViewControllerDidShowAnnotationView(this, view, pageView);
}

// This asks and changes nothing; the selection itself is reported separately through
// delegateDidSelectAnnotation.
bool PVViewController::delegateShouldSelectAnnotation(const PVAnnotationRef &annotation, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    return !delegate || delegate->pdfViewControllerShouldSelectAnnotation(this, annotation, pageView);
}

void PVViewController::delegateDidSelectAnnotation(const PVAnnotationRef &annotation, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    if (delegate)
        delegate->pdfViewControllerDidSelectAnnotation(this, annotation, pageView);
}

// The delegate gets the text, its glyphs and its rectangle before the selection is settled;
// delegateDidSelectText carries the same four values when reporting it.
bool PVViewController::delegateShouldSelectText(const QString &text, const PVGlyphList &glyphs, const QRectF &rect, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    return !delegate || delegate->pdfViewControllerShouldSelectText(this, text, glyphs, rect, pageView);
}

void PVViewController::delegateDidSelectText(const QString &text, const PVGlyphList &glyphs, const QRectF &rect, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    if (delegate)
        delegate->pdfViewControllerDidSelectText(this, text, glyphs, rect, pageView);
}

PVMenuItemList PVViewController::delegateShouldShowMenuItemsForSelectedText(const PVMenuItemList &items, const QRectF &targetRect,
                                                                          const QString &text, const QRectF &textRect, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    // The missing delegate is tested first, so without one the proposed items come back unchanged
    // even before the screen has appeared. With a delegate set, the list is empty until then, and
    // afterwards it is whatever the delegate returns.
    if (!delegate)
        return items;
    if (!viewDidAppearCalled())
        return PVMenuItemList();
    return delegate->pdfViewControllerShouldShowMenuItemsForSelectedText(this, items, targetRect, text, textRect, pageView);
}

// Follows the same order as the menu for selected text: no delegate keeps the items, a delegate on
// a screen that has not appeared yet gives an empty list.
PVMenuItemList PVViewController::delegateShouldShowMenuItemsForSelectedImage(const PVMenuItemList &items, const QRectF &targetRect,
                                                                           const PVImageInfo &image, const QRectF &imageRect, PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    if (!delegate)
        return items;
    if (!viewDidAppearCalled())
        return PVMenuItemList();
    return delegate->pdfViewControllerShouldShowMenuItemsForSelectedImage(this, items, targetRect, image, imageRect, pageView);
}

PVMenuItemList PVViewController::delegateShouldShowMenuItemsForAnnotation(const PVMenuItemList &items, const QRectF &targetRect,
                                                                        const PVAnnotationRef &annotation, const QRectF &annotationRect,
                                                                        PVPageView *pageView)
{
    PVViewControllerDelegate *delegate = m_delegate;
    // Here the appearance test comes first, unlike in the two menus above. Before the screen has
    // appeared the list is empty with or without a delegate; two proposed items and no delegate
    // give none before that point and both after it.
    if (!viewDidAppearCalled())
        return {};
    if (!delegate)
        return items;
    return delegate->pdfViewControllerShouldShowMenuItemsForAnnotation(this, items, targetRect, annotation, annotationRect, pageView);
}
