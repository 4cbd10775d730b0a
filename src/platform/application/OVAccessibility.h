#pragma once

#include <QAccessible>
#include <QObject>

#include <functional>

// Tells screen readers that something on screen changed as a whole (the platform's "layout
// changed"): the object's accessible tree is read anew. Tests can listen, also where no screen
// reader runs. Main thread only.
namespace OVAccessibility {

void postLayoutChanged(QObject *object);
// Tests: every notice posted goes to the observer as well (null removes it).
void setNoticeObserver(std::function<void(QObject *object, QAccessible::Event event)> observer);

}
