#pragma once

#include "ui/OVThemeManager.h"

#include <QWidget>

// The look a screen last applied its colours for: the theme manager's count of look changes and
// the screen's pixel density. A screen shown again with both unchanged shows its colours already
// and need not apply them a second time. Main thread only.
class OVAppliedLook
{
public:
    bool isCurrentFor(const QWidget *widget) const
    {
        return m_generation == OVThemeManager::lookGeneration() && m_pixelRatio == widget->devicePixelRatioF();
    }
    void markApplied(const QWidget *widget)
    {
        m_generation = OVThemeManager::lookGeneration();
        m_pixelRatio = widget->devicePixelRatioF();
    }

private:
    quint64 m_generation = 0;
    qreal m_pixelRatio = 0;
};
