// The items a container of the reader places beside the reader's own.
#include "pdfreader/Controller/PVViewController.h"

#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVSearchViewController.h"
#include "pdfreader/PVBarButtonItem.h"
#include "pdfreader/PVBarButtonItems.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVTextSelectionView.h"
#include "platform/foundation/OVDispatch.h"
#include "ui/OVNavigationController.h"

// Passes each bar item call straight to m_bars and keeps no list of its own, so m_bars must exist
// before any of these methods runs.
PVAnnotationBarButtonItem *PVViewController::annotationButtonItem()
{
    return m_bars->annotationButtonItem();
}

QList<QAction *> PVViewController::rightBarButtonItems() const
{
    return m_bars->rightBarButtonItems();
}

void PVViewController::setLeftBarButtonItems(const QList<QAction *> &items)
{
    // The list goes on as given: empty lists and null or repeated items are not filtered at this
    // level.
    m_bars->setLeftBarButtonItems(items);
}

void PVViewController::setRightBarButtonItems(const QList<QAction *> &items)
{
    m_bars->setRightBarButtonItems(items);
}
