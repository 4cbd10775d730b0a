/*
 * Supplies the page screens for a page-turning view, one widget per page, and keeps track of the
 * current page. The helper answers which screen comes before or after a given one, taking it from
 * those shown, from a recycling list or newly made, and reaches the reader through its delegate. A
 * screen fits its page into the reader's area and shows nothing for numbers outside the document,
 * which stand for the empty half of a pair. Screens no longer needed come back through
 * pvSinglePageViewControllerReadyForReuse(), and a dying screen reports itself so that no list
 * keeps its pointer.
 */
#include "pdfreader/Controller/PVTransitionHelper.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdfreader/Controller/PVViewControllerView.h"
#include "pdfreader/Views/PVPageView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// ---- Single page ----

PVSinglePageViewController::PVSinglePageViewController(PVViewController *pdfController, quint64 page, QWidget *parent)
    : QWidget(parent), m_pdfController(pdfController), m_page(page)
{
    // Mouse events pass through to the widgets beneath, so the page screen takes no clicks itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pageView = new PVPageView(this);
    m_pageView->setShadowEnabled(pdfController && pdfController->documentController()->isShadowEnabled());
    // Just a warning; the screen is made all the same and stays blank. The number equal to the
    // page count is let through, as it is the empty right half after a last left page: with 5
    // pages, 5 is silent and 6 is logged.
    if (pdfController && pdfController->document() && page != kPVBlankPageBeforeCover && page >= pdfController->document()->pageCount()
        && pdfController->document()->isValid() && page != pdfController->document()->pageCount())
        PVLogWarning(QStringLiteral("Invalid page %1 for document %2 with pageCount: %3")
                         .arg(page).arg(pdfController->document()->fileName()).arg(pdfController->document()->pageCount()));
}

PVSinglePageViewController::~PVSinglePageViewController()
{
    // The helper's recycling list holds plain pointers, which would dangle without this call.
    if (m_delegate)
        m_delegate->pvSinglePageViewControllerWillDealloc(this);
}

void PVSinglePageViewController::setPdfController(PVViewController *controller)
{
    if (m_pdfController == controller)
        return;
    if (controller)
        m_pageView->prepareForReuse();
    // The page view is emptied but not laid out here. That happens on the next setPage() with a
    // different number or on a resize, so the reader has to be set before the page.
    m_pdfController = controller;
    m_pageView->prepareForReuse();
    update();
}

void PVSinglePageViewController::setPage(quint64 page)
{
    if (m_page == page)
        return;
    m_page = page;
    layoutPage();
}

bool PVSinglePageViewController::isBlank() const
{
    const auto document = m_pdfController ? m_pdfController->document() : nullptr;
    return !document || m_page == kPVBlankPageBeforeCover || m_page >= document->pageCount();
}

void PVSinglePageViewController::prepareForReuse()
{
    m_pageView->prepareForReuse();
    m_pageView->hide();
    m_page = kPVBlankPageBeforeCover;
    m_pdfController = nullptr;
    // Reset here and nowhere else in this class's code below, so a recycled screen reports its
    // next page as loaded, while a plain setPage() on a screen in use does not report again.
    m_pageLoadDelegateCalled = false;
}

// The page fitted into the reader's area (half of it for a pair), against the spine: a right
// page of a pair at its left edge, a left page at its right edge, a single page centred.
void PVSinglePageViewController::layoutPage()
{
    if (isBlank()) {
        m_pageView->hide();
        update();
        return;
    }
    const auto document = m_pdfController->document();
    m_pageView->show();
    const QRectF box = document->rectBoxForPage(m_page);
    const QMarginsF margin = m_pdfController->documentController()->margin();
    const bool pair = m_pdfController->isDoublePageMode();
    // Each page of a pair gets half the width left after the margins, rounded down: 801 gives 400.
    // The reader's root view sets the area; the widget's own size is used just when there is none.
    QSizeF available(m_pdfController->rootView() ? m_pdfController->rootView()->size() : size());
    available = QSizeF(available.width() - margin.left() - margin.right(), available.height() - margin.top() - margin.bottom());
    if (pair)
        available.setWidth(std::floor(available.width() / 2));
    const double scale = PVScaleForSizeWithinSizeWithOptions(box.size(), available, m_pdfController->documentController()->isZoomingSmallDocumentsEnabled(), false);
    // The page is handed over again when the document or the number changed; a mere resize skips
    // this and adjusts the frame below.
    if (!m_pageView->document() || m_pageView->document() != document || m_pageView->page() != m_page)
        m_pageView->displayDocument(document, m_page, box, scale, !m_pageView->document(), m_pdfController);
    const QSizeF pageSize(std::round(box.width() * scale), std::round(box.height() * scale));
    // Example for a pair: in a widget 400 wide, a page of 500 x 1000 at scale 0.6 is 300 x 600. As
    // a right page it starts at x 0, as a left page at 400 - 300 = 100, so the two meet in the
    // middle.
    double x = (width() - pageSize.width()) * 0.5;
    if (pair)
        x = m_pdfController->isRightPageInDoublePageMode(m_page) ? 0 : width() - pageSize.width();
    const double y = std::round((height() - pageSize.height()) * 0.5);
    m_pageView->setFrame(QRectF(std::round(x), y, pageSize.width(), pageSize.height()));
    m_pageView->setZoomScale(1);
    if (!m_pageLoadDelegateCalled) {
        // Set before the call, so a layout triggered by the delegate does not report the page a
        // second time.
        m_pageLoadDelegateCalled = true;
        m_pdfController->delegateDidLoadPageView(m_pageView);
    }
}

void PVSinglePageViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPage();
}

void PVSinglePageViewController::paintEvent(QPaintEvent *)
{
    // Without a solid background nothing is painted, and what lies behind the page shows through.
    if (!m_useSolidBackground || !m_pdfController)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_pdfController->backgroundColor());
}

QString PVSinglePageViewController::description() const
{
    return QStringLiteral("<PVSinglePageViewController %1 page:%2 frame:%3,%4 %5x%6>")
        .arg(quintptr(this), 0, 16)
        .arg(m_page)
        .arg(x()).arg(y()).arg(width()).arg(height());
}

// ---- Transition helper ----

PVTransitionHelper::PVTransitionHelper(PVTransitionHelperDelegate *delegate) : m_delegate(delegate)
{
    // Takes over the reader's page without telling the delegate, as nothing has changed yet.
    if (PVViewController *reader = pdfController())
        m_page = reader->page();
}

PVTransitionHelper::~PVTransitionHelper()
{
    // Screens may outlive the helper, so each is cut loose from it. This has to come before
    // qDeleteAll(): a recycled screen that still had its delegate would remove itself from
    // m_recycledPages while that list is being walked.
    for (const QPointer<PVSinglePageViewController> &controller : std::as_const(m_singlePages)) {
        if (controller) {
            controller->setDelegate(nullptr);
            controller->setPdfController(nullptr);
        }
    }
    qDeleteAll(m_recycledPages);
}

PVViewController *PVTransitionHelper::pdfController() const
{
    return m_delegate ? m_delegate->pdfController() : nullptr;
}

quint64 PVTransitionHelper::pageCount() const
{
    PVViewController *reader = pdfController();
    return reader && reader->document() ? reader->document()->pageCount() : 0;
}

quint64 PVTransitionHelper::fixPageNumberForDoublePageMode(quint64 page, bool force) const
{
    PVViewController *reader = pdfController();
    // Maps a right page to the left one of its pair: with 2 and 3 side by side, 3 becomes 2 and 2
    // stays. With force this also holds outside double page mode. Where page 0 is itself a right
    // page, 0 - 1 wraps to the largest quint64.
    if (reader && (reader->isDoublePageMode() || force) && reader->isRightPageInDoublePageMode(page))
        return page - 1;
    return page;
}

void PVTransitionHelper::setPage(quint64 page, bool animated)
{
    const quint64 fixed = fixPageNumberForDoublePageMode(page, false);
    // Moving between the two pages of one pair ends here, since both have the same left page.
    if (fixed == m_page)
        return;
    const quint64 old = m_page;
    // Stored before the delegate is told, so that it finds the new page when it asks the helper.
    m_page = fixed;
    PVViewController *reader = pdfController();
    // The signed comparison puts a number wrapped below 0 in front of page 0: going from there to
    // 0 is 0 > -1, thus forward.
    const bool forward = fixed != kPVBlankPageBeforeCover && qint64(fixed) > qint64(old);
    m_delegate->transitionHelperChangedToPage(this, fixed, reader && reader->isDoublePageMode(), forward, animated);
}

PVSinglePageViewController *PVTransitionHelper::singlePageControllerForPage(quint64 page)
{
    // A page on show keeps its screen, so one page does not get two. Other screens are returned
    // hidden and without a parent, for the caller to place and show.
    for (PVSinglePageViewController *shown : m_delegate->viewControllers()) {
        if (shown->page() == page)
            return shown;
    }
    PVSinglePageViewController *controller = nullptr;
    if (!m_recycledPages.isEmpty()) {
        controller = m_recycledPages.takeLast();
        // Reader first, page second: setPage() lays out at once and would find the screen blank
        // without a reader.
        controller->setPdfController(pdfController());
        controller->setPage(page);
    } else {
        controller = new PVSinglePageViewController(pdfController(), page);
        m_singlePages.append(controller);
    }
    controller->setDelegate(this);
    controller->setWindowOpacity(1);
    return controller;
}

PVSinglePageViewController *PVTransitionHelper::viewControllerBeforeViewController(PVSinglePageViewController *controller)
{
    PVViewController *reader = pdfController();
    const quint64 q = controller->page();
    PVLogVerbose(QStringLiteral("viewControllerBeforeViewController:%1").arg(q));
    if (!reader)
        return nullptr;
    const bool coverAlone = reader->isDoublePageMode() && !reader->documentController()->isDoublePageModeOnFirstPage();
    // Page 0 has something before it just when the cover stands alone in double page mode: the
    // empty half to its left. Numbers at or past the page count have no predecessor here.
    if ((q == 0 && !coverAlone) || (q != 0 && q >= pageCount()) || !reader->isScrollingEnabled())
        return nullptr;
    // From page 0 this wraps to the largest quint64. The delegate is not asked about
    // kPVBlankPageBeforeCover, as it is no page of the document.
    const quint64 target = q - 1;
    if (target != kPVBlankPageBeforeCover && reader->delegate()
        && !reader->delegate()->pdfViewControllerShouldScrollToPage(reader, target))
        return nullptr;
    // Reached when the turn is allowed, so asking for a neighbour also hides the controls; a
    // refused turn leaves them.
    reader->hud()->hideControlsAnimated(true);
    return singlePageControllerForPage(target);
}

PVSinglePageViewController *PVTransitionHelper::viewControllerAfterViewController(PVSinglePageViewController *controller)
{
    PVViewController *reader = pdfController();
    const quint64 q = controller->page();
    PVLogVerbose(QStringLiteral("viewControllerAfterViewController:%1").arg(q));
    if (!reader)
        return nullptr;
    const quint64 count = pageCount();
    const quint64 last = count > 0 ? count - 1 : 0;
    // A last page on the left may be followed by an empty right half. With 5 pages paired 0-1,
    // 2-3, 4, page 4 leads to 5, which isBlank() reports as blank.
    const bool blankAllowed = reader->isDoublePageMode() && q == last && !reader->isRightPageInDoublePageMode(q);
    if (q != kPVBlankPageBeforeCover && q >= last && !blankAllowed)
        return nullptr;
    // From a blank at the largest quint64 this wraps to 0, the cover. A target equal to the page
    // count is no real page, so the delegate is not asked about it.
    const quint64 target = q + 1;
    if (!reader->isScrollingEnabled()
        || (target < count && reader->delegate() && !reader->delegate()->pdfViewControllerShouldScrollToPage(reader, target)))
        return nullptr;
    reader->hud()->hideControlsAnimated(true);
    return singlePageControllerForPage(target);
}

QList<quint64> PVTransitionHelper::visiblePageNumbers() const
{
    QList<quint64> pages;
    // A number wrapped below 0 is negative here and left out, while its + 1 below gives 0, so in
    // double page mode the cover alone is listed. With 5 pages, 2 gives 2 and 3, and 4 gives just
    // 4.
    if (qint64(m_page) >= 0)
        pages.append(m_page);
    PVViewController *reader = pdfController();
    if (reader && reader->isDoublePageMode() && m_page + 1 < pageCount())
        pages.append(m_page + 1);
    return pages;
}

PVPageView *PVTransitionHelper::pageViewForPage(quint64 page) const
{
    // Looks at the screens on show, not at recycled ones; a blank half or a page not shown gives
    // null.
    for (PVSinglePageViewController *shown : m_delegate->viewControllers()) {
        if (shown->page() == page && !shown->isBlank())
            return shown->pageView();
    }
    return nullptr;
}

void PVTransitionHelper::pvSinglePageViewControllerReadyForReuse(PVSinglePageViewController *controller)
{
    controller->prepareForReuse();
    controller->hide();
    // Without a parent the screen no longer dies with the view it stood in; from here the helper
    // owns it, until it is handed out again or deleted in the destructor.
    controller->setParent(nullptr);
    // A screen returned twice must be listed once, or it would be handed out for two pages.
    if (!m_recycledPages.contains(controller))
        m_recycledPages.append(controller);
}

void PVTransitionHelper::pvSinglePageViewControllerWillDealloc(PVSinglePageViewController *controller)
{
    m_recycledPages.removeAll(controller);
    // This runs from the screen's own destructor, before the QWidget and QObject parts are torn
    // down, so its QPointer entry is not yet null and still compares equal.
    m_singlePages.removeAll(QPointer<PVSinglePageViewController>(controller));
}
