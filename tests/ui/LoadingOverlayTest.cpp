/*
 * Drives the loading overlay through showing, hiding and its time-out against a real window, and
 * reads the result from the overlay's own widgets. One entry point covers the whole window of the
 * screen it is given, the other covers just that screen. Hiding detaches the container and takes
 * some pieces out of the stack, so several tests show the overlay a second time to prove that
 * nothing of the first showing is lost or left behind.
 */
#include "UiTestHome.h"

#include "ui/OVActivityIndicator.h"
#include "ui/OVActivityIndicatorView.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include "UiEvents.h"

namespace {

// Layout items that hold no widget, such as spacers, are skipped, so a comparison sees just the
// widgets in their layout order.
QList<QWidget *> stackWidgets(QLayout *layout)
{
    QList<QWidget *> widgets;
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget *widget = layout->itemAt(i)->widget())
            widgets.append(widget);
    }
    return widgets;
}

// The child is smaller than the window and set off from its corner, so a container's geometry
// tells which of the two it covers. The window owns the child and deletes it.
class LoadingOverlayTest : public UiTestHome
{
protected:
    void SetUp() override
    {
        UiTestHome::SetUp();
        window.resize(600, 400);
        child = new QWidget(&window);
        child->setGeometry(10, 10, 300, 300);
        window.show();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // window that never appeared.
        ASSERT_TRUE(UiEvents::waitFor([this] { return window.isVisible(); }));
    }
    QWidget window;
    QWidget *child = nullptr;
};

TEST_F(LoadingOverlayTest, WithoutAnyWindowNothingIsShown)
{
    OVActivityIndicatorView overlay;
    window.hide();
    QApplication::setActiveWindow(nullptr);
    overlay.showLoaderWithText(QStringLiteral("Loading"), nullptr);
    // With a null screen and no active window there is nothing to cover. The hide that follows
    // must cope with a showing that never happened.
    EXPECT_FALSE(overlay.isShown());
    overlay.hideLoader();
    EXPECT_FALSE(overlay.isShown());
}

TEST_F(LoadingOverlayTest, ScreenNotOnShowFallsBackToTheActiveWindow)
{
    QWidget offScreen;
    QApplication::setActiveWindow(&window);
    // Activation can arrive through the event loop, and the fallback depends on it, so it has to
    // be settled before the overlay is shown.
    ASSERT_TRUE(UiEvents::waitFor([this] { return QApplication::activeWindow() == &window; }));
    OVActivityIndicatorView overlay;
    overlay.showLoaderWithText(QStringLiteral("Exporting"), &offScreen);
    ASSERT_TRUE(overlay.isShown());
    EXPECT_EQ(overlay.containerView()->parentWidget(), &window);
    overlay.hideLoader();
    overlay.showLoaderWithText(QStringLiteral("Exporting"), nullptr);
    EXPECT_EQ(overlay.containerView()->parentWidget(), &window);
}

TEST_F(LoadingOverlayTest, ShowsOverTheWholeWindowInOrder)
{
    OVActivityIndicatorView overlay;
    // The child is passed, yet the container is expected on its window. In 600 x 400 the 220 x 220
    // box stands at (190, 90), and both centres come out as (299, 199).
    overlay.showLoaderWithText(QStringLiteral("Uploading briefing"), child);
    ASSERT_TRUE(overlay.isShown());
    EXPECT_EQ(overlay.containerView()->parentWidget(), &window);
    EXPECT_EQ(overlay.containerView()->geometry(), window.rect());
    EXPECT_EQ(overlay.loadingView()->size(), QSize(220, 220));
    EXPECT_EQ(overlay.loadingView()->geometry().center(), overlay.containerView()->rect().center());
    EXPECT_TRUE(overlay.activityIndicatorView()->isAnimating());
    EXPECT_EQ(overlay.loadingLabel()->text(), QStringLiteral("Uploading briefing"));
    EXPECT_EQ(overlay.closeButton()->size(), QSize(120, 50));
    QLayout *stack = overlay.loadingView()->layout();
    const QList<QWidget *> inOrder = {overlay.activityIndicatorView(), overlay.progressView(), overlay.loadingLabel(),
                                      overlay.closeButton()};
    EXPECT_EQ(stackWidgets(stack), inOrder);

    // It follows the window's size.
    window.resize(800, 500);
    // No events are processed in between, so the container must have followed by the time resize()
    // returns.
    EXPECT_EQ(overlay.containerView()->geometry(), window.rect());

    overlay.hideLoader();
    EXPECT_FALSE(overlay.isShown());
    EXPECT_EQ(overlay.containerView()->parentWidget(), nullptr);
    EXPECT_FALSE(overlay.activityIndicatorView()->isAnimating());
    // Hiding takes out the indicator and the label. The next showing must put them back by
    // position: appending them would give progress, close button, indicator, label.
    EXPECT_EQ(stackWidgets(stack), (QList<QWidget *>{overlay.progressView(), overlay.closeButton()}));

    // Shown again, every piece is back in its place; an empty text keeps the label.
    overlay.showActivityIndicatorWithText(std::nullopt, child);
    // Unlike showLoaderWithText, this call stays inside the widget it is given.
    EXPECT_EQ(overlay.containerView()->parentWidget(), child);
    EXPECT_EQ(overlay.containerView()->geometry(), child->rect());
    EXPECT_EQ(stackWidgets(stack), inOrder);
    EXPECT_TRUE(overlay.loadingLabel()->text().isEmpty());
}

TEST_F(LoadingOverlayTest, TimeOutIsSingleShotAndNeverEndsALaterShowing)
{
    OVActivityIndicatorView overlay;
    overlay.showLoaderWithText(QStringLiteral("Synchronising"), &window);
    overlay.activateTimer();
    EXPECT_TRUE(overlay.timer()->isActive());
    EXPECT_TRUE(overlay.timer()->isSingleShot());
    // In milliseconds, so 25 seconds.
    EXPECT_EQ(overlay.timer()->interval(), 25000);

    // Hidden early and shown again: the old time-out is gone and cannot hide the new showing.
    overlay.hideLoader();
    EXPECT_FALSE(overlay.timer()->isActive());
    overlay.showLoaderWithText(QStringLiteral("Again"), &window);
    // Showing does not arm the time-out by itself; activateTimer() does.
    EXPECT_FALSE(overlay.timer()->isActive());
    overlay.hideLoader();

    // Armed before showing: the showing keeps it, and it ends that showing.
    overlay.activateTimer();
    overlay.showLoaderWithText(QStringLiteral("Armed first"), &window);
    ASSERT_TRUE(overlay.timer()->isActive()) << "showing does not cancel a time-out armed before it";
    // Restarts the same timer with a 1 ms interval, so its time-out still hides the overlay but
    // the test need not wait the full time.
    overlay.timer()->start(1);
    EXPECT_TRUE(UiEvents::waitFor([&] { return !overlay.isShown(); }));
    overlay.showLoaderWithText(QStringLiteral("Again"), &window);

    // A time-out that runs out hides the overlay once.
    overlay.activateTimer();
    overlay.timer()->start(1);
    EXPECT_TRUE(UiEvents::waitFor([&] { return !overlay.isShown(); }));
    EXPECT_FALSE(overlay.timer()->isActive());
}

TEST_F(LoadingOverlayTest, CloseButtonRunsTheHandlerOnly)
{
    OVActivityIndicatorView overlay;
    overlay.closeButton()->show();
    overlay.showLoaderWithText(QStringLiteral("Workflow"), &window);
    UiEvents::click(overlay.closeButton());
    // Without a handler a click changes nothing. With one, the click just runs it, so a handler
    // that wants the overlay gone has to hide it itself.
    EXPECT_TRUE(overlay.isShown());
    int closed = 0;
    overlay.setOnCloseHandler([&] { ++closed; });
    UiEvents::click(overlay.closeButton());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(overlay.isShown());
}

TEST_F(LoadingOverlayTest, ProgressAndTextWhileHidden)
{
    OVActivityIndicatorView overlay;
    overlay.setProgress(0.5f);
    EXPECT_FLOAT_EQ(overlay.progress(), 0.5f);
    // Integer division: a maximum of 100 expects 50, and an odd one rounds down.
    EXPECT_EQ(overlay.progressView()->value(), overlay.progressView()->maximum() / 2);
    overlay.setText(QStringLiteral("Later"));
    EXPECT_EQ(overlay.loadingLabel()->text(), QStringLiteral("Later"));
    overlay.setText(std::nullopt);
    EXPECT_TRUE(overlay.loadingLabel()->text().isEmpty());
}

TEST_F(LoadingOverlayTest, SurvivesTheScreenGoingAwayWhileShown)
{
    OVActivityIndicatorView overlay;
    auto *screen = new QWidget(&window);
    screen->resize(200, 200);
    overlay.showActivityIndicatorWithText(QStringLiteral("Opening"), screen);
    // The container was put inside this screen, and Qt deletes children with their parent. The
    // overlay must notice at once, accept a late hide, and still be able to show again elsewhere.
    delete screen;
    EXPECT_FALSE(overlay.isShown());
    overlay.hideLoader();
    overlay.showLoaderWithText(QStringLiteral("Next"), &window);
    EXPECT_TRUE(overlay.isShown());
    EXPECT_EQ(overlay.loadingLabel()->text(), QStringLiteral("Next"));
}

} // namespace
