/*
 * Drives widgets, alerts and web pages as a user would, by sending mouse events and waiting for
 * what they bring about. Widget helpers send their events straight to the target, so its handlers
 * have run by the time the call returns. Page helpers have to wait for answers that arrive through
 * the event loop, and clickInPage builds on evaluateInPage for each question it asks the page.
 * Several helpers report a failure to GoogleTest and still return, so a caller has to check the
 * result before it goes on.
 */
#include "support/TestScreens.h"

#include <QPaintEvent>
#include <QStringList>

#include "platform/web/OVWebView.h"
#include "support/TestWait.h"
#include "support/WindowInput.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeFonts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace TestScreens {

// The font in force is saved by the initialiser, before the body replaces it; the destructor puts
// it back, so the change lasts as long as the object's scope.
AppFontInForce::AppFontInForce() : m_before(QApplication::font())
{
    OVThemeFonts::configureApplicationFont();
}

AppFontInForce::~AppFontInForce()
{
    QApplication::setFont(m_before);
}

void closeTopLevelWindows(bool visibleOnly)
{
    // Closing one window can delete another, or itself, so the list holds guarded pointers that
    // turn null instead of dangling.
    QList<QPointer<QWidget>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets())
        windows << widget;
    for (const QPointer<QWidget> &widget : std::as_const(windows)) {
        if (widget && (!visibleOnly || widget->isVisible()))
            widget->close();
    }
}

bool PaintCounter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        ++paints;
        // Regions, not their bounding rectangles: two small parts that changed at either end of
        // the widget and are painted together span it without painting it whole. Whole is all of
        // the widget that opaque children leave it to paint.
        const QRegion painted = static_cast<QPaintEvent *>(event)->region();
        regions.append(painted);
        // Subtracting the painted region leaves what was missed. In a bare 100x50 widget, painting
        // the first and last 10 columns leaves 80x50, so it isn't whole, though the bounding
        // rectangle would say so.
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && (widget->visibleRegion() - painted).isEmpty())
            ++wholePaints;
    }
    return QObject::eventFilter(watched, event);
}

// Rectangles of one paint are joined by commas and paints by spaces: "10x50+0+0,10x50+90+0
// 100x50+0+0" is a paint of two edges followed by a full one.
QString PaintCounter::describe() const
{
    QStringList painted;
    for (const QRegion &region : regions) {
        QStringList parts;
        for (const QRect &part : region)
            parts.append(QStringLiteral("%1x%2+%3+%4").arg(part.width()).arg(part.height()).arg(part.x()).arg(part.y()));
        painted.append(parts.join(QLatin1Char(',')));
    }
    return painted.join(QLatin1Char(' '));
}

namespace {

OVAlertController *visibleAlert(const std::function<bool(OVAlertController *)> &matches)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *alert = qobject_cast<OVAlertController *>(window);
        if (alert && alert->isVisible() && matches(alert))
            return alert;
    }
    return nullptr;
}

}

void tapBarItem(QToolBar *bar, QAction *item)
{
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(bar && item);
    QWidget *button = nullptr;
    // The button is looked up anew on each try, as the bar may not have made or shown it yet.
    TestWait::until([&] { return (button = bar->widgetForAction(item)) && button->isVisible(); }, 1000);
    ASSERT_TRUE(button && button->isVisible()) << item->objectName().toStdString() << " is not on the bar";
    const QPointF centre = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
}

// Drags in five equal steps from 20 px below the top, halfway across. A distance of 100 moves
// through y = 40, 60, 80, 100 and 120, and the release comes at the last of these.
void pullDown(QWidget *viewport, int distance)
{
    const QPointF start(viewport->width() / 2.0, 20);
    auto send = [viewport](QEvent::Type type, const QPointF &at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 5; ++step)
        send(QEvent::MouseMove, start + QPointF(0, distance * step / 5.0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPointF(0, distance), Qt::LeftButton, Qt::NoButton);
}

// The expectation doesn't stop the test: after a time-out this returns the last answer, which may
// be null or a hidden button.
QWidget *visibleBarButton(OVNavigationController *navigation, QAction *item)
{
    QWidget *button = nullptr;
    EXPECT_TRUE(TestWait::until([&] {
        button = navigation->widgetForBarButtonItem(item);
        return button && button->isVisible();
    })) << item->text().toStdString();
    return button;
}

// The widget must outlive whileHeld and the event processing after it, because the release goes to
// the same pointer. Events are processed while the button is still down, so queued work sees the
// held state.
void holdAndRelease(QWidget *widget, const std::function<void()> &whileHeld)
{
    const QPoint at = widget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    if (whileHeld)
        whileHeld();
    QApplication::processEvents();
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

OVAlertController *alertTitled(const QString &title)
{
    return visibleAlert([&](OVAlertController *alert) { return alert->title() == title; });
}

OVAlertController *alertWithMessage(const QString &text)
{
    return visibleAlert([&](OVAlertController *alert) { return alert->message().contains(text); });
}

void clickAlertButton(OVAlertController *alert, const QString &title)
{
    // Titles must match exactly. The loop ends with the click, which may close the alert whose
    // buttons it walks.
    for (QAbstractButton *button : alert->buttons()) {
        if (button->text() == title) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << title.toStdString();
}

QVariant evaluateInPage(OVWebView *view, const QString &script, int timeoutMs)
{
    // Shared with the callback, which may still come after a time-out.
    struct Answer
    {
        bool done = false;
        QVariant value;
    };
    auto answer = std::make_shared<Answer>();
    view->evaluateJavaScript(script, [answer](const QVariant &value) {
        answer->value = value;
        answer->done = true;
    });
    // A time-out leaves the value invalid, which reads as false or as an empty list; clickInPage
    // relies on this to try again.
    TestWait::until([&] { return answer->done; }, timeoutMs);
    return answer->value;
}

bool clickInPage(OVWebView *view, const QString &selector, int timeoutMs, PageInput input)
{
    QElapsedTimer clock;
    clock.start();
    // Each question gets at least a second, even near the deadline: with 5000 ms allowed and 4700
    // gone it is 1000, not 300. The whole call can therefore outlast timeoutMs.
    const auto left = [&] { return std::max(1000, int(timeoutMs - clock.elapsed())); };
    // The selector is pasted between double quotes, so quotes inside it must be single ones. The
    // first client rectangle is preferred because the bounding box of a link broken over two lines
    // can have its centre outside the link. A missing element gives an empty list.
    const QString at = QStringLiteral("(function(){var e=document.querySelector(\"%1\"); if (!e) return [];"
                                      "var r=e.getClientRects()[0] || e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];})()")
                           .arg(selector);
    // The page notes every pointer move it is given.
    evaluateInPage(view, QStringLiteral("window.__testPointerSeen = false; if (!window.__testPointerWatched) {"
                                        "window.__testPointerWatched = true; document.addEventListener('mousemove', function () {"
                                        "window.__testPointerSeen = true; }, true); } true"),
                   left());
    // The web view passes its focus to an inner widget, and that one takes the page's input.
    QWidget *target = view->widget();
    if (target && target->focusProxy())
        target = target->focusProxy();
    // Through the window as the platform hands events over, or straight to the page's widget.
    const bool throughWindow = input == PageInput::ThroughTheWindow;
    const auto move = [&](const QPoint &at) {
        if (throughWindow) {
            QTest::mouseMove(WindowInput::windowOf(target), WindowInput::pointInWindow(target, at));
            return;
        }
        QMouseEvent event(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    QPoint point;
    bool seen = false;
    // The element's place is read again each round, since the page may still be loading or moving
    // it. The click waits until a move has reached the page, because input sent earlier could be
    // lost.
    while (!seen && clock.elapsed() < timeoutMs) {
        const QVariantList box = evaluateInPage(view, at, left()).toList();
        if (box.size() != 2) {
            TestWait::processEventsFor(100);
            continue;
        }
        // The page answers in CSS pixels, the widget counts its own: at zoom 1.5 a centre at 200
        // lies at 300.
        const double zoom = view->zoomFactor();
        point = QPoint(int(box.at(0).toDouble() * zoom), int(box.at(1).toDouble() * zoom));
        // A small wiggle, so that each round is a move the page has not had yet.
        for (const QPoint &step : {point + QPoint(1, 0), point})
            move(step);
        seen = TestWait::until([&] { return evaluateInPage(view, QStringLiteral("window.__testPointerSeen"), left()).toBool(); }, 500);
    }
    if (!seen) {
        ADD_FAILURE() << "the page never took the pointer over " << selector.toStdString();
        return false;
    }
    if (throughWindow)
        return WindowInput::click(target, point);
    // True on this path means the events were sent, not that the page acted on the click.
    QMouseEvent press(QEvent::MouseButtonPress, point, target->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, target->mapToGlobal(point), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    return true;
}

// Polls every 50 ms, since the panel may open later and block its opener in an event loop of its
// own, where the timer still fires. The timer belongs to owner and goes with it; shown must stay
// valid until then or until the panel is cancelled.
void cancelPrintPanelWhenShown(QObject *owner, std::function<QDialog *()> panel, bool *shown)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, panel = std::move(panel), shown] {
        QDialog *dialog = panel();
        if (!dialog || !dialog->isVisible())
            return;
        *shown = true;
        // The timer stops before the dialog is rejected, so no further tick can find it. Deletion
        // is deferred because this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        dialog->reject();
    });
    timer->start();
}

}
