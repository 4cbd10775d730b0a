/*
 * Works out the home tab's size classes from its own size and signals when they change. A resize
 * leads to updateTraitOverrides(), which recalculates, stores and compares.
 */
#include "home/screens/OVHomeNavigationController.h"

#include "platform/foundation/OVMainThread.h"

#include <QResizeEvent>

OVHomeNavigationController::OVHomeNavigationController(QWidget *rootViewController, QWidget *parent)
    : OVNavigationController(rootViewController, parent)
{
    OV_ASSERT_MAIN_THREAD();
    // The starting traits are set without a signal; later changes are measured against them.
    m_traits = traitsForSize(OVCurrentUserInterfaceIdiom(), width(), height(), m_minimumWidthThreshold);
}

OVTraitCollection OVHomeNavigationController::traitsForSize(OVUserInterfaceIdiom idiom, double width, double height,
                                                            double minimumWidthThreshold)
{
    OVTraitCollection traits;
    traits.userInterfaceIdiom = idiom;
    // The threshold itself is still narrow: at 400 a tablet tab is compact in width, at 401
    // regular.
    if (idiom == OVUserInterfaceIdiom::Pad && width > minimumWidthThreshold) {
        traits.horizontalSizeClass = OVUserInterfaceSizeClass::Regular;
        // A tab of 820 by 1180 is regular both ways, one of 1180 by 820 compact in height. A
        // square counts as landscape.
        traits.verticalSizeClass = width < height ? OVUserInterfaceSizeClass::Regular : OVUserInterfaceSizeClass::Compact;
    } else {
        traits.horizontalSizeClass = OVUserInterfaceSizeClass::Compact;
        traits.verticalSizeClass = OVUserInterfaceSizeClass::Regular;
    }
    return traits;
}

void OVHomeNavigationController::updateTraitOverrides()
{
    if (m_isUpdatingTraits)
        return;
    m_isUpdatingTraits = true;
    const OVTraitCollection traits = traitsForSize(OVCurrentUserInterfaceIdiom(), width(), height(), m_minimumWidthThreshold);
    const bool changed = !(traits == m_traits);
    // Stored before the signal goes out, so a receiver that asks for the traits gets the new ones.
    m_traits = traits;
    m_isUpdatingTraits = false;
    if (changed)
        Q_EMIT traitCollectionDidChange();
}

void OVHomeNavigationController::resizeEvent(QResizeEvent *event)
{
    OVNavigationController::resizeEvent(event);
    updateTraitOverrides();
}
