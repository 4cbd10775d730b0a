#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <memory>

class PVAnnotation;
class PVDocument;
class PVLinkAnnotationBaseView;
class PVMenuItem;
class PVPageView;
class PVScrollView;
class PVViewController;
class QWidget;

// The app's handle on the reading surface: every event it may veto or learn of. Each operation
// has the answer the reader screen takes when the delegate says nothing, so a delegate overrides
// only what it needs. The reader screen reaches it only through its dispatch operations. Main
// thread only.
class PVViewControllerDelegate
{
public:
    virtual ~PVViewControllerDelegate() = default;
    virtual bool pdfViewControllerShouldSetDocument(PVViewController *, PVDocument *) { return true; }
    virtual void pdfViewControllerWillDisplayDocument(PVViewController *, PVDocument *) {}
    virtual void pdfViewControllerDidDisplayDocument(PVViewController *, PVDocument *) {}
    virtual bool pdfViewControllerShouldScrollToPage(PVViewController *, quint64) { return true; }
    virtual void pdfViewControllerDidShowPageView(PVViewController *, PVPageView *) {}
    virtual void pdfViewControllerDidRenderPageView(PVViewController *, PVPageView *) {}
    virtual void pdfViewControllerDidLoadPageView(PVViewController *, PVPageView *) {}
    virtual void pdfViewControllerWillUnloadPageView(PVViewController *, PVPageView *) {}
    virtual void pdfViewControllerDidBeginPageDragging(PVViewController *, QWidget *) {}
    virtual void pdfViewControllerDidEndPageDragging(PVViewController *, QWidget *, bool /*decelerate*/,
                                                     QPointF /*velocity*/, QPointF * /*targetContentOffset*/)
    {
    }
    virtual void pdfViewControllerDidEndPageScrollingAnimation(PVViewController *, QWidget *) {}
    virtual void pdfViewControllerDidBeginPageZooming(PVViewController *, PVScrollView *) {}
    virtual void pdfViewControllerDidEndPageZooming(PVViewController *, PVScrollView *, double /*scale*/) {}
    // True consumes the tap or the press.
    virtual bool pdfViewControllerDidTapOnPageView(PVViewController *, PVPageView *, QPointF) { return false; }
    virtual bool pdfViewControllerDidLongPressOnPageView(PVViewController *, PVPageView *, QPointF) { return false; }
    // A tap or long press on an annotation: the annotation, the point in its box (page space, from
    // its box's origin), its view when it has one, the page view and the point in view space. True
    // consumes it. Asked only once the reader has appeared.
    virtual bool pdfViewControllerDidTapOnAnnotation(PVViewController *, const std::shared_ptr<PVAnnotation> &, QPointF /*annotationPoint*/,
                                                     QWidget * /*annotationView*/, PVPageView *, QPointF /*viewPoint*/)
    {
        return false;
    }
    // An annotation about to get a view of its own on a page: false shows none.
    virtual bool pdfViewControllerShouldDisplayAnnotation(PVViewController *, const std::shared_ptr<PVAnnotation> &, PVPageView *) { return true; }
    // The view made for an annotation: the view to use instead, or none for no view.
    virtual PVLinkAnnotationBaseView *pdfViewControllerAnnotationViewForAnnotation(PVViewController *, PVLinkAnnotationBaseView *proposed,
                                                                                   const std::shared_ptr<PVAnnotation> &, PVPageView *)
    {
        return proposed;
    }
    // A new annotation view goes onto its page, and has gone.
    virtual void pdfViewControllerWillShowAnnotationView(PVViewController *, PVLinkAnnotationBaseView *, PVPageView *) {}
    virtual void pdfViewControllerDidShowAnnotationView(PVViewController *, PVLinkAnnotationBaseView *, PVPageView *) {}
    // Before and after an annotation is selected on a page.
    virtual bool pdfViewControllerShouldSelectAnnotation(PVViewController *, const std::shared_ptr<PVAnnotation> &, PVPageView *) { return true; }
    virtual void pdfViewControllerDidSelectAnnotation(PVViewController *, const std::shared_ptr<PVAnnotation> &, PVPageView *) {}
    // The edit menu over an annotation, or the menu of new annotations (no annotation, a null
    // rect): the proposed items, the menu's target rect in the page view, the annotation and its
    // box in page space; the items to show (none shows no menu).
    virtual QList<std::shared_ptr<PVMenuItem>> pdfViewControllerShouldShowMenuItemsForAnnotation(
        PVViewController *, const QList<std::shared_ptr<PVMenuItem>> &items, QRectF /*suggestedTargetRect*/,
        const std::shared_ptr<PVAnnotation> &, QRectF /*annotationRect*/, PVPageView *)
    {
        return items;
    }
    // A link names another file: the app may give the document for it.
    virtual std::shared_ptr<PVDocument> pdfViewControllerDocumentForRelativePath(PVViewController *, const QString &) { return nullptr; }
    // A screen the reader is about to show (a popover, a sheet), embedded in the second when given;
    // false shows nothing.
    virtual bool pdfViewControllerShouldShowController(PVViewController *, QWidget * /*controller*/, QWidget * /*embedded*/, bool /*animated*/)
    {
        return true;
    }
    // A sheet of presentModalViewController has shown (the screen, its embedding one or none).
    virtual void pdfViewControllerDidShowController(PVViewController *, QWidget * /*controller*/, QWidget * /*embedded*/, bool /*animated*/) {}
    virtual void pdfViewControllerWillDismiss(PVViewController *) {}
    virtual void pdfViewControllerDidDismiss(PVViewController *) {}
};
