/*
 * Each setter stores its value and emits a signal for the views that show the item, while two
 * static functions attach an item to a screen through a dynamic property.
 */
#include "shell/OVTabBarItem.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {
const char *const tabBarItemProperty = "ovTabBarItem";
}

OVTabBarItem::OVTabBarItem(const QString &title, const QIcon &image, qint64 tag, QObject *parent)
    : QObject(parent), m_title(title), m_image(image), m_tag(tag)
{
}

void OVTabBarItem::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT appearanceChanged();
}

void OVTabBarItem::setImage(const QIcon &image)
{
    // QIcon has no equality operator, so each call counts as a change.
    m_image = image;
    Q_EMIT appearanceChanged();
}

void OVTabBarItem::setBadgeValue(const QString &badgeValue)
{
    // QString treats null and "" as equal, so the null check is needed: going from null to "" must
    // still be signalled.
    if (badgeValue == m_badgeValue && badgeValue.isNull() == m_badgeValue.isNull())
        return;
    m_badgeValue = badgeValue;
    Q_EMIT badgeValueChanged(m_badgeValue);
}

void OVTabBarItem::setBadgeColor(const QColor &color)
{
    if (color == m_badgeColor)
        return;
    m_badgeColor = color;
    Q_EMIT appearanceChanged();
}

OVTabBarItem *OVTabBarItem::tabBarItemOf(const QWidget *viewController)
{
    if (!viewController)
        return nullptr;
    const QVariant value = viewController->property(tabBarItemProperty);
    // A property never set, or an item deleted since, reads as a null QPointer, so the caller gets
    // nullptr.
    return value.value<QPointer<OVTabBarItem>>().data();
}

void OVTabBarItem::setTabBarItemOf(QWidget *viewController, OVTabBarItem *item)
{
    if (!viewController)
        return;
    viewController->setProperty(tabBarItemProperty, QVariant::fromValue(QPointer<OVTabBarItem>(item)));
}
