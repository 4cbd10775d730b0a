#include "pdfreader/PVBarButtonItem.h"

#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/PVActionSheet.h"
#include "ui/OVNavigationController.h"
#include "ui/OVPopoverContentViewController.h"

#include <QWidget>

namespace {

// The item whose screen is open, and the guard that keeps the class-wide dismissal from
// running into itself. Main-thread state.
QPointer<PVBarButtonItem> gBarItemCurrentPresenter;
bool gBarItemDismissing = false;

}

PVBarButtonItem::PVBarButtonItem(PVViewController *pdfController, QObject *parent)
    : QAction(parent)
    , m_pdfController(pdfController)
{
    connect(this, &QAction::triggered, this, [this] { action(barButtonWidget()); });
}

PVBarButtonItem::~PVBarButtonItem()
{
    if (gBarItemCurrentPresenter == this)
        gBarItemCurrentPresenter = nullptr;
}

PVBarButtonItem *PVBarButtonItem::currentPresenter()
{
    return gBarItemCurrentPresenter;
}

QWidget *PVBarButtonItem::presentAnimated(bool animated, QWidget *sender)
{
    Q_UNUSED(animated);
    Q_UNUSED(sender);
    return nullptr;
}

void PVBarButtonItem::dismissAnimated(bool animated)
{
    if (!m_dismissingSheet)
        dismissModalOrPopoverAnimated(animated);
}

void PVBarButtonItem::didDismiss()
{
    m_dismissingSheet = false;
    m_actionSheet = nullptr;
    if (PVBarButtonItem *current = gBarItemCurrentPresenter) {
        current->m_senderBarButton = nullptr;
        if (PVViewController *reader = current->pdfController(); reader && reader->popoverController())
            reader->setPopoverController(nullptr);
    }
    gBarItemCurrentPresenter = nullptr;
}

void PVBarButtonItem::updateBarButtonItem()
{
    const PVViewController *reader = pdfController();
    setEnabled(reader && reader->document() && reader->document()->isValid());
    setIcon(image());
}

void PVBarButtonItem::handleAction(QWidget *sender, bool isLongPress)
{
    PVViewController *reader = pdfController();
    if (!reader) {
        PVLogError(QStringLiteral("PDF controller is not set!"));
        return;
    }
    m_longPressActionActive = isLongPress;
    PVBarButtonItem *current = gBarItemCurrentPresenter;
    // The same item (or another of its kind in a second bar) tapped while its screen is open.
    const bool tappedAgain = current
        && (current == this || (current->metaObject() == metaObject() && metaObject() != &PVBarButtonItem::staticMetaObject));
    dismissPopoverAnimated(tappedAgain);
    reader->hidePageElementsAnimated(true);
    reader->dismissPopoverAnimated(true);
    if (!tappedAgain && (isLongPress || isAvailable())) {
        reader->setPopoverController(nullptr);
        QWidget *presented = presentAnimated(true, sender);
        setPresentedObject(presented, sender);
    }
    m_longPressActionActive = false;
}

void PVBarButtonItem::setPresentedObject(QWidget *presented, QWidget *sender)
{
    if (!presented) {
        gBarItemCurrentPresenter = nullptr;
        return;
    }
    gBarItemCurrentPresenter = this;
    m_senderBarButton = sender;
    if (auto *sheet = qobject_cast<PVActionSheet *>(presented)) {
        m_dismissingSheet = false;
        // The sheet runs this once as it goes, before the chosen button's block: the record is
        // clear by then, and the block may present anew.
        QPointer<PVBarButtonItem> self(this);
        sheet->wrapDestroyBlock([self] {
            if (!self)
                return;
            self->m_dismissingSheet = true;
            if (gBarItemCurrentPresenter == self)
                dismissPopoverAnimated(true);
        });
    } else if (auto *popover = qobject_cast<PVPopoverController *>(presented)) {
        // The bar stays usable while the popover is open: its buttons switch or close it.
        if (PVViewController *reader = pdfController())
            if (auto *navigation = OVNavigationController::navigationControllerOf(reader); navigation && navigation->navigationBar())
                popover->addPassthroughView(navigation->navigationBar());
        // Closed from outside the item (an outside press, its own Done): the record goes too.
        QPointer<PVBarButtonItem> self(this);
        connect(popover, &PVPopoverController::didDismiss, this, [self] {
            if (self && gBarItemCurrentPresenter == self && !gBarItemDismissing)
                self->didDismiss();
        });
    } else {
        QPointer<PVBarButtonItem> self(this);
        connect(presented, &QObject::destroyed, this, [self] {
            if (self && gBarItemCurrentPresenter == self && !gBarItemDismissing)
                self->didDismiss();
        });
    }
}

QWidget *PVBarButtonItem::presentModalOrInPopover(OVPopoverContentViewController *controller, QWidget *sender)
{
    PVViewController *reader = pdfController();
    return reader ? reader->presentViewControllerModalOrPopover(controller, true, true, true, sender, {}) : nullptr;
}

void PVBarButtonItem::dismissModalOrPopoverAnimated(bool animated)
{
    if (PVViewController *reader = pdfController())
        reader->dismissPopoverAnimated(animated);
}

void PVBarButtonItem::dismissPopoverAnimated(bool animated)
{
    if (gBarItemDismissing)
        return;
    PVBarButtonItem *current = gBarItemCurrentPresenter;
    if (!current)
        return;
    gBarItemDismissing = true;
    current->dismissAnimated(animated);
    current->didDismiss();
    gBarItemDismissing = false;
}

bool PVBarButtonItem::isAvailable(const QAction *item)
{
    if (const auto *barItem = qobject_cast<const PVBarButtonItem *>(item))
        return barItem->isAvailable();
    return true;
}

void PVBarButtonItem::updateAppearance()
{
    setIcon(image());
    setText(actionName());
    setToolTip(actionName());
}

QWidget *PVBarButtonItem::barButtonWidget() const
{
    // The button that shows the item in the reader's navigation bar (its own or in one of its tool
    // bars), else any visible widget showing it.
    if (PVViewController *reader = pdfController())
        if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(reader))
            if (QWidget *button = navigation->widgetForBarButtonItem(this); button && button->isVisible())
                return button;
    for (QObject *object : associatedObjects())
        if (auto *widget = qobject_cast<QWidget *>(object); widget && widget->isVisible())
            return widget;
    return nullptr;
}
