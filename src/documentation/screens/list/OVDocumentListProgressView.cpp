/*
 * Keeps two numbers, the value last set and the value now drawn, and paints only from the drawn
 * one. A set either moves both at once or lets an animation carry the drawn value to the target,
 * with a repaint at each step.
 */
#include "documentation/screens/list/OVDocumentListProgressView.h"

#include <QPainter>
#include <QVariantAnimation>

OVDocumentListProgressView::OVDocumentListProgressView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("downloadProgressView"));
    setFixedSize(30, 30);
}

void OVDocumentListProgressView::setProgress(double progress, bool animated)
{
    // Clamps the input, so 1.7 is kept as 1.0 and -0.2 as 0.0, and the arc never passes a full
    // turn.
    const double target = qBound(0.0, progress, 1.0);
    m_progress = target;
    if (!animated) {
        m_shown = target;
        update();
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(200);
    // Starts from the value on screen, not from the last target, so a set made while the ring
    // moves does not make it jump.
    animation->setStartValue(m_shown);
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toDouble();
        update();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void OVDocumentListProgressView::setHintText(const QString &text)
{
    m_hintText = text;
    update();
}

void OVDocumentListProgressView::setHintTextFont(const QFont &font)
{
    m_hintTextFont = font;
    update();
}

void OVDocumentListProgressView::setColors(const QColor &ring, const QColor &track)
{
    if (ring.isValid())
        m_ringColor = ring;
    if (track.isValid())
        m_trackColor = track;
    update();
}

void OVDocumentListProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = 3;
    // The pen is centred on the outline and reaches 1.5 beyond it, so the inset of 3 (a 24 x 24
    // ring in the 30 x 30 view) keeps the stroke from being cut at the edges.
    const QRectF ring = QRectF(rect()).adjusted(width, width, -width, -width);
    painter.setPen(QPen(m_trackColor, width));
    painter.drawEllipse(ring);
    painter.setPen(QPen(m_ringColor, width, Qt::SolidLine, Qt::FlatCap));
    // QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock: 90 * 16
    // is the top and a negative span runs clockwise. At 0.25 the span is -1440, a quarter turn
    // that ends at three o'clock.
    painter.drawArc(ring, 90 * 16, -int(m_shown * 360 * 16));
    if (!m_hintText.isEmpty()) {
        painter.setFont(m_hintTextFont);
        painter.setPen(m_ringColor);
        painter.drawText(rect(), Qt::AlignCenter, m_hintText);
    }
}
