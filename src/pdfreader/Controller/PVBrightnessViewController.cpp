/*
 * Lets the user set the screen's brightness with a slider and, if additional dimming is wanted, go
 * darker than the screen does by laying a black overlay over it. updateBrightnessWithValue turns a
 * slider value into screen brightness and overlay alpha, and updateSliderAnimated does the reverse
 * when the brightness changes from elsewhere. Both raise m_settingSlider while they work, so that
 * neither sets off the other. The overlay is held by a file-wide pointer, so controllers share
 * one.
 */
#include "pdfreader/Controller/PVBrightnessViewController.h"

#include "pdf/PVGlobals.h"
#include "ui/OVScreen.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSlider>

#include <cmath>

namespace {

// Turns null by itself when the window is deleted, which can happen without this controller, as
// the overlay closes itself on a bright screen.
QPointer<PVDimmingWindow> gBrightnessDimmingWindow;

// QSlider holds whole numbers, so brightness 0 to 1 is spread over 0 to 1000, in steps of 0.001.
constexpr int kBrightnessSliderSteps = 1000;

}

// ---- Overlay ----

PVDimmingWindow::PVDimmingWindow(double factor)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput)
    , m_factor(factor)
{
    setObjectName(QStringLiteral("PVDimmingWindow"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // close() is therefore the end of the overlay, and a later dimming makes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    // Brighter than its factor from anywhere: it goes by itself.
    connect(OVScreen::mainScreen(), &OVScreen::brightnessChanged, this, [this](float brightness) {
        if (brightness > m_factor)
            close();
    });
}

void PVDimmingWindow::setAlpha(double alpha)
{
    m_alpha = alpha;
    update();
}

void PVDimmingWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The alpha is kept as given and limited when painted: 0.5 paints as 128 of 255, and anything
    // above 1 as full black.
    painter.fillRect(rect(), QColor(0, 0, 0, int(std::lround(std::clamp(m_alpha, 0.0, 1.0) * 255))));
}

// ---- Screen ----

PVBrightnessViewController::PVBrightnessViewController(QWidget *parent) : OVPopoverContentViewController(parent)
{
    setObjectName(QStringLiteral("PVBrightnessViewController"));
    setTitleText(PVLocalize(QStringLiteral("Brightness")));
    setPreferredContentSize(contentSizeForPopover());
    // Can arrive before the view is loaded; updateSliderAnimated then finds no slider and returns.
    connect(OVScreen::mainScreen(), &OVScreen::brightnessChanged, this, [this] {
        if (!m_settingSlider)
            updateSliderAnimated(true);
    });
}

void PVBrightnessViewController::viewDidLoad()
{
    OVPopoverContentViewController::viewDidLoad();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);
    auto *less = new QLabel(QStringLiteral("\u263C"), this);
    less->setObjectName(QStringLiteral("LessBright"));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("PVBrightnessSlider"));
    m_slider->setRange(0, kBrightnessSliderSteps);
    m_slider->setAccessibleName(PVLocalize(QStringLiteral("Brightness")));
    auto *more = new QLabel(QStringLiteral("\u2600"), this);
    more->setObjectName(QStringLiteral("MoreBright"));
    QFont big = more->font();
    big.setPixelSize(22);
    more->setFont(big);
    row->addWidget(less);
    row->addWidget(m_slider, 1);
    row->addWidget(more);
    OVScreen::mainScreen()->setWantsSoftwareDimming(m_wantsSoftwareDimming);
    // Called once the two labels exist, since it colours the labels it finds at that moment.
    updateColorScheme();
    // The slider takes the present brightness before valueChanged is connected, so opening the
    // popover does not change the screen.
    updateSliderAnimated(false);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_settingSlider)
            updateBrightnessWithValue(double(value) / kBrightnessSliderSteps);
    });
}

void PVBrightnessViewController::updateColorScheme()
{
    OVPopoverContentViewController::updateColorScheme();
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor text = theme ? theme->colorForName(QStringLiteral("textColor")) : QColor();
    if (!text.isValid())
        return;
    // The two suns in the theme's text colour, in either theme.
    for (QLabel *sun : findChildren<QLabel *>())
        sun->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(text.name()));
}

void PVBrightnessViewController::setWantsSoftwareDimming(bool wants)
{
    m_wantsSoftwareDimming = wants;
    OVScreen::mainScreen()->setWantsSoftwareDimming(wants);
}

void PVBrightnessViewController::setWantsAdditionalSoftwareDimming(bool wants)
{
    m_wantsAdditionalSoftwareDimming = wants;
    // Applies the present slider position under the new setting. Before the view is loaded there
    // is no position, and the screen is left as it is.
    if (m_slider)
        updateBrightnessWithValue(sliderValue());
}

void PVBrightnessViewController::setAdditionalBrightnessDimmingFactor(double factor)
{
    m_factor = factor;
    // An open overlay keeps its own copy of the factor, against which it decides when to close.
    if (PVDimmingWindow *overlay = dimmingView())
        overlay->setAdditionalBrightnessDimmingFactor(factor);
    if (m_slider)
        updateBrightnessWithValue(sliderValue());
}

double PVBrightnessViewController::sliderValue() const
{
    return m_slider ? double(m_slider->value()) / kBrightnessSliderSteps : 0;
}

void PVBrightnessViewController::updateBrightnessWithValue(double value)
{
    OVScreen *screen = OVScreen::mainScreen();
    // Keeps the brightness change made here from coming back through brightnessChanged and moving
    // the slider under the user's hand.
    m_settingSlider = true;
    if (!m_wantsAdditionalSoftwareDimming) {
        screen->setBrightness(float(value));
    } else if (float(value) < float(m_factor)) {
        // Compared as the slider holds its value, in single precision: 0.6 meets a 0.6 factor.
        addDimmingView()->setAlpha(std::min(1.0 - value / m_factor, m_maximum));
        // Below the factor the screen stays at its lowest and the overlay does the rest. With
        // factor 0.4 and value 0.1 the alpha is 1 - 0.25 = 0.75, unless m_maximum is lower.
        screen->setBrightness(0);
    } else {
        // From the factor up, the rest of the slider covers the screen's whole range: with factor
        // 0.4, value 0.4 gives brightness 0 and 0.7 gives 0.5. With factor 1 that rest has no
        // width, and the fallback of 1 avoids dividing by zero.
        removeDimmingView();
        // The factor is never 1 here (value < 1 reaches this branch only below it).
        screen->setBrightness(m_factor < 1 ? float((value - m_factor) / (1 - m_factor)) : 1.0f);
    }
    m_settingSlider = false;
}

void PVBrightnessViewController::updateSliderAnimated(bool animated)
{
    Q_UNUSED(animated);
    const double b = OVScreen::mainScreen()->brightness();
    double s = b;
    // Inverts updateBrightnessWithValue. With factor 0.4, an overlay of alpha 0.75 over brightness
    // 0 gives 0.1; brightness 0.5 without an overlay gives 0.4 + 0.5 * 0.6 = 0.7, slider position
    // 700.
    if (m_wantsAdditionalSoftwareDimming) {
        if (PVDimmingWindow *overlay = dimmingView())
            s = m_factor * (1 - overlay->alpha()) + b * (1 - m_factor);
        else
            s = m_factor + b * (1 - m_factor);
    }
    if (!m_slider)
        return;
    m_settingSlider = true;
    m_slider->setValue(int(std::lround(float(s) * kBrightnessSliderSteps)));
    m_settingSlider = false;
}

PVDimmingWindow *PVBrightnessViewController::dimmingView()
{
    return gBrightnessDimmingWindow;
}

PVDimmingWindow *PVBrightnessViewController::addDimmingView()
{
    // An overlay already up is returned unchanged, so the caller sets the alpha either way.
    if (!gBrightnessDimmingWindow) {
        gBrightnessDimmingWindow = new PVDimmingWindow(m_factor);
        gBrightnessDimmingWindow->show();
    }
    return gBrightnessDimmingWindow;
}

void PVBrightnessViewController::removeDimmingView()
{
    if (gBrightnessDimmingWindow)
        gBrightnessDimmingWindow->close();
    // Qt deletes a closed window later, from the event loop. Clearing the pointer now keeps
    // addDimmingView from returning the closed overlay in the meantime.
    gBrightnessDimmingWindow = nullptr;
}
