#pragma once

#include "ui/OVMenuItem.h"

// The entry of a view-mode menu that stands for one document view mode; titleForViewMode gives
// every mode its title (also used by the documentation title bar and the filter popover).
class OVViewsMenuItem : public OVMenuItem
{
public:
    OVViewsMenuItem() = default;

    // The user's-language title of a view mode; the operator's own titles replace those of the
    // three confirmation modes when it configured any. "Unknown" for a mode the app lacks.
    static QString titleForViewMode(unsigned viewMode);

    unsigned viewMode() const { return m_viewMode; }
    void setViewMode(unsigned viewMode) { m_viewMode = viewMode; }

private:
    unsigned m_viewMode = 0;
};
