#pragma once

#include <QColor>

// A screen the reader presents that takes the reader's look: the reader hands it its tint, bar
// style and translucency, and tells it whether it shows in a popover card. Every setter is
// optional; a screen overrides those it has a use for.
class PVStyleable
{
public:
    virtual ~PVStyleable() = default;

    virtual void setTintColor(const QColor &color) { Q_UNUSED(color); }
    virtual void setBarTintColor(const QColor &color) { Q_UNUSED(color); }
    // 0 the default bar, 1 black.
    virtual void setBarStyle(qint64 style) { Q_UNUSED(style); }
    virtual void setBarTranslucent(bool translucent) { Q_UNUSED(translucent); }
    virtual void setInPopover(bool inPopover) { Q_UNUSED(inPopover); }
    virtual void setShouldTintToolbarButtons(bool tint) { Q_UNUSED(tint); }
    virtual void setShouldTintPopovers(bool tint) { Q_UNUSED(tint); }
    virtual void setShouldTintAlertView(bool tint) { Q_UNUSED(tint); }
};
