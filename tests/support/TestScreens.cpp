#include "support/TestScreens.h"

#include "platform/web/OVWebView.h"
#include "support/TestWait.h"
#include "ui/OVAlertController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

namespace TestScreens {

bool PaintCounter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint)
        ++paints;
    return QObject::eventFilter(watched, event);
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
    ASSERT_TRUE(bar && item);
    QWidget *button = nullptr;
    TestWait::until([&] { return (button = bar->widgetForAction(item)) && button->isVisible(); }, 1000);
    ASSERT_TRUE(button && button->isVisible()) << item->objectName().toStdString() << " is not on the bar";
    const QPointF centre = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
}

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
    TestWait::until([&] { return answer->done; }, timeoutMs);
    return answer->value;
}

void cancelPrintPanelWhenShown(QObject *owner, std::function<QDialog *()> panel, bool *shown)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, panel = std::move(panel), shown] {
        QDialog *dialog = panel();
        if (!dialog || !dialog->isVisible())
            return;
        *shown = true;
        timer->stop();
        timer->deleteLater();
        dialog->reject();
    });
    timer->start();
}

}
