/*
 * Shows a bar above two panes side by side and lets the user resize, open and close the left one.
 * Two widths matter: m_contentsWidth is the chosen one, m_widthConstant the one applied now, and
 * layoutDivider places the panes by the second. The constructor builds the widgets, while
 * defaults, theme observer and the given controllers wait for the first showEvent. Buttons and
 * horizontal scrolling end in animateWidthConstant, a drag in setContentsWidth. The bar is put
 * together from default and added items by rebuildNavigationBar.
 */
#include "ui/OVCustomSplitViewController.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "ui/OVBrightnessPopUpViewController.h"
#include "ui/OVCustomContentsViewControllerProtocol.h"
#include "ui/OVCustomDetailsViewControllerProtocol.h"
#include "ui/OVHelpButtonAppearance.h"
#include "ui/OVHelpManager.h"
#include "ui/OVKitIcons.h"
#include "ui/OVNavigationController.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVThemeFonts.h"

#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QVBoxLayout>

namespace {

// Bounds a chosen width at both ends. Hiding the pane still reaches 0, because it sets the applied
// width without passing through setContentsWidth.
constexpr qint64 minimumContentsWidth = 40;
constexpr int dividerWidth = 6;

OVCustomSplitViewController::FavoritesPopoverFactory &favoritesFactory()
{
    // Shared by all split views and created at first use; empty means that no favourites popover
    // can be made.
    static OVCustomSplitViewController::FavoritesPopoverFactory factory;
    return factory;
}

// Hands the controller the split view and fills the pane with it, in place of whatever was there.
void placeInPane(OVCustomSplitViewControllerProtocol *splitView, QWidget *controller, QWidget *pane, int trailingMargin)
{
    // The protocols are unrelated to QWidget, so the dynamic type is asked. A controller that
    // implements both counts as a contents controller; one that implements neither is placed
    // without being given the split view.
    if (auto *contents = dynamic_cast<OVCustomContentsViewControllerProtocol *>(controller))
        contents->setSplitViewControllerDelegate(splitView);
    else if (auto *details = dynamic_cast<OVCustomDetailsViewControllerProtocol *>(controller))
        details->setSplitViewControllerDelegate(splitView);
    // A widget takes one layout, so the old one has to go before the new one is set. Deleting a
    // layout leaves its widgets alive as children of the pane, which is why callers exchanging a
    // controller unload the former one first.
    delete pane->layout();
    auto *layout = new QHBoxLayout(pane);
    layout->setContentsMargins(0, 0, trailingMargin, 0);
    controller->setParent(pane);
    layout->addWidget(controller);
    // Changing the parent hides a widget, so it has to be shown again.
    controller->show();
}

}

OVCustomSplitViewController::OVCustomSplitViewController(QWidget *parent)
    : QWidget(parent)
{
    build();
}

OVCustomSplitViewController::OVCustomSplitViewController(QWidget *contentsViewController, QWidget *detailsViewController, QWidget *parent)
    : QWidget(parent)
    , m_contentsViewController(contentsViewController)
    , m_detailsViewController(detailsViewController)
{
    build();
}

OVCustomSplitViewController::~OVCustomSplitViewController()
{
    // The observer's function captures this view and must not outlive it. A view that was not
    // shown has not registered one.
    if (m_observerToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
    if (m_displayedPopoverController)
        m_displayedPopoverController->deleteLater();
}

void OVCustomSplitViewController::setFavoritesPopoverFactory(FavoritesPopoverFactory factory) { favoritesFactory() = std::move(factory); }

bool OVCustomSplitViewController::hasFavoritesPopoverFactory() { return bool(favoritesFactory()); }

OVPopoverContentViewController *OVCustomSplitViewController::favoritesPopoverFor(OVCustomSplitViewController *splitView)
{
    // Null without a factory, and showFavoritesAction then opens nothing.
    return favoritesFactory() ? favoritesFactory()(splitView) : nullptr;
}

void OVCustomSplitViewController::build()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_navigationBar = new QToolBar(this);
    m_navigationBar->setObjectName(QStringLiteral("navigationBar"));
    m_navigationBar->setMovable(false);
    m_navigationBar->setIconSize(QSize(24, 24));
    m_navigationBar->setMinimumHeight(50);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    titleFont = OVThemeFonts::scaledFont(titleFont, 1.15);
    m_titleLabel->setFont(titleFont);
    // Two equal expanding spacers, one on each side, hold the title between the left and the right
    // items.
    auto makeSpacer = [this]() {
        auto *spacer = new QWidget(this);
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return spacer;
    };
    m_leftSpacerAction = m_navigationBar->addWidget(makeSpacer());
    m_titleAction = m_navigationBar->addWidget(m_titleLabel);
    m_rightSpacerAction = m_navigationBar->addWidget(makeSpacer());
    root->addWidget(m_navigationBar);

    m_bodyView = new QWidget(this);
    m_bodyView->setObjectName(QStringLiteral("bodyView"));
    // The filter sees the body's resizes, which no layout answers for the panes, and its wheel and
    // mouse events.
    m_bodyView->installEventFilter(this);
    root->addWidget(m_bodyView, 1);
    // Panes and handle are plain children of the body without a layout; layoutDivider sets their
    // geometry by hand.
    m_contentsView = new QWidget(m_bodyView);
    m_contentsView->setObjectName(QStringLiteral("contentsView"));
    m_detailsView = new QWidget(m_bodyView);
    m_detailsView->setObjectName(QStringLiteral("detailsView"));
    m_dividerView = new QWidget(m_bodyView);
    m_dividerView->setObjectName(QStringLiteral("dividerView"));
    m_dividerView->setCursor(Qt::SplitHCursor);
    // The handle covers part of the pane, so a press on it arrives here and not at the body.
    m_dividerView->installEventFilter(this);

    // The items belong to the split view, not to the bar, so taking one off the bar does not
    // delete it.
    auto makeItem = [this](const QString &icon, const QString &name, const QString &text) {
        auto *action = new QAction(OVKitIcons::iconImageWithName(icon), text, this);
        action->setObjectName(name);
        return action;
    };
    m_showContentsButton = makeItem(QStringLiteral("contentsIcon"), QStringLiteral("showContentsButton"), tr("Contents"));
    m_hideContentsButton = makeItem(QStringLiteral("contentsIcon"), QStringLiteral("hideContentsButton"), tr("Contents"));
    m_brightnessButton = makeItem(QStringLiteral("brightnessSmallIcon"), QStringLiteral("brightnessButton"), tr("Brightness"));
    m_favoritesButton = makeItem(QStringLiteral("favoritesIcon"), QStringLiteral("favoritesButton"), tr("Favorites"));
    m_helpButton = makeItem(QStringLiteral("helpIcon"), QStringLiteral("helpButton"), tr("Help"));
    connect(m_showContentsButton, &QAction::triggered, this, [this]() { showContents(); });
    connect(m_hideContentsButton, &QAction::triggered, this, [this]() { hideContents(); });
    connect(m_brightnessButton, &QAction::triggered, this, [this]() { showBrightnessPopoverAction(); });
    connect(m_favoritesButton, &QAction::triggered, this, [this]() { showFavoritesAction(); });
    connect(m_helpButton, &QAction::triggered, this, [this]() { helpButtonAction(); });
    // At this size the view is not compact, so shown unchanged it starts with the default pane
    // width.
    resize(1024, 768);
}

void OVCustomSplitViewController::showEvent(QShowEvent *event)
{
    // Show events come again whenever the view reappears, but the setup must run once: a second
    // run would reset the widths and register a second observer. It comes before configureToolbar,
    // which needs the flags set there.
    if (!m_viewLoaded) {
        m_viewLoaded = true;
        viewDidLoad();
    }
    // The screen carries its own bar with the shared items.
    OVNavigationController::hideBarAboveRootScreen(this);
    // Appearing: the bar items and colours are set afresh every time.
    configureToolbar();
    updateColorScheme();
    QWidget::showEvent(event);
}

void OVCustomSplitViewController::viewDidLoad()
{
    // Runs first, because it resets widths, flags and item lists that the later steps build on.
    configureDefaultParameters();
    m_helpManager = new OVHelpManager(this);
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColorScheme(); });
    // Controllers given to the constructor were merely stored until now. If just one was given,
    // the other pane stays empty and an error is logged.
    if (m_contentsViewController || m_detailsViewController)
        configureSplitViewControllerWithContentsViewController(m_contentsViewController, m_detailsViewController);
    updateColorScheme();
}

void OVCustomSplitViewController::configureDefaultParameters()
{
    // In a compact window the contents pane takes the whole width and covers the details.
    m_contentsWidth = isCompactWidthRegularHeight() ? width() : defaultContentsWidthValue;
    m_leftItemsSupplementDefaultButtons = true;
    m_rightItemsSupplementDefaultButtons = true;
    m_isContentsActionEnabled = true;
    m_isContentsVisible = true;
    m_userCanChangeContentsWidth = true;
    // Bar items set before the first showing are dropped at this point, so a screen's own items
    // are to be set after it.
    m_leftBarButtons.clear();
    m_rightBarButtons.clear();
    // Kept for resizeEvent, which acts when the mode differs from this one.
    m_lastCompactRegular = isCompactWidthRegularHeight();
    applyWidthConstant(m_contentsWidth);
}

qint64 OVCustomSplitViewController::mainScreenWidth() const
{
    // Without a primary screen a width of 1024 is assumed, so the upper bound in setContentsWidth
    // stays usable.
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1024;
}

// Called after each look at the bar's items, since exchanged items get new buttons. The cast
// passes over the title label and the spacers, which keep their own sizes.
void OVCustomSplitViewController::makeBarButtonsFingerSized()
{
    // Every button of the bar is a finger's target, in turbulence too.
    for (QAction *action : m_navigationBar->actions())
        if (auto *button = qobject_cast<QToolButton *>(m_navigationBar->widgetForAction(action)))
            button->setMinimumSize(44, 44);
}

// A window of 480 × 800 is compact; 500 × 800 is not, being wide enough, and 480 × 400 is not,
// being too low.
bool OVCustomSplitViewController::isCompactWidthRegularHeight() const { return width() < 500 && height() >= 500; }

OVNavigationController *OVCustomSplitViewController::splitViewNavigationController() const
{
    return OVNavigationController::navigationControllerOf(this);
}

QString OVCustomSplitViewController::title() const { return m_titleLabel->text(); }

void OVCustomSplitViewController::setTitleView(QWidget *titleView)
{
    if (m_titleView == titleView)
        return;
    // The action owns the former title view and takes it along when it is deleted, so that view
    // cannot be set again afterwards.
    if (m_titleViewAction) {
        m_navigationBar->removeAction(m_titleViewAction);
        m_titleViewAction->deleteLater();
        m_titleViewAction = nullptr;
    }
    m_titleView = titleView;
    // The label is hidden, not removed: title() still reads its text, and it comes back when the
    // title view is set to null.
    m_titleAction->setVisible(!titleView);
    if (titleView)
        m_titleViewAction = m_navigationBar->insertWidget(m_rightSpacerAction, titleView);
}

void OVCustomSplitViewController::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
    setWindowTitle(title);
}

QWidget *OVCustomSplitViewController::widgetForBarButtonItem(QAction *item) const
{
    // Null also for an item that is not on the bar at the moment.
    return item ? m_navigationBar->widgetForAction(item) : nullptr;
}

// Pane width.

void OVCustomSplitViewController::applyWidthConstant(qint64 constant)
{
    // Negative widths become 0. The upper bound is left to layoutDivider, which knows the body's
    // current width.
    m_widthConstant = qMax<qint64>(0, constant);
    layoutDivider();
}

void OVCustomSplitViewController::layoutDivider()
{
    const int height = m_bodyView->height();
    const int width = m_bodyView->width();
    // The applied width is cut to the body for this layout alone. With 320 applied, a body of 300
    // gives a pane of 300, and once the body has grown to 1000 the pane is 320 again.
    const int pane = int(qMin<qint64>(m_widthConstant, qMax(width, 0)));
    m_contentsView->setGeometry(0, 0, pane, height);
    m_contentsView->setVisible(pane > 0);
    // Details take what is left, down to nothing when the pane fills the body.
    m_detailsView->setGeometry(pane, 0, qMax(0, width - pane), height);
    // The handle lies over the last points of the pane, so a drag on it starts on the pane.
    m_dividerView->setGeometry(qMax(0, pane - dividerWidth), 0, dividerWidth, height);
    // Without a pane there is nothing to drag, and a fixed width offers no handle.
    m_dividerView->setVisible(pane > 0 && m_userCanChangeContentsWidth);
    // Siblings are stacked in order, so the handle is lifted above both panes or it would be
    // covered.
    m_dividerView->raise();
}

void OVCustomSplitViewController::setContentsWidth(qint64 width)
{
    // Compared with the chosen width, not the applied one: setting the same width again does not
    // reopen a hidden pane.
    if (width == m_contentsWidth)
        return;
    // On a screen 1024 wide, 10 becomes 40, 300 stays 300 and 1000 becomes 984, which leaves 40 of
    // the screen's width.
    qint64 clamped = width;
    if (clamped <= minimumContentsWidth)
        clamped = minimumContentsWidth;
    else
        clamped = qMin(clamped, mainScreenWidth() - minimumContentsWidth);
    m_contentsWidth = clamped;
    applyWidthConstant(clamped);
}

void OVCustomSplitViewController::setContentsWidth(qint64 width, bool animated)
{
    if (!animated) {
        setContentsWidth(width);
        return;
    }
    if (width == m_contentsWidth)
        return;
    // The plain setter does the clamping and records the width at once. Its result is then read as
    // the target, the old width is put back and the way between them is animated. Asking for 10
    // from 320 thus runs from 320 to 40.
    const qint64 before = m_widthConstant;
    setContentsWidth(width);
    const qint64 target = m_widthConstant;
    applyWidthConstant(before);
    animateWidthConstant(target, {});
}

void OVCustomSplitViewController::animateWidthConstant(qint64 constant, std::function<void()> completionHandler)
{
    // The new run starts from the width reached so far, so a change of direction does not jump. A
    // run stopped before its end emits no finished signal, and its completion handler is not
    // called.
    if (m_animation)
        m_animation->stop();
    auto *animation = new QVariantAnimation(this);
    m_animation = animation;
    animation->setDuration(animationDuration);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(double(m_widthConstant));
    animation->setEndValue(double(constant));
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { applyWidthConstant(qint64(value.toDouble())); });
    // The exact end width is applied before the handler runs, so the handler finds the final
    // layout whatever the last step was rounded to.
    connect(animation, &QVariantAnimation::finished, this, [this, constant, completionHandler]() {
        applyWidthConstant(constant);
        if (completionHandler)
            completionHandler();
    });
    // The animation deletes itself when it ends or is stopped, so nothing else releases it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void OVCustomSplitViewController::showContentsViewAnimation() { showContentsViewAnimationWithCompletionHandler({}); }

void OVCustomSplitViewController::showContentsViewAnimationWithCompletionHandler(std::function<void()> completionHandler)
{
    // Opens to the default width, even if the user had dragged the pane to another;
    // m_contentsWidth keeps the dragged value.
    animateWidthConstant(defaultContentsWidthValue, std::move(completionHandler));
}

void OVCustomSplitViewController::hideContentsViewAnimation() { hideContentsViewAnimationWithCompletionHandler({}); }

void OVCustomSplitViewController::hideContentsViewAnimationWithCompletionHandler(std::function<void()> completionHandler)
{
    animateWidthConstant(0, std::move(completionHandler));
}

void OVCustomSplitViewController::showContentsFullScreen() { animateWidthConstant(m_bodyView->width(), {}); }

void OVCustomSplitViewController::showContents()
{
    // A compact window opens the pane over its full width at every press. Otherwise the button
    // toggles, going by the applied width: 0 opens, any other value closes. The visibility flag is
    // neither read nor changed here.
    if (isCompactWidthRegularHeight())
        animateWidthConstant(m_bodyView->width(), {});
    else if (m_widthConstant == 0)
        showContentsViewAnimation();
    else
        hideContentsViewAnimation();
}

void OVCustomSplitViewController::hideContents() { hideContentsViewAnimation(); }

void OVCustomSplitViewController::setIsContentsVisible(bool visible) { assignIsContentsVisible(visible, {}); }

void OVCustomSplitViewController::assignIsContentsVisible(bool visible, std::function<void()> completionHandler)
{
    // When the pane is already in the wanted state no animation starts, and the completion handler
    // is dropped without a call.
    if (!visible) {
        // A drag begun on the pane sets the start width and may have widened a pane marked as
        // hidden, so hiding runs in that case too.
        if (m_isContentsVisible || m_contentsStartWidth >= 0)
            hideContentsViewAnimationWithCompletionHandler(std::move(completionHandler));
    } else if (!m_isContentsVisible) {
        showContentsViewAnimationWithCompletionHandler(std::move(completionHandler));
    }
    // The flag changes at once, while the animation is still under way.
    m_isContentsVisible = visible;
}

void OVCustomSplitViewController::assignIsContentsVisibleWithoutAnimation(bool visible)
{
    // A running animation would go on writing its own widths over the one set below.
    if (m_animation)
        m_animation->stop();
    m_isContentsVisible = visible;
    // Comes back at the chosen width, unlike the animated way, which opens to the default.
    applyWidthConstant(visible ? m_contentsWidth : 0);
}

void OVCustomSplitViewController::setIsContentsActionEnabled(bool enabled)
{
    // The same flag also blocks the swipes, so a disabled button cannot be got round by scrolling.
    m_isContentsActionEnabled = enabled;
    m_showContentsButton->setEnabled(enabled);
}

// Gestures.

void OVCustomSplitViewController::handleRightSwipe()
{
    if (!m_swipesEnabled || !m_isContentsActionEnabled)
        return;
    // The call may start an animation to the default width. In a compact window the one below
    // stops it and heads for the full body width: from 0 in a body of 400 the pane ends at 400.
    setIsContentsVisible(true);
    if (isCompactWidthRegularHeight() && m_widthConstant < m_bodyView->width())
        animateWidthConstant(m_bodyView->width(), {});
}

void OVCustomSplitViewController::handleLeftSwipe()
{
    if (!m_swipesEnabled || !m_isContentsActionEnabled)
        return;
    setIsContentsVisible(false);
    // showContents opens the pane without setting the flag, so the call above may have found
    // nothing to hide. The applied width shows that the pane is still open.
    if (isCompactWidthRegularHeight() && m_widthConstant > 0)
        animateWidthConstant(0, {});
}

void OVCustomSplitViewController::panBegan(const QPoint &position)
{
    if (!m_userCanChangeContentsWidth)
        return;
    // A press within the pane stores the width to start from; elsewhere -1 makes panChanged ignore
    // the drag. With 320 applied, a press at 318 counts and one at 400 does not.
    m_contentsStartWidth = position.x() <= m_contentsView->x() + m_widthConstant ? m_contentsWidth : -1;
}

void OVCustomSplitViewController::panChanged(const QPoint &translation)
{
    if (!m_userCanChangeContentsWidth || m_contentsStartWidth < 0)
        return;
    // The translation is measured from the press, not from the last move, so clamping on the way
    // adds up no error. A start at 320 moved by -30 gives 290, however many moves it took.
    setContentsWidth(m_contentsStartWidth + translation.x());
}

// Nothing is left to do: each move has applied its width already. The start width stays stored and
// is still read by assignIsContentsVisible.
void OVCustomSplitViewController::panEnded() {}

void OVCustomSplitViewController::handleHorizontalScroll(int deltaX, qint64 timestampMs)
{
    // Small steps are summed until they reach the threshold. Three steps of 50 in quick succession
    // give 50, 100 and 150, and the third acts as a right swipe; a fourth does nothing. A step of
    // -50 after that starts again from 0.
    constexpr int swipeThreshold = 120;
    constexpr qint64 swipePauseMs = 300;
    // A pause or a turn of direction starts a new swipe; one swipe acts once.
    if (timestampMs - m_swipeLastEventTime > swipePauseMs || (m_swipeDistance > 0) != (deltaX > 0)) {
        m_swipeDistance = 0;
        m_swipeHandled = false;
    }
    // Renewed by each event, so the pause is measured between neighbouring events and a long,
    // steady swipe stays one swipe.
    m_swipeLastEventTime = timestampMs;
    m_swipeDistance += deltaX;
    if (m_swipeHandled || qAbs(m_swipeDistance) < swipeThreshold)
        return;
    // Set before acting, so the rest of the same movement is swallowed by the test above.
    m_swipeHandled = true;
    if (m_swipeDistance > 0)
        handleRightSwipe();
    else
        handleLeftSwipe();
}

bool OVCustomSplitViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Places the panes anew for the changed size, then returns false so the body still gets its
    // own resize event.
    if (watched == m_bodyView && event->type() == QEvent::Resize) {
        layoutDivider();
        return false;
    }
    if (watched != m_bodyView && watched != m_dividerView)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        // Mainly vertical scrolling, and an exact diagonal, is left to the widget.
        if (qAbs(delta.x()) > qAbs(delta.y())) {
            // With inverted scrolling the sign is turned back, so that the swipe follows the
            // movement of the fingers.
            handleHorizontalScroll(wheel->inverted() ? -delta.x() : delta.x(), qint64(wheel->timestamp()));
            return true;
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // Global positions: the handle itself moves while it is dragged.
        m_panStart = m_bodyView->mapFromGlobal(mouse->globalPosition().toPoint());
        // Marks the drag as begun here; moves and releases without it are passed on.
        m_panning = true;
        panBegan(m_panStart);
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_panning)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        panChanged(m_bodyView->mapFromGlobal(mouse->globalPosition().toPoint()) - m_panStart);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_panning)
            break;
        m_panning = false;
        panEnded();
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void OVCustomSplitViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compactRegular = isCompactWidthRegularHeight();
    // Crossing the compact limit matters, not each resize: from 600 to 480 wide at a height of 800
    // the mode changes, from 480 to 450 it does not. Before the first showing there are no
    // defaults to compare with.
    if (m_viewLoaded && compactRegular != m_lastCompactRegular) {
        m_lastCompactRegular = compactRegular;
        // Done on the next turn of the event loop, outside the resize in progress. With this view
        // as context the call is dropped if the view is destroyed first.
        QTimer::singleShot(0, this, [this]() { updateTraitCollection(); });
    }
}

void OVCustomSplitViewController::updateTraitCollection()
{
    // A hidden pane must not reappear because the window changed its shape.
    if (!m_isContentsVisible)
        return;
    // Back from a narrow window the pane takes the default width, not the user's.
    applyWidthConstant(isCompactWidthRegularHeight() ? m_bodyView->width() : defaultContentsWidthValue);
}

void OVCustomSplitViewController::updateOrientation() { configureDefaultRightButtons(); }

// Panes.

void OVCustomSplitViewController::loadContentsViewController(QWidget *controller)
{
    // With null just the record changes and an error is logged; the pane's widget is left alone.
    m_contentsViewController = controller;
    if (!controller) {
        OVLog::error(QStringLiteral("❌ Error: contentsView or contentsViewController.view is nil"));
        return;
    }
    // The pane's view stops one point short of its trailing edge, where the divider line shows.
    placeInPane(this, controller, m_contentsView, 1);
}

void OVCustomSplitViewController::loadDetailsViewController(QWidget *controller)
{
    m_detailsViewController = controller;
    if (!controller) {
        OVLog::error(QStringLiteral("❌ Error: detailsView or detailsViewController.view is nil"));
        return;
    }
    placeInPane(this, controller, m_detailsView, 0);
}

void OVCustomSplitViewController::unloadViewControllerFromSplitViewController(QWidget *controller)
{
    if (!controller)
        return;
    controller->hide();
    // Without a parent the controller is no longer deleted along with this view; its lifetime is
    // then the matter of whoever handed it over.
    controller->setParent(nullptr);
}

void OVCustomSplitViewController::configureSplitViewControllerWithContentsViewController(QWidget *contents, QWidget *details)
{
    // Both old controllers leave before either new one is placed, so the two can swap panes. Were
    // the contents loaded first, the old details controller, now standing on the left, would be
    // taken out again by the second test.
    if (m_contentsViewController && m_contentsViewController != contents)
        unloadViewControllerFromSplitViewController(m_contentsViewController);
    if (m_detailsViewController && m_detailsViewController != details)
        unloadViewControllerFromSplitViewController(m_detailsViewController);
    loadContentsViewController(contents);
    loadDetailsViewController(details);
}

void OVCustomSplitViewController::showDetailsViewController(QWidget *controller)
{
    // The controller already shown is kept and merely placed again. Null empties the pane, as the
    // old one is unloaded all the same.
    if (m_detailsViewController && m_detailsViewController != controller)
        unloadViewControllerFromSplitViewController(m_detailsViewController);
    m_detailsViewController = nullptr;
    loadDetailsViewController(controller);
}

// Bar items.

QList<QAction *> OVCustomSplitViewController::defaultLeftBarButtons()
{
    // The hide item is not among the defaults; it just follows the icon of the show item, which
    // does the toggling.
    m_hideContentsButton->setIcon(m_showContentsButton->icon());
    return {m_showContentsButton};
}

QList<QAction *> OVCustomSplitViewController::defaultRightBarButtons()
{
    QList<QAction *> items{m_brightnessButton, m_favoritesButton};
    // The preference is read whenever the list is made, so a change shows at the next
    // configuration of the bar.
    if (OVPreferences::sharedInstance()->displayHelpInEveryModule())
        items.append(m_helpButton);
    return items;
}

void OVCustomSplitViewController::configureToolbar()
{
    configureDefaultLeftButtons();
    configureDefaultRightButtons();
}

void OVCustomSplitViewController::configureDefaultLeftButtons()
{
    // Added items follow the defaults, or replace them when the supplement flag is off. With the
    // flag off and nothing added the defaults stay, so the bar does not end up without them.
    m_navigationLeftItems = defaultLeftBarButtons();
    if (m_leftItemsSupplementDefaultButtons)
        m_navigationLeftItems += m_leftBarButtons;
    else if (!m_leftBarButtons.isEmpty())
        m_navigationLeftItems = m_leftBarButtons;
    rebuildNavigationBar();
}

void OVCustomSplitViewController::configureDefaultRightButtons()
{
    m_navigationRightItems = defaultRightBarButtons();
    if (m_rightItemsSupplementDefaultButtons)
        m_navigationRightItems += m_rightBarButtons;
    else if (!m_rightBarButtons.isEmpty())
        m_navigationRightItems = m_rightBarButtons;
    rebuildNavigationBar();
}

void OVCustomSplitViewController::setLeftBarButtons(const QList<QAction *> &items)
{
    // Stored as well as shown, because configureToolbar composes the bar afresh from this list at
    // each showing.
    m_leftBarButtons = items;
    m_navigationLeftItems = m_leftItemsSupplementDefaultButtons ? defaultLeftBarButtons() + items : items;
    rebuildNavigationBar();
}

void OVCustomSplitViewController::setRightBarButtons(const QList<QAction *> &items)
{
    // Kept for later showings too. With the supplement flag on they stand after brightness,
    // favourites and, if enabled, help.
    m_rightBarButtons = items;
    m_navigationRightItems = m_rightItemsSupplementDefaultButtons ? defaultRightBarButtons() + items : items;
    rebuildNavigationBar();
}

void OVCustomSplitViewController::rebuildNavigationBar()
{
    // The title and its two spacers stay; only the items around them are exchanged, and only when
    // they changed: a bar rebuilt makes new buttons, which stay hidden until its layout has run.
    const QList<QAction *> wanted = m_navigationLeftItems + QList<QAction *>{m_leftSpacerAction, m_titleAction, m_rightSpacerAction}
                                    + m_navigationRightItems;
    if (m_navigationBar->actions() != wanted) {
        // actions() returns a copy, so items can be removed during the loop. Removing takes away
        // the button and leaves the action itself alive.
        for (QAction *action : m_navigationBar->actions()) {
            if (action != m_titleAction && action != m_leftSpacerAction && action != m_rightSpacerAction)
                m_navigationBar->removeAction(action);
        }
        // Left items go before the left spacer and right ones to the end, which gives the order
        // compared above.
        m_navigationBar->insertActions(m_leftSpacerAction, m_navigationLeftItems);
        m_navigationBar->addActions(m_navigationRightItems);
    }
    // Buttons do not take over the name of their action, so it is copied for finding a button by
    // its item's name.
    for (QAction *item : m_navigationLeftItems + m_navigationRightItems) {
        if (QWidget *button = m_navigationBar->widgetForAction(item))
            button->setObjectName(item->objectName());
    }
    // Part of the help look is set on the button itself and would be missing on a new one.
    if (m_navigationRightItems.contains(m_helpButton))
        applyHelpButtonAppearance();
    makeBarButtonsFingerSized();
    // The new buttons placed and shown now, not at the next turn of the event loop: a bar painted
    // before that would show none.
    if (QLayout *layout = m_navigationBar->layout())
        layout->activate();
}

// Popovers.

void OVCustomSplitViewController::showControllerAsPopover(OVPopoverContentViewController *controller, QAction *barButtonItem)
{
    // Comes before the new popover is recorded, since dismissing clears that record.
    dismissPopover();
    m_displayedPopoverController = controller;
    if (!controller)
        return;
    // The size has to be known before the popover is placed at its anchor.
    controller->setPreferredContentSize(controller->contentSizeForPopover());
    controller->presentFromAnchor(widgetForBarButtonItem(barButtonItem));
}

void OVCustomSplitViewController::dismissPopover()
{
    // One that is already hidden is not dismissed a second time; the record is cleared in both
    // cases.
    if (m_displayedPopoverController && m_displayedPopoverController->isVisible())
        m_displayedPopoverController->dismissPopover();
    m_displayedPopoverController = nullptr;
}

void OVCustomSplitViewController::showBrightnessPopoverAction()
{
    OVBrightnessPopUpViewController *popover = OVBrightnessPopUpViewController::brightnessViewController();
    // Closing deletes the popover, so nobody has to release it after use.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    showControllerAsPopover(popover, m_brightnessButton);
}

void OVCustomSplitViewController::showFavoritesAction()
{
    // The button does nothing while no factory is set or the factory returns null.
    if (OVPopoverContentViewController *popover = favoritesPopoverFor(this)) {
        popover->setAttribute(Qt::WA_DeleteOnClose);
        showControllerAsPopover(popover, m_favoritesButton);
    }
}

void OVCustomSplitViewController::favoritesViewControllerDidSelectFavorite() { dismissPopover(); }

void OVCustomSplitViewController::helpButtonAction()
{
    // Usually made at the first showing; this covers the item being triggered before that.
    if (!m_helpManager)
        m_helpManager = new OVHelpManager(this);
    // Presented directly and not recorded as the displayed popover, so dismissPopover does not
    // reach it.
    OVPopoverMenuViewController *popover = m_helpManager->createHelpPopoverWithParentViewController(this);
    popover->presentFromAnchor(widgetForBarButtonItem(m_helpButton));
}

// Colours.

void OVCustomSplitViewController::updateColorScheme()
{
    // Runs at the first loading, at each showing and when the theme changes. Without a current
    // theme the colours stay as they are.
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeNavigationBar(m_navigationBar);
    QPalette titlePalette = m_titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, theme->colorForName(QStringLiteral("navigationBarTextColor")));
    m_titleLabel->setPalette(titlePalette);
    theme->customizeCustomSplitView(this, m_contentsView, m_detailsView);
    // The help item is left out because its look comes from applyHelpButtonAppearance.
    for (QAction *item : {m_brightnessButton, m_favoritesButton, m_showContentsButton, m_hideContentsButton})
        theme->customizeBarButtonItem(item);
    QPalette dividerPalette = m_dividerView->palette();
    // The handle lies over the pane, whose colour has to show through.
    dividerPalette.setColor(QPalette::Window, Qt::transparent);
    m_dividerView->setPalette(dividerPalette);
    if (OVPreferences::sharedInstance()->displayHelpInEveryModule())
        applyHelpButtonAppearance();
}

void OVCustomSplitViewController::applyHelpButtonAppearance()
{
    const OVHelpButtonAppearance appearance;
    // The bar's button takes its text and icon from the item whenever the item changes, so the
    // item carries them first.
    if (appearance.displayAsIcon()) {
        m_helpButton->setText(tr("Help"));
        m_helpButton->setIcon(OVTemplateImage::tinted(appearance.helpIcon(), appearance.tintColor()));
    } else {
        // The icon is emptied because a tool button without one shows its text instead.
        m_helpButton->setIcon(QIcon());
        m_helpButton->setText(appearance.helpText());
    }
    // While the item is off the bar there is no button and the cast gives null; the item alone is
    // updated, and rebuildNavigationBar applies the rest once help is back.
    if (auto *button = qobject_cast<QAbstractButton *>(widgetForBarButtonItem(m_helpButton)))
        appearance.customizeHelpButtonWithHelpButton(button);
}

OV_SEAM(OVCustomSplitViewController::setFavoritesPopoverFactory, OVCustomSplitViewController::hasFavoritesPopoverFactory(),
        OVCustomSplitViewController::setFavoritesPopoverFactory({}));
