/*
 * Paints an enlarged live picture of a reference widget into a small window near the touch point.
 * The mode selects a row of fixed geometry, the touch point both places the window and chooses
 * what is magnified, and painting renders the reference under a moved and scaled painter. Showing
 * and hiding run a single progress value that drives window opacity and growth together; growth
 * scales the painting and lowers the window. m_basePosition is the place at full growth. setMode
 * resets both content offsets, so a caller's own offsets have to be set after it.
 */
#include "pdfreader/Views/PVLoupeView.h"

#include "core/OVDeviceIdiom.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLoupeAnimationMs = 150;
// The minimised loupe: a fifth of its size, 128 points lower, by the finger.
constexpr double kLoupeMinimizedScale = 0.2;
constexpr double kLoupeMinimizedOffset = 128;

// centerOffset moves the window's centre away from the touch point (negative y is up, clear of the
// finger); imageOffset moves the magnified point away from the window's centre. In round mode a
// touch at global (200, 300) centres the window at (200, 240), so its corner lies at (136, 176).
struct LoupeModeGeometry
{
    QSizeF size;
    QPointF centerOffset;
    QPointF imageOffset;
};

LoupeModeGeometry loupeModeGeometry(int mode)
{
    switch (mode) {
    case PVLoupeView::ModeRound: return {QSizeF(128, 128), QPointF(0, -60), QPointF(0, -4)};
    case PVLoupeView::ModeRangedStemless: return {QSizeF(142, 56), QPointF(0, -30), QPointF(0, -22)};
    case PVLoupeView::ModeRangedStart: return {QSizeF(145, 59), QPointF(0, -40), QPointF(0, -22)};
    case PVLoupeView::ModeRangedEnd: return {QSizeF(145, 59), QPointF(0, -30), QPointF(0, -22)};
    default: return {};
    }
}

PVLoupeView *&sharedLoupeSlot()
{
    static PVLoupeView *loupe = nullptr;
    return loupe;
}

}

// Makes the loupe on first use. Code that only wants to hide it asks isSharedLoupeLoaded first, so
// that no window is built just to be hidden.
PVLoupeView *PVLoupeView::sharedLoupe()
{
    PVLoupeView *&loupe = sharedLoupeSlot();
    if (!loupe)
        loupe = new PVLoupeView(nullptr);
    return loupe;
}

bool PVLoupeView::isSharedLoupeLoaded()
{
    return sharedLoupeSlot() != nullptr;
}

PVLoupeView::PVLoupeView(QWidget *referenceView)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus
                           | Qt::NoDropShadowWindowHint)
    , m_referenceView(referenceView)
{
    setObjectName(QStringLiteral("PVLoupeView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(128, 128);
    setWindowOpacity(0);
    setMode(-1);
    // m_mode starts at -1, so ModeRound counts as a change and the whole of setMode runs: size,
    // image offset and m_hasImages are set before the first paint.
    setMode(ModeRound);
    m_magnification = defaultMagnification();
}

PVLoupeView::~PVLoupeView()
{
    // Empties the slot so that the next sharedLoupe call builds a new loupe instead of returning a
    // dangling pointer. Any other instance leaves the slot alone.
    if (sharedLoupeSlot() == this)
        sharedLoupeSlot() = nullptr;
}

QSizeF PVLoupeView::sizeForLoupeMode(int mode)
{
    return loupeModeGeometry(mode).size;
}

QPointF PVLoupeView::offsetFromCenterForLoupeMode(int mode)
{
    return loupeModeGeometry(mode).centerOffset;
}

QPointF PVLoupeView::magnifiedImageOffsetForMode(int mode)
{
    return loupeModeGeometry(mode).imageOffset;
}

double PVLoupeView::defaultMagnification()
{
    return OVIsPadIdiom() ? double(1.2f) : double(1.6f);
}

void PVLoupeView::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    const QSize size = sizeForLoupeMode(mode).toSize();
    // Read before setFixedSize, which changes size(). A visible loupe keeps its centre across the
    // change: 128 by 128 at (100, 100) has its centre at (163, 163), so 142 by 56 goes to (92,
    // 135).
    const QPoint center = QRect(m_basePosition, this->size()).center();
    setFixedSize(size);
    if (isVisible()) {
        m_basePosition = center - QPoint(size.width() / 2, size.height() / 2);
        placeWindow();
    }
    setImagesForStyle(mode);
    m_magnifiedImageOffset = magnifiedImageOffsetForMode(mode);
    m_touchPointOffset = QPointF();
    ++m_redrawCount;
    update();
}

void PVLoupeView::setImagesForStyle(int mode)
{
    m_hasImages = mode >= ModeRound && mode <= ModeRangedEnd;
}

void PVLoupeView::setMagnification(double magnification)
{
    // drawContent divides by the magnification, so zero, negative and non-finite values fall back
    // to the default.
    if (!std::isfinite(magnification) || magnification <= 0)
        magnification = defaultMagnification();
    if (magnification == m_magnification)
        return;
    m_magnification = magnification;
    ++m_redrawCount;
    update();
}

void PVLoupeView::setTouchPoint(const QPointF &point)
{
    // Stored before the early return below, so the next paint uses the exact point even when the
    // window stays put.
    m_touchPoint = point;
    const QPointF global = m_referenceView ? QPointF(m_referenceView->mapToGlobal(point.toPoint())) + (point - point.toPoint()) : point;
    const QSizeF size = sizeForLoupeMode(m_mode);
    const QPointF origin = global + offsetFromCenterForLoupeMode(m_mode) - QPointF(size.width() / 2, size.height() / 2);
    const QPoint rounded(int(std::lround(origin.x())), int(std::lround(origin.y())));
    // Moves of less than a point do not draw the reference again.
    if (rounded == m_basePosition && m_redrawCount > 0)
        return;
    m_basePosition = rounded;
    placeWindow();
    ++m_redrawCount;
    update();
}

void PVLoupeView::showLoupeAnimated(bool animated)
{
    if (m_alpha == 1)
        return;
    m_alpha = 1;
    if (!isVisible())
        show();
    raise();
    animateAlphaTo(1, animated);
}

void PVLoupeView::hideLoupeAnimated(bool animated)
{
    if (m_alpha == 0)
        return;
    m_alpha = 0;
    animateAlphaTo(0, animated);
}

void PVLoupeView::animateAlphaTo(double alpha, bool animated)
{
    ++m_animationCount;
    // Stopping early does not emit finished, so an interrupted hide does not go on to hide the
    // window a new show needs. Deletion is deferred because this may be reached from one of the
    // animation's own signals.
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    // Shown, it grows out of its minimised form by the finger; hidden, it shrinks back into it.
    const double startOpacity = windowOpacity();
    // Opacity goes on from its present value, while growth starts at 0 for a show and at 1 for a
    // hide. A show begun at opacity 0.6 has opacity 0.8 and growth 0.5 at progress 0.5.
    const auto step = [this, startOpacity, alpha](double progress) {
        setWindowOpacity(startOpacity + (alpha - startOpacity) * progress);
        setGrowth(alpha == 1 ? progress : 1 - progress);
    };
    const auto finish = [this, step, alpha] {
        step(1);
        // A hidden loupe gives its window back; the next show makes it anew.
        if (alpha == 0)
            hide();
    };
    if (!animated) {
        finish();
        return;
    }
    step(0);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kLoupeAnimationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [step](const QVariant &value) { step(value.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, finish);
    m_animation->start();
}

double PVLoupeView::growthScale() const
{
    // Growth 0.5 gives 0.2 + 0.8 * 0.5 = 0.6 of full size, with growthOffset at 64 points.
    return kLoupeMinimizedScale + (1 - kLoupeMinimizedScale) * m_growth;
}

double PVLoupeView::growthOffset() const
{
    return kLoupeMinimizedOffset * (1 - m_growth);
}

void PVLoupeView::setGrowth(double growth)
{
    growth = std::clamp(growth, 0.0, 1.0);
    if (growth == m_growth)
        return;
    m_growth = growth;
    placeWindow();
    update();
}

void PVLoupeView::placeWindow()
{
    move(m_basePosition + QPoint(0, int(std::lround(growthOffset()))));
}

QPainterPath PVLoupeView::shapePath() const
{
    QPainterPath path;
    // The inset leaves room for the rim: half of the 2 wide pen, and the light edge drawn one
    // point lower, would otherwise be cut off at the window's border.
    const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (m_mode == ModeRound)
        path.addEllipse(area);
    else if (m_hasImages)
        path.addRoundedRect(area, 10, 10);
    return path;
}

void PVLoupeView::drawContent(QPainter &painter) const
{
    if (!m_hasImages)
        return;
    const QPainterPath shape = shapePath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(shape);
    painter.fillPath(shape, Qt::white);
    if (m_referenceView) {
        const QPointF center = QRectF(rect()).center() + m_magnifiedImageOffset;
        const QPointF source = m_touchPoint + m_touchPointOffset;
        // Read from the last step up: the source point moves to zero, is scaled, then lands on the
        // centre. At 1.6 a point 10 to the right of the source appears 16 to the right of the
        // centre.
        painter.translate(center);
        painter.scale(m_magnification, m_magnification);
        painter.translate(-source);
        // Only the part of the reference the loupe can show is drawn.
        const QSizeF span = QSizeF(width(), height()) / m_magnification;
        // Twice the visible span, centred on the source, so the image offset cannot uncover an
        // edge. The round loupe at 1.6 shows 80 points across and draws 160.
        const QRect region = QRectF(source - QPointF(span.width(), span.height()), span * 2).toAlignedRect();
        // The region's corner lands at its own place under the painter's transform.
        m_referenceView->render(&painter, region.topLeft(), QRegion(region), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    }
    painter.restore();
    // The frame: a soft rim with a light edge.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 120, 120, 200), 2));
    painter.drawPath(shape);
    painter.setPen(QPen(QColor(255, 255, 255, 160), 1));
    painter.drawPath(shape.translated(0, 1));
    painter.restore();
}

QImage PVLoupeView::renderedContent() const
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawContent(painter);
    return image;
}

void PVLoupeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The window keeps its full size while growing; only the painting shrinks, about the window's
    // centre.
    if (m_growth < 1) {
        const QPointF center = QRectF(rect()).center();
        painter.translate(center);
        painter.scale(growthScale(), growthScale());
        painter.translate(-center);
    }
    drawContent(painter);
}
