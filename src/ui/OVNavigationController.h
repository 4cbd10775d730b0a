#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolButton;
struct OVNotification;

// A stack of screens under a navigation bar: the bar shows the top screen's title (its window
// title) and a back button once more than one screen is pushed. Every tab of the shell is one
// navigation controller around its module's root screen. The bar follows the theme.
class OVNavigationController : public QWidget
{
    Q_OBJECT
public:
    enum BarStyle { BarStyleDefault = 0, BarStyleBlack = 1 };

    explicit OVNavigationController(QWidget *rootViewController, QWidget *parent = nullptr);
    ~OVNavigationController() override;

    QList<QWidget *> viewControllers() const;
    QWidget *topViewController() const;
    // The first screen, or null on an empty stack.
    QWidget *rootViewController() const;
    void pushViewController(QWidget *viewController, bool animated = true);
    // The popped screen is handed to the caller; the root screen is never popped.
    QWidget *popViewControllerAnimated(bool animated = true);
    void popToRootViewControllerAnimated(bool animated = true);

    QWidget *navigationBar() const { return m_navigationBar; }
    bool isNavigationBarHidden() const;
    void setNavigationBarHidden(bool hidden);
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
    // until cleared with invalid colours; the theme's own apply again after that.
    void setBarColors(const QColor &tintColor, const QColor &backgroundColor);
    QColor barTintColor() const;
    QColor barBackgroundColor() const;

Q_SIGNALS:
    void doneButtonClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateNavigationBar();

    QWidget *m_navigationBar;
    QToolButton *m_backButton;
    QToolButton *m_doneButton;
    QLabel *m_titleLabel;
    QStackedWidget *m_stack;
    int m_barStyle = BarStyleDefault;
    bool m_toolbarHidden = false;
    bool m_translucent = true;
    bool m_definesPresentationContext = false;
    bool m_extendedLayoutIncludesOpaqueBars = false;
    int m_observerToken = 0;
    QColor m_barTintColor;
    QColor m_barBackgroundColor;
};
