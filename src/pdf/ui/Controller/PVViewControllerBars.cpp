// The items a container of the reader places beside the reader's own.
#include "pdf/ui/Controller/PVViewController.h"

#include "pdf/ui/Controller/PVReaderBars.h"
#include "pdf/ui/Controller/PVSearchViewController.h"
#include "pdf/ui/PVBarButtonItem.h"
#include "pdf/ui/PVBarButtonItems.h"
#include "pdf/ui/Views/PVPageView.h"
#include "pdf/ui/Views/PVTextSelectionView.h"
#include "platform/foundation/OVDispatch.h"
#include "ui/OVNavigationController.h"

// Hands bar item requests straight to m_bars, which both the getters and the setters go through.
// Nothing is copied or checked on the way, so an answer is whatever m_bars gives at that moment,
// and m_bars must exist before the first call.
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
    m_bars->setLeftBarButtonItems(items);
}

void PVViewController::setRightBarButtonItems(const QList<QAction *> &items)
{
    m_bars->setRightBarButtonItems(items);
}
