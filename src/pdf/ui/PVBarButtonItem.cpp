/*
 * Turns a trigger of the action into a call of the virtual presentAnimated(), passing the first
 * visible widget that shows the action, or null when none is visible.
 */
#include "pdf/ui/PVBarButtonItem.h"

#include <QWidget>

PVBarButtonItem::PVBarButtonItem(PVViewController *pdfController, QObject *parent)
    : QAction(parent)
    , m_pdfController(pdfController)
{
    connect(this, &QAction::triggered, this, [this] {
        QWidget *sender = nullptr;
        const QList<QObject *> shown = associatedObjects();
        for (QObject *object : shown)
            if (auto *widget = qobject_cast<QWidget *>(object); widget && widget->isVisible()) {
                sender = widget;
                break;
            }
        presentAnimated(true, sender);
    });
}

PVBarButtonItem::~PVBarButtonItem() = default;

QWidget *PVBarButtonItem::presentAnimated(bool animated, QWidget *sender)
{
    Q_UNUSED(animated);
    Q_UNUSED(sender);
    return nullptr;
}

bool PVBarButtonItem::isAvailable(const QAction *item)
{
    (void)item;
    return true;
}

// Called from the base constructor, this would reach the base image() and actionName(), as a
// subclass's overrides are not in force yet.
void PVBarButtonItem::updateAppearance()
{
    setIcon(image());
    setText(actionName());
    setToolTip(actionName());
}
