/*
 * Hands out annotation views to pages and takes them back for reuse. prepareAnnotationView settles
 * the view class, searches m_stored for an idle view of it, makes a new one if there is none, lets
 * the reader's delegate replace it, then sets parent, annotation and frame. recycleAnnotationView
 * is the way back: it parks the view under the shelf widget and notes its class name and
 * annotation key for the next search. Taking a view removes its entry, so one view is not handed
 * to two annotations. A memory warning deletes the idle views and leaves those on pages alone.
 */
#include "pdfreader/Controller/PVAnnotationViewCache.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Model/PVAction.h"
#include "pdf/PVDocumentProvider.h"
#include "pdfreader/Annotations/PVFreeTextAnnotationView.h"
#include "pdfreader/Annotations/PVGenericAnnotationView.h"
#include "pdfreader/Annotations/PVImageAnnotationView.h"
#include "pdfreader/Annotations/PVLinkAnnotationView.h"
#include "pdfreader/Annotations/PVVideoAnnotationView.h"
#include "pdfreader/Annotations/PVWebAnnotationView.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerView.h"
#include "pdfreader/Views/PVPageView.h"
#include "platform/application/OVMemoryWarning.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"

namespace {

// The view classes the cache can make, by their registered names.
PVLinkAnnotationBaseView *annotationViewCacheMakeView(const QString &viewClass)
{
    // Names are matched exactly, and recycleAnnotationView files a view under its Qt class name. A
    // new branch must make the class it names, or its recycled views are not found under the name
    // asked for. The view has no parent yet, so it belongs to the caller.
    if (viewClass == QLatin1String("PVLinkAnnotationView"))
        return new PVLinkAnnotationView;
    if (viewClass == QLatin1String("PVNoteAnnotationView"))
        return new PVNoteAnnotationView;
    if (viewClass == QLatin1String("PVFreeTextAnnotationView"))
        return new PVFreeTextAnnotationView;
    if (viewClass == QLatin1String("PVHostingAnnotationView"))
        return new PVHostingAnnotationView;
    if (viewClass == QLatin1String("PVImageAnnotationView"))
        return new PVImageAnnotationView;
    if (viewClass == QLatin1String("PVHighlightAnnotationView"))
        return new PVHighlightAnnotationView;
    if (viewClass == QLatin1String("PVWebAnnotationView"))
        return new PVWebAnnotationView;
    if (viewClass == QLatin1String("PVYouTubeAnnotationView"))
        return new PVYouTubeAnnotationView;
    if (viewClass == QLatin1String("PVVideoAnnotationView"))
        return new PVVideoAnnotationView;
    // For an unlisted class prepareAnnotationView gives no view, and the delegate is not asked.
    return nullptr;
}

// The object's address is the key, so two annotations with equal content count as different.
size_t annotationViewCacheKey(const PVAnnotationRef &annotation)
{
    return size_t(annotation.get());
}

}

PVAnnotationViewCache::PVAnnotationViewCache(PVViewController *pdfController)
    : m_pdfController(pdfController), m_shelf(std::make_unique<QWidget>())
{
    // Posted on any thread; the views are let go on the main thread.
    m_memoryWarningToken = OVNotificationCenter::defaultCenter()->addMainQueueObserver(
        m_shelf.get(), QString::fromLatin1(OVApplicationDidReceiveMemoryWarningNotification),
        [this](const OVNotification &) { didReceiveMemoryWarning(); });
}

PVAnnotationViewCache::~PVAnnotationViewCache()
{
    // The callback captures this, so it has to be gone before the members are. Views still parked
    // are children of the shelf and are deleted with it.
    OVNotificationCenter::defaultCenter()->removeObserver(m_memoryWarningToken);
}

PVLinkAnnotationBaseView *PVAnnotationViewCache::prepareAnnotationView(const PVAnnotationRef &annotation, const QRectF &frame,
                                                                       PVPageView *pageView)
{
    OV_ASSERT_MAIN_THREAD();
    if (!annotation || !pageView)
        return nullptr;
    const auto provider = annotation->documentProvider();
    PVAnnotationParser *parser = provider ? provider->annotationParser() : nullptr;
    const QString viewClass = parser ? parser->annotationViewClassForAnnotation(*annotation)
                                     : PVAnnotationParser::defaultAnnotationViewClassForAnnotation(*annotation);
    if (viewClass.isEmpty())
        return nullptr;
    PVLinkAnnotationBaseView *view = nullptr;
    // The view last used for this very annotation, else any of its class.
    int found = -1;
    const size_t key = annotationViewCacheKey(annotation);
    // With idle link views for annotations B, C and A, a request for A first notes B's view as a
    // fallback, then finds A's own at index 2 and stops. A request for D takes B's. Entries whose
    // view was deleted elsewhere are null and are passed over.
    for (int i = 0; i < m_stored.size(); ++i) {
        if (m_stored[i].viewClass != viewClass || !m_stored[i].view)
            continue;
        if (m_stored[i].annotationHash == key) {
            found = i;
            break;
        }
        if (found < 0)
            found = i;
    }
    if (found >= 0) {
        view = m_stored[found].view;
        m_stored.removeAt(found);
    } else {
        view = annotationViewCacheMakeView(viewClass);
    }
    if (!view)
        return nullptr;
    // The reader's delegate may put a view of its own in its place, or none; the one passed over
    // goes back to the shelf (a new one, showing nothing yet, goes).
    if (PVViewController *reader = pageView->pdfController()) {
        // At this point the view has neither the new annotation nor its place on the page. A
        // reused one still carries its former annotation, which is why recycling it here files it
        // under its old key again.
        PVLinkAnnotationBaseView *chosen = reader->delegateAnnotationViewForAnnotation(view, annotation, pageView);
        if (chosen != view) {
            recycleAnnotationView(view);
            view = chosen;
        }
        if (!view)
            return nullptr;
    }
    view->setParent(pageView->annotationContainerView());
    view->setAnnotation(annotation);
    // These two classes take the fractional frame. Others get the smallest whole-pixel rectangle
    // around it: 30.2 x 5.0 at (10.4, 20.6) becomes 31 x 6 at (10, 20).
    if (auto *link = qobject_cast<PVLinkAnnotationView *>(view))
        link->setFrame(frame);
    else if (auto *generic = qobject_cast<PVGenericAnnotationView *>(view))
        generic->setFrame(frame);
    else
        view->setGeometry(frame.toAlignedRect());
    return view;
}

void PVAnnotationViewCache::recycleAnnotationView(QWidget *widget)
{
    // The caller gives the widget up: a widget of another class, or a view without an annotation,
    // is deleted at once. Null is harmless, as deleting it does nothing.
    auto *view = qobject_cast<PVLinkAnnotationBaseView *>(widget);
    if (!view || !view->annotation()) {
        delete widget;
        return;
    }
    view->hide();
    // The shelf becomes the parent so that the view outlives the page view it was on, which would
    // otherwise delete it as a child.
    view->setParent(m_shelf.get());
    const QString viewClass = QLatin1String(view->metaObject()->className());
    const size_t key = annotationViewCacheKey(view->annotation());
    // One idle view per class and annotation: the later one stays.
    for (qsizetype i = 0; i < m_stored.size(); ++i) {
        if (m_stored[i].viewClass == viewClass && m_stored[i].annotationHash == key && m_stored[i].view != view) {
            delete m_stored[i].view.data();
            m_stored.removeAt(i);
            break;
        }
    }
    m_stored.append({viewClass, key, view});
}

bool PVAnnotationViewCache::handleTouchUpForAnnotationIgnoredByDelegate(PVLinkAnnotationBaseView *view)
{
    const auto link = view ? view->linkAnnotation() : nullptr;
    if (!link || !m_pdfController)
        return false;
    // mapTo needs the reader to be an ancestor of the view, so the view must still be on a page
    // when this runs.
    const QRectF inScreen(QPointF(view->mapTo(m_pdfController, QPoint(0, 0))), QSizeF(view->size()));
    return m_pdfController->executePDFAction(currentActionOfLink(*link), inScreen, link->absolutePage());
}

std::shared_ptr<PVAction> PVAnnotationViewCache::currentActionOfLink(const PVLinkAnnotation &link)
{
    // An edited link keeps the action it was read with; its target is what it holds now.
    const std::shared_ptr<PVAction> &action = link.action();
    // A page target goes before a URL. A link read with a jump to page index 2 and now set to 5
    // gets a new jump to 5; while both agree, the action it was read with is returned. With
    // neither target that action is returned too, and it may be null.
    if (link.pageIndex() >= 0) {
        const auto *goTo = dynamic_cast<const PVActionGoTo *>(action.get());
        if (!goTo || goTo->pageIndex() != link.pageIndex())
            return std::make_shared<PVActionGoTo>(link.pageIndex());
    } else if (!link.URL().isEmpty()) {
        const auto *url = dynamic_cast<const PVActionURL *>(action.get());
        if (!url || url->URL() != link.URL())
            return std::make_shared<PVActionURL>(link.URL());
    }
    return action;
}

void PVAnnotationViewCache::didReceiveMemoryWarning()
{
    clearCache();
}

void PVAnnotationViewCache::clearCache()
{
    // A view already deleted elsewhere reads as null here, so it is not deleted twice.
    for (const Stored &stored : std::as_const(m_stored))
        delete stored.view.data();
    m_stored.clear();
}
