#include "ui/OVAlertController.h"

#include <QApplication>
#include <QLabel>

OVAlertController::OVAlertController(const QString &title, const QString &message, QMessageBox::Icon icon)
    : QMessageBox(icon, title, QString(), QMessageBox::NoButton, nullptr), m_title(title), m_message(message)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setTextFormat(Qt::PlainText);
    if (title.isEmpty()) {
        setText(message);
    } else {
        setText(title);
        setInformativeText(message);
    }
    if (auto *titleLabel = findChild<QLabel *>(QStringLiteral("qt_msgbox_label")); titleLabel && !title.isEmpty()) {
        QFont font = titleLabel->font();
        font.setBold(true);
        titleLabel->setFont(font);
    }
    // The message box gives its informative text no format of its own: it would take markup.
    for (QLabel *label : findChildren<QLabel *>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
    }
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
    // Over the app's window, in its middle: without a window manager nobody else places it.
    if (QWidget *window = currentWindow()) {
        adjustSize();
        move(window->geometry().center() - rect().center());
    }
    raise();
    activateWindow();
}
