#pragma once

#include <QMessageBox>

// An alert that code without a screen at hand can raise: it shows in a window of its own above
// every other window of the app, takes the accent colour of the window in front, and is
// released once dismissed. Create it with new; it deletes itself when closed.
//
// The title and the message are shown inside the alert (the title in bold above the message),
// since a kiosk without a window manager shows no window titles. Both are shown as plain text:
// they often carry text from outside (a link, a server's answer, a file name), which must never
// become markup or a live link.
class OVAlertController : public QMessageBox
{
    Q_OBJECT
public:
    explicit OVAlertController(const QString &title = QString(), const QString &message = QString(),
                               QMessageBox::Icon icon = QMessageBox::NoIcon);

    QString title() const { return m_title; }
    QString message() const { return m_message; }

    // The app's current window: the active one, else the first visible top-level window that
    // is not an alert.
    static QWidget *currentWindow();

    void show(bool animated);
    void show() { show(true); }

    // Once the alert (a window deleted on close) has gone, the window under it takes the
    // keyboard back when no other window has it: without a window manager to do it, Ctrl+Q and
    // Escape would reach nobody.
    static void handKeyboardBackWhenClosed(QWidget *alert, QWidget *under);

    // The widest a message is laid before it wraps.
    static constexpr int readableMessageWidth = 460;

private:
    void applyThemeCard();
    void keepMessageReadable();

    QString m_title;
    QString m_message;
    bool m_handsKeyboardBack = false;
};
