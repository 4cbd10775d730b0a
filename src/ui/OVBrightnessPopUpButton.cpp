/*
 * Puts a brightness action into a toolbar and opens its popover when triggered. The popover is
 * made on first use and shown again later. Each trigger looks for the button that shows this
 * action in the controller's window and anchors the popover there.
 */
#include "ui/OVBrightnessPopUpButton.h"

#include "core/OVBundle.h"
#include "ui/OVBrightnessPopUpViewController.h"

#include <QPainter>
#include <QtMath>

OVBrightnessPopUpButton::OVBrightnessPopUpButton(QWidget *controller, QObject *parent)
    : QAction(brightnessIcon(), tr("Brightness"), parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("brightnessButton"));
    connect(this, &QAction::triggered, this, &OVBrightnessPopUpButton::brightnessPopoverAction);
}

// The popover is made without a parent, so the button deletes it. The QPointer is null if it is
// already gone, and deleting null does nothing.
OVBrightnessPopUpButton::~OVBrightnessPopUpButton() { delete m_brightnessPopUpViewController.data(); }

OVBrightnessPopUpViewController *OVBrightnessPopUpButton::brightnessPopUpViewController()
{
    // Also true after the popover was destroyed elsewhere, so the next call makes a fresh one.
    if (!m_brightnessPopUpViewController) {
        m_brightnessPopUpViewController = OVBrightnessPopUpViewController::brightnessViewController();
        m_brightnessPopUpViewController->setPreferredContentSize(m_brightnessPopUpViewController->size());
    }
    return m_brightnessPopUpViewController;
}

void OVBrightnessPopUpButton::brightnessPopoverAction()
{
    if (!m_controller)
        return;
    QWidget *anchor = nullptr;
    // One action can sit in several widgets, so only a visible one in the controller's own window
    // counts; without one, the controller itself is the anchor.
    for (QObject *object : associatedObjects()) {
        auto *widget = qobject_cast<QWidget *>(object);
        if (widget && widget->isVisible() && widget->window() == m_controller->window()) {
            anchor = widget;
            break;
        }
    }
    brightnessPopUpViewController()->presentFromAnchor(anchor ? anchor : m_controller.data());
}

QIcon OVBrightnessPopUpButton::brightnessIcon()
{
    for (const QString &name : {QStringLiteral("icons/brightnessSmallIcon.svg"),
                                QStringLiteral("icons/brightnessSmallIcon.png")}) {
        const QString path = OVBundle::pathForResource(name);
        if (!path.isEmpty())
            return QIcon(path);
    }
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(32, 32), 12, 12);
    for (int i = 0; i < 8; ++i) {
        // Eight rays, 45 degrees apart, run from radius 20 to 28 around the centre: i = 0 draws
        // from (52, 32) to (60, 32).
        const qreal angle = qDegreesToRadians(45.0 * i);
        painter.drawLine(QPointF(32 + qCos(angle) * 20, 32 + qSin(angle) * 20),
                         QPointF(32 + qCos(angle) * 28, 32 + qSin(angle) * 28));
    }
    painter.end();
    return QIcon(pixmap);
}
