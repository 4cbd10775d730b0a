#pragma once

#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/TextParser/PVGlyph.h"
#include "pdf/TextParser/PVImageInfo.h"
#include "pdfreader/Views/PVMenuController.h"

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
class QAction;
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
    // The HUD (and the bars with it) shows or hides; the delegate may refuse (the animated flag).
    virtual bool pdfViewControllerShouldShowHUD(PVViewController *, bool /*animated*/) { return true; }
    virtual bool pdfViewControllerShouldHideHUD(PVViewController *, bool /*animated*/) { return true; }
    virtual void pdfViewControllerWillShowHUD(PVViewController *, bool /*animated*/) {}
    virtual void pdfViewControllerWillHideHUD(PVViewController *, bool /*animated*/) {}
    virtual void pdfViewControllerDidShowHUD(PVViewController *, bool /*animated*/) {}
    virtual void pdfViewControllerDidHideHUD(PVViewController *, bool /*animated*/) {}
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
    // Text is about to be selected (its glyphs and their rect in the page view); false keeps the
    // selection as it was. Then told what was selected (no text and a null rect once cleared).
    virtual bool pdfViewControllerShouldSelectText(PVViewController *, const QString & /*text*/, const PVGlyphList &, const QRectF &, PVPageView *)
    {
        return true;
    }
    virtual void pdfViewControllerDidSelectText(PVViewController *, const QString & /*text*/, const PVGlyphList &, const QRectF &, PVPageView *) {}
    // The edit menu about to show over selected text, a selected picture or a mark (none and a
    // null rect for the create menu of empty space): the items proposed, the rect the menu points
    // at (page view coordinates) and the selection's rect; answers the items to show, none for no
    // menu.
    virtual PVMenuItemList pdfViewControllerShouldShowMenuItemsForSelectedText(PVViewController *, const PVMenuItemList &items,
                                                                               const QRectF & /*targetRect*/, const QString & /*text*/,
                                                                               const QRectF & /*textRect*/, PVPageView *)
    {
        return items;
    }
    virtual PVMenuItemList pdfViewControllerShouldShowMenuItemsForSelectedImage(PVViewController *, const PVMenuItemList &items,
                                                                                const QRectF & /*targetRect*/, const PVImageInfo &,
                                                                                const QRectF & /*imageRect*/, PVPageView *)
    {
        return items;
    }
    virtual PVMenuItemList pdfViewControllerShouldShowMenuItemsForAnnotation(PVViewController *, const PVMenuItemList &items,
                                                                             const QRectF & /*targetRect*/, const PVAnnotationRef &,
                                                                             const QRectF & /*annotationRect*/, PVPageView *)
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
    // A bar item changed its look: true when the app placed it again itself (the reader then
    // only builds its bars again).
    virtual bool pdfViewControllerRequestsUpdateForBarButtonItem(PVViewController *, QAction * /*item*/, bool /*animated*/) { return false; }
    virtual void pdfViewControllerWillDismiss(PVViewController *) {}
    virtual void pdfViewControllerDidDismiss(PVViewController *) {}
};
