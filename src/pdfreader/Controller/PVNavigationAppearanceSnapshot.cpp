#include "pdfreader/Controller/PVNavigationAppearanceSnapshot.h"

#include "pdfreader/Views/PVFadeTransition.h"
#include "ui/OVNavigationController.h"

#include <QWidget>

PVNavigationAppearanceSnapshot::PVNavigationAppearanceSnapshot(const OVNavigationController *navigation)
{
    if (!navigation)
        return;
    m_navBarHidden = navigation->isNavigationBarHidden();
    m_navBarStyle = navigation->barStyle();
    m_navBarTranslucent = navigation->isTranslucent();
    m_navBarTintColor = navigation->barTintColorSet();
    m_navBarBackgroundColor = navigation->barBackgroundColorSet();
}

bool PVNavigationAppearanceSnapshot::shouldAnimateAgainstNavigationController(const OVNavigationController *navigation) const
{
    if (!navigation)
        return false;
    if (navigation->barStyle() != m_navBarStyle)
        return true;
    return navigation->isTranslucent() != m_navBarTranslucent;
}

void PVNavigationAppearanceSnapshot::restoreForNavigationController(OVNavigationController *navigation, bool animated) const
{
    if (!navigation)
        return;
    // Whether the bar shows is left to the stack's owner: it may hide or show the bar for the
    // screen that comes back before the reader hears it has gone.
    if (animated)
        PVFadeTransition::addToWidget(navigation->navigationBar());
    navigation->setBarStyle(m_navBarStyle);
    navigation->setTranslucent(m_navBarTranslucent);
    navigation->setBarColors(m_navBarTintColor, m_navBarBackgroundColor);
}
