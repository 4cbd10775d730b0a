#pragma once

#include "ui/OVPopoverContentViewController.h"

#include <QPointer>

class QSlider;

// A black, click-through layer over the whole screen that dims below what the screen's own
// dimming reaches. It outlives the brightness screen and goes by itself once the screen's
// brightness rises above its factor.
class PVDimmingWindow : public QWidget
{
    Q_OBJECT
public:
    explicit PVDimmingWindow(double factor);
    double additionalBrightnessDimmingFactor() const { return m_factor; }
    void setAdditionalBrightnessDimmingFactor(double factor) { m_factor = factor; }
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_factor;
    double m_alpha = 0;
};

// The reader's brightness screen: one slider over the screen's brightness (OVScreen's dimming of
// the app's windows). With additional dimming, the slider's range below the factor moves an
// extra overlay (PVDimmingWindow) from clear to its maximum opacity while the screen stays at 0.
// Nothing is stored: the slider always follows the screen (and the overlay). Main thread.
class PVBrightnessViewController : public OVPopoverContentViewController
{
    Q_OBJECT
public:
    explicit PVBrightnessViewController(QWidget *parent = nullptr);
    QSize contentSizeForPopover() const override { return QSize(300, 44); }

    bool wantsSoftwareDimming() const { return m_wantsSoftwareDimming; }
    void setWantsSoftwareDimming(bool wants);
    bool wantsAdditionalSoftwareDimming() const { return m_wantsAdditionalSoftwareDimming; }
    void setWantsAdditionalSoftwareDimming(bool wants);
    double additionalBrightnessDimmingFactor() const { return m_factor; }
    void setAdditionalBrightnessDimmingFactor(double factor);
    double maximumAdditionalBrightnessDimmingFactor() const { return m_maximum; }
    void setMaximumAdditionalBrightnessDimmingFactor(double maximum) { m_maximum = maximum; }
    QSlider *slider() const { return m_slider; }

    // Slider (0..1) to screen and overlay, and back.
    void updateBrightnessWithValue(double value);
    void updateSliderAnimated(bool animated);
    double sliderValue() const;

    // The overlay on screen, made on demand, removed.
    static PVDimmingWindow *dimmingView();
    PVDimmingWindow *addDimmingView();
    static void removeDimmingView();

    void updateColorScheme() override;

protected:
    void viewDidLoad() override;

private:
    QSlider *m_slider = nullptr;
    bool m_wantsSoftwareDimming = false;
    bool m_wantsAdditionalSoftwareDimming = false;
    double m_factor = double(0.6f);
    double m_maximum = double(0.7f);
    bool m_settingSlider = false;
};
