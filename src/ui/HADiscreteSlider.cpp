/*
 * Lays out, paints and drives a slider whose value moves in whole ticks. layoutTrack turns the
 * properties and the widget size into the track rectangle, the tick positions and the thumb
 * position, and paintEvent draws from those stored results without computing them again. A
 * left-button press or drag goes through moveThumbTo, where the thumb follows the pointer while
 * the value takes the nearest tick; the release goes through endTouchAt, which puts the thumb back
 * on its tick. Both get the value from indexOfTickAt followed by valueForTickIndex, so a change to
 * the tick arithmetic must stay in step with the inverse calculation in layoutTrack. The thumb's
 * frame and look are refreshed by updateThumbLayer during painting and kept in members between
 * paints.
 */
#include "ui/HADiscreteSlider.h"

#include "core/OVBundle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <climits>
#include <cmath>

namespace {

// The integer part of a number, refusing what has none: NaN, infinities and numbers beyond the
// integer range would make the conversion undefined.
std::optional<int> integerPart(float number)
{
    // This has to come first: NaN compares false with everything, so the range test below would
    // let it through.
    if (!std::isfinite(number))
        return std::nullopt;
    // Truncation goes towards zero, so 2.9 gives 2 and -2.9 gives -2. The limits are compared as
    // double because a float cannot hold INT_MAX exactly.
    const double truncated = std::trunc(double(number));
    if (truncated < double(INT_MIN) || truncated > double(INT_MAX))
        return std::nullopt;
    return int(truncated);
}

// The passed part of an ios track has this fixed blue; setTintColor does not change it.
const QColor colorTrackColor = QColor::fromHsvF(211.0f / 360.0f, 1.0f, 1.0f, 1.0f);

} // namespace

HADiscreteSlider::HADiscreteSlider(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    // The geometry must be set before layoutTrack, which reads width() and height().
    setGeometry(frame.toRect());
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setMouseTracking(false);
    // Qt holds back the resize event of a hidden widget until it is shown, so without this call
    // the track, ticks and thumb position would be unset until then.
    layoutTrack();
}

// Tries the name as given, then with .png, then with .svg, and loads the first one the bundle has
// a path for. An empty or unknown name gives a null pixmap, which callers test with isNull().
QPixmap HADiscreteSlider::namedImage(const QString &name) const
{
    if (name.isEmpty())
        return {};
    for (const QString &candidate : {name, name + QStringLiteral(".png"), name + QStringLiteral(".svg")}) {
        const QString path = OVBundle::pathForResource(candidate);
        if (!path.isEmpty())
            return QPixmap(path);
    }
    return {};
}

// The size is in device-independent pixels, so a 40 pixel wide image with a device pixel ratio of
// 2 counts as 20. When there is no image the result is a default QSizeF, which is -1 by -1 and not
// 0 by 0.
QSizeF HADiscreteSlider::imageSize(const QString &name) const
{
    const QPixmap image = namedImage(name);
    return image.isNull() ? QSizeF() : QSizeF(image.deviceIndependentSize());
}

// The room the thumb takes up, which layoutTrack keeps free at the track's ends and
// updateThumbLayer shrinks again to the visible body. The ios size is a 33 by 33 body with a
// shadow of radius 4 and offset (0, 3): 33 + 2 * 4 = 41 wide and 33 + 2 * 4 + 2 * 3 = 47 high.
// Change these numbers together with those in updateThumbLayer.
QSizeF HADiscreteSlider::thumbSizeIncludingShadow() const
{
    switch (m_thumbStyle) {
    case ComponentStyle::ios:
        return QSizeF(41, 47);
    case ComponentStyle::rectangular:
    case ComponentStyle::invisible:
        return QSizeF(33, 33);
    case ComponentStyle::rounded:
        // Without a radius no shadow is drawn, so the offset must not enlarge the thumb either.
        // With a 10 by 10 thumb, radius 2 and offset (0, 1) the size below becomes 14 by 16.
        if (m_thumbShadowRadius == 0)
            return m_thumbSize;
        return QSizeF(m_thumbSize.width() + 2 * m_thumbShadowRadius + 2 * m_thumbShadowOffset.width(),
                      m_thumbSize.height() + 2 * m_thumbShadowRadius + 2 * m_thumbShadowOffset.height());
    case ComponentStyle::image:
        if (m_thumbImage.isEmpty())
            return QSizeF(33, 33);
        return imageSize(m_thumbImage);
    }
    // Reached just for a number outside the enum's named values.
    return QSizeF(33, 33);
}

// Recomputes all stored geometry from the properties. With the defaults, 300 by 44 and a 41 wide
// thumb, the track starts at 20.5 and is 259 wide, the 11 ticks lie 25.9 apart, and value 0 above
// minimum -5 gives ratio 5 / 10, so the thumb sits at 150. The thumb is placed from the value, so
// a call during a drag moves it from the pointer back to its tick.
void HADiscreteSlider::layoutTrack()
{
    const qreal controlWidth = width();
    const qreal controlHeight = height();
    // An ios track is 2 thick whatever setTrackThickness was given.
    const qreal thickness = m_trackStyle == ComponentStyle::ios ? 2.0 : qreal(m_trackThickness);
    qreal trackWidth = controlWidth;
    if (m_trackStyle == ComponentStyle::image && !m_trackImage.isEmpty())
        trackWidth = imageSize(m_trackImage).width();
    // Half a thumb stays free at each end, so the thumb is not cut off when it is centred on the
    // first or last tick.
    trackWidth -= thumbSizeIncludingShadow().width();
    m_trackRectangle = QRectF((controlWidth - trackWidth) / 2, (controlHeight - thickness) / 2, trackWidth, thickness);

    // At least 1, so the division in the loop is defined; the loop then makes one position more
    // than there are segments.
    const int segments = segmentCount();
    m_ticksAbscisses.clear();
    for (int i = 0; i <= segments; ++i)
        m_ticksAbscisses.append(QPointF(m_trackRectangle.x() + trackWidth * i / segments, controlHeight / 2));

    // An increment of 0 puts every tick on the same value; the thumb then rests at the start
    // instead of dividing by zero.
    const double span = double(m_incrementValue) * segments;
    double ratio = (span != 0 && std::isfinite(span)) ? (double(m_value) - double(m_minimumValue)) / span : 0.0;
    if (!std::isfinite(ratio))
        ratio = 0;
    // A value outside the ticks keeps its number but shows the thumb at the nearer end: value 9 on
    // a scale from -5 to 5 gives 1.4, held to 1.
    ratio = qBound(0.0, ratio, 1.0);
    m_thumbAbscisse = float(m_trackRectangle.x() + trackWidth * ratio);
}

// Maps a widget x coordinate to the nearest tick, from 0 to segmentCount(). On the default track x
// = 100 gives (100 - 20.5) / 259 * 10 = 3.07, so tick 3; positions beyond the ends count as the
// end ticks.
int HADiscreteSlider::indexOfTickAt(float x) const
{
    const double left = m_trackRectangle.left();
    const double right = m_trackRectangle.right();
    // A control no wider than its thumb has no track left; this avoids dividing by zero and
    // calling qBound with its limits reversed.
    if (right <= left || !std::isfinite(x))
        return 0;
    const double clamped = qBound(left, double(x), right);
    return int(std::round((clamped - left) / (right - left) * segmentCount()));
}

int HADiscreteSlider::valueForTickIndex(int index) const
{
    // The increment counts by its integer part, so 2.7 steps by 2. One without an integer part,
    // such as NaN, counts as 0 and every index then yields the minimum. With increment 1 and
    // minimum -5, tick 3 is the value -2.
    const int increment = integerPart(m_incrementValue).value_or(0);
    return index * increment + m_minimumValue;
}

// layoutTrack comes before the repaint because paintEvent relies on the stored geometry.
void HADiscreteSlider::setTickStyle(ComponentStyle style) { m_tickStyle = style; layoutTrack(); update(); }
void HADiscreteSlider::setTickSize(const QSizeF &size) { m_tickSize = size; layoutTrack(); update(); }
// The count is stored as given; anything below 2 is laid out as a single segment with a position
// at both ends.
void HADiscreteSlider::setTickCount(int count) { m_tickCount = count; layoutTrack(); update(); }
void HADiscreteSlider::setTickImage(const QString &name) { m_tickImage = name; update(); }
void HADiscreteSlider::setTrackStyle(ComponentStyle style) { m_trackStyle = style; layoutTrack(); update(); }
void HADiscreteSlider::setTrackThickness(float thickness) { m_trackThickness = thickness; layoutTrack(); update(); }
void HADiscreteSlider::setTrackImage(const QString &name) { m_trackImage = name; layoutTrack(); update(); }
void HADiscreteSlider::setThumbStyle(ComponentStyle style) { m_thumbStyle = style; layoutTrack(); update(); }
void HADiscreteSlider::setThumbSize(const QSizeF &size) { m_thumbSize = size; layoutTrack(); update(); }
void HADiscreteSlider::setThumbShadowRadius(float radius) { m_thumbShadowRadius = radius; layoutTrack(); update(); }
void HADiscreteSlider::setThumbImage(const QString &name) { m_thumbImage = name; layoutTrack(); update(); }
void HADiscreteSlider::setIncrementValue(float increment) { m_incrementValue = increment; layoutTrack(); update(); }
// Colours play no part in the layout, so a repaint is enough.
void HADiscreteSlider::setThumbColor(const QColor &color) { m_thumbColor = color; update(); }
void HADiscreteSlider::setThumbShadowOffset(const QSizeF &offset) { m_thumbShadowOffset = offset; update(); }
void HADiscreteSlider::setTintColor(const QColor &color) { m_tintColor = color; update(); }
void HADiscreteSlider::setBackgroundColor(const QColor &color) { m_backgroundColor = color; update(); }

void HADiscreteSlider::setMinimumValue(float value)
{
    // A number without an integer part, such as NaN, leaves the old minimum in place. The value is
    // not raised to a higher minimum.
    if (const auto integer = integerPart(value))
        m_minimumValue = *integer;
    layoutTrack();
    update();
}

void HADiscreteSlider::setValue(float value)
{
    // The number is neither held to the tick range nor rounded to a tick, so value() may report
    // something no tick stands for until the next touch.
    if (const auto integer = integerPart(value))
        m_value = *integer;
    layoutTrack();
}

void HADiscreteSlider::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Qt layouts resize controls after they are made; the track follows the new size.
    layoutTrack();
}

// Follows the pointer during a press or drag. The thumb moves freely between the ends while the
// value jumps from tick to tick.
void HADiscreteSlider::moveThumbTo(float x, float animationDuration)
{
    m_thumbAbscisse = float(qBound(m_trackRectangle.left(), qreal(x), m_trackRectangle.right()));
    m_lastAnimationDuration = animationDuration;
    const int newValue = valueForTickIndex(indexOfTickAt(m_thumbAbscisse));
    // Keeps the signal to real changes. On the default track a move from x = 100 to 105 stays on
    // tick 3 and is silent; tick 4 takes over at about 111.
    if (newValue != m_value) {
        // Stored before the signal so that a connected slot reads the new value.
        m_value = newValue;
        Q_EMIT valueChanged();
    }
    update();
}

// Finishes a touch. The value comes from the release position, and layoutTrack then moves the
// thumb onto the tick even if the value stayed the same: released at 105 on the default track, it
// goes to 98.2.
void HADiscreteSlider::endTouchAt(float x)
{
    const int newValue = valueForTickIndex(indexOfTickAt(x));
    if (newValue != m_value) {
        m_value = newValue;
        Q_EMIT valueChanged();
    }
    layoutTrack();
    update();
}

void HADiscreteSlider::mousePressEvent(QMouseEvent *event)
{
    // A press anywhere in the control brings the thumb there; it need not hit the thumb.
    if (event->button() == Qt::LeftButton)
        moveThumbTo(float(event->position().x()), 0.1f);
}

void HADiscreteSlider::mouseMoveEvent(QMouseEvent *event)
{
    // A move event reports no button of its own, so the held buttons are asked; in a release event
    // the released button is already missing from them, hence button() there.
    if (event->buttons() & Qt::LeftButton)
        moveThumbTo(float(event->position().x()), 0.0f);
}

void HADiscreteSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        endTouchAt(float(event->position().x()));
}

// Refreshes the stored thumb frame and look from the current style. It starts from the size
// including the shadow, centred on the thumb position, and takes the shadow's share off each side.
void HADiscreteSlider::updateThumbLayer()
{
    qreal shadowRadius = 0;
    QSizeF shadowOffset;
    bool hasShadow = false;
    if (m_thumbStyle == ComponentStyle::ios) {
        shadowRadius = 4;
        shadowOffset = QSizeF(0, 3);
        hasShadow = true;
    } else if (m_thumbShadowRadius != 0) {
        shadowRadius = m_thumbShadowRadius;
        shadowOffset = m_thumbShadowOffset;
        hasShadow = true;
    }
    const QSizeF full = thumbSizeIncludingShadow();
    QRectF frame(m_thumbAbscisse - full.width() / 2, height() / 2.0 - full.height() / 2, full.width(), full.height());
    if (hasShadow) {
        const qreal dx = shadowRadius + shadowOffset.width();
        const qreal dy = shadowRadius + shadowOffset.height();
        // Undoes what thumbSizeIncludingShadow added. For ios, 4 comes off left and right and 7
        // off top and bottom, so 41 by 47 becomes the 33 by 33 body.
        frame.adjust(dx, dy, -dx, -dy);
    }
    m_thumbLayerFrame = frame;

    switch (m_thumbStyle) {
    case ComponentStyle::ios:
        m_thumbLayerBackground = Qt::white;
        m_thumbLayerBorderWidth = 0.5;
        m_thumbLayerBorderColor = QColor::fromHsvF(0, 0, 0.8f, 1);
        // Half the width of a square frame makes a circle.
        m_thumbLayerCornerRadius = frame.width() / 2;
        m_thumbLayerAntialiasing = true;
        break;
    case ComponentStyle::rectangular:
        m_thumbLayerBackground = m_thumbColor;
        m_thumbLayerBorderColor = Qt::transparent;
        m_thumbLayerBorderWidth = 0;
        m_thumbLayerCornerRadius = 0;
        m_thumbLayerAntialiasing = false;
        break;
    case ComponentStyle::rounded:
        m_thumbLayerBackground = m_thumbColor;
        m_thumbLayerBorderColor = Qt::transparent;
        m_thumbLayerBorderWidth = 0;
        m_thumbLayerCornerRadius = frame.width() / 2;
        m_thumbLayerAntialiasing = true;
        break;
    case ComponentStyle::invisible:
        m_thumbLayerBackground = Qt::transparent;
        m_thumbLayerCornerRadius = 0;
        break;
    case ComponentStyle::image:
        m_thumbLayerBackground = Qt::transparent;
        m_thumbLayerBorderColor = Qt::transparent;
        m_thumbLayerBorderWidth = 0;
        m_thumbLayerCornerRadius = 0;
        m_thumbLayerAntialiasing = false;
        break;
    }
    // Set to zero without a shadow, so that one from an earlier style does not linger.
    m_thumbLayerShadowRadius = hasShadow ? shadowRadius : 0;
    m_thumbLayerShadowOffset = hasShadow ? shadowOffset : QSizeF();
    m_thumbLayerShadowOpacity = hasShadow ? 0.15 : 0;
}

void HADiscreteSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath path;
    // Ticks overlap the track in the same path. The default odd-even rule would leave holes where
    // they cross; winding fill joins them.
    path.setFillRule(Qt::WindingFill);
    const qreal thickness = m_trackRectangle.height();
    switch (m_trackStyle) {
    case ComponentStyle::rectangular:
        path.addRect(m_trackRectangle);
        break;
    case ComponentStyle::ios:
    case ComponentStyle::rounded:
    case ComponentStyle::invisible:
        path.addRoundedRect(m_trackRectangle, thickness / 2, thickness / 2);
        break;
    case ComponentStyle::image: {
        const QPixmap image = namedImage(m_trackImage);
        if (!image.isNull()) {
            const QSizeF size = image.deviceIndependentSize();
            painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), image);
        }
        break;
    }
    }

    if (m_tickStyle != ComponentStyle::ios) {
        // Looked up once before the loop, not once per tick.
        const QPixmap tickPixmap = m_tickStyle == ComponentStyle::image ? namedImage(m_tickImage) : QPixmap();
        for (const QPointF &centre : std::as_const(m_ticksAbscisses)) {
            const QRectF tick(centre.x() - m_tickSize.width() / 2, centre.y() - m_tickSize.height() / 2,
                              m_tickSize.width(), m_tickSize.height());
            switch (m_tickStyle) {
            case ComponentStyle::rectangular:
                path.addRect(tick);
                break;
            case ComponentStyle::rounded:
                path.addRoundedRect(tick, m_tickSize.height() / 2, m_tickSize.height() / 2);
                break;
            case ComponentStyle::image:
                if (!tickPixmap.isNull()) {
                    const QSizeF size = tickPixmap.deviceIndependentSize();
                    painter.drawPixmap(QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2),
                                       tickPixmap);
                }
                break;
            default:
                break;
            }
        }
    }
    // One fill for the track and all drawn ticks, so a translucent tint is not darker where they
    // overlap.
    painter.fillPath(path, m_tintColor);

    if (m_trackStyle == ComponentStyle::ios) {
        // Runs from the track's start to the thumb's centre: 129.5 wide for the default thumb
        // position of 150.
        m_colorTrackLayerFrame = QRectF(m_trackRectangle.x(), m_trackRectangle.y(),
                                        qMax<qreal>(0, m_thumbAbscisse - m_trackRectangle.x()), thickness);
        QPainterPath coloured;
        coloured.addRoundedRect(m_colorTrackLayerFrame, 2, 2);
        painter.fillPath(coloured, colorTrackColor);
    } else {
        m_colorTrackLayerFrame = QRectF();
    }

    // Below the minimum the thumb stays as it was last drawn.
    if (m_minimumValue <= m_value)
        updateThumbLayer();
    // Empty while no thumb has been worked out yet, as when the value has been below the minimum
    // since the start.
    if (m_thumbLayerFrame.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing, m_thumbLayerAntialiasing);
    const qreal radius = m_thumbLayerCornerRadius;
    if (m_thumbLayerShadowOpacity > 0 && m_thumbLayerShadowRadius > 0) {
        // A soft shadow: rings of falling opacity around the offset shape.
        const QRectF shadow = m_thumbLayerFrame.translated(m_thumbLayerShadowOffset.width(),
                                                           m_thumbLayerShadowOffset.height());
        // One ring per unit of radius, rounded up. The ios radius 4 gives rings grown by 4, 3, 2
        // and 1 at opacity 0.15 / 4 each; they add up towards the thumb to about 0.14.
        const int rings = qMax(1, int(std::ceil(m_thumbLayerShadowRadius)));
        for (int i = rings; i >= 1; --i) {
            const qreal grow = m_thumbLayerShadowRadius * i / rings;
            QPainterPath ring;
            // The corner radius grows with the ring, which keeps its outline parallel to the
            // thumb's.
            ring.addRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
            painter.fillPath(ring, QColor::fromRgbF(0, 0, 0, m_thumbLayerShadowOpacity / rings));
        }
    }
    QPainterPath thumb;
    thumb.addRoundedRect(m_thumbLayerFrame, radius, radius);
    painter.fillPath(thumb, m_thumbLayerBackground);
    if (m_thumbLayerBorderWidth > 0 && m_thumbLayerBorderColor.isValid()) {
        painter.setPen(QPen(m_thumbLayerBorderColor, m_thumbLayerBorderWidth));
        // No brush is set on the painter, so this just strokes the outline over the fill.
        painter.drawPath(thumb);
    }
}
