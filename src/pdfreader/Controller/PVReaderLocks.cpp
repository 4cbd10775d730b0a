// The reader screen's locks: the view lock, the rotation lock, the nesting lock of the drawing
// modes and the lock of the split screens around the reader.
#include "pdfreader/Controller/PVReaderLocks.h"

#include "pdf/PVDocumentController.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVPageScrollViewController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "ui/OVCustomSplitViewController.h"

namespace {

// The state a split screen's swipes had before a reader inside it locked them.
const char *const kPVSavedSwipesEnabled = "PVSavedSwipesEnabled";

} // namespace

PVReaderLocks::PVReaderLocks(PVViewController *reader) : QObject(reader), m_reader(reader)
{
}

PVReaderLocks::~PVReaderLocks()
{
    if (m_rotationLockEnabled)
        PVUnlockRotation();
}

void PVReaderLocks::setRotationLockEnabled(bool on)
{
    if (on) {
        if (!m_rotationLockEnabled) {
            m_lockedLandscape = m_reader->interfaceOrientation() == PVViewController::kInterfaceOrientationLandscape;
            PVLockRotation();
        }
        m_rotationLockEnabled = true;
        return;
    }
    if (m_rotationLockEnabled)
        PVUnlockRotation();
    m_rotationLockEnabled = false;
    // The window may have turned meanwhile: lay out for what it is now.
    Q_EMIT rotationLockReleased();
}

void PVReaderLocks::setViewLockEnabled(bool on)
{
    if (m_viewLockEnabled == on)
        return;
    m_viewLockEnabled = on;
    PVPagingScrollView *paging = m_reader->pagingScrollView();
    if (on && paging)
        m_viewLockPagingScrollViewScrollEnabled = paging->isScrollEnabled();
    for (PVPageView *view : m_reader->visiblePageViews()) {
        if (PVScrollView *scrollView = view->scrollView()) {
            scrollView->setZoomingEnabled(!on || m_reader->documentController()->twoFingerZoomDuringDrawingEnabled());
            scrollView->setScrollEnabled(!on);
        }
    }
    if (paging)
        paging->setScrollEnabled(on ? false : m_viewLockPagingScrollViewScrollEnabled);
}

void PVReaderLocks::lockController()
{
    if (m_lockCount++ > 0)
        return;
    m_savedViewLock = m_viewLockEnabled;
    m_savedRotationLock = m_rotationLockEnabled;
    m_savedTextSelection = m_textSelectionEnabled;
    setViewLockEnabled(true);
    setRotationLockEnabled(true);
    m_textSelectionEnabled = false;
    lockPanGestureOfParentSplitViewEnabled(true);
}

void PVReaderLocks::unlockController()
{
    if (m_lockCount == 0) {
        PVLogWarning(QStringLiteral("Ignoring unbalanced call to unlockController."));
        return;
    }
    if (--m_lockCount > 0)
        return;
    setRotationLockEnabled(m_savedRotationLock);
    setViewLockEnabled(m_savedViewLock);
    m_textSelectionEnabled = m_savedTextSelection;
    lockPanGestureOfParentSplitViewEnabled(false);
}

bool PVReaderLocks::lockPanGestureOfParentSplitViewEnabled(bool lock)
{
    bool found = false;
    for (QWidget *ancestor = m_reader->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *split = qobject_cast<OVCustomSplitViewController *>(ancestor);
        if (!split)
            continue;
        const QVariant saved = split->property(kPVSavedSwipesEnabled);
        if (lock) {
            // Locked already (by another reader inside it): its first state stays saved.
            if (!saved.isValid())
                split->setProperty(kPVSavedSwipesEnabled, split->swipeGesturesEnabled());
            split->setSwipeGesturesEnabled(false);
        } else {
            // The saved state is dropped, so that the next lock takes the swipes away again.
            split->setSwipeGesturesEnabled(saved.isValid() ? saved.toBool() : split->swipeGesturesEnabled());
            split->setProperty(kPVSavedSwipesEnabled, QVariant());
        }
        found = true;
    }
    return found;
}

void PVReaderLocks::panPagesWithTwoFingers(Qt::GestureState state, const QPointF &delta)
{
    PVPagingScrollView *paging = m_reader->pagingScrollView();
    if (!m_reader->documentController()->isTwoFingerScrollModeEnabled() || !paging)
        return;
    // The lock keeps the pages still for one finger; two move them for the length of the pan.
    const bool enabled = paging->isScrollEnabled();
    paging->setScrollEnabled(true);
    if (state == Qt::GestureStarted)
        paging->beginDrag();
    else if (state == Qt::GestureUpdated)
        paging->dragBy(-delta);
    else
        paging->endDrag(QPointF());
    paging->setScrollEnabled(enabled);
}
