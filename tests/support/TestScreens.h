#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QVariant>
#include <functional>

class OVAlertController;
class OVNavigationController;
class OVWebView;
class QAction;
class QDialog;
class QToolBar;
class QWidget;

// What screen tests do as a person would, shared by the suites.
namespace TestScreens {

// Counts the paints of the widgets it is installed on as an event filter.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    // Paints of the whole widget, and the region of every paint in order.
    int wholePaints = 0;
    QList<QRegion> regions;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Every paint's rectangles ("WxH+X+Y", a paint's parts joined by commas), for a failure.
    QString describe() const;
};

// The application's font as the app sets it (the theme's family, a size in pixels) while it
// lives; the font before it afterwards.
class AppFontInForce
{
public:
    AppFontInForce();
    ~AppFontInForce();
    AppFontInForce(const AppFontInForce &) = delete;
    AppFontInForce &operator=(const AppFontInForce &) = delete;

private:
    QFont m_before;
};

// The visible alert whose title is title, or whose message contains text; null when none shows.
// Closes the application's top-level windows (only the visible ones when asked), each once even
// where closing one deletes others (sheets delete themselves with their alerts).
void closeTopLevelWindows(bool visibleOnly);
OVAlertController *alertTitled(const QString &title);
OVAlertController *alertWithMessage(const QString &text);
// Clicks the alert's button with this title; a test failure when it has none.
void clickAlertButton(OVAlertController *alert, const QString &title);

// Clicks the button that the bar shows for the item, as a person would; a test failure when the
// bar shows none (a bar rebuilt a moment ago lays its buttons out on the next pass: waited for).
void tapBarItem(QToolBar *bar, QAction *item);

// The button the navigation controller shows for the bar item once it is visible (a bar laid out
// again shows it on its next pass: waited for); null, and a test failure, when none shows.
QWidget *visibleBarButton(OVNavigationController *navigation, QAction *item);

// Presses the middle of the widget with the mouse, runs whileHeld (a test moves its clock on
// there), lets the events run, then releases it.
void holdAndRelease(QWidget *widget, const std::function<void()> &whileHeld);

// Pulls a list down as a finger would: a press near the top of the viewport, a drag of distance
// points in five steps, the release.
void pullDown(QWidget *viewport, int distance);

// Runs script in the page and waits for its result (invalid after timeoutMs).
QVariant evaluateInPage(OVWebView *view, const QString &script, int timeoutMs = 10000);

// Clicks the middle of the page's first element matching selector (of its first line, for a link
// that wraps) with the mouse, as a person would. A page that has just loaded may not take input
// yet (its first frame not drawn on a loaded machine): the pointer is moved onto the element until
// the page has seen it, and only then pressed. The page must have loaded (a blank page before it
// answers too). False (and a test failure) when no such element shows or the page never takes
// input.
// Through the window, every move and press goes to the view's top-level QWindow, whose own
// hit-testing then decides who takes it (a sheet over the page, a modal alert).
enum class PageInput { ToThePage, ThroughTheWindow };
bool clickInPage(OVWebView *view, const QString &selector, int timeoutMs = 30000, PageInput input = PageInput::ToThePage);

// Cancels the print panel as soon as panel() gives a visible one, checking every 50 ms while
// owner lives; *shown tells whether it did.
void cancelPrintPanelWhenShown(QObject *owner, std::function<QDialog *()> panel, bool *shown);

}
