#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QtGlobal>

#include <memory>

class PVDocument;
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
