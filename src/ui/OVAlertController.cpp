#include "ui/OVAlertController.h"

#include <QApplication>

OVAlertController::OVAlertController(const QString &title, const QString &message, QMessageBox::Icon icon)
    : QMessageBox(icon, title, message, QMessageBox::NoButton, nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

QWidget *OVAlertController::currentWindow()
{
    if (QWidget *active = QApplication::activeWindow(); active && !qobject_cast<OVAlertController *>(active))
        return active;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && !qobject_cast<OVAlertController *>(widget) && !(widget->windowFlags() & Qt::Popup))
            return widget;
    }
    return nullptr;
}

void OVAlertController::show(bool animated)
{
    Q_UNUSED(animated);
    if (QWidget *window = currentWindow()) {
        QPalette accent = palette();
        accent.setColor(QPalette::Highlight, window->palette().color(QPalette::Highlight));
        setPalette(accent);
    }
    if (buttons().isEmpty())
        addButton(QMessageBox::Ok);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QMessageBox::show();
    raise();
    activateWindow();
}
