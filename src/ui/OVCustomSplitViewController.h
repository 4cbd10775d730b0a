#pragma once

#include "ui/OVCustomSplitViewControllerProtocol.h"
#include "ui/OVPopoverContentViewController.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class OVHelpManager;
class QLabel;
class QToolBar;
class QVariantAnimation;

// The base of every module's two-pane screen: a contents pane on the left whose width the user
// can drag, hide and show, and a details pane that fills the rest, under a navigation bar with
// the shared items (show contents, brightness, favourites, help). The pane width is a constant
// like a layout constraint's: 0 while hidden, otherwise clamped between 40 points and the main
// screen's width minus 40. Dragging at or left of the pane's trailing edge resizes it.
class OVCustomSplitViewController : public QWidget, public OVCustomSplitViewControllerProtocol
{
    Q_OBJECT
public:
    static constexpr qint64 defaultContentsWidthValue = 220;
    static constexpr int animationDuration = 500;

    explicit OVCustomSplitViewController(QWidget *parent = nullptr);
    OVCustomSplitViewController(QWidget *contentsViewController, QWidget *detailsViewController, QWidget *parent = nullptr);
    ~OVCustomSplitViewController() override;

    // Outlets.
    QWidget *contentsView() const { return m_contentsView; }
    QWidget *detailsView() const { return m_detailsView; }
    qint64 contentsViewWidthConstraint() const { return m_widthConstant; }
    QToolBar *navigationBar() const { return m_navigationBar; }
    QAction *showContentsButton() const override { return m_showContentsButton; }
    void setShowContentsButton(QAction *button) override { m_showContentsButton = button; }
    QAction *hideContentsButton() const override { return m_hideContentsButton; }
    QAction *brightnessButton() const { return m_brightnessButton; }
    QAction *favoritesButton() const { return m_favoritesButton; }
    QAction *helpButton() const { return m_helpButton; }
    QWidget *dividerView() const { return m_dividerView; }
    // The widget the bar shows for an item (where popovers are anchored).
    QWidget *widgetForBarButtonItem(QAction *item) const;

    QWidget *contentsViewController() const override { return m_contentsViewController; }
    void setContentsViewController(QWidget *controller) override { m_contentsViewController = controller; }
    QWidget *detailsViewController() const override { return m_detailsViewController; }
    void setDetailsViewController(QWidget *controller) override { m_detailsViewController = controller; }
    OVHelpManager *helpManager() const { return m_helpManager; }
    OVPopoverContentViewController *displayedPopoverController() const { return m_displayedPopoverController; }

    // Protocol.
    OVNavigationController *splitViewNavigationController() const override;
    QString title() const override;
    void setTitle(const QString &title) override;
    QWidget *titleView() const override { return m_titleView; }
    void setTitleView(QWidget *titleView) override;
    QList<QAction *> leftBarButtons() const override { return m_leftBarButtons; }
    void setLeftBarButtons(const QList<QAction *> &items) override;
    QList<QAction *> rightBarButtons() const override { return m_rightBarButtons; }
    void setRightBarButtons(const QList<QAction *> &items) override;
    bool leftItemsSupplementDefaultButtons() const override { return m_leftItemsSupplementDefaultButtons; }
    void setLeftItemsSupplementDefaultButtons(bool value) override { m_leftItemsSupplementDefaultButtons = value; }
    bool rightItemsSupplementDefaultButtons() const override { return m_rightItemsSupplementDefaultButtons; }
    void setRightItemsSupplementDefaultButtons(bool value) override { m_rightItemsSupplementDefaultButtons = value; }
    QList<QAction *> defaultLeftBarButtons() override;
    QList<QAction *> defaultRightBarButtons() override;
    bool isContentsVisible() const override { return m_isContentsVisible; }
    void setIsContentsVisible(bool visible) override;
    void assignIsContentsVisible(bool visible, std::function<void()> completionHandler);
    // Shows the pane at its width, or hides it, at once: for a screen's first appearance.
    void assignIsContentsVisibleWithoutAnimation(bool visible);
    bool isContentsActionEnabled() const override { return m_isContentsActionEnabled; }
    void setIsContentsActionEnabled(bool enabled) override;
    qint64 contentsWidth() const override { return m_contentsWidth; }
    void setContentsWidth(qint64 width) override;
    void setContentsWidth(qint64 width, bool animated) override;
    qint64 defaultContentsWidth() const override { return defaultContentsWidthValue; }
    qint64 contentsStartWidth() const { return m_contentsStartWidth; }
    bool userCanChangeContentsWidth() const override { return m_userCanChangeContentsWidth; }
    void setUserCanChangeContentsWidth(bool value) override { m_userCanChangeContentsWidth = value; }

    void showContentsFullScreen() override;
    void hideContentsViewAnimation() override;
    virtual void showContentsViewAnimation();
    void showContentsViewAnimationWithCompletionHandler(std::function<void()> completionHandler);
    void hideContentsViewAnimationWithCompletionHandler(std::function<void()> completionHandler);

    void configureSplitViewControllerWithContentsViewController(QWidget *contents, QWidget *details);
    void loadContentsViewController(QWidget *controller);
    void loadDetailsViewController(QWidget *controller);
    void unloadViewControllerFromSplitViewController(QWidget *controller);
    void showDetailsViewController(QWidget *controller) override;

    void showControllerAsPopover(OVPopoverContentViewController *controller, QAction *barButtonItem) override;
    void dismissPopover() override;

    // Actions.
    virtual void showContents();
    void hideContents();
    void showBrightnessPopoverAction();
    virtual void showFavoritesAction();
    void helpButtonAction();
    void handleLeftSwipe();
    void handleRightSwipe();
    void disableSwipeGestures() { m_swipesEnabled = false; }
    void setSwipeGesturesEnabled(bool enabled) { m_swipesEnabled = enabled; }
    bool swipeGesturesEnabled() const { return m_swipesEnabled; }
    // Choosing a favourite in the favourites popover closes it.
    void favoritesViewControllerDidSelectFavorite();

    // The pan gesture, in the screen's own coordinates.
    void panBegan(const QPoint &position);
    void panChanged(const QPoint &translation);
    void panEnded();
    // A horizontal two-finger swipe (horizontal scrolling) over the screen: eighths of a degree,
    // positive to the right; at 120 within one swipe it counts as a swipe to that side.
    void handleHorizontalScroll(int deltaX, qint64 timestampMs);

    void configureDefaultParameters();
    void configureToolbar();
    void configureDefaultLeftButtons();
    void configureDefaultRightButtons();
    virtual void updateTraitCollection();
    virtual void updateOrientation();
    virtual void updateColorScheme();

    // Every button the bar shows now takes at least a finger's 44 by 44 px.
    void makeBarButtonsFingerSized();
    // Compact width with regular height: a narrow, tall window, where the pane takes the full width.
    bool isCompactWidthRegularHeight() const;
    // The favourites popover comes from the documentation screens; the app's root sets its maker.
    using FavoritesPopoverFactory = std::function<OVPopoverContentViewController *(OVCustomSplitViewController *splitView)>;
    static void setFavoritesPopoverFactory(FavoritesPopoverFactory factory);
    static bool hasFavoritesPopoverFactory();
    // The favourites popover the installed factory makes, null without one. Screens that are no
    // split view ask with a null split view.
    static OVPopoverContentViewController *favoritesPopoverFor(OVCustomSplitViewController *splitView);

protected:
    // The width of the main screen, which bounds the pane.
    virtual qint64 mainScreenWidth() const;
    virtual void viewDidLoad();
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void applyWidthConstant(qint64 constant);
    void animateWidthConstant(qint64 constant, std::function<void()> completionHandler);
    void rebuildNavigationBar();
    // The help item as the preference helpButtonAppearance and the theme say: an icon, or its
    // text on a filled button.
    void applyHelpButtonAppearance();
    void layoutDivider();

    QWidget *m_contentsView = nullptr;
    QWidget *m_detailsView = nullptr;
    QWidget *m_bodyView = nullptr;
    QWidget *m_dividerView = nullptr;
    QPointer<QWidget> m_titleView;
    QAction *m_titleViewAction = nullptr;
    // Horizontal scrolling of one swipe, in eighths of a degree, and when it last moved.
    int m_swipeDistance = 0;
    qint64 m_swipeLastEventTime = 0;
    bool m_swipeHandled = false;
    QToolBar *m_navigationBar = nullptr;
    QLabel *m_titleLabel = nullptr;
    QAction *m_titleAction = nullptr;
    QAction *m_leftSpacerAction = nullptr;
    QAction *m_rightSpacerAction = nullptr;
    QAction *m_showContentsButton = nullptr;
    QAction *m_hideContentsButton = nullptr;
    QAction *m_brightnessButton = nullptr;
    QAction *m_favoritesButton = nullptr;
    QAction *m_helpButton = nullptr;
    QPointer<QWidget> m_contentsViewController;
    QPointer<QWidget> m_detailsViewController;
    bool m_leftItemsSupplementDefaultButtons = true;
    bool m_rightItemsSupplementDefaultButtons = true;
    QList<QAction *> m_leftBarButtons;
    QList<QAction *> m_rightBarButtons;
    QList<QAction *> m_navigationLeftItems;
    QList<QAction *> m_navigationRightItems;
    bool m_isContentsVisible = true;
    bool m_isContentsActionEnabled = true;
    qint64 m_contentsWidth = 0;
    qint64 m_contentsStartWidth = 0;
    qint64 m_widthConstant = 0;
    bool m_userCanChangeContentsWidth = true;
    bool m_swipesEnabled = true;
    bool m_viewLoaded = false;
    bool m_lastCompactRegular = false;
    bool m_panning = false;
    QPoint m_panStart;
    OVHelpManager *m_helpManager = nullptr;
    QPointer<OVPopoverContentViewController> m_displayedPopoverController;
    QPointer<QVariantAnimation> m_animation;
    int m_observerToken = 0;
};
