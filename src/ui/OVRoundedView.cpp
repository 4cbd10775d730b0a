/*
 * Paints a filled rounded rectangle with an optional stroke from four stored values. The setters
 * and the app-wide appearance write the same colour members, so whichever ran last wins, and each
 * change schedules a repaint.
 */
#include "ui/OVRoundedView.h"

#include "ui/OVAppearance.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

OVRoundedView::OVRoundedView(QWidget *parent)
    : QWidget(parent)
{
    setUp();
}

OVRoundedView::OVRoundedView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setUp();
}

void OVRoundedView::setUp()
{
    // Qt must not fill the rectangle itself, or the corners outside the rounded shape would be
    // covered.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground, false);
    applyAppearance();
}

void OVRoundedView::applyAppearance()
{
    const OVAppearance &appearance = OVAppearance::shared();
    // An unset app-wide colour leaves the view's present one alone. A set one replaces it, even
    // one given through a setter.
    if (appearance.roundedViewBorderColor.isValid())
        m_borderColor = appearance.roundedViewBorderColor;
    if (appearance.roundedViewBackgroundColor.isValid())
        m_backgroundColor = appearance.roundedViewBackgroundColor;
    update();
}

void OVRoundedView::applyAppearanceToAll()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *rounded = qobject_cast<OVRoundedView *>(widget))
            rounded->applyAppearance();
    }
}

void OVRoundedView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color.isValid() ? color : QColor(Qt::transparent);
    update();
}

void OVRoundedView::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void OVRoundedView::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void OVRoundedView::setBorderWidth(double width)
{
    m_borderWidth = width;
    update();
}

void OVRoundedView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so half of it would fall outside the widget. With a border
    // of 4, a 100 by 50 view gets a 96 by 46 path at (2, 2).
    const qreal inset = m_borderWidth / 2.0;
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(shape, m_cornerRadius, m_cornerRadius);
    painter.fillPath(path, m_backgroundColor);
    if (m_borderWidth > 0 && m_borderColor.isValid()) {
        painter.setPen(QPen(m_borderColor, m_borderWidth));
        painter.drawPath(path);
    }
}
