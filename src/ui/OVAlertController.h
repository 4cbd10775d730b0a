#pragma once

#include <QMessageBox>

// An alert that code without a screen at hand can raise: it shows in a window of its own above
// every other window of the app, takes the accent colour of the window in front, and is
// released once dismissed. Create it with new; it deletes itself when closed.
class OVAlertController : public QMessageBox
{
    Q_OBJECT
public:
    explicit OVAlertController(const QString &title = QString(), const QString &message = QString(),
                               QMessageBox::Icon icon = QMessageBox::NoIcon);

    // The app's current window: the active one, else the first visible top-level window that
    // is not an alert.
    static QWidget *currentWindow();

    void show(bool animated);
    void show() { show(true); }
};
