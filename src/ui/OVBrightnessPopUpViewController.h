#pragma once

#include "ui/OVPopoverContentViewController.h"

class QLabel;
class QPushButton;
class QSlider;
class OVScreen;
class OVSegmentedControl;

// The popover with the brightness slider and the day/night control ("moods"). The slider dims
// the app's windows (OVScreen); a tap on either segment switches the whole app to the other
// theme, and every theme switch, from wherever it comes, re-colours an open popover and moves
// its segment.
class OVBrightnessPopUpViewController : public OVPopoverContentViewController
{
    Q_OBJECT
public:
    static OVBrightnessPopUpViewController *brightnessViewController();
    explicit OVBrightnessPopUpViewController(QWidget *parent = nullptr);

    QSize contentSizeForPopover() const override { return QSize(353, 150); }

    OVScreen *mainScreen() const { return m_mainScreen; }
    float currentBrightness() const { return m_currentBrightness; }
    QSlider *brightnessSlider() const { return m_brightnessSlider; }
    QLabel *moodsLabel() const { return m_moodsLabel; }
    OVSegmentedControl *moodsSegmentedControl() const { return m_moodsSegmentedControl; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QWidget *topBackgroundView() const { return m_topBackgroundView; }

    void cancelButtonAction();
    void brightnessChangedAction();
    void moodChangedAction();
    void receiveColorSchemeChangedNotification(const OVNotification &notification) override;
    void updateSegmetedControl();
    void updateColorScheme() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    OVScreen *m_mainScreen = nullptr;
    float m_currentBrightness = 1.0f;
    QSlider *m_brightnessSlider = nullptr;
    QLabel *m_moodsLabel = nullptr;
    OVSegmentedControl *m_moodsSegmentedControl = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    QWidget *m_topBackgroundView = nullptr;
};
