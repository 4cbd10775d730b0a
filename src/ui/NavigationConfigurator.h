#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <functional>

class OVNavigationController;
class QAbstractScrollArea;

// An invisible screen that hands its configure action the navigation controller it sits in, at
// every layout pass of its parent and when first shown; outside any navigation controller it does
// nothing. Made by NavigationConfigurator. Main thread only.
class NavigationConfigurationViewController : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationConfigurationViewController(std::function<void(OVNavigationController *)> configure, QWidget *parent = nullptr);

    // The navigation controller around the parent, if any.
    OVNavigationController *navigationController() const;
    // Runs the configure action when there is a navigation controller.
    void viewDidLayoutSubviews();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void watchParent();
    std::function<void(OVNavigationController *)> m_configure;
    QWidget *m_watched = nullptr;
};

// Gives the bar of the navigation controller that holds a screen a tint (title and buttons) and
// a background colour. makeUIViewController places the invisible configuration screen in the
// host; updateUIViewController applies changed colours at once.
struct NavigationConfigurator
{
    QColor tintColor;
    QColor backgroundColor;

    NavigationConfigurationViewController *makeUIViewController(QWidget *host) const;
    void updateUIViewController(NavigationConfigurationViewController *controller) const;
    static void applyNavigationBarColors(OVNavigationController *navigationController, const QColor &tintColor,
                                         const QColor &backgroundColor);
};

// A list section's header: its texts in the tint colour on the background colour (palette and
// painted background both).
struct SectionHeaderStyle
{
    QColor tintColor;
    QColor backgroundColor;

    void apply(QWidget *header) const;
};

// Lets the colour behind a list show: its viewport paints no background of its own.
struct ListBackgroundModifier
{
    static void apply(QAbstractScrollArea *list);
};
