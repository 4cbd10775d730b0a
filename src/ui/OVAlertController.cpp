#include "ui/OVAlertController.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVThemeManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>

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
    // An alert left open across a switch between day and night takes the new theme's card,
    // else its text would be drawn in the new colours on the old card.
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                       [this](const OVNotification &) {
                                                           if (isVisible())
                                                               applyThemeCard();
                                                       });
}

void OVAlertController::applyThemeCard()
{
    // Without a window manager nothing frames the alert: it draws its own card in the theme.
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        const QColor card = theme->colorForName(QStringLiteral("popoverMenuColor"));
        const QColor border = theme->colorForName(QStringLiteral("borderColor"));
        if (card.isValid() && border.isValid())
            setStyleSheet(QStringLiteral("OVAlertController { background-color: %1; border: 2px solid %2; }")
                              .arg(card.name(), border.name()));
    }
}

void OVAlertController::keepMessageReadable()
{
    // The message box takes its width from the title: a short title would wrap the message
    // under it word by word. The message keeps its own line up to a readable measure, and
    // wraps beyond it.
    auto *message = findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!message || message->text().isEmpty())
        return;
    int longest = 0;
    for (const QString &line : message->text().split(QLatin1Char('\n')))
        longest = qMax(longest, message->fontMetrics().horizontalAdvance(line));
    message->setMinimumWidth(qMin(longest + 2, readableMessageWidth));
}

QWidget *OVAlertController::currentWindow()
{
    // Menus, popovers and tool tips are no place to present from, and one that has just closed
    // may still be reported as the active window.
    const auto isWindowOfTheApp = [](QWidget *widget) {
        return widget && widget->isVisible() && !qobject_cast<OVAlertController *>(widget)
            && widget->windowType() != Qt::Popup && widget->windowType() != Qt::ToolTip;
    };
    if (QWidget *active = QApplication::activeWindow(); isWindowOfTheApp(active))
        return active;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (isWindowOfTheApp(widget))
            return widget;
    }
    return nullptr;
}

void OVAlertController::handKeyboardBackWhenClosed(QWidget *alert, QWidget *under)
{
    if (!alert || !under)
        return;
    QPointer<QWidget> window(under->window());
    QObject::connect(alert, &QObject::destroyed, window, [window] {
        // Looked at once the focus changes the alert's going brings have arrived: until then
        // the focus may still name its window, or the window under it.
        QTimer::singleShot(0, window, [window] {
            QWindow *focus = QGuiApplication::focusWindow();
            const QWidgetList tops = QApplication::topLevelWidgets();
            const bool taken = focus && std::any_of(tops.cbegin(), tops.cend(), [focus](QWidget *top) {
                return top->isVisible() && top->windowHandle() == focus;
            });
            if (window && window->isVisible() && !QApplication::activeModalWidget() && !taken)
                window->activateWindow();
        });
    });
}

void OVAlertController::show(bool animated)
{
    Q_UNUSED(animated);
    // A closed alert hands the keyboard back to the window under it.
    QWidget *under = currentWindow();
    if (under && !m_handsKeyboardBack) {
        m_handsKeyboardBack = true;
        handKeyboardBackWhenClosed(this, under);
    }
    if (QWidget *window = under) {
        QPalette accent = palette();
        accent.setColor(QPalette::Highlight, window->palette().color(QPalette::Highlight));
        setPalette(accent);
    }
    if (buttons().isEmpty())
        addButton(QMessageBox::Ok);
    keepMessageReadable();
    applyThemeCard();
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
