/*
 * Lays out a slider between a small and a large "A", with the percentage at the end. The slider
 * holds whole hundredths of a percent, and sliderValue and setSliderValue convert to and from
 * percent. A move runs zoomSilderValueChangedAction, which updates the label and then tells the
 * delegate. The initial zoom has to be set before viewDidLoad, which applies it without telling
 * the delegate.
 */
#include "ui/OVTextZoomViewController.h"

#include "ui/OVTextZoomViewControllerDelegate.h"
#include "ui/OVThemeManager.h"
#include "ui/OVThemeFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <cmath>

namespace {
// The slider moves in hundredths of a percent, so it keeps the fractions a page passes in.
constexpr int stepsPerPercent = 100;
}

OVTextZoomViewController::OVTextZoomViewController(QWidget *parent)
    : OVPopoverContentViewController(parent)
{
    resize(contentSizeForPopover());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    m_aSmallLabel = new QLabel(QStringLiteral("A"), this);
    m_aSmallLabel->setObjectName(QStringLiteral("aSmallLabel"));
    QFont small = m_aSmallLabel->font();
    small = OVThemeFonts::scaledFont(small, 0.8);
    m_aSmallLabel->setFont(small);
    m_textZoomSilder = new QSlider(Qt::Horizontal, this);
    m_textZoomSilder->setObjectName(QStringLiteral("textZoomSilder"));
    // 50 to 300 percent becomes 5000 to 30000 steps.
    m_textZoomSilder->setRange(int(minimumZoom * stepsPerPercent), int(maximumZoom * stepsPerPercent));
    // A single step moves by 1 percent and a page step by 10.
    m_textZoomSilder->setSingleStep(stepsPerPercent);
    m_textZoomSilder->setPageStep(10 * stepsPerPercent);
    m_textZoomSilder->setValue(int(defaultZoom * stepsPerPercent));
    m_aLargeLabel = new QLabel(QStringLiteral("A"), this);
    m_aLargeLabel->setObjectName(QStringLiteral("aLargeLabel"));
    QFont large = m_aLargeLabel->font();
    large = OVThemeFonts::scaledFont(large, 1.5);
    m_aLargeLabel->setFont(large);
    m_currentValueLabel = new QLabel(this);
    m_currentValueLabel->setObjectName(QStringLiteral("currentValueLabel"));
    m_currentValueLabel->setMinimumWidth(56);
    m_currentValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_aSmallLabel);
    layout->addWidget(m_textZoomSilder, 1);
    layout->addWidget(m_aLargeLabel);
    layout->addWidget(m_currentValueLabel);
    // Connected last: setting the range already moves the slider from 0 to 5000, and the slot
    // writes to the value label, which does not exist at that point.
    connect(m_textZoomSilder, &QSlider::valueChanged, this, &OVTextZoomViewController::zoomSilderValueChangedAction);
}

double OVTextZoomViewController::sliderValue() const { return double(m_textZoomSilder->value()) / stepsPerPercent; }

void OVTextZoomViewController::setSliderValue(double percent)
{
    // NaN and infinity have no meaningful integer value, so they leave the slider where it is.
    if (!std::isfinite(percent))
        return;
    // Rounds to the nearest step, so 125.256 is kept as 12526, or 125.26 percent. QSlider clamps
    // to its range: 400 ends up as 300.
    m_textZoomSilder->setValue(int(std::lround(percent * stepsPerPercent)));
}

void OVTextZoomViewController::viewDidLoad()
{
    OVPopoverContentViewController::viewDidLoad();
    setPreferredContentSize(QSize(380, 60));
    // Zero, the field's default, means no zoom was passed in, and the slider stays at 100 percent.
    if (m_initialZoomValue > 0) {
        // Setting the start value is not a move of the user's: nobody is told.
        const QSignalBlocker blocker(m_textZoomSilder);
        setSliderValue(m_initialZoomValue);
    }
    // The blocked signal did not reach the slot, so the label is filled here.
    displayCurrentValue(sliderValue());
    layout()->activate();
}

void OVTextZoomViewController::displayCurrentValue(double value)
{
    // Rounds down before formatting, since %.f alone would round to nearest: 125.99 shows as "125
    // %", not "126 %". The delegate still gets the fraction.
    m_currentValueLabel->setText(QString::asprintf("%.f %%", std::floor(value)));
}

void OVTextZoomViewController::zoomSilderValueChangedAction()
{
    displayCurrentValue(sliderValue());
    // The delegate is optional and held as a plain pointer, so it must be cleared with setDelegate
    // before it is destroyed.
    if (m_delegate)
        m_delegate->didChangeTextZoomValue(sliderValue());
}

void OVTextZoomViewController::updateColorScheme()
{
    OVPopoverContentViewController::updateColorScheme();
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeView(this);
    theme->customizeSlider(m_textZoomSilder);
    theme->customizeLabel(m_aSmallLabel);
    theme->customizeLabel(m_aLargeLabel);
    theme->customizeLabel(m_currentValueLabel);
}
