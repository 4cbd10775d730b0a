#pragma once

// The contrast of two colours as text needs it (4.5 to 1 and more reads), worked out on its own
// so that the reader's colours are checked against the rule rather than against themselves.

#include <QColor>
#include <algorithm>
#include <cmath>

inline double epubContrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
