#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

class OVNavigationItem;
class QAction;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
struct OVNotification;

// A stack of screens under a navigation bar: the bar shows the top screen's navigation item
// (OVNavigationItem: its title, else the screen's window title, and its leading and trailing
// items) and a back button once more than one screen is pushed, unless the item hides it. The
// items follow the top screen: pushing or popping swaps them, and a change of the item lays the
// bar out again. Every tab of the shell is one navigation controller around its module's root
// screen. The bar follows the theme. Main thread only.
class OVNavigationController : public QWidget
{
    Q_OBJECT
public:
    enum BarStyle { BarStyleDefault = 0, BarStyleBlack = 1 };

    explicit OVNavigationController(QWidget *rootViewController, QWidget *parent = nullptr);
    ~OVNavigationController() override;

    // The navigation controller that holds the screen (the nearest one around it), or null.
    static OVNavigationController *navigationControllerOf(const QWidget *viewController);
    // For a screen that carries its own bar: when it is the root of its stack, the stack shows no
    // second bar above it.
    static void hideBarAboveRootScreen(const QWidget *screen);

    QList<QWidget *> viewControllers() const;
    QWidget *topViewController() const;
    // The first screen, or null on an empty stack.
    QWidget *rootViewController() const;
    void pushViewController(QWidget *viewController, bool animated = true);
    // The popped screen is handed to the caller; the root screen is never popped.
    QWidget *popViewControllerAnimated(bool animated = true);
    void popToRootViewControllerAnimated(bool animated = true);

    QWidget *navigationBar() const { return m_navigationBar; }
    QToolButton *backButton() const { return m_backButton; }
    QLabel *titleLabel() const { return m_titleLabel; }
    // The widget that shows an item of the top screen in the bar (the item's own widget, or the
    // button made for it, also inside a tool bar that an item's widget holds), null while the item
    // is not in the bar.
    QWidget *widgetForBarButtonItem(const QAction *item) const;
    // The state asked for last, also while the bar still slides there.
    bool isNavigationBarHidden() const;
    void setNavigationBarHidden(bool hidden);
    // Animated, the bar slides in or out over navigationBarAnimationMs (its height grows or
    // shrinks, the screen below follows); a later call takes over from wherever it stands.
    static constexpr int navigationBarAnimationMs = 250;
    void setNavigationBarHidden(bool hidden, bool animated);
    bool isNavigationBarAnimating() const;
    bool isToolbarHidden() const { return m_toolbarHidden; }
    void setToolbarHidden(bool hidden) { m_toolbarHidden = hidden; }
    int barStyle() const { return m_barStyle; }
    void setBarStyle(int style) { m_barStyle = style; }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }
    bool definesPresentationContext() const { return m_definesPresentationContext; }
    void setDefinesPresentationContext(bool defines) { m_definesPresentationContext = defines; }
    bool extendedLayoutIncludesOpaqueBars() const { return m_extendedLayoutIncludesOpaqueBars; }
    void setExtendedLayoutIncludesOpaqueBars(bool includes) { m_extendedLayoutIncludesOpaqueBars = includes; }
    QString restorationIdentifier() const { return objectName(); }
    void setRestorationIdentifier(const QString &identifier) { setObjectName(identifier); }

    // A "Done" button at the trailing end of the bar, for a stack shown as a sheet; hidden
    // unless asked for. Tapping it emits doneButtonClicked().
    QToolButton *doneButton() const { return m_doneButton; }
    void setDoneButtonVisible(bool visible);

    void applyTheme();
    // Colours that replace the theme's bar colours (title and buttons in tint, bar in background)
    // until cleared with invalid colours; the theme's own apply again after that. The top
    // screen's navigation item may bring its own (OVNavigationItem::setBarColors), which win
    // while it is on top.
    void setBarColors(const QColor &tintColor, const QColor &backgroundColor);
    QColor barTintColor() const;
    QColor barBackgroundColor() const;
    // The colours set with setBarColors (invalid while the theme's apply).
    QColor barTintColorSet() const { return m_barTintColor; }
    QColor barBackgroundColorSet() const { return m_barBackgroundColor; }

Q_SIGNALS:
    void doneButtonClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct BarItem
    {
        QPointer<QAction> action;
        QPointer<QWidget> widget;
        // The item's own widget (handed back when it leaves the bar), else a button of the bar's.
        bool customView = false;
    };

    void updateNavigationBar();
    void showBarItems(OVNavigationItem *item);
    void addBarItem(QHBoxLayout *side, QAction *action);
    // Hands the items' own widgets back and drops the buttons made for the others.
    void releaseBarItems();
    void updateBarButton(QToolButton *button, const QAction *action) const;
    void centreTitle();
    void applyTitleAttributes(OVNavigationItem *item);

    QWidget *m_navigationBar;
    QToolButton *m_backButton;
    QToolButton *m_doneButton;
    QLabel *m_titleLabel;
    QFont m_defaultTitleFont;
    QHBoxLayout *m_leadingItems;
    QHBoxLayout *m_trailingItems;
    QStackedWidget *m_stack;
    QList<BarItem> m_barItems;
    QPointer<OVNavigationItem> m_shownItem;
    QMetaObject::Connection m_shownItemConnection;
    int m_barStyle = BarStyleDefault;
    bool m_toolbarHidden = false;
    bool m_translucent = true;
    bool m_definesPresentationContext = false;
    bool m_extendedLayoutIncludesOpaqueBars = false;
    int m_observerToken = 0;
    QColor m_barTintColor;
    QColor m_barBackgroundColor;
    // The top screen's own, from its navigation item.
    QColor m_shownBarTintColor;
    QVariantAnimation *m_barSlide = nullptr;
    bool m_barHiddenTarget = false;
    QColor m_shownBarBackgroundColor;
};
