/*
 * Keeps a pane's navigation stack coloured by the current theme and hands the split view on to the
 * root screen. Colours are applied on each show event and on each theme notification while the
 * observer is registered. The delegate is a raw pointer, with a QPointer beside it to tell when it
 * has gone.
 */
#include "ui/OVCustomSplitViewNavigationController.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVCustomSplitViewControllerProtocol.h"
#include "ui/OVThemeManager.h"

OVCustomSplitViewNavigationController::OVCustomSplitViewNavigationController(QWidget *rootViewController, QWidget *parent)
    : OVNavigationController(rootViewController, parent)
{
    setExtendedLayoutIncludesOpaqueBars(true);
    // The callback holds a QPointer, so a call that comes after the object is gone does nothing.
    QPointer<OVCustomSplitViewNavigationController> self(this);
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [self](const OVNotification &) {
            if (self)
                self->updateColorScheme();
        });
}

OVCustomSplitViewNavigationController::~OVCustomSplitViewNavigationController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

OVCustomSplitViewControllerProtocol *OVCustomSplitViewNavigationController::splitViewControllerDelegate() const
{
    if (m_splitViewIsObject && !m_splitViewObject)
        return nullptr;
    return m_splitViewControllerDelegate;
}

void OVCustomSplitViewNavigationController::setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate)
{
    m_splitViewControllerDelegate = delegate;
    m_splitViewObject = dynamic_cast<QObject *>(delegate);
    // An empty QPointer alone would be ambiguous: a delegate that was never a QObject is still
    // returned, while one that was and has been destroyed must read as null.
    m_splitViewIsObject = m_splitViewObject != nullptr;
    QWidget *root = rootViewController();
    // A root that implements both protocols is told once, through this first branch.
    if (auto *contents = dynamic_cast<OVCustomContentsViewControllerProtocol *>(root))
        contents->setSplitViewControllerDelegate(delegate);
    else if (auto *details = dynamic_cast<OVCustomDetailsViewControllerProtocol *>(root))
        details->setSplitViewControllerDelegate(delegate);
}

void OVCustomSplitViewNavigationController::updateColorScheme()
{
    applyTheme();
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeNavigationBar(navigationBar());
}

void OVCustomSplitViewNavigationController::showEvent(QShowEvent *event)
{
    updateColorScheme();
    OVNavigationController::showEvent(event);
}
