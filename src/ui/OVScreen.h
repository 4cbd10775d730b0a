#pragma once

#include <QObject>

// The display's brightness as the app can change it. A desktop has no portable brightness
// control, so the app dims its own windows instead: every top-level window gets a click-through
// black layer whose opacity grows as the brightness falls. Full brightness shows no layer.
class OVScreen : public QObject
{
    Q_OBJECT
public:
    static OVScreen *mainScreen();

    // 0 (darkest the app allows) to 1 (undimmed).
    float brightness() const { return m_brightness; }
    void setBrightness(float brightness);
    bool wantsSoftwareDimming() const { return m_wantsSoftwareDimming; }
    void setWantsSoftwareDimming(bool wants) { m_wantsSoftwareDimming = wants; }

    // The opacity of the dimming layer at a brightness; at most 0.75 so the app stays readable.
    static qreal dimmingOpacityForBrightness(float brightness);
    // Lays the dimming layer over every visible top-level window again.
    void applyToWindows();

Q_SIGNALS:
    void brightnessChanged(float brightness);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OVScreen();

    float m_brightness = 1.0f;
    bool m_wantsSoftwareDimming = false;
};
