/*
 * Runs the reader screen around one document, one current page and one content controller that
 * shows the pages in the chosen transition. A page request passes the checks in setPage and goes
 * to the content controller while the screen is visible; hidden, it goes straight to
 * setPageInternal, which records the page and tells the document, the delegate, the HUD and the
 * signal's listeners. reloadData rebuilds the pages or puts up the password view, and it builds
 * nothing until viewWillAppear has marked the screen visible. Posted work holds a weak copy of
 * m_alive and gives up once the reader is gone. Page, zoom and offset survive a rebuild in
 * m_restoreViewStatePending, which is applied one turn of the event loop later.
 */
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"

#include "core/OVDeviceIdiom.h"
#include "core/OVLocalized.h"
#include "pdf/Cache/PVCache.h"
#include "pdf/Helper/PVImage.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/Model/PVAction.h"
#include "pdf/PVDocumentController.h"
#include "pdf/PVDocumentProvider.h"
#include "platform/application/OVApplication.h"
#include "platform/application/OVURLOpener.h"
#include "platform/foundation/OVSafePath.h"
#include "preferences/OVMailComposer.h"
#include "ui/OVAlertAction.h"
#include "ui/OVAlertController.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageInfo.h"
#include "pdfreader/Controller/PVAnnotationViewCache.h"
#include "pdfreader/Controller/PVContentScrollView.h"
#include "pdfreader/Controller/PVContinuousScrollViewController.h"
#include "pdfreader/Controller/PVPageScrollViewController.h"
#include "pdfreader/Controller/PVPageViewController.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVReaderGrid.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVReaderLinks.h"
#include "pdfreader/Controller/PVReaderLocks.h"
#include "pdfreader/Controller/PVReaderPresentation.h"
#include "pdfreader/Controller/PVReaderSearch.h"
#include "pdfreader/Controller/PVReaderStyle.h"
#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdfreader/Controller/PVViewControllerView.h"
#include "pdfreader/Controller/PVWebViewController.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "platform/pdf/OVPDFRasterizer.h"
#include "pdfreader/Controller/PVShareBarButtonItems.h"
#include "pdfreader/PVAnnotationBarButtonItem.h"
#include "pdfreader/PVBarButtonItems.h"
#include "pdfreader/PVHUDView.h"
#include "pdfreader/Views/PVBarLongPressRecognizer.h"
#include "pdfreader/Views/PVSearchHighlightView.h"
#include "ui/OVNavigationItem.h"
#include "pdfreader/Selection/PVAnnotationMenu.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "platform/application/OVAccessibility.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <mutex>
#include <set>

#include <limits>

namespace {

// Raised by the constructor and lowered by the destructor; the reader that brings it back to zero
// clears the shared page cache.
std::atomic<int> gLiveReaderScreens{0};
// Counts the prefetches started by all readers together and does not go down when one ends.
std::atomic<int> gReaderPrefetches{0};

}

PVViewControllerView::PVViewControllerView(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the whole widget itself, so Qt need not paint a background first.
    setAutoFillBackground(false);
}

// The colour is settled anew at each paint: the one set on the view, else the current theme's,
// else a middle grey. The theme's colour is not stored, so a repaint after a theme change picks up
// the new one.
void PVViewControllerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor color = m_backgroundColor;
    if (!color.isValid()) {
        if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
            color = theme->colorForName(QStringLiteral("backgroundColor"));
    }
    painter.fillRect(rect(), color.isValid() ? color : QColor(0x80, 0x80, 0x80));
}

PVViewController::PVViewController(const std::shared_ptr<PVDocument> &document, QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    PVLogVerbose(QStringLiteral("Initialize %1 with document %2").arg(QLatin1String(metaObject()->className()),
                                                                      document ? document->description() : QStringLiteral("(null)")));
    m_bars = new PVReaderBars(this);
    m_search = new PVReaderSearch(this);
    m_links = new PVReaderLinks(this);
    m_documentController = new PVDocumentController(this);
    m_view = new PVViewControllerView(this);
    // The view paints its full rectangle, so erasing it beforehand would be wasted work.
    m_view->setAttribute(Qt::WA_NoSystemBackground);
    // Made after the views, so that they go after them: a view going away may still ask them.
    m_hud = new PVReaderHUD(this);
    m_presentation = new PVReaderPresentation(this);
    connect(m_presentation, &PVReaderPresentation::popoverControllerChanged, this, &PVViewController::popoverControllerChanged);
    m_style = new PVReaderStyle(this);
    m_grid = new PVReaderGrid(this);
    m_locks = new PVReaderLocks(this);
    connect(m_locks, &PVReaderLocks::rotationLockReleased, this, &PVViewController::viewWillLayoutSubviews);
    connect(m_grid, &PVReaderGrid::viewModeZoomFinished, this, &PVViewController::closeViewModeAnimatedNotice);
    // The internal setter is used because setDocument would ask the delegate, reload and update
    // the bars, and the reader is not fully built here.
    setDocumentInternal(document);
    m_annotationViewCache = std::make_unique<PVAnnotationViewCache>(this);
    // Runs before the two document controller signals below are connected, so setting the initial
    // page mode does not call reloadData on a half-built reader.
    commonInit();
    connect(m_documentController, &PVDocumentController::pageTransitionChanged, this, &PVViewController::reloadData);
    // A page mode change in the middle of a rotation is dropped here, since rotateKeepingPage
    // reloads the pages itself once they have their new size.
    connect(m_documentController, &PVDocumentController::pageModeChanged, this, [this] {
        if (!m_rotationActive)
            reloadData();
    });
    m_contentView = new PVContentView(m_view);
    m_HUDView = new PVHUDView(m_view);
    m_HUDView->raise();
    // Shown by the first appearance, unless the HUD mode says never.
    m_HUDView->hide();
    // The log line appears from the eleventh live reader on.
    const int count = ++gLiveReaderScreens;
    if (count > 10) {
        PVLogWarning(QStringLiteral("%1 instances of %2 detected. This class is complex and needs quite some memory. It's not "
                                    "advised to have more than two controllers visible concurrently. Use Instruments to check "
                                    "where those controllers have been instantiated and who still retains them.")
                         .arg(count)
                         .arg(QLatin1String(metaObject()->className())));
    }
    // Going to the background or quitting saves the marks even while another screen covers the
    // reader: a covered reader still holds them.
    const std::weak_ptr<bool> alive = m_alive;
    // One handler serves both notifications below. It reads m_document when it is called, so it
    // saves the document shown at that moment and not the one the reader was made with.
    auto save = [this, alive](const OVNotification &) {
        if (!alive.expired())
            PVDocumentController::saveChangedAnnotations(m_document);
    };
    OVNotificationCenter::defaultCenter()->addObserver(this, OVApplication::didEnterBackgroundNotification(), save);
    OVNotificationCenter::defaultCenter()->addObserver(this, OVApplication::willTerminateNotification(), save);
    // The document reports each failed save of its annotations once, whoever asked for it (this
    // reader, its annotation bar): the crew is told while the reader shows it.
    OVNotificationCenter::defaultCenter()->addObserver(this, kPVDocumentDidFailToSaveAnnotationsNotification,
                                                       [this, alive](const OVNotification &note) {
                                                           // The flag's value is tested as well as its life:
                                                           // the destructor sets it to false while the shared
                                                           // pointer still exists and then saves, so a failure
                                                           // of that last save raises no alert from a reader
                                                           // being taken apart.
                                                           const std::shared_ptr<bool> living = alive.lock();
                                                           if (living && *living && m_document
                                                               && note.value.value<void *>() == static_cast<void *>(m_document.get()))
                                                               alertFailedSave();
                                                       });
    // A file whose page tree turns out to hold another number of pages than it stated is shown
    // again with the tree's pages, so no page that is not there stays on screen.
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(
        this, PVDocument::didChangePageCountNotification(), [this, alive](const OVNotification &note) {
            // The notification goes to every observer, so the document's address decides whether
            // it concerns this reader.
            if (alive.expired() || !m_document || note.value.value<quintptr>() != quintptr(m_document.get()))
                return;
            // Told while the reader lays out its first page, too: the reload follows that.
            OVDispatch::async([this, alive] {
                // reloadData drops a call made while it is already running, so a direct call from
                // within a layout would be lost; a posted one runs after it.
                if (!alive.expired())
                    reloadData();
            });
        });
}

void PVViewController::commonInit()
{
    const bool pad = OVIsPadIdiom();
    // On a pad the pages pair up in landscape; other devices start with single pages in both
    // orientations.
    m_documentController->setPageMode(pad ? PVPageMode::DoubleInLandscape : PVPageMode::Single);
}

PVViewController::~PVViewController()
{
    // The annotation bar's lock ends while the reader is whole: ended from the bar's own end, among
    // the reader's children, it would lay out bar items already gone.
    for (PVAnnotationToolbar *toolbar : findChildren<PVAnnotationToolbar *>())
        toolbar->readerWillGo();
    // The navigation bar outlives the reader, so what the HUD hid is brought back while the HUD
    // object still exists.
    m_hud->restoreNavigationBarHiddenByHUD();
    *m_alive = false;
    // A search screen stops its search when it goes, turning the events until it has: those must
    // not reach a reader being taken apart, so it goes later, on its own, and tells the reader
    // nothing more.
    const auto letSearchGo = [](PVSearchViewController *search) {
        // The delegate is cut first, so that nothing the hiding sets off comes back to the reader.
        // Without a parent the search is no longer destroyed together with the reader's children,
        // and deleteLater ends it from the event loop.
        search->setDelegate(nullptr);
        search->hide();
        search->setParent(nullptr);
        search->deleteLater();
    };
    if (PVPopoverController *popover = m_presentation->popoverController()) {
        // A screen of the reader's goes with it rather than back into a reader being taken apart.
        if (QWidget *content = popover->contentViewController(); content && (popover->contentOwner() == this || isAncestorOf(popover->contentOwner()))) {
            // Only content that belongs to this reader gets here. A search screen is let go to end
            // later; other content is deleted at once, before the popover that holds it.
            if (auto *search = qobject_cast<PVSearchViewController *>(content))
                letSearchGo(search);
            else
                delete content;
        }
        delete popover;
    }
    // Catches search screens that sit elsewhere below the reader. One already let go above has no
    // parent any more, so it is not found a second time.
    for (PVSearchViewController *search : findChildren<PVSearchViewController *>())
        letSearchGo(search);
    // A reader that was dismissed has saved in viewWillDisappear. One that was merely hidden, or
    // has no navigation controller above it, saves here, and it must do so before clearDocument
    // drops the document.
    if (!m_dismissed && m_document)
        PVDocumentController::saveChangedAnnotations(m_document);
    cancelScheduledRestoreViewState();
    clearDocument();
    // The password view is a child and is destroyed after this body has run, so it must not keep a
    // delegate that no longer exists.
    if (m_passwordView)
        m_passwordView->setDelegate(nullptr);
    // The link back is cut before the delete, so the controller cannot reach the reader from its
    // own destructor. It is deleted at once here, not deferred as in removeContentController,
    // because the reader's widgets go right after this.
    if (m_contentController) {
        m_contentController->setPdfController(nullptr);
        // The protocol class is not a QObject, so the cast finds the object to delete. In page
        // scroll mode m_pageTransitionController points to the same object, which is why both
        // pointers are cleared.
        delete dynamic_cast<QObject *>(m_contentController);
        m_contentController = nullptr;
        m_pageTransitionController = nullptr;
    }
    // The page cache is shared by all readers, so only the last one to go empties it.
    if (--gLiveReaderScreens == 0) {
        PVPageView::cache()->clearMemoryCache();
        // Once the document and the pages drawn of it are gone too (after this turn), the heap
        // they took goes back.
        QTimer::singleShot(0, qApp, [] {
            // Asked again because a new reader may have been opened in the meantime. The timer
            // hangs on the application object, as this reader is gone by the time it fires.
            if (gLiveReaderScreens == 0)
                OVPDFRasterizer::giveBackFreedMemory();
        });
    }
    m_hud->readerWillGo();
}

int PVViewController::liveInstanceCount()
{
    return gLiveReaderScreens.load();
}

int PVViewController::prefetchCount()
{
    return gReaderPrefetches.load();
}

// ---- Document ----

void PVViewController::setDocument(const std::shared_ptr<PVDocument> &document)
{
    OV_ASSERT_MAIN_THREAD();
    // Compares the pointers, not the contents: a second document object for the same file counts
    // as a change.
    if (document == m_document || !delegateShouldSetDocument(document.get()))
        return;
    setDocumentInternal(document);
    // Makes the next setPageInternal report even if the number stays the same. A reader on page 0
    // that gets a new document would otherwise return early there, and nobody would hear that page
    // 0 now belongs to another document.
    m_lastHandedOutPage = PVDocument::kNotFound;
    // setPage is passed by on purpose of its checks: it would refuse page 0 of an invalid document
    // or under a view lock, and the old page number would remain.
    setPageInternal(0);
    reloadData();
    m_bars->updateBarButtonItems();
    if (m_delegate)
        m_delegate->pdfViewControllerDidDisplayDocument(this, m_document.get());
    if (m_hooks)
        m_hooks->pdfControllerDidChangeDocument(this);
}

void PVViewController::setDocumentPath(const QString &path)
{
    setDocument(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path))));
}

void PVViewController::setDocumentInternal(const std::shared_ptr<PVDocument> &document)
{
    // The old document is released first, so its caching stops and its link to this reader is cut
    // before the new one takes its place.
    clearDocument();
    m_document = document;
    // Lets reloadData prefetch once more, this time for the new document.
    m_documentRectCacheLoaded = false;
    if (m_document)
        m_document->setDisplayingPdfController(this);
}

void PVViewController::clearDocument()
{
    if (!m_document)
        return;
    // Needs the document, so it comes before the pointer is reset; otherwise the cache would go on
    // working for pages nobody here shows.
    PVPageView::cache()->stopCachingDocument(m_document);
    m_document->setDisplayingPage(PVDocument::kNotFound);
    // Another reader may have taken the document over meanwhile, and its entry must stay.
    if (m_document->displayingPdfController() == this)
        m_document->setDisplayingPdfController(nullptr);
    m_document.reset();
}

// ---- Pages ----

bool PVViewController::setPage(quint64 page, bool animated)
{
    OV_ASSERT_MAIN_THREAD();
    // A restore still waiting in the event loop would pull the reader back from the page asked for
    // now.
    cancelScheduledRestoreViewState();
    if (!m_document || !m_document->isValid())
        return false;
    // Pages count from 0: in a document of 12 pages, 11 is the last one accepted and 12 is
    // refused.
    if (page >= m_document->pageCount()) {
        PVLogWarning(QStringLiteral("Cannot scroll outside boundaries (%1).").arg(page));
        return false;
    }
    // While the screen appears, reloadData puts the current page back through this method, and a
    // view lock must not stop that.
    if (m_locks->isViewLockEnabled() && !m_viewWillAppearAnimatedActive)
        return false;
    if (m_delegate && !m_delegate->pdfViewControllerShouldScrollToPage(this, page))
        return false;
    // Posted after all refusals, so a rejected request leaves the elements on the page alone.
    OVNotificationCenter::defaultCenter()->postNotification(PVViewController::hidePageHUDElementsNotification());
    // The numbers are unsigned, so the smaller is taken from the larger: 3 to 7 and 7 to 3 both
    // give 4, where 3 - 7 would wrap to a huge value.
    const quint64 distance = page > m_page ? page - m_page : m_page - page;
    // Steps of up to two pages, such as turning a pair, keep their animation. From page 4, a move
    // to 6 stays animated, while a move to 7 loses the animation in full synchronous rendering.
    if (distance > 2)
        animated = animated && m_documentController->renderingMode() != PVRenderingMode::FullSynchronous;
    // Off screen there may be no content controller, so just the number is recorded; the reload at
    // the next appearance starts from it.
    if (m_viewVisible && m_contentController)
        m_contentController->setPage(page, animated);
    else
        setPageInternal(page);
    // A page chosen outright replaces an older zoom and offset. Callers that still want a restore
    // set it again after this call, as reloadData and setViewState do. The true result means the
    // request was accepted, not that an animation has ended.
    m_restoreViewStatePending.reset();
    return true;
}

void PVViewController::setPageInternal(quint64 page)
{
    // Repeats of the same page are swallowed, unless m_lastHandedOutPage was set to kNotFound,
    // which is how setDocument and rotateKeepingPage force a new report.
    if (page == m_page && m_lastHandedOutPage != PVDocument::kNotFound)
        return;
    // The document, delegate, HUD and listeners are told after the number is stored, so one that
    // asks the reader back gets the new page.
    m_page = page == PVDocument::kNotFound ? 0 : page;
    if (m_document)
        m_document->setDisplayingPage(m_page);
    delegateDidShowPage(m_page);
    m_lastHandedOutPage = m_page;
    m_hud->pageDidChange();
    Q_EMIT pageChanged(m_page);
}

bool PVViewController::isLastPage() const
{
    const quint64 count = m_document ? m_document->pageCount() : 0;
    // Checking count first keeps count - 1 from wrapping in an empty document, which has no last
    // page. The comparison is >= so that a page beyond a count that has shrunk still counts as the
    // last.
    return count > 0 && m_page >= count - 1;
}

quint64 PVViewController::humanReadablePageForPage(quint64 page) const
{
    const quint64 count = m_document ? m_document->pageCount() : 0;
    // Turns the index into a number counted from 1 and caps it at the page count: index 0 of 10
    // gives 1, index 9 gives 10. Without a document the result is 0.
    return std::min(page + 1, count);
}

bool PVViewController::scrollToNextPageAnimated(bool animated)
{
    const quint64 count = m_document ? m_document->pageCount() : 0;
    if (isLastPage()) {
        PVLogVerbose(QStringLiteral("Max page count of %1 exceeded! (%2)").arg(count).arg(m_page + 1));
        // At the end of the document the hooks may take over, for instance by doing something of
        // their own; without hooks the answer is false.
        return m_hooks && m_hooks->pdfControllerDidFailToScrollToNextPage(this, animated);
    }
    const quint64 target = std::min(m_page + (isDoublePageMode() ? 2 : 1), count);
    return setPage(target, animated);
}

bool PVViewController::scrollToPreviousPageAnimated(bool animated)
{
    if (isFirstPage()) {
        PVLogVerbose(QStringLiteral("Cannot scroll < page 0"));
        return m_hooks && m_hooks->pdfControllerDidFailToScrollToPreviousPage(this, animated);
    }
    const quint64 step = isDoublePageMode() ? 2 : 1;
    // The test keeps the unsigned subtraction from wrapping: with a step of 2, page 5 goes to 3,
    // while pages 2 and 1 go to 0.
    return setPage(m_page > step ? m_page - step : 0, animated);
}

// ---- Page pairs ----

bool PVViewController::isLandscape() const
{
    // Under a rotation lock the locked orientation is the answer, whatever the window's size says.
    if (m_locks->isRotationLockEnabled())
        return m_locks->lockedLandscape();
    // The shape of the whole window decides, so a tall narrow reader in a wide window still counts
    // as landscape.
    const QWidget *frame = window();
    return OVIsLandscapeSize(frame ? frame->size() : size());
}

// A resize across the window's aspect is a rotation: the page that was current stays, whatever
// the pages' new layout (pairs on or off) does to the positions in between.
void PVViewController::rotateKeepingPage()
{
    // Kept aside because changing the size and the content below may move the current page.
    m_targetPageAfterRotation = m_page;
    // viewWillLayoutSubviews stores the new orientation after this method returns, so
    // m_laidOutLandscape still holds the one being left. The notifications give its opposite as
    // the target.
    const bool from = m_laidOutLandscape.value_or(isLandscape());
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->postNotification(willChangeOrientationNotification(), this,
                             {{QStringLiteral("toInterfaceDuration"), int(!from)}, {QStringLiteral("duration"), 0.5}});
    updateSettingsForRotation(interfaceOrientation());
    // While this is set, reloadData returns at once, so nothing rebuilds the pages at a
    // half-changed size.
    m_rotationActive = true;
    m_pageTransitionController->setRotationActive(true);
    center->postNotification(willAnimateChangeOrientationNotification(), this,
                             {{QStringLiteral("toInterfaceDuration"), int(!from)}, {QStringLiteral("duration"), 0.5}});
    // The order matters: the content size follows from the new geometry, and the page's position
    // from the content size.
    m_pageTransitionController->pagingScrollView()->setGeometry(boundsForPagingScrollView().toRect());
    m_pageTransitionController->updatePagingContentSize();
    // Goes straight to the controller, past the delegate's veto and the view lock: this is the
    // same page at a new size, not a page change.
    m_pageTransitionController->setPage(m_targetPageAfterRotation, false);
    m_pageTransitionController->setRotationActive(false);
    m_rotationActive = false;
    m_pageTransitionController->reloadData();
    // The page number is usually the one held before, so without this the setPage below would end
    // in setPageInternal without telling anyone.
    m_lastHandedOutPage = PVDocument::kNotFound;
    setPage(m_targetPageAfterRotation, false);
    // The bars' widths follow the new width.
    m_bars->updateToolbarAnimated(false);
    center->postNotification(didChangeOrientationNotification(), this,
                             {{QStringLiteral("fromInterfaceOrientation"), int(from)}});
}

bool PVViewController::isDoublePageMode() const
{
    return isDoublePageModeForLandscape(isLandscape());
}

// The cases are tried in order: continuous scrolling rules pairs out even in double mode, double
// mode pairs in both orientations, and the landscape mode looks at the document too.
bool PVViewController::isDoublePageModeForLandscape(bool landscape) const
{
    if (m_documentController->pageTransition() == PVPageTransition::ContinuousScroll)
        return false;
    if (m_documentController->pageMode() == PVPageMode::Double)
        return true;
    if (m_documentController->pageMode() == PVPageMode::DoubleInLandscape && landscape) {
        // With nothing to measure, the mode's own answer stands, and pairs are assumed.
        if (!m_document || !m_document->isValid())
            return true;
        // The first page stands for the whole document here, as pairing is decided once and not
        // page by page.
        const auto info = m_document->pageInfoForPage(0);
        if (!info) {
            PVLogWarning(QStringLiteral("Could not get pageInfo for %1").arg(0));
            return true;
        }
        const QRectF rect = info->rotatedPageRect();
        // Two upright pages fill a wide screen and two wide ones would not. A first page of 595 x
        // 842 in a 10-page document gives pairs; one of 842 x 595, or a document of one page,
        // gives single pages. The rotated rectangle is used, so a page turned by its rotation
        // counts as it is seen.
        return rect.height() > rect.width() && m_document->pageCount() > 1;
    }
    return false;
}

bool PVViewController::isDoublePageModeForPage(quint64 page) const
{
    if (!isDoublePageMode())
        return false;
    const quint64 count = m_document ? m_document->pageCount() : 0;
    // The last page has no partner when the pairs do not come out even. With the cover alone, 10
    // pages lie as 0, 1-2, 3-4, 5-6, 7-8, 9, so 9 stands alone. With pairs from the first page, 9
    // pages leave 8 alone.
    if (count > 0 && page == count - 1
        && ((count % 2 == 1 && m_documentController->isDoublePageModeOnFirstPage()) || (count % 2 == 0 && !m_documentController->isDoublePageModeOnFirstPage())))
        return false;
    // Page 0 has a partner only if pairs start on the first page; otherwise it is a cover by
    // itself.
    return page > 0 || m_documentController->isDoublePageModeOnFirstPage();
}

bool PVViewController::isRightPageInDoublePageMode(quint64 page) const
{
    // With the cover alone the even pages lie on the right (0, 2, 4); with pairs from the first
    // page the odd ones do (1, 3, 5). Only parity is looked at, not whether pairs are on.
    return (page % 2 == 0 && !m_documentController->isDoublePageModeOnFirstPage()) || (page % 2 == 1 && m_documentController->isDoublePageModeOnFirstPage());
}

// Gives the screen a page lies on. With pairs from the first page, 4 and 5 both give 2. With the
// cover alone, 0 gives 0, 1 and 2 give 1, and 3 and 4 give 2. Without convert, page and screen are
// the same.
quint64 PVViewController::actualPage(quint64 page, bool convert) const
{
    if (!convert)
        return page;
    if (m_documentController->isDoublePageModeOnFirstPage())
        return page / 2;
    return page == 0 ? 0 : (page + 1) / 2;
}

// The way back from actualPage, giving the left page of a screen: screen 2 is page 4 with pairs
// from the first page and page 3 with the cover alone. Page 4 under a cover therefore comes back
// as 3.
quint64 PVViewController::landscapePage(quint64 screen, bool convert) const
{
    if (!convert)
        return screen;
    if (m_documentController->isDoublePageModeOnFirstPage())
        return screen * 2;
    return screen == 0 ? 0 : screen * 2 - 1;
}

// Works from the current page and the modes alone, so unlike visiblePageNumbers it has an answer
// without a content controller.
QList<quint64> PVViewController::calculatedVisiblePageNumbers() const
{
    if ((m_page > 0 || m_documentController->isDoublePageModeOnFirstPage()) && isDoublePageMode() && m_documentController->pageTransition() != PVPageTransition::ContinuousScroll) {
        // Steps from a right page to its left neighbour. With the cover alone, page 4 gives the
        // pair 3 and 4, and the last page of 10, which is 9, comes back by itself.
        const quint64 left = isRightPageInDoublePageMode(m_page) && m_page > 0 ? m_page - 1 : m_page;
        const quint64 count = m_document ? m_document->pageCount() : 0;
        if (count > 0 && left == count - 1)
            return {left};
        return {left, left + 1};
    }
    return {m_page};
}

QList<quint64> PVViewController::visiblePageNumbers() const
{
    // Between removing one content controller and making the next there is none, and the list is
    // then empty.
    return m_contentController ? m_contentController->visiblePageNumbers() : QList<quint64>();
}

QList<PVPageView *> PVViewController::visiblePageViews() const
{
    return m_contentController ? m_contentController->visiblePageViews() : QList<PVPageView *>();
}

PVPageView *PVViewController::pageViewForPage(quint64 page) const
{
    return m_contentController ? m_contentController->pageViewForPage(page) : nullptr;
}

PVPagingScrollView *PVViewController::pagingScrollView() const
{
    // Null in continuous and page curl mode, whose controllers have scroll views of their own;
    // callers must be ready for that.
    return m_pageTransitionController ? m_pageTransitionController->pagingScrollView() : nullptr;
}

// ---- Zoom and view state ----

PVScrollView *PVViewController::scrollViewForZooming()
{
    // A zoom asked for now must not be undone by a restore still waiting in the event loop.
    cancelScheduledRestoreViewState();
    // In a pair this is the view of the current page, not of its neighbour. It is null while the
    // page is not laid out, and the zoom calls then do nothing.
    PVPageView *view = pageViewForPage(m_page);
    return view ? view->scrollView() : nullptr;
}

void PVViewController::zoomToRect(const QRectF &rect, bool animated)
{
    if (PVScrollView *scrollView = scrollViewForZooming())
        scrollView->zoomToRect(rect, animated);
}

void PVViewController::setZoomScale(double scale, bool animated)
{
    if (PVScrollView *scrollView = scrollViewForZooming())
        scrollView->setZoomScale(scale, animated);
}

PVViewState PVViewController::viewState() const
{
    // Starts with the page alone; zoom and offset keep their defaults when the page has no view to
    // read them from.
    PVViewState state(m_page);
    if (PVPageView *view = pageViewForPage(m_page)) {
        if (PVScrollView *scrollView = view->scrollView()) {
            state.contentOffset = scrollView->contentOffset();
            state.zoomScale = scrollView->zoomScale();
        }
    }
    return state;
}

void PVViewController::setViewState(const PVViewState &state, bool animated)
{
    OV_ASSERT_MAIN_THREAD();
    cancelScheduledRestoreViewState();
    // Nothing can be zoomed off screen, so the state waits for the next reloadData. It is stored
    // after setPage because setPage clears the pending state.
    if (!m_viewVisible || !isVisible()) {
        setPage(state.page);
        m_restoreViewStatePending = state;
        return;
    }
    if (state.page != m_page) {
        setPage(state.page, animated);
        // During an animated page change the target may not be ready to be zoomed, so a magnified
        // state is kept pending instead of being applied to it right away.
        if (animated && state.zoomScale > 1) {
            m_restoreViewStatePending = state;
            return;
        }
    }
    // In continuous scrolling just the page is restored; zoom and offset are not applied here.
    if (m_documentController->pageTransition() != PVPageTransition::ContinuousScroll) {
        PVPageView *view = pageViewForPage(m_page);
        PVScrollView *scrollView = view ? view->scrollView() : nullptr;
        if (scrollView) {
            // A scale of 0 means none was stored. The zoom comes before the offset because it
            // changes the content size the offset is clamped to.
            if (state.zoomScale != 0)
                scrollView->setZoomScale(state.zoomScale, false);
            if (state.contentOffset != PVViewState::noContentOffset()) {
                const QSizeF content = scrollView->contentSize();
                const QSizeF bounds = scrollView->boundsSizeOfViewport();
                // Holds the offset inside the present content, which may differ from the one it
                // was taken in. With content of 1200 x 1600 in a viewport of 800 x 600, x ends at
                // 400 and y at 1000; content smaller than the viewport gives 0.
                const QPointF offset(std::clamp(state.contentOffset.x(), 0.0, std::max(0.0, content.width() - bounds.width())),
                                     std::clamp(state.contentOffset.y(), 0.0, std::max(0.0, content.height() - bounds.height())));
                scrollView->setContentOffset(offset, animated);
                scrollView->ensureContentIsCentered();
            }
        }
    }
    m_restoreViewStatePending.reset();
}

void PVViewController::scheduleRestoreViewState()
{
    m_restoreScheduled = true;
    // Each request takes a new number, and a posted call runs only if its number is still the
    // latest. Two requests in a row therefore lead to one restore, the second.
    const quint64 generation = ++m_restoreGeneration;
    const std::weak_ptr<bool> alive = m_alive;
    OVDispatch::async([this, alive, generation] {
        if (alive.expired() || generation != m_restoreGeneration || !m_restoreScheduled)
            return;
        m_restoreScheduled = false;
        scheduledRestoreViewState();
    });
}

void PVViewController::cancelScheduledRestoreViewState()
{
    m_restoreScheduled = false;
    // The posted call cannot be taken back, so raising the number makes it find itself out of
    // date. The pending state is kept, and a later schedule may still use it.
    ++m_restoreGeneration;
}

void PVViewController::scheduledRestoreViewState()
{
    if (m_restoreViewStatePending)
        setViewState(*m_restoreViewStatePending);
}

// ---- Lifecycle ----

void PVViewController::setScrollingEnabled(bool on)
{
    // Stored even when there is no paging scroll view to pass it to.
    m_scrollingEnabled = on;
    if (PVPagingScrollView *paging = pagingScrollView())
        paging->setScrollEnabled(on);
}

void PVViewController::setBackgroundColor(const QColor &color)
{
    if (m_backgroundColor == color)
        return;
    m_backgroundColor = color;
    m_view->setBackgroundColor(color);
}

QRectF PVViewController::contentRect() const
{
    // The inset is cut to the view's height, so the rectangle cannot turn inside out. A view 500
    // high with an inset of 44 leaves 456 below it, and an inset of 600 leaves a height of 0.
    return QRectF(m_view->rect()).adjusted(0, std::min(m_contentTopInset, double(m_view->height())), 0, 0);
}

void PVViewController::setContentTopInset(double inset)
{
    // A negative inset counts as none. An unchanged value returns before the layout below, so
    // setting it repeatedly costs nothing.
    inset = std::max(0.0, inset);
    if (m_contentTopInset == inset)
        return;
    m_contentTopInset = inset;
    viewWillLayoutSubviews();
}

QRectF PVViewController::boundsForPagingScrollView() const
{
    QRectF bounds = contentRect();
    bounds = QRectF(bounds.x() + m_documentController->margin().left(), bounds.y() + m_documentController->margin().top(), bounds.width() - m_documentController->margin().left() - m_documentController->margin().right(),
                    bounds.height() - m_documentController->margin().top() - m_documentController->margin().bottom());
    // In page scroll mode the view reaches beyond the content area by the padding on both sides of
    // the scroll direction: 800 wide with a padding of 20 starts at -20 and is 840 wide. The other
    // two modes use the plain area.
    if (m_documentController->pageTransition() != PVPageTransition::ContinuousScroll && m_documentController->pageTransition() != PVPageTransition::PageCurl) {
        if (m_documentController->scrollDirection() == PVScrollDirection::Horizontal)
            bounds.adjust(-m_documentController->pagePadding(), 0, m_documentController->pagePadding(), 0);
        else
            bounds.adjust(0, -m_documentController->pagePadding(), 0, m_documentController->pagePadding());
    }
    return bounds;
}

// Reloads the present controller in place if it fits the transition, else replaces it.
// m_pageTransitionController is set just in page scroll mode, so comparing it with the transition
// tells that mode from the other two, and the casts tell continuous from curl.
void PVViewController::createContentController()
{
    // A change of transition replaces the controller.
    if (m_contentController && (m_documentController->pageTransition() == PVPageTransition::ContinuousScroll || m_documentController->pageTransition() == PVPageTransition::PageCurl) == !m_pageTransitionController
        && (m_documentController->pageTransition() != PVPageTransition::PageCurl || dynamic_cast<PVPageViewController *>(m_contentController))
        && (m_documentController->pageTransition() != PVPageTransition::ContinuousScroll || dynamic_cast<PVContinuousScrollViewController *>(m_contentController))) {
        if (m_pageTransitionController) {
            m_pageTransitionController->pagingScrollView()->setGeometry(boundsForPagingScrollView().toRect());
            m_pageTransitionController->pagingScrollView()->show();
        }
        m_contentController->reloadData();
        return;
    }
    removeContentController();
    if (m_documentController->pageTransition() == PVPageTransition::ContinuousScroll) {
        m_contentController = new PVContinuousScrollViewController(this);
        m_contentController->reloadData();
        return;
    }
    if (m_documentController->pageTransition() == PVPageTransition::PageCurl) {
        m_contentController = new PVPageViewController(this);
        m_contentController->reloadData();
        return;
    }
    // Both pointers name the same object: one as the general protocol, one for what only page
    // scrolling offers. They are set and cleared together.
    m_pageTransitionController = new PVPageScrollViewController(this);
    m_contentController = m_pageTransitionController;
    // Keeps the pages below the HUD, which was raised when the reader was made.
    m_pageTransitionController->pagingScrollView()->stackUnder(m_HUDView);
    // The size is set before the reload, so the pages are laid out once, in their final place.
    m_pageTransitionController->pagingScrollView()->setGeometry(boundsForPagingScrollView().toRect());
    m_pageTransitionController->pagingScrollView()->show();
    m_pageTransitionController->reloadData();
}

void PVViewController::removeContentController()
{
    if (!m_contentController)
        return;
    // The controller lives on until the event loop deletes it, and in that time it must no longer
    // reach the reader.
    m_contentController->setPdfController(nullptr);
    // The scroll views are hidden right away, since the deletion comes later and the old pages
    // would otherwise show beside the new ones.
    if (m_pageTransitionController)
        m_pageTransitionController->pagingScrollView()->hide();
    if (auto *continuous = dynamic_cast<PVContinuousScrollViewController *>(m_contentController))
        continuous->scrollView()->hide();
    if (auto *curl = dynamic_cast<PVPageViewController *>(m_contentController))
        curl->scrollView()->hide();
    // Deferred, so that a call which came from the controller itself can still return into it.
    dynamic_cast<QObject *>(m_contentController)->deleteLater();
    m_contentController = nullptr;
    m_pageTransitionController = nullptr;
}

void PVViewController::reloadData()
{
    // Building the controller and setting the page can lead back here, so a nested call is
    // dropped. Calls during a rotation are dropped too, as the rotation ends with its own reload.
    if (m_isReloading || m_rotationActive)
        return;
    // Taken before m_page is set to 0 further down; it is the page the reader returns to.
    const quint64 page = m_page;
    m_isReloading = true;
    if (m_viewVisible && m_document && !m_document->isValid())
        PVLogWarning(QStringLiteral("The document %1 has no pages to show.").arg(m_document->fileName()));
    if (m_viewVisible) {
        // A locked document has no pages to show, so the content controller goes and the password
        // view takes its place. With the dialog switched off, the normal branch runs even for a
        // locked document.
        if (m_document && m_document->isLocked() && m_documentController->isPasswordDialogEnabled()) {
            removeContentController();
            if (!m_passwordView) {
                m_passwordView = new PVPasswordView(m_contentView);
                const int side = OVIsPadIdiom() ? 300 : 250;
                m_passwordView->resize(side, side);
                m_passwordView->setDocument(m_document);
                m_passwordView->setDelegate(this);
            }
            // Centred at each reload, as the view is kept between reloads and the area may have
            // changed size.
            m_passwordView->move((m_contentView->width() - m_passwordView->width()) / 2,
                                 (m_contentView->height() - m_passwordView->height()) / 2);
            m_passwordView->show();
            m_passwordView->raise();
            m_passwordView->becomeFirstResponder();
        } else {
            // Copied because the setPage below clears the pending state. Without one, a page other
            // than 0 gives a state with the page alone, so the restore still checks that the
            // reader ended up there.
            std::optional<PVViewState> restore = m_restoreViewStatePending;
            if (!restore && page != 0)
                restore = PVViewState(page);
            if (m_passwordView)
                m_passwordView->hide();
            // Set back so that the setPage below is a real change from 0 for any other page, and
            // setPageInternal does not swallow it as a repeat.
            m_page = 0;
            createContentController();
            // The orientation these pages are laid out for; viewWillLayoutSubviews compares with
            // it to notice a rotation.
            m_laidOutLandscape = isLandscape();
            setPage(page, false);
            if (restore) {
                // Put back after setPage cleared it, and applied one turn later, when the new page
                // views have had a chance to be laid out.
                m_restoreViewStatePending = restore;
                scheduleRestoreViewState();
            }
            m_hud->reloadForDocument();
            const std::weak_ptr<bool> alive = m_alive;
            // Page 0 can pass through setPageInternal as a repeat, so the page is reported once
            // more after the layout, whichever it is.
            OVDispatch::async([this, alive, page] {
                if (!alive.expired())
                    delegateDidShowPage(page);
            });
        }
        m_contentView->setGeometry(contentRect().toRect());
    }
    m_isReloading = false;
    // One prefetch for each document set: later reloads stop here. A reload off screen leaves the
    // flag alone, so the first visible one starts the work.
    if (m_documentRectCacheLoaded)
        return;
    if (m_viewVisible)
        startPrefetch();
}

void PVViewController::startPrefetch()
{
    // Set before the tests below, so a document that is passed over is not looked at again at the
    // next reload.
    m_documentRectCacheLoaded = true;
    // A document of 999 pages is still prefetched, one of 1000 is not.
    if (!m_document || m_document->pageCount() > 999 || PVIsCrappyDevice())
        return;
    ++gReaderPrefetches;
    // The job holds no claim on the document while it waits, so closing the reader is not delayed
    // by it. Once running, the locked pointer keeps the document until the three calls are
    // through.
    const std::weak_ptr<PVDocument> weak = m_document;
    OVDispatch::asyncGlobal([weak] {
        if (const auto document = weak.lock()) {
            document->fillPageInfoCache();
            document->bookmarks();
            document->pageLabelForPage(0, false);
        }
    });
}

void PVViewController::passwordViewDidUnlockWithPassword(PVPasswordView *, const QString &)
{
    if (m_passwordView)
        m_passwordView->hide();
    // The same method that put the password view up now takes the other branch, if the document no
    // longer reports itself locked.
    reloadData();
}

void PVViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a window brought back from the task
    // bar, and do not count as the screen appearing.
    if (event->spontaneous() || m_viewVisible)
        return;
    viewWillAppear();
    const std::weak_ptr<bool> alive = m_alive;
    OVDispatch::async([this, alive] {
        // The reader may have been hidden again before the posted call runs, and then it has not
        // appeared.
        if (!alive.expired() && m_viewVisible)
            viewDidAppear();
    });
}

void PVViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Mirrors showEvent: minimising the window is not leaving the screen, so nothing is saved or
    // dismissed for it.
    if (event->spontaneous() || !m_viewVisible)
        return;
    viewWillDisappear();
}

void PVViewController::viewWillAppear()
{
    // Page caching stands back while the screen is being built; viewDidAppear resumes it.
    PVPageView::cache()->pauseCachingForService(this);
    // Lets setPage pass a view lock until the end of this method.
    m_viewWillAppearAnimatedActive = true;
    // Must come before reloadData, which builds pages only for a visible screen.
    m_viewVisible = true;
    if (m_document) {
        // Another reader may have shown the same document while this one was covered, so it is
        // claimed again.
        m_document->setDisplayingPdfController(this);
        m_document->setDisplayingPage(m_page);
    }
    updateSettingsForRotation(interfaceOrientation());
    if (m_delegate)
        m_delegate->pdfViewControllerWillDisplayDocument(this, m_document.get());
    // The views get their sizes before reloadData lays pages out in them.
    viewWillLayoutSubviews();
    m_style->prepareNavigationBarForAppearance();
    reloadData();
    m_bars->updateToolbarAnimated(false);
    if (m_documentController->HUDViewMode() != PVHUDViewMode::Never)
        m_hud->setHUDVisible(true, true);
    m_viewWillAppearAnimatedActive = false;
}

void PVViewController::viewDidAppear()
{
    m_viewDidAppearCalled = true;
    // The keys turn the pages from the start.
    QWidget *keys = pagingScrollView();
    // pagingScrollView gives null in this mode and in page curl, so their own scroll views are
    // taken as the key target.
    if (auto *continuous = dynamic_cast<PVContinuousScrollViewController *>(m_contentController))
        keys = continuous->scrollView();
    if (auto *curl = dynamic_cast<PVPageViewController *>(m_contentController))
        keys = curl->scrollView();
    // If something inside the reader already holds the focus, such as a text field, it keeps it.
    if (keys && !(focusWidget() && isAncestorOf(focusWidget())))
        keys->setFocus(Qt::OtherFocusReason);
    if (m_delegate)
        m_delegate->pdfViewControllerDidDisplayDocument(this, m_document.get());
    PVPageView::cache()->resumeCachingForService(this);
}

PVAnnotationToolbar *PVViewController::visibleAnnotationToolbar() const
{
    // Direct children only, so a toolbar deeper in the tree is not taken for the reader's own.
    // isHidden tells whether the toolbar itself was hidden; isVisible would be false for all of
    // them once the reader is hidden, which is when viewWillDisappear asks.
    for (PVAnnotationToolbar *toolbar : findChildren<PVAnnotationToolbar *>(Qt::FindDirectChildrenOnly))
        if (!toolbar->isHidden())
            return toolbar;
    return nullptr;
}

// Tells being covered from being left: a covered reader is still listed by the nearest navigation
// controller above it, one that was popped is not. Without a navigation controller the answer is
// false, and the destructor does the saving.
bool PVViewController::isGoingAway() const
{
    OVNavigationController *navigation = nullptr;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if ((navigation = qobject_cast<OVNavigationController *>(ancestor)))
            break;
    }
    if (!navigation)
        return false;
    return !navigation->viewControllers().contains(const_cast<PVViewController *>(this));
}

void PVViewController::viewWillDisappear()
{
    m_viewDidAppearCalled = false;
    m_hud->restoreNavigationBarHiddenByHUD();
    // Read while the content controller and its zoom still exist; the next appearance restores it.
    m_restoreViewStatePending = viewState();
    m_style->restoreNavigationBarOnDisappearance();
    if (isGoingAway()) {
        // This flag lasts until the delegate has heard the matching did-dismiss call at the end.
        // m_dismissed stays set and tells the destructor that the saving is done.
        m_controllerIsBeingDismissed = true;
        m_dismissed = true;
        if (m_delegate)
            m_delegate->pdfViewControllerWillDismiss(this);
        // A drawing under way is kept: its strokes become annotations before the save, then the
        // bar goes with the reader.
        PVAnnotationToolbar *toolbar = visibleAnnotationToolbar();
        if (toolbar && PVAnnotationToolbar::isDrawingMode(toolbar->toolbarMode()))
            toolbar->finishDrawing(true);
        if (m_document) {
            PVDocumentController::saveChangedAnnotations(m_document);
            PVPageView::cache()->stopCachingDocument(m_document);
        }
        // Asked a second time because finishing the drawing may already have hidden the bar.
        if (toolbar && !toolbar->isHidden())
            toolbar->hideToolbar();
    }
    // The popover goes with the screen: left to the destructor it would hand its content back to
    // a reader already being taken apart.
    m_presentation->setPopoverController(nullptr);
    m_viewVisible = false;
    if (m_passwordView)
        m_passwordView->passwordField()->clearFocus();
    if (m_controllerIsBeingDismissed && m_delegate) {
        // Cleared before the call, so a delegate that causes another disappearance is not told
        // twice.
        m_controllerIsBeingDismissed = false;
        m_delegate->pdfViewControllerDidDismiss(this);
    }
}

// A failed save does not pass unnoticed: the document reports it (alertFailedSave), and the
// annotations stay dirty so the next save tries again.
void PVViewController::alertFailedSave()
{
    // Several failures in a row show one alert, not a stack of them.
    if (m_failedSaveAlert && m_failedSaveAlert->isVisible())
        return;
    m_failedSaveAlert = OVUIUtilities::showAlertWithTitle(
        OVLocalizedString(QStringLiteral("Annotations Not Saved")),
        OVLocalizedString(QStringLiteral("Your annotations could not be saved. They are kept and saved again later.")), std::function<void()>());
}

void PVViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    viewWillLayoutSubviews();
}

void PVViewController::viewWillLayoutSubviews()
{
    // The bars' widths follow the bar's.
    if (m_bars->leftToolbar())
        m_bars->updateToolbarAnimated(false);
    // Sized first, because contentRect and the HUD's size below are both taken from this view's
    // rectangle.
    m_view->setGeometry(rect());
    m_contentView->setGeometry(contentRect().toRect());
    // The HUD covers the whole view, including the strip that the top inset keeps free of pages.
    m_HUDView->setGeometry(m_view->rect());
    if (PVThumbnailViewController *grid = m_grid->gridView())
        grid->setGeometry(contentRect().toRect());
    m_hud->updatePositionViewPosition();
    if (m_passwordView)
        m_passwordView->move((m_contentView->width() - m_passwordView->width()) / 2,
                             (m_contentView->height() - m_passwordView->height()) / 2);
    if (m_pageTransitionController) {
        const bool landscape = isLandscape();
        // A rotation needs an earlier layout to compare with: a window going from 800 x 600 to 600
        // x 800 counts, while the first layout, a hidden reader or a rotation under way does not.
        // Those just take the new size.
        if (m_laidOutLandscape && *m_laidOutLandscape != landscape && m_viewVisible && !m_rotationActive) {
            rotateKeepingPage();
        } else {
            m_pageTransitionController->pagingScrollView()->setGeometry(boundsForPagingScrollView().toRect());
            m_pageTransitionController->viewWillLayoutSubviews();
        }
        // Stored after rotateKeepingPage, which still reads the old value as the orientation being
        // left.
        m_laidOutLandscape = landscape;
    } else if (m_contentController) {
        m_contentController->viewWillLayoutSubviews();
    }
}

void PVViewController::didReceiveMemoryWarning()
{
    m_annotationViewCache->didReceiveMemoryWarning();
    if (m_contentController)
        m_contentController->didReceiveMemoryWarning();
    // Pages on screen are kept, since removing them would blank the reader; their controller has
    // just been asked to free what it can.
    if (m_viewVisible)
        return;
    // Off screen the pages go; the next appearance builds them again.
    removeContentController();
}

void PVViewController::setClipToPageBoundaries(bool clip)
{
    if (m_clipToPageBoundaries == clip)
        return;
    m_clipToPageBoundaries = clip;
    // Only the page curl controller is told here; in the other modes the flag is just stored.
    if (auto *curl = dynamic_cast<PVPageViewController *>(m_contentController))
        curl->updateViewSize();
}

QWidget *PVViewController::masterViewController()
{
    return m_presentation->masterViewController();
}

bool PVViewController::setOverrideClassNames(const PVOverrideClassNames &names, OVError *error)
{
    if (names == m_overrideClassNames)
        return true;
    // The whole set is checked before any of it is stored, so a refused set leaves the old names
    // in force.
    if (!PVCheckOverrideClassNames(names, error))
        return false;
    m_overrideClassNames = names;
    return true;
}

bool PVViewController::outlineControllerDidTapAtElement(PVOutlineViewController *, const PVOutlineElementRef &element)
{
    // The popovers close only if the action was carried out; otherwise the outline stays open for
    // another choice.
    if (!element || !m_links->executePDFAction(element->action(), QRectF(), m_page))
        return false;
    m_presentation->dismissPopoverAnimated(true);
    PVBarButtonItem::dismissPopoverAnimated(true);
    return true;
}

quint64 PVViewController::currentPageForBookmarkViewController(PVBookmarkViewController *)
{
    return m_page;
}

void PVViewController::bookmarkViewControllerDidSelectBookmark(PVBookmarkViewController *, const PVBookmark &bookmark)
{
    m_presentation->dismissPopoverAnimated(true);
    PVBarButtonItem::dismissPopoverAnimated(true);
    setPage(bookmark.page(), false);
}

void PVViewController::annotationTableViewControllerDidSelectAnnotation(PVAnnotationTableViewController *, const PVAnnotationRef &annotation)
{
    if (!annotation)
        return;
    // In another view mode the page may not be on screen, so the reader returns to the document
    // before it turns to the page.
    setViewMode(PVViewMode::Document, false);
    setPage(annotation->absolutePage(), false);
    m_presentation->dismissPopoverAnimated(true);
    PVBarButtonItem::dismissPopoverAnimated(true);
    // Once the page is laid out, the mark is selected there and its menu shown over it.
    const QPointer<PVViewController> self(this);
    // Queued, so the selection runs after the page change above has returned. The page is looked
    // up again at that point, and if it has no view the selection is given up with a log line.
    QMetaObject::invokeMethod(this, [self, annotation] {
        if (!self)
            return;
        if (PVPageView *pageView = self->pageViewForPage(annotation->absolutePage())) {
            PVAnnotationMenu::setMenuAnnotation(pageView, annotation);
            PVAnnotationMenu::showMenuIfSelected(pageView, true);
        } else
            PVLogWarning(QStringLiteral("No page view for page %1 to select %2 on.").arg(annotation->absolutePage()).arg(annotation->description()));
    }, Qt::QueuedConnection);
}

// ---- View modes ----

void PVViewController::setViewMode(PVViewMode mode, bool animated)
{
    // While the password view is up there is nothing to show in another mode, so the switch is
    // ignored.
    if (mode == m_viewMode || (m_passwordView && m_passwordView->isVisible()))
        return;
    const QString viewModeKey = QStringLiteral("viewMode");
    if (animated) {
        // A switch still zooming ends with this one's start.
        closeViewModeAnimatedNotice();
        // Marks that a will-change was sent whose did-change is still owed, either at the end of
        // the zoom or at the end of this method.
        m_viewModeAnimatedNoticeOpen = true;
        Q_EMIT valueWillChange(QStringLiteral("viewModeAnimated"));
    }
    // Sent before the value changes, and its counterpart after the views have followed, so
    // listeners can read the old and the new state.
    Q_EMIT valueWillChange(viewModeKey);
    m_viewMode = mode;
    m_presentation->dismissPopoverAnimated(animated);
    PVBarButtonItem::dismissPopoverAnimated(animated);
    m_presentation->hidePageElementsAnimated(animated);
    updateViewModeAnimated(animated);
    Q_EMIT valueDidChange(viewModeKey);
    m_bars->updateToolbarAnimated(animated);
    Q_EMIT viewModeChanged(mode);
    // The screen's layout changed as a whole: a screen reader reads it anew.
    OVAccessibility::postLayoutChanged(m_view);
    // Without a zoom (not shown, nothing to fly) the animated change ends here.
    if (!m_grid->isViewModeAnimating())
        closeViewModeAnimatedNotice();
}

void PVViewController::closeViewModeAnimatedNotice()
{
    // Three places may close the notice: the end of the zoom, the start of the next animated
    // switch and setViewMode itself. The exchange lets the first one through, so each opening gets
    // one closing.
    if (!std::exchange(m_viewModeAnimatedNoticeOpen, false))
        return;
    Q_EMIT valueDidChange(QStringLiteral("viewModeAnimated"));
}

void PVViewController::updateViewModeAnimated(bool animated)
{
    m_grid->updateForViewModeAnimated(animated);
}

void PVViewController::updatePageViewForAnnotation(const PVAnnotationRef &annotation)
{
    // A missing annotation, or one on a page that is not on screen, leads to no view, and nothing
    // is done.
    if (PVPageView *view = annotation ? pageViewForPage(annotation->absolutePage()) : nullptr)
        view->updateView();
}

void PVViewController::removeAnnotationView(const PVAnnotationRef &annotation, bool animated)
{
    // Asks the visible page views in turn instead of looking one up by the annotation's page.
    for (PVPageView *view : visiblePageViews())
        view->removeAnnotation(annotation, animated);
}

void PVViewController::addAnnotationView(const PVAnnotationRef &annotation, bool animated)
{
    if (PVPageView *view = annotation ? pageViewForPage(annotation->absolutePage()) : nullptr)
        view->addAnnotation(annotation, animated);
}

QString PVViewController::description() const
{
    QStringList pages;
    for (quint64 page : visiblePageNumbers())
        pages.append(QString::number(page));
    return QStringLiteral("<%1: %2 page:%3 pageTransition:%4 viewMode:%5 visiblePageNumbers:%6 fitToWidthEnabled:%7>")
        .arg(QLatin1String(metaObject()->className()))
        .arg(quintptr(this), 0, 16)
        .arg(m_page)
        .arg(qint64(m_documentController->pageTransition()))
        .arg(qint64(m_viewMode))
        .arg(pages.join(QLatin1Char(',')))
        .arg(int(m_documentController->isFitToWidthEnabled()));
}

// ---- PDF actions and links ----

// A container may show the linked document itself (in a tab of its own); otherwise it replaces
// the shown one here and the container hears of it.
std::unique_ptr<PVViewController> PVViewController::createNewControllerForDocument(const std::shared_ptr<PVDocument> &document) const
{
    // The new reader is not visible yet, so reloads set off by the setters below build nothing. It
    // gets this reader's settings, but not its delegate, hooks, page or view state; those are for
    // the caller to set, who also owns it.
    auto made = std::make_unique<PVViewController>(document);
    made->documentController()->setPageTransition(m_documentController->pageTransition());
    // Replaces the mode that commonInit chose by device.
    made->documentController()->setPageMode(m_documentController->pageMode());
    made->documentController()->setScrollDirection(m_documentController->scrollDirection());
    made->documentController()->setPadding(m_documentController->padding());
    made->documentController()->setMargin(m_documentController->margin());
    made->hud()->setThumbnailBarMode(m_hud->thumbnailBarMode());
    made->hud()->setPageLabelEnabled(m_hud->isPageLabelEnabled());
    // No error is asked for, as these names passed the same check when this reader took them.
    made->setOverrideClassNames(m_overrideClassNames);
    made->documentController()->setRenderingMode(m_documentController->renderingMode());
    made->documentController()->setScrollOnTapPageEndAnimationEnabled(m_documentController->isScrollOnTapPageEndAnimationEnabled());
    made->documentController()->setScrollOnTapPageEndEnabled(m_documentController->isScrollOnTapPageEndEnabled());
    made->documentController()->setScrollOnTapPageEndMargin(m_documentController->scrollOnTapPageEndMargin());
    made->locks()->setTextSelectionEnabled(m_locks->isTextSelectionEnabled());
    made->documentController()->setImageSelectionEnabled(m_documentController->isImageSelectionEnabled());
    made->documentController()->setPasswordDialogEnabled(m_documentController->isPasswordDialogEnabled());
    made->documentController()->setLinkAction(m_documentController->linkAction());
    made->documentController()->setRenderAnimationEnabled(m_documentController->isRenderAnimationEnabled());
    made->bars()->setUseBorderedToolbarStyle(m_bars->useBorderedToolbarStyle());
    made->bars()->setMinLeftToolbarWidth(m_bars->minLeftToolbarWidth());
    made->bars()->setMinRightToolbarWidth(m_bars->minRightToolbarWidth());
    made->documentController()->setFitToWidthEnabled(m_documentController->isFitToWidthEnabled());
    made->documentController()->setZoomingSmallDocumentsEnabled(m_documentController->isZoomingSmallDocumentsEnabled());
    made->documentController()->setFixedVerticalPositionForFitToWidthEnabledMode(m_documentController->fixedVerticalPositionForFitToWidthEnabledMode());
    made->setClipToPageBoundaries(m_clipToPageBoundaries);
    made->documentController()->setMinimumZoomScale(m_documentController->minimumZoomScale());
    made->documentController()->setMaximumZoomScale(m_documentController->maximumZoomScale());
    made->documentController()->setPagePadding(m_documentController->pagePadding());
    made->documentController()->setShadowEnabled(m_documentController->isShadowEnabled());
    made->style()->setNavigationBarStyle(m_style->navigationBarStyle());
    made->style()->setTransparentHUD(m_style->isTransparentHUD());
    made->style()->setShouldHideNavigationBarWithHUD(m_style->shouldHideNavigationBarWithHUD());
    made->style()->setShouldHideStatusBarWithHUD(m_style->shouldHideStatusBarWithHUD());
    made->style()->setTintColor(m_style->tintColor());
    made->style()->setShouldTintAlertView(m_style->shouldTintAlertView());
    // An invalid colour means none was set, and the new reader then goes on following the theme.
    if (m_backgroundColor.isValid())
        made->setBackgroundColor(m_backgroundColor);
    made->documentController()->setAnnotationAnimationDuration(m_documentController->annotationAnimationDuration());
    made->documentController()->setCreateAnnotationMenuEnabled(m_documentController->isCreateAnnotationMenuEnabled());
    made->documentController()->setShowAnnotationMenuAfterCreation(m_documentController->showAnnotationMenuAfterCreation());
    return made;
}

bool PVViewController::handleExternalURL(const QUrl &url, const std::function<void()> &done)
{
    return m_links->handleExternalURL(url, done);
}
