/*
 * Holds what one screen puts into the bar and emits changed() when a setter brings a different
 * value, on which the bar showing it rebuilds. The item is a direct child object of its screen,
 * which is how it is found again and how it gets deleted. Actions are held by guarded pointers, so
 * a deleted one drops out of the getters without a signal.
 */
#include "ui/OVNavigationItem.h"

#include <QAction>
#include <QCoreApplication>
#include <QWidget>
#include <QWidgetAction>

OVNavigationItem::OVNavigationItem(QWidget *viewController) : QObject(viewController)
{
    setObjectName(QStringLiteral("navigationItem"));
}

OVNavigationItem *OVNavigationItem::navigationItemOf(QWidget *viewController)
{
    if (!viewController)
        return nullptr;
    if (OVNavigationItem *item = existingNavigationItemOf(viewController))
        return item;
    auto *item = new OVNavigationItem(viewController);
    QEvent created(createdEventType());
    // sendEvent() delivers at once, so a controller showing the screen follows the still empty
    // item before the caller sets anything on it.
    QCoreApplication::sendEvent(viewController, &created);
    return item;
}

QEvent::Type OVNavigationItem::createdEventType()
{
    // Each registration yields a new number; the static keeps sender and filter on the same one.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

OVNavigationItem *OVNavigationItem::existingNavigationItemOf(const QWidget *viewController)
{
    // A recursive search could return the item of a screen nested inside this one.
    return viewController ? viewController->findChild<OVNavigationItem *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QWidgetAction *OVNavigationItem::barButtonItemWithCustomView(QWidget *customView, QObject *parent)
{
    auto *item = new QWidgetAction(parent);
    if (customView) {
        item->setObjectName(customView->objectName());
        item->setDefaultWidget(customView);
    }
    return item;
}

void OVNavigationItem::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT changed();
}

QList<QAction *> OVNavigationItem::alive(const QList<QPointer<QAction>> &items)
{
    QList<QAction *> list;
    for (const QPointer<QAction> &item : items) {
        if (item)
            list.append(item.data());
    }
    return list;
}

QList<QAction *> OVNavigationItem::leftBarButtonItems() const
{
    return alive(m_leftItems);
}

void OVNavigationItem::setLeftBarButtonItems(const QList<QAction *> &items)
{
    // Compares with the living actions: after B of A and B was deleted, setting A alone emits
    // nothing.
    if (leftBarButtonItems() == items)
        return;
    m_leftItems = QList<QPointer<QAction>>(items.cbegin(), items.cend());
    Q_EMIT changed();
}

QList<QAction *> OVNavigationItem::rightBarButtonItems() const
{
    return alive(m_rightItems);
}

void OVNavigationItem::setRightBarButtonItems(const QList<QAction *> &items)
{
    if (rightBarButtonItems() == items)
        return;
    m_rightItems = QList<QPointer<QAction>>(items.cbegin(), items.cend());
    Q_EMIT changed();
}

void OVNavigationItem::setBarColors(const QColor &tintColor, const QColor &backgroundColor)
{
    if (m_barTintColor == tintColor && m_barBackgroundColor == backgroundColor)
        return;
    m_barTintColor = tintColor;
    m_barBackgroundColor = backgroundColor;
    Q_EMIT changed();
}

// Takes both together, so a screen that changes font and colour causes one rebuild.
void OVNavigationItem::setTitleTextAttributes(const std::optional<QFont> &font, const QColor &color)
{
    if (m_titleFont == font && m_titleColor == color)
        return;
    m_titleFont = font;
    m_titleColor = color;
    Q_EMIT changed();
}

void OVNavigationItem::setHidesBackButton(bool hides)
{
    if (m_hidesBackButton == hides)
        return;
    m_hidesBackButton = hides;
    Q_EMIT changed();
}
