#pragma once

#include <QProxyStyle>

// The app's widget style: Qt's Fusion style, painted from the application palette that the
// theme in force sets, with every control a crew taps at least 44 by 44 device-independent
// pixels (buttons, tool buttons, tabs, list and menu rows, check boxes, text fields, combo
// boxes), as on the tablet the screens were drawn for. Install it once, on the main thread,
// before the first window is shown.
class OVAppStyle : public QProxyStyle
{
    Q_OBJECT
public:
    static constexpr int minimumTapSize = 44;

    OVAppStyle();

    // Sets this style (once) and the body text font on the application; nothing without a
    // widget application.
    static void install();

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};
