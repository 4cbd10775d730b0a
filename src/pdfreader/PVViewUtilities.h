#pragma once

#include <QRect>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

// View helpers of the PDF framework's screens: searches in the widget tree, the animation
// helper and the edit-menu placement rule. GUI thread only.

// The first direct child of the class, else the first hit in each child's own tree, in order.
template <typename T>
T *PVFindSubviewOfClass(QWidget *view)
{
    if (!view)
        return nullptr;
    const auto children = view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (T *hit = qobject_cast<T *>(child))
            return hit;
    }
    for (QWidget *child : children) {
        if (T *hit = PVFindSubviewOfClass<T>(child))
            return hit;
    }
    return nullptr;
}

// Depth first: a child whose class name (or its direct superclass's) begins with the prefix.
QWidget *PVFindSubviewWithClassPrefix(QWidget *view, const QString &prefix);
// Whether the view or one of its parents is exactly of one of the classes (by class name).
bool PVViewIsInHierarchyOfClass(const QWidget *view, const QSet<QString> &classNames);

// Runs the change at once (durations of a millisecond or less) or as an animation step of the
// duration, then the completion with whether it finished.
void PVAnimateViewWithBlock(QWidget *view, double duration, const std::function<void()> &animation,
                            const std::function<void(bool finished)> &completion = {});

// Whether the popover already shows a screen of the class (itself or the first screen of its
// navigation stack), so that a second tap closes it instead of opening it again.
bool PVPopoverShowsControllerOfClass(const QWidget *popoverContent, const QString &className);

// The edit menu of a selection near the top of the reader sits under the bars: a target whose top
// lies strictly between 60 and 120 points of the reader's root view moves 60 up and grows 60.
QRect PVEditMenuTargetRect(const QRect &targetInReader);
