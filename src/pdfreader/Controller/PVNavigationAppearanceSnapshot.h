#pragma once

#include <QColor>

class OVNavigationController;

// The look of a navigation bar the reader restyles, taken when the reader first comes on screen
// and put back when it leaves the stack (or a screen is pushed over it): the bar's style,
// translucency and the colours set on it (invalid ones: the theme's). Whether the bar was hidden
// is recorded too, but not put back: that stays with the stack's owner.
class PVNavigationAppearanceSnapshot
{
public:
    explicit PVNavigationAppearanceSnapshot(const OVNavigationController *navigation);

    bool navBarHidden() const { return m_navBarHidden; }
    int navBarStyle() const { return m_navBarStyle; }
    bool navBarTranslucent() const { return m_navBarTranslucent; }
    QColor navBarTintColor() const { return m_navBarTintColor; }
    QColor navBarBackgroundColor() const { return m_navBarBackgroundColor; }

    // Whether the bar's style or, with the same style, its translucency differs from the one kept.
    bool shouldAnimateAgainstNavigationController(const OVNavigationController *navigation) const;
    // Puts the look back; animated, the bar's old picture fades out over it (0.25 s) while the
    // kept look shows through.
    void restoreForNavigationController(OVNavigationController *navigation, bool animated) const;

private:
    bool m_navBarHidden = false;
    int m_navBarStyle = 0;
    bool m_navBarTranslucent = true;
    QColor m_navBarTintColor;
    QColor m_navBarBackgroundColor;
};
