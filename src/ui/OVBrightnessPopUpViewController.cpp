/*
 * Lays out a popover with a title bar, a brightness slider and a two-segment theme control, and
 * keeps them in step with the screen and the theme manager. The constructor builds the widgets,
 * viewDidLoad() gives the labels their texts, and viewWillAppear() reads the current theme names,
 * mode and brightness each time the popover opens. Slider moves go straight to the screen object.
 * A tap on the theme control only asks the manager for the next theme; colours and segment follow
 * from the manager's notification.
 */
#include "ui/OVBrightnessPopUpViewController.h"

#include "ui/OVScreen.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVThemeManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {
// The slider counts in whole steps, so a brightness from 0 to 1 is spread over 0 to 1000: 0.45 is
// position 450.
constexpr int sliderScale = 1000;
}

OVBrightnessPopUpViewController *OVBrightnessPopUpViewController::brightnessViewController()
{
    // Made without a parent, so the caller has to delete it.
    return new OVBrightnessPopUpViewController();
}

OVBrightnessPopUpViewController::OVBrightnessPopUpViewController(QWidget *parent)
    : OVPopoverContentViewController(parent)
{
    m_mainScreen = OVScreen::mainScreen();
    m_mainScreen->setWantsSoftwareDimming(true);
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // A virtual call in a constructor stays in this class, so the size is 353 by 150 even for a
    // subclass. The brightness button later reads size() as the preferred content size.
    resize(contentSizeForPopover());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(12);

    m_topBackgroundView = new QWidget(this);
    m_topBackgroundView->setObjectName(QStringLiteral("topBackgroundView"));
    // Without this the bar would not fill itself with the Window colour that updateColorScheme()
    // puts in its palette.
    m_topBackgroundView->setAutoFillBackground(true);
    m_topBackgroundView->setFixedHeight(44);
    auto *topLayout = new QHBoxLayout(m_topBackgroundView);
    topLayout->setContentsMargins(12, 0, 8, 0);
    m_titleLabel = new QLabel(m_topBackgroundView);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_cancelButton = new QPushButton(tr("Close"), m_topBackgroundView);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    topLayout->addWidget(m_titleLabel, 1);
    topLayout->addWidget(m_cancelButton);
    layout->addWidget(m_topBackgroundView);

    m_brightnessSlider = new QSlider(Qt::Horizontal, this);
    m_brightnessSlider->setObjectName(QStringLiteral("brightnessSlider"));
    m_brightnessSlider->setRange(0, sliderScale);
    auto *sliderRow = new QHBoxLayout;
    sliderRow->setContentsMargins(16, 0, 16, 0);
    sliderRow->addWidget(m_brightnessSlider);
    layout->addLayout(sliderRow);

    auto *moodsRow = new QHBoxLayout;
    moodsRow->setContentsMargins(16, 0, 16, 0);
    m_moodsLabel = new QLabel(this);
    m_moodsLabel->setObjectName(QStringLiteral("moodsLabel"));
    // Segment 0 is day and segment 1 is night. The titles stay empty until viewWillAppear() takes
    // them from the themes.
    m_moodsSegmentedControl = new OVSegmentedControl({QString(), QString()}, this);
    m_moodsSegmentedControl->setObjectName(QStringLiteral("moodsSegmentedControl"));
    m_moodsSegmentedControl->setMinimumWidth(180);
    moodsRow->addWidget(m_moodsLabel);
    moodsRow->addStretch(1);
    moodsRow->addWidget(m_moodsSegmentedControl);
    layout->addLayout(moodsRow);
    layout->addStretch(1);

    connect(m_cancelButton, &QPushButton::clicked, this, &OVBrightnessPopUpViewController::cancelButtonAction);
    connect(m_brightnessSlider, &QSlider::valueChanged, this, &OVBrightnessPopUpViewController::brightnessChangedAction);
    connect(m_moodsSegmentedControl, &OVSegmentedControl::valueChanged, this,
            &OVBrightnessPopUpViewController::moodChangedAction);
}

void OVBrightnessPopUpViewController::viewDidLoad()
{
    OVPopoverContentViewController::viewDidLoad();
    m_moodsLabel->setText(tr("Moods"));
    m_titleLabel->setText(tr("Adjust Brightness"));
    updateColorScheme();
}

void OVBrightnessPopUpViewController::viewWillAppear()
{
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    // Names are read again on each opening, so a day or night theme exchanged meanwhile shows its
    // own name; a missing theme leaves its segment blank.
    m_moodsSegmentedControl->setTitleForSegmentAtIndex(manager->dayTheme() ? manager->dayTheme()->name() : QString(), 0);
    m_moodsSegmentedControl->setTitleForSegmentAtIndex(manager->nightTheme() ? manager->nightTheme()->name() : QString(),
                                                       1);
    updateSegmetedControl();
    {
        // Without the blocker, setValue() would run brightnessChangedAction() and write the
        // rounded value back: 0.4567 becomes position 457, and the screen would be set to 0.457
        // just by opening the popover.
        const QSignalBlocker blocker(m_brightnessSlider);
        m_brightnessSlider->setValue(qRound(m_mainScreen->brightness() * sliderScale));
    }
    OVPopoverContentViewController::viewWillAppear();
    updateColorScheme();
    // The new titles and styles can change size hints; activating the layout places the widgets
    // now and not at a later layout event.
    layout()->activate();
}

void OVBrightnessPopUpViewController::cancelButtonAction() { dismissPopover(); }

void OVBrightnessPopUpViewController::brightnessChangedAction()
{
    m_mainScreen->setBrightness(float(m_brightnessSlider->value()) / sliderScale);
    // Read back from the screen, so the field holds the value the screen reports and not merely
    // the one asked for.
    m_currentBrightness = m_mainScreen->brightness();
}

void OVBrightnessPopUpViewController::moodChangedAction()
{
    // Either segment toggles; the theme manager's announcement then brings the control in line.
    OVThemeManager::sharedThemeManager()->nextTheme();
}

void OVBrightnessPopUpViewController::receiveColorSchemeChangedNotification(const OVNotification &)
{
    updateColorScheme();
    updateSegmetedControl();
}

void OVBrightnessPopUpViewController::updateSegmetedControl()
{
    // The segment follows the manager's mode, not the tap, so it is also right when the theme is
    // switched from another place.
    m_moodsSegmentedControl->setSelectedSegmentIndex(OVThemeManager::sharedThemeManager()->isDayMode() ? 0 : 1);
}

void OVBrightnessPopUpViewController::updateColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    // With no current theme the widgets keep the colours they have.
    if (!theme)
        return;
    theme->customizeMenuView(this);
    theme->customizeSlider(m_brightnessSlider);
    theme->customizeLabel(m_moodsLabel);
    theme->customizeSegmentedControl(m_moodsSegmentedControl);
    theme->customizeButton(m_cancelButton);
    QPalette top = m_topBackgroundView->palette();
    const QColor barColor = theme->colorForName(QStringLiteral("navigationbarColor"));
    // A colour the theme does not define comes back invalid; the palette then keeps its present
    // one. The title colour below follows the same rule.
    if (barColor.isValid())
        top.setColor(QPalette::Window, barColor);
    m_topBackgroundView->setPalette(top);
    QPalette title = m_titleLabel->palette();
    const QColor textColor = theme->colorForName(QStringLiteral("textColor"));
    if (textColor.isValid())
        title.setColor(QPalette::WindowText, textColor);
    m_titleLabel->setPalette(title);
}
