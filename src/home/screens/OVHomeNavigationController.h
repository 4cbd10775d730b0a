#pragma once

#include "core/OVDeviceIdiom.h"
#include "ui/OVNavigationController.h"

class QResizeEvent;

// The size classes a screen lays itself out for: regular where there is room, compact where
// there is not. A tab on a tablet may be much narrower than the device (a split window), so
// the home tab takes them from its own size, not from the device.
enum class OVUserInterfaceSizeClass { Compact = 1, Regular = 2 };

struct OVTraitCollection
{
    OVUserInterfaceIdiom userInterfaceIdiom = OVUserInterfaceIdiom::Pad;
    OVUserInterfaceSizeClass horizontalSizeClass = OVUserInterfaceSizeClass::Regular;
    OVUserInterfaceSizeClass verticalSizeClass = OVUserInterfaceSizeClass::Regular;

    bool isRegularRegular() const
    {
        return horizontalSizeClass == OVUserInterfaceSizeClass::Regular && verticalSizeClass == OVUserInterfaceSizeClass::Regular;
    }
    bool operator==(const OVTraitCollection &other) const = default;
};

// The navigation controller of the home tab. Every layout pass gives the home screen size
// classes that follow the tab's real width and orientation: a tablet tab wider than
// minimumWidthThreshold (400 points) is regular in width and regular in height in portrait,
// compact in landscape; a narrower tab, and a phone, is compact in width and regular in height.
// So the home layout tells a narrow column, a wide portrait and a wide landscape apart.
// Main thread only.
class OVHomeNavigationController : public OVNavigationController
{
    Q_OBJECT
public:
    explicit OVHomeNavigationController(QWidget *rootViewController, QWidget *parent = nullptr);

    double minimumWidthThreshold() const { return m_minimumWidthThreshold; }
    bool isUpdatingTraits() const { return m_isUpdatingTraits; }

    // The traits a tab of this size gets, for the given idiom.
    static OVTraitCollection traitsForSize(OVUserInterfaceIdiom idiom, double width, double height,
                                           double minimumWidthThreshold = 400);
    // The traits written by the last layout pass.
    OVTraitCollection overrideTraitCollectionForChildViewController() const { return m_traits; }
    void updateTraitOverrides();

Q_SIGNALS:
    // The overrides changed: the child lays itself out again.
    void traitCollectionDidChange();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    double m_minimumWidthThreshold = 400;
    bool m_isUpdatingTraits = false;
    OVTraitCollection m_traits;
};
