/*
 * Helpers that search widget trees by class name, run a change with a delayed completion, look
 * into a popover's content and adjust an edit menu's rectangle. Class names come from Qt's
 * meta-objects, so a widget class without Q_OBJECT goes by its nearest base that has it.
 */
#include "pdfreader/PVViewUtilities.h"

#include "pdf/PVGlobals.h"
#include "platform/foundation/OVMainThread.h"

#include <QMetaObject>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Looks at the class and its direct superclass, no further up.
bool pvViewClassHasPrefix(const QWidget *widget, const QString &prefix)
{
    const QMetaObject *meta = widget->metaObject();
    if (QString::fromLatin1(meta->className()).startsWith(prefix))
        return true;
    return meta->superClass() && QString::fromLatin1(meta->superClass()->className()).startsWith(prefix);
}

} // namespace

// Searches depth first: a child is tested before its descendants, and its whole subtree before the
// next sibling. The starting view itself is not tested.
QWidget *PVFindSubviewWithClassPrefix(QWidget *view, const QString &prefix)
{
    if (!view || prefix.isEmpty())
        return nullptr;
    for (QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (pvViewClassHasPrefix(child, prefix))
            return child;
        if (QWidget *hit = PVFindSubviewWithClassPrefix(child, prefix))
            return hit;
    }
    return nullptr;
}

// The walk starts with the view itself and compares exact names, so a subclass of a listed class
// does not match.
bool PVViewIsInHierarchyOfClass(const QWidget *view, const QSet<QString> &classNames)
{
    for (const QWidget *current = view; current; current = current->parentWidget()) {
        if (classNames.contains(QString::fromLatin1(current->metaObject()->className())))
            return true;
    }
    return false;
}

void PVAnimateViewWithBlock(QWidget *view, double duration, const std::function<void()> &animation,
                            const std::function<void(bool)> &completion)
{
    OV_ASSERT_MAIN_THREAD();
    PVAssert(view != nullptr, QStringLiteral("view != nil"));
    PVAssert(bool(animation), QStringLiteral("actionBlock != nil"));
    // The float constant widens to slightly more than 0.001, so a duration of exactly 0.001 also
    // completes at once.
    if (duration <= double(0.001f)) {
        animation();
        if (completion)
            completion(true);
        return;
    }
    // Widgets have no implicit animations: the change is made at the start of the animation's time
    // and the completion follows once the duration has passed, as long as the view lives.
    animation();
    QTimer::singleShot(int(duration * 1000), view, [completion] {
        if (completion)
            completion(true);
    });
}

bool PVPopoverShowsControllerOfClass(const QWidget *popoverContent, const QString &className)
{
    if (!popoverContent || !popoverContent->isVisible())
        return false;
    const QWidget *shown = popoverContent;
    if (const auto *stack = qobject_cast<const QStackedWidget *>(popoverContent); stack && stack->count() > 0)
        shown = stack->widget(0);
    for (const QMetaObject *meta = shown->metaObject(); meta; meta = meta->superClass()) {
        if (QString::fromLatin1(meta->className()) == className)
            return true;
    }
    return false;
}

// Only the top edge moves: a target at y 100 and 20 high becomes y 40 and 80 high, its bottom
// unchanged. Targets at exactly 60 or 120 are returned as they are.
QRect PVEditMenuTargetRect(const QRect &target)
{
    if (target.y() > 60 && target.y() < 120)
        return target.adjusted(0, -60, 0, 0);
    return target;
}
