#pragma once

#include "ui/OVPopoverContentViewController.h"

class QLabel;
class QSlider;
class OVTextZoomViewControllerDelegate;

// The popover with the text-size slider of web pages, in percent. It holds no zoom of its own:
// the page screen passes its zoom in at each opening and applies every change reported.
class OVTextZoomViewController : public OVPopoverContentViewController
{
    Q_OBJECT
public:
    explicit OVTextZoomViewController(QWidget *parent = nullptr);

    // The slider's range in percent.
    static constexpr double minimumZoom = 50;
    static constexpr double maximumZoom = 300;
    static constexpr double defaultZoom = 100;

    QSize contentSizeForPopover() const override { return QSize(380, 60); }

    QSlider *textZoomSilder() const { return m_textZoomSilder; }
    QLabel *aSmallLabel() const { return m_aSmallLabel; }
    QLabel *aLargeLabel() const { return m_aLargeLabel; }
    QLabel *currentValueLabel() const { return m_currentValueLabel; }
    OVTextZoomViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVTextZoomViewControllerDelegate *delegate) { m_delegate = delegate; }
    double initialZoomValue() const { return m_initialZoomValue; }
    void setInitialZoomValue(double value) { m_initialZoomValue = value; }

    // The slider's value in percent, fractions kept.
    double sliderValue() const;
    void setSliderValue(double percent);
    void displayCurrentValue(double value);
    void updateColorScheme() override;
    void zoomSilderValueChangedAction();

protected:
    void viewDidLoad() override;

private:
    QSlider *m_textZoomSilder = nullptr;
    QLabel *m_aSmallLabel = nullptr;
    QLabel *m_aLargeLabel = nullptr;
    QLabel *m_currentValueLabel = nullptr;
    OVTextZoomViewControllerDelegate *m_delegate = nullptr;
    double m_initialZoomValue = 0;
};
