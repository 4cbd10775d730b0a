/*
 * Lets the user pick a colour on a hue wheel, set its brightness with a slider and see the result
 * in a patch. Mouse and touch input meet in trackTo, which stores a valid point as the selection
 * and emits; the page then reads the colour back from the wheel's cached image, recolours the
 * patch and tells its delegate. Wheel and slider point at each other, and the loop between them
 * ends because the slider blocks its signals while the wheel writes to it. The selection is kept
 * in wheel pixels, so a layout must read the colour before resizing and place it again afterwards.
 */
#include "pdfreader/ColorPicker/PVHSVColorPickerController.h"

#include "pdfreader/ColorPicker/PVLoupeLayer.h"

#include "pdf/Helper/PVColor.h"
#include "pdf/PVGlobals.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <QtMath>

// Divides the hue circle into six sectors; within a sector one channel ramps (q falling, t rising)
// while the others stay at v and p. Hue 1/12 with s = v = 1 gives h6 = 0.5, sector 0, f = 0.5, t =
// 0.5 and so (1, 0.5, 0), an orange.
QColor PVHSVToRGB(double h, double s, double v)
{
    if (s == 0)
        return QColor::fromRgbF(float(v), float(v), float(v), 1);
    double h6 = 6 * h;
    // Hue 1 is the same red as hue 0. Unwrapped it would reach the default branch with f = 0,
    // hence q = v, and come out magenta.
    if (h6 == 6)
        h6 = 0;
    const int i = int(std::floor(h6));
    const double f = h6 - i;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r, g, b;
    switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return QColor::fromRgbF(float(r), float(g), float(b), 1);
}

// ---- Wheel ----

PVColorPickerView::PVColorPickerView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    m_selectionView = new QWidget(this);
    m_selectionView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_selectionView->setObjectName(QStringLiteral("PVColorPickerSelection"));
    m_selectionView->setStyleSheet(QStringLiteral("#PVColorPickerSelection { border: 2px solid rgb(26, 26, 26); border-radius: 9px; background: transparent; }"));
    m_selectionView->resize(18, 18);
    setAccessibleName(PVLocalize(QStringLiteral("Color")));
}

void PVColorPickerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_bitmapNeedsUpdate = true;
    // A null point means that no selection was set yet, so it starts at the centre, where the
    // saturation is 0. Later resizes keep the old pixel position; layoutViews of the page puts the
    // colour back in its place.
    if (m_selection.isNull())
        m_selection = QPointF(width() / 2.0, width() / 2.0);
    updateSelectionLocation();
}

// Rebuilds the image only when it is missing or marked stale, so callers may ask for it before
// every read. Wheel pixels are stored at value 1, which is why a brightness change needs no
// rebuild there.
void PVColorPickerView::genBitmap()
{
    if (!m_bitmapNeedsUpdate && !m_bitmap.isNull())
        return;
    // At least one pixel each way: an empty image would be null, and the upper bounds of the
    // clamps in colorAtPoint would be -1.
    const int w = std::max(1, width()), h = std::max(1, height());
    m_bitmap = QImage(w, h, QImage::Format_ARGB32);
    const double d = width();
    for (int j = 0; j < h; ++j) {
        auto *line = reinterpret_cast<QRgb *>(m_bitmap.scanLine(j));
        for (int i = 0; i < w; ++i) {
            double hue, saturation, value;
            if (m_orthogonal) {
                hue = i / d;
                saturation = 1 - j / d;
                value = m_brightness;
            } else {
                // Measured from the centre with y pointing up, so that hues run counterclockwise
                // from red at the right.
                const double x = i - d / 2, y = d / 2 - j;
                double angle = std::atan2(y, x);
                if (angle < 0)
                    angle += 2 * M_PI;
                hue = angle / (2 * M_PI);
                // Distances beyond the radius count as the radius, so the corners outside the
                // circle hold fully saturated colours. With d = 296, the pixel (222, 148) has x =
                // 74, y = 0: hue 0, saturation 74 * 2 / 296 = 0.5.
                saturation = std::min(std::sqrt(x * x + y * y), d / 2) * 2 / d;
                value = 1;
            }
            line[i] = PVHSVToRGB(std::clamp(hue, 0.0, 1.0), std::clamp(saturation, 0.0, 1.0), value).rgba();
        }
    }
    m_bitmapNeedsUpdate = false;
}

// Reads the cached image instead of computing the hue again. Points outside the widget, with one
// pixel of tolerance at the right and bottom, give transparent, which the loupe's grid relies on
// near the border.
QColor PVColorPickerView::colorAtPoint(const QPointF &point)
{
    if (!QRectF(0, 0, width() + 1, height() + 1).contains(point))
        return QColor(Qt::transparent);
    genBitmap();
    // The edge itself (x equal to the width) reads as the last column, likewise the last row.
    const int x = std::clamp(int(std::lround(point.x())), 0, m_bitmap.width() - 1);
    const int y = std::clamp(int(std::lround(point.y())), 0, m_bitmap.height() - 1);
    const QColor pixel = m_bitmap.pixelColor(x, y);
    // Scaling the three channels alike changes the value but keeps hue and saturation: (255, 128,
    // 128) at brightness 0.5 becomes about (128, 64, 64).
    return QColor::fromRgbF(float(pixel.redF() * m_brightness), float(pixel.greenF() * m_brightness), float(pixel.blueF() * m_brightness),
                            pixel.alphaF());
}

QColor PVColorPickerView::selectionColor()
{
    return colorAtPoint(m_selection);
}

// Goes back from the selected pixel to its components. PVRGBToHSV works in degrees, the callers
// here in 0 to 1, so hue 120 is returned as 1/3 and a negative hue as 0. Null outputs are skipped.
void PVColorPickerView::selectionToHue(double *hue, double *saturation, double *brightness)
{
    const QColor pixel = colorAtPoint(QPointF(std::round(m_selection.x()), std::round(m_selection.y())));
    double h = 0, s = 0, v = 0;
    PVRGBToHSV(pixel.redF(), pixel.greenF(), pixel.blueF(), &h, &s, &v);
    if (hue)
        *hue = h < 0 ? 0 : h / 360.0;
    if (saturation)
        *saturation = s;
    if (brightness)
        *brightness = v;
}

// Points inside the circle pass unchanged; others are pulled along their own angle to the rim.
// Without the circle the point is clamped to the widget's pixels.
QPointF PVColorPickerView::validPointForTouch(const QPointF &point) const
{
    if (m_cropToCircle && !m_orthogonal) {
        const double r = width() / 2.0;
        if (std::hypot(point.x() - r, point.y() - r) <= r)
            return point;
        double angle = std::atan2(r - point.y(), point.x() - r);
        if (angle < 0)
            angle += 2 * M_PI;
        // Truncating and then stepping below the radius keeps the result on a real pixel. With
        // width 296 a press at (400, 148) has angle 0, dx = 148 stepped down to 147, and lands on
        // (295, 148), the last column.
        double dx = std::trunc(r * std::cos(angle)), dy = std::trunc(r * std::sin(angle));
        while (dx >= r)
            dx -= 1;
        while (dx <= -r)
            dx += 1;
        while (dy >= r)
            dy -= 1;
        while (dy <= -r)
            dy += 1;
        return QPointF(std::round(r + dx), std::round(r - dy));
    }
    // The inner maximum keeps the upper bound from falling below the lower one when the widget has
    // no size, as std::clamp requires.
    return QPointF(std::clamp(point.x(), 0.0, std::max(0.0, width() - 1.0)), std::clamp(point.y(), 0.0, std::max(0.0, height() - 1.0)));
}

// The inverse of the wheel in genBitmap. The image is made first because its width supplies the
// radius. An invalid colour counts as white.
void PVColorPickerView::setSelectionColor(const QColor &given)
{
    genBitmap();
    const QColor color = given.isValid() ? given : QColor(Qt::white);
    double red = 0, green = 0, blue = 0;
    // A colour of another spec, such as Cmyk, leaves the channels at 0 and is placed as black.
    if (color.spec() == QColor::Rgb || color.spec() == QColor::ExtendedRgb || color.spec() == QColor::Hsv || color.spec() == QColor::Hsl) {
        red = color.redF(), green = color.greenF(), blue = color.blueF();
    }
    double hue = 0, saturation = 0, value = 0;
    PVRGBToHSV(red, green, blue, &hue, &saturation, &value);
    const double h = m_bitmap.width() / 2.0;
    const double radians = qDegreesToRadians(hue);
    // The sine is subtracted because widget y points down. Pure green, hue 120 and saturation 1,
    // on a wheel 296 wide lands at about (74, 20).
    QPointF selection(h + saturation * h * std::cos(radians), h - saturation * h * std::sin(radians));
    if (std::isnan(selection.x()) || std::isnan(selection.y()))
        selection = QPointF(width() / 2.0, height() / 2.0);
    // Selection and brightness must both be stored before updateSelectionLocation, since the
    // slider's track is computed from the colour read back through them.
    m_selection = selection;
    m_brightness = value;
    if (m_brightnessSlider)
        m_brightnessSlider->setBrightness(value);
    updateSelectionLocation();
    update();
}

// Reached from the slider as well as from other callers. Writing the value back to the slider
// cannot return here, because its setBrightness blocks its signals.
void PVColorPickerView::setBrightness(double brightness)
{
    m_brightness = std::clamp(brightness, 0.0, 1.0);
    if (m_brightnessSlider)
        m_brightnessSlider->setBrightness(m_brightness);
    update();
    Q_EMIT selectionChanged(true);
}

void PVColorPickerView::setCropToCircle(bool crop)
{
    if (crop == m_cropToCircle)
        return;
    m_cropToCircle = crop;
    m_bitmapNeedsUpdate = true;
    update();
}

void PVColorPickerView::setIsOrthogonal(bool orthogonal)
{
    if (orthogonal == m_orthogonal)
        return;
    m_orthogonal = orthogonal;
    m_bitmapNeedsUpdate = true;
    update();
}

void PVColorPickerView::setBrightnessSlider(PVBrightnessSlider *slider)
{
    m_brightnessSlider = slider;
}

// The ring is 18 wide, so its corner goes 9 up and left of the selection. The slider's track
// depends on hue and saturation and has to be redone whenever the point moves.
void PVColorPickerView::updateSelectionLocation()
{
    m_selectionView->move(int(std::round(m_selection.x() - 9)), int(std::round(m_selection.y() - 9)));
    if (m_brightnessSlider)
        m_brightnessSlider->updateBackground();
}

void PVColorPickerView::paintEvent(QPaintEvent *)
{
    genBitmap();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_cropToCircle) {
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        painter.setClipPath(circle);
    }
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(rect(), m_bitmap);
}

// The one path for mouse and touch input. The selection is stored before the signal, so listeners
// already read the new colour; ring and loupe follow after the listeners have run.
void PVColorPickerView::trackTo(const QPointF &point, bool finished)
{
    m_selection = validPointForTouch(point);
    Q_EMIT selectionChanged(finished);
    updateSelectionLocation();
    if (m_loupe && m_loupe->isVisible())
        m_loupe->moveToSelection();
}

// The loupe is created once, as a child of the wheel, and reused for later drags.
void PVColorPickerView::beginLoupe()
{
    if (!m_loupeEnabled)
        return;
    if (!m_loupe)
        m_loupe = new PVLoupeLayer(this);
    m_loupe->appearInColorPicker(this);
}

void PVColorPickerView::endLoupe()
{
    if (m_loupe && m_loupe->isVisible())
        m_loupe->disappear();
}

void PVColorPickerView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_tracking = true;
    trackTo(event->position(), false);
    beginLoupe();
}

void PVColorPickerView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_tracking)
        trackTo(event->position(), false);
}

void PVColorPickerView::mouseReleaseEvent(QMouseEvent *event)
{
    // Releases of other buttons, or without a press tracked here, must not produce a finished
    // report.
    if (!m_tracking || event->button() != Qt::LeftButton)
        return;
    m_tracking = false;
    trackTo(event->position(), true);
    endLoupe();
}

bool PVColorPickerView::event(QEvent *event)
{
    // One finger picks; a second one is ignored, a cancel leaves the selection where it was.
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->points().isEmpty())
            return true;
        const QPointF at = touch->points().first().position();
        if (event->type() == QEvent::TouchBegin)
            m_tracking = true;
        if (m_tracking)
            trackTo(at, event->type() == QEvent::TouchEnd);
        if (event->type() == QEvent::TouchBegin)
            beginLoupe();
        if (event->type() == QEvent::TouchEnd) {
            m_tracking = false;
            endLoupe();
        }
        // Accepting the touch keeps the later updates coming and stops Qt from synthesizing mouse
        // events from it, which would track the same finger twice.
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        // No finished report is sent for a cancelled drag.
        m_tracking = false;
        endLoupe();
        event->accept();
        return true;
    default: return QWidget::event(event);
    }
}

// ---- Brightness slider ----

PVBrightnessSlider::PVBrightnessSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    // A slider holds integers, so brightness is kept in thousandths; 437 stands for 0.437. The
    // start value matches the wheel's initial brightness of 1.
    setRange(0, 1000);
    setValue(1000);
    setAccessibleName(PVLocalize(QStringLiteral("Brightness")));
    connect(this, &QSlider::valueChanged, this, [this] {
        if (m_colorPicker && !signalsBlocked())
            m_colorPicker->setBrightness(brightness());
    });
}

void PVBrightnessSlider::setBrightness(double brightness)
{
    // Keeps valueChanged from calling the wheel back, and also from reaching outside listeners.
    // Those who set the brightness this way must refresh dependent views themselves.
    const QSignalBlocker block(this);
    setValue(int(std::lround(std::clamp(brightness, 0.0, 1.0) * 1000)));
    update();
}

void PVBrightnessSlider::setColorPicker(PVColorPickerView *picker)
{
    if (picker == m_colorPicker)
        return;
    m_colorPicker = picker;
    if (picker)
        setBrightness(picker->brightness());
}

// Builds a strip one pixel high along the slider's length, which paintEvent stretches across the
// track. Without a wheel, hue and saturation stay 0 and the strip is a grey ramp.
void PVBrightnessSlider::updateBackground()
{
    double hue = 0, saturation = 0;
    if (m_colorPicker)
        m_colorPicker->selectionToHue(&hue, &saturation, nullptr);
    const int w = std::max(1, orientation() == Qt::Horizontal ? width() : height());
    m_background = QImage(w, 1, QImage::Format_ARGB32);
    for (int x = 0; x < w; ++x)
        m_background.setPixel(x, 0, PVHSVToRGB(hue, saturation, double(x) / w).rgba());
    update();
}

void PVBrightnessSlider::resizeEvent(QResizeEvent *event)
{
    QSlider::resizeEvent(event);
    updateBackground();
}

void PVBrightnessSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool horizontal = orientation() == Qt::Horizontal;
    // Half a pixel inwards, so that the outline of width 1 falls on whole pixels.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath track;
    track.addRoundedRect(bounds, 3, 3);
    painter.save();
    painter.setClipPath(track);
    if (horizontal) {
        painter.drawImage(bounds, m_background);
    } else {
        // Bottom dark, top bright.
        painter.translate(0, height());
        // From the bottom-left corner, turned this way, the strip's x axis runs upwards, so one
        // image serves both orientations.
        painter.rotate(-90);
        painter.drawImage(QRectF(0, 0, height(), width()), m_background);
    }
    painter.restore();
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.drawPath(track);
    // The thumb: a hollow bar at the value.
    const double position = brightness() * ((horizontal ? width() : height()) - 10);
    // The travel is the length less the thumb's own 10, so the thumb stays inside at both ends. A
    // slider 210 wide at brightness 0.5 puts it from 100 to 110.
    const QRectF thumb = horizontal ? QRectF(position, 1, 10, height() - 2) : QRectF(1, height() - 10 - position, width() - 2, 10);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRoundedRect(thumb.adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRoundedRect(thumb.adjusted(3, 3, -3, -3), 1, 1);
}

// ---- Page ----

PVHSVColorPickerController::PVHSVColorPickerController(QWidget *parent) : QWidget(parent)
{
    m_colorPatch = new QWidget(this);
    m_colorPatch->setObjectName(QStringLiteral("PVColorPatch"));
    m_colorPatch->setAttribute(Qt::WA_StyledBackground);
    m_brightnessSlider = new PVBrightnessSlider(this);
    m_colorPicker = new PVColorPickerView(this);
    m_colorPicker->setGeometry(10, 40, 296, 296);
    // Both directions have to be set: the wheel moves the slider and redraws its track, the slider
    // sets the wheel's brightness.
    m_colorPicker->setBrightnessSlider(m_brightnessSlider);
    m_brightnessSlider->setColorPicker(m_colorPicker);
    connect(m_colorPicker, &PVColorPickerView::selectionChanged, this, &PVHSVColorPickerController::colorPickerDidChangeSelection);
    // Qt calls slots in the order they were connected. The slider connected its own in its
    // constructor, so the wheel already has the new brightness when the patch reads the colour.
    connect(m_brightnessSlider, &QSlider::valueChanged, this, &PVHSVColorPickerController::updateColorPatch);
}

// The guarded object pointer turns null when the delegate is destroyed, and the raw interface
// pointer is then no longer handed out.
PVColorSelectionViewControllerDelegate *PVHSVColorPickerController::delegate() const
{
    return m_delegateObject ? m_delegate : nullptr;
}

void PVHSVColorPickerController::setDelegate(PVColorSelectionViewControllerDelegate *delegate)
{
    m_delegate = delegate;
    // The delegate must also be a QObject. For one that is not, the cast gives null and delegate()
    // returns none.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
}

void PVHSVColorPickerController::setMargin(const QMarginsF &margin)
{
    m_margin = margin;
    layoutViews();
}

// The wheel emits nothing for a colour set this way, so the patch is refreshed here and the
// delegate is not told.
void PVHSVColorPickerController::setSelectionColor(const QColor &color)
{
    m_colorPicker->setSelectionColor(color);
    updateColorPatch();
}

void PVHSVColorPickerController::updateColorPatch()
{
    const QColor color = m_colorPicker->selectionColor();
    m_colorPatch->setStyleSheet(QStringLiteral("#PVColorPatch { background: %1; border: 1px solid gray; border-radius: 3px; }").arg(color.name()));
    m_colorPatch->setAccessibleName(PVColor::fromQColor(color).closestAnnotationColorName());
}

void PVHSVColorPickerController::colorPickerDidChangeSelection(bool finished)
{
    if (m_suppressDelegate)
        return;
    updateColorPatch();
    if (PVColorSelectionViewControllerDelegate *current = delegate())
        current->colorSelectionControllerDidSelectColor(this, m_colorPicker->selectionColor(), finished, m_context);
}

// Places wheel, slider and patch side by side when the content is at least as wide as high,
// otherwise one below the other, then puts the colour back on the resized wheel.
void PVHSVColorPickerController::layoutViews()
{
    QColor shown;
    if (!m_hasQueriedDelegate && delegate()) {
        // Set before the call, so that a layout started from within the delegate does not ask
        // again.
        m_hasQueriedDelegate = true;
        m_suppressDelegate = true;
        shown = delegate()->colorSelectionControllerSelectedColor(this, m_context);
        m_suppressDelegate = false;
    } else {
        // Must be read before the geometry changes: the same pixel means another colour on a wheel
        // of another size.
        shown = m_colorPicker->selectionColor();
    }
    const QRectF content = QRectF(rect()).marginsRemoved(m_margin);
    const double side = std::max(0.0, std::min(content.width(), content.height()));
    const double gap = m_margin.top();
    if (content.width() >= content.height()) {
        m_colorPicker->setGeometry(QRectF(content.left(), content.top(), side, side).toRect());
        m_brightnessSlider->setOrientation(Qt::Vertical);
        m_brightnessSlider->setGeometry(QRectF(content.left() + side + gap, content.top(), 30, side).toRect());
        // A page of 500 by 300 with margins of 10 has content 480 by 280: the wheel takes 10 to
        // 290, the slider 300 to 330, the patch 340 to 490. Without room left the patch gets width
        // 0.
        const double patchLeft = content.left() + side + gap + 30 + gap;
        m_colorPatch->setGeometry(QRectF(patchLeft, content.top(), std::max(0.0, content.right() - patchLeft), side).toRect());
    } else {
        m_colorPicker->setGeometry(QRectF(content.left(), content.top(), side, side).toRect());
        m_brightnessSlider->setOrientation(Qt::Horizontal);
        m_brightnessSlider->setGeometry(QRectF(content.left(), content.top() + side + gap, side, 30).toRect());
        const double patchTop = content.top() + side + gap + 30 + gap;
        m_colorPatch->setGeometry(QRectF(content.left(), patchTop, side, std::max(0.0, content.bottom() - patchTop)).toRect());
    }
    m_suppressDelegate = true;
    setSelectionColor(shown);
    m_suppressDelegate = false;
}

void PVHSVColorPickerController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Cleared before the layout, so that each appearance asks the delegate afresh, even if an
    // earlier resize has already asked.
    m_hasQueriedDelegate = false;
    layoutViews();
}

void PVHSVColorPickerController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutViews();
}
