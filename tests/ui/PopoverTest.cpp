/*
 * Drives the brightness and text zoom popovers through real widgets and reads the outcome back
 * from labels, palettes and the dimming overlay. Taps and slider moves change state the whole
 * application shares, namely the current theme and the screen brightness, and the popovers must
 * both cause such changes and follow them. Because that state outlives a popover, a test that
 * counts on a starting value sets it before it shows or loads one.
 */
#include "UiEvents.h"
#include "UiTestHome.h"

#include "ui/OVBrightnessPopUpButton.h"
#include "ui/OVBrightnessPopUpViewController.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVTextZoomViewController.h"
#include "ui/OVTextZoomViewControllerDelegate.h"

#include <QLabel>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

namespace {

class PopoverTest : public UiTestHome
{
protected:
    static QColor menuColour(OVUITheme *theme) { return theme->colorForName(QStringLiteral("popoverMenuColor")); }
};

TEST_F(PopoverTest, BrightnessPopoverFollowsEveryThemeSwitch)
{
    // The assertions below count on night as the start: index 1 is selected first, and one
    // nextTheme() call undoes the tap on day.
    manager()->switchToDefaultTheme(); // night
    std::unique_ptr<OVBrightnessPopUpViewController> popover(OVBrightnessPopUpViewController::brightnessViewController());
    EXPECT_EQ(popover->contentSizeForPopover(), QSize(353, 150));
    popover->show();
    OVSegmentedControl *moods = popover->moodsSegmentedControl();
    EXPECT_EQ(moods->selectedSegmentIndex(), 1);
    EXPECT_EQ(moods->titleForSegmentAtIndex(0), QStringLiteral("day"));
    EXPECT_EQ(moods->titleForSegmentAtIndex(1), QStringLiteral("night"));
    EXPECT_EQ(popover->titleLabel()->text(), QStringLiteral("Adjust Brightness"));
    EXPECT_EQ(popover->moodsLabel()->text(), QStringLiteral("Moods"));
    EXPECT_EQ(popover->palette().color(QPalette::Window), menuColour(manager()->nightTheme()));

    // A tap on the day segment switches the whole app; the popover's colours follow.
    moods->resize(200, 30);
    // The rectangle is asked for after the resize, so the tap lands in the middle of the day
    // segment at its current size.
    UiEvents::click(moods, moods->segmentRect(0).center());
    EXPECT_TRUE(manager()->isDayMode());
    EXPECT_EQ(moods->selectedSegmentIndex(), 0);
    EXPECT_EQ(popover->palette().color(QPalette::Window), menuColour(manager()->dayTheme()));
    EXPECT_EQ(popover->topBackgroundView()->palette().color(QPalette::Window),
              manager()->dayTheme()->colorForName(QStringLiteral("navigationbarColor")));
    EXPECT_EQ(moods->selectedSegmentTintColor(),
              manager()->dayTheme()->colorForName(QStringLiteral("segmentedControlSelectedColor")));

    // A switch from elsewhere moves the segment back.
    manager()->nextTheme();
    EXPECT_EQ(moods->selectedSegmentIndex(), 1);
    EXPECT_EQ(popover->palette().color(QPalette::Window), menuColour(manager()->nightTheme()));
    // Tapping the segment already selected changes nothing.
    UiEvents::click(moods, moods->segmentRect(1).center());
    EXPECT_FALSE(manager()->isDayMode());
}

TEST_F(PopoverTest, BrightnessSliderDimsTheAppWindows)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    std::unique_ptr<OVBrightnessPopUpViewController> popover(OVBrightnessPopUpViewController::brightnessViewController());
    // Set before show(), so the slider has to pick up the present brightness when it appears. With
    // a maximum of 100, for instance, 0.8 must give 80.
    OVScreen::mainScreen()->setBrightness(0.8f);
    popover->show();
    QSlider *slider = popover->brightnessSlider();
    EXPECT_EQ(slider->value(), qRound(0.8 * slider->maximum()));

    // This is an integer division, so the exact 0.5 expected below needs an even maximum: 50 of
    // 100 is 0.5, but 50 of 101 is not.
    slider->setValue(slider->maximum() / 2);
    EXPECT_FLOAT_EQ(popover->currentBrightness(), 0.5f);
    EXPECT_FLOAT_EQ(OVScreen::mainScreen()->brightness(), 0.5f);
    QWidget *dimmer = window.findChild<QWidget *>(QStringLiteral("ovBrightnessDimmer"));
    ASSERT_NE(dimmer, nullptr);
    EXPECT_TRUE(dimmer->isVisible());
    EXPECT_EQ(dimmer->geometry(), window.rect());
    // The dimmer covers the whole window, so without this attribute it would take the clicks meant
    // for the widgets under it.
    EXPECT_TRUE(dimmer->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The window is darker where nothing else is drawn.
    const QColor dimmed = window.grab().toImage().pixelColor(5, 5);
    EXPECT_LT(dimmed.lightness(), window.palette().color(QPalette::Window).lightness());

    slider->setValue(slider->maximum());
    // The dimmer must be gone, not merely hidden, because findChild() would still return a hidden
    // child.
    EXPECT_EQ(window.findChild<QWidget *>(QStringLiteral("ovBrightnessDimmer")), nullptr);
}

TEST_F(PopoverTest, BrightnessButtonOpensOnePopoverAndIgnoresAGoneScreen)
{
    auto *screen = new QWidget;
    screen->resize(500, 300);
    auto *toolBar = new QToolBar(screen);
    auto *button = new OVBrightnessPopUpButton(screen, screen);
    toolBar->addAction(button);
    screen->show();
    EXPECT_FALSE(button->icon().isNull());

    button->trigger();
    OVBrightnessPopUpViewController *popover = button->brightnessPopUpViewController();
    EXPECT_TRUE(UiEvents::waitFor([&] { return popover->isVisible(); }));
    EXPECT_EQ(popover->size(), QSize(353, 150));
    popover->dismissPopover();
    button->trigger();
    // The pointer was taken before the popover was dismissed, so equality shows that the second
    // trigger reuses the controller.
    EXPECT_EQ(button->brightnessPopUpViewController(), popover);
    EXPECT_TRUE(popover->isVisible());
    popover->dismissPopover();

    // An item that outlives its screen does nothing when triggered.
    OVBrightnessPopUpButton orphan(screen);
    // The screen takes its child tool bar with it. The orphan lives on the stack, so it is still
    // there to be triggered.
    delete screen;
    orphan.trigger();
    EXPECT_EQ(orphan.controller(), nullptr);
}

struct ZoomDelegate : OVTextZoomViewControllerDelegate
{
    // Holds each reported value in order, so an empty list proves that no call came.
    QList<double> values;
    void didChangeTextZoomValue(double value) override { values.append(value); }
};

TEST_F(PopoverTest, TextZoomShowsWholePercentAndReportsExactValues)
{
    ZoomDelegate delegate;
    OVTextZoomViewController fresh;
    fresh.setDelegate(&delegate);
    fresh.loadViewIfNeeded();
    EXPECT_EQ(fresh.currentValueLabel()->text(), QStringLiteral("100 %"));
    EXPECT_EQ(fresh.preferredContentSize(), QSize(380, 60));

    OVTextZoomViewController zoom;
    zoom.setDelegate(&delegate);
    // 130.7 must read as 130, so the label cuts the fraction off; rounding would give 131. Setting
    // the initial value is not a change by the user and must not reach the delegate.
    zoom.setInitialZoomValue(130.7);
    zoom.show();
    EXPECT_EQ(zoom.currentValueLabel()->text(), QStringLiteral("130 %"));
    EXPECT_TRUE(delegate.values.isEmpty());

    zoom.setSliderValue(150.25);
    EXPECT_EQ(zoom.currentValueLabel()->text(), QStringLiteral("150 %"));
    EXPECT_EQ(delegate.values, QList<double>{150.25});
}

TEST_F(PopoverTest, PopoverBaseRecoloursUntilItIsGone)
{
    manager()->switchToDefaultTheme();
    auto *popover = new OVPopoverContentViewController;
    popover->resize(210, 99);
    EXPECT_EQ(popover->contentSizeForPopover(), QSize(210, 99));
    popover->loadViewIfNeeded();
    EXPECT_EQ(popover->palette().color(QPalette::Window), menuColour(manager()->nightTheme()));
    manager()->nextTheme();
    EXPECT_EQ(popover->palette().color(QPalette::Window), menuColour(manager()->dayTheme()));
    // If the popover's registration outlived it, the theme switch after this would run its handler
    // on freed memory.
    delete popover;
    manager()->nextTheme(); // no observer of a gone popover is called
}

} // namespace
