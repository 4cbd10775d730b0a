/*
 * Each constructor connects the inherited triggered signal to action(), which hands the item to
 * its delegate; action() is virtual, so a subclass can override it and needs no connection of its
 * own.
 */
#include "ui/OVBarButtonItem.h"

#include "ui/OVBarButtonItemDelegate.h"

OVBarButtonItem::OVBarButtonItem(const QString &title, QObject *parent)
    : QAction(title, parent)
{
    connect(this, &QAction::triggered, this, &OVBarButtonItem::action);
}

OVBarButtonItem::OVBarButtonItem(const QIcon &image, const QString &title, QObject *parent)
    : QAction(image, title, parent)
{
    connect(this, &QAction::triggered, this, &OVBarButtonItem::action);
}

OVBarButtonItem::OVBarButtonItem(const OVBarButtonDescriptor &descriptor, QObject *parent)
    : QAction(descriptor.image, descriptor.title, parent)
{
    connect(this, &QAction::triggered, this, &OVBarButtonItem::action);
}

void OVBarButtonItem::action()
{
    // The delegate is not owned, so it must outlive the item or be reset to null, which makes a
    // trigger do nothing.
    if (m_delegate)
        m_delegate->performAction(this);
}
