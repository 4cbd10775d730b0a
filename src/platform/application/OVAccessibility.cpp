#include "platform/application/OVAccessibility.h"

namespace {

std::function<void(QObject *, QAccessible::Event)> &ovAccessibilityObserver()
{
    static std::function<void(QObject *, QAccessible::Event)> observer;
    return observer;
}

}

void OVAccessibility::postLayoutChanged(QObject *object)
{
    if (!object)
        return;
    // Qt has no event of its own for a whole layout: a reorder of the object's children is read
    // by the accessibility bridge as their change.
    if (const auto &observer = ovAccessibilityObserver())
        observer(object, QAccessible::ObjectReorder);
    QAccessibleEvent event(object, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

void OVAccessibility::setNoticeObserver(std::function<void(QObject *, QAccessible::Event)> observer)
{
    ovAccessibilityObserver() = std::move(observer);
}
