// The reader screen's lock of the split screens around it.

#include "pdf/ui/Controller/PVViewController.h"

#include "pdf/ui/Controller/PVPageScrollViewController.h"
#include "ui/OVCustomSplitViewController.h"

namespace {

// The state a split screen's swipes had before a reader inside it locked them.
const char *const kPVSavedSwipesEnabled = "PVSavedSwipesEnabled";

} // namespace

bool PVViewController::lockPanGestureOfParentSplitViewEnabled(bool lock)
{
    bool found = false;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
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

void PVViewController::panPagesWithTwoFingers(Qt::GestureState state, const QPointF &delta)
{
    PVPagingScrollView *paging = pagingScrollView();
    if (!m_documentController->isTwoFingerScrollModeEnabled() || !paging)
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
