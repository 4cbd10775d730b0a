/*
 * Draws a magnifier above the wheel's selection and animates its size. The wheel calls
 * appearInColorPicker at the start of a drag, moveToSelection while it goes on and disappear at
 * its end; a single scale, driven by one animation at a time, is applied in paintEvent. Colours
 * are read from the wheel at each paint, so moving the loupe only needs a repaint.
 */
#include "pdfreader/ColorPicker/PVLoupeLayer.h"

#include "pdfreader/ColorPicker/PVHSVColorPickerController.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <cmath>

PVLoupeLayer::PVLoupeLayer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PVLoupeLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // Room for the ring's shadow below the disc.
    resize(int(kSize) + 1, int(kSize) + 5);
    hide();
}

void PVLoupeLayer::appearInColorPicker(PVColorPickerView *picker)
{
    // A null picker keeps the one already set.
    if (picker && picker != m_colorPicker) {
        m_colorPicker = picker;
        setParent(picker);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Set before showing, so that the first paint does not use the scale left by the previous run.
    m_scale = 0.1;
    moveToSelection();
    // Has to follow setParent, which hides the widget. Raising then puts the loupe above the
    // wheel's selection ring.
    show();
    raise();
    animateScale({{0.0, 0.1}, {0.6, 1.4}, {1.0, 1.0}}, 200, false);
}

void PVLoupeLayer::moveToSelection()
{
    if (!m_colorPicker)
        return;
    const QPointF at = m_colorPicker->selection();
    // The point stands at the anchor: centred across, 85/91 of the way down.
    move(QPoint(int(std::lround(at.x() - kSize / 2)), int(std::lround(at.y() - kSize * kAnchorY))));
    update();
}

void PVLoupeLayer::disappear()
{
    // Starts from the current scale, so a loupe released while still growing shrinks without a
    // jump. It stays visible until the animation has finished.
    animateScale({{0.0, m_scale}, {1.0, 0.0}}, 100, true);
}

bool PVLoupeLayer::isAppearing() const
{
    // The animation deletes itself when stopped, which clears the guarded pointer; its property
    // tells growing from shrinking.
    return isVisible() && m_animation && m_animation->property("hideAtEnd").toBool() == false;
}

void PVLoupeLayer::animateScale(const QList<QPair<double, double>> &keyValues, int milliseconds, bool hideAtEnd)
{
    // Stopping midway does not emit finished, so a shrink interrupted by a new press cannot hide
    // the loupe that is growing again.
    if (m_animation)
        m_animation->stop();
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(milliseconds);
    // Values between two keys are interpolated linearly over the eased progress: while growing,
    // progress 0.3 lies halfway from 0.1 to 1.4 and gives 0.75.
    for (const auto &[step, value] : keyValues)
        animation->setKeyValueAt(step, value);
    animation->setEasingCurve(hideAtEnd ? QEasingCurve::OutQuad : QEasingCurve::InOutQuad);
    animation->setProperty("hideAtEnd", hideAtEnd);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toDouble();
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, hideAtEnd] {
        if (hideAtEnd)
            hide();
    });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QList<QColor> PVLoupeLayer::gridColors() const
{
    QList<QColor> colors;
    if (!m_colorPicker)
        return colors;
    const QPointF s = m_colorPicker->selection();
    // The samples lie at -37, -22, -7, 8 and 23 from the selection in both directions. Those
    // outside the wheel's rectangle come back transparent.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            colors.append(m_colorPicker->colorAtPoint(QPointF(s.x() - 37 + 15 * j, s.y() - 37 + 15 * i)));
    return colors;
}

void PVLoupeLayer::paintEvent(QPaintEvent *)
{
    if (!m_colorPicker)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Origin at the loupe's centre, scaled about the anchor (the selection point).
    const QPointF anchor(kSize / 2, kSize * kAnchorY);
    // Scaling about the anchor keeps the selection point fixed while the loupe grows. The second
    // translation, about -42.1, then moves the origin up to the disc's centre, so the disc's lower
    // edge at 42.5 ends next to the anchor.
    painter.translate(anchor);
    painter.scale(m_scale, m_scale);
    painter.translate(QPointF(0, kSize / 2 - kSize * kAnchorY));

    // The disc in the selected colour, with its shadow.
    const QRectF disc(-42.5, -42.5, 85, 85);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawEllipse(disc.translated(0, 3).adjusted(-1.5, -1.5, 1.5, 1.5));
    // This fill shows through wherever a grid cell is transparent.
    painter.setBrush(m_colorPicker->selectionColor());
    painter.drawEllipse(disc);

    QPainterPath ring;
    ring.addEllipse(QPointF(0, 0), 41, 41);
    painter.save();
    // Trims the square grid and the highlight to the circle. The restore lifts the clip before the
    // ring is stroked, as it would otherwise cut off the outer half.
    painter.setClipPath(ring);
    drawGrid(painter);
    drawGlint(painter);
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawPath(ring);
    // The white line is 1 narrower than the black one, which leaves a black edge of 0.5 on either
    // side.
    painter.setPen(QPen(Qt::white, 2));
    painter.drawPath(ring);
}

void PVLoupeLayer::drawGrid(QPainter &painter) const
{
    const QList<QColor> colors = gridColors();
    painter.save();
    // Without antialiasing neighbouring cells meet without seams; five cells of 17 fill the disc's
    // 85.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            painter.fillRect(QRectF(-42.5 + 17 * j, -42.5 + 17 * i, 17, 17), colors.value(i * 5 + j));
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(-9, -9, 17, 17));
    painter.restore();
}

void PVLoupeLayer::drawGlint(QPainter &painter) const
{
    const double a = std::acos(0.95);
    const double b = std::asin(3 * std::sin(a));
    const double c = b - M_PI / 2;
    // The angles here grow clockwise, as y points down, while QPainterPath counts degrees
    // counterclockwise, hence the sign.
    const auto degrees = [](double radians) { return -radians * 180 / M_PI; };

    // The upper sheen: between a wide arc below and the disc's own upper edge.
    QPainterPath sheen;
    const QRectF wide(-127.5, 106.25 - 127.5, 255, 255);
    sheen.arcMoveTo(wide, degrees(a - M_PI / 2));
    // The wide circle has three times the disc's radius, so sin b = 3 sin a makes both arcs meet:
    // 127.5 * 0.312 and 42.5 * 0.937 are both about 39.8 across, at height -14.875. This arc runs
    // to the left end, the next one back over the top.
    sheen.arcTo(wide, degrees(a - M_PI / 2), degrees(-M_PI / 2 - a) - degrees(a - M_PI / 2));
    const QRectF round(-42.5, -42.5, 85, 85);
    sheen.arcTo(round, degrees(-M_PI / 2 - b), degrees(c) - degrees(-M_PI / 2 - b));
    sheen.closeSubpath();
    // The gradient ends at 42.5 * sin c = -14.875, the height where the two arcs meet.
    QLinearGradient upper(QPointF(0, -42.5), QPointF(0, 42.5 * std::sin(c)));
    upper.setColorAt(0, QColor(255, 255, 255, int(0.65 * 255)));
    upper.setColorAt(1, QColor(255, 255, 255, int(0.15 * 255)));
    painter.fillPath(sheen, upper);

    // The lower glow.
    QPainterPath glow;
    const QRectF small(-34, 0, 68, 68);
    glow.moveTo(0, 34);
    glow.arcTo(small, 0, degrees(2 / M_PI));
    glow.closeSubpath();
    QRadialGradient lower(QPointF(0, 34), 34);
    lower.setColorAt(0, QColor(255, 255, 255, int(0.5 * 255)));
    lower.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(glow, lower);
}
