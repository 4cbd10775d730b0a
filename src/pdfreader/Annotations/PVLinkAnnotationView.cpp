/*
 * Places link views over their annotations' rectangles, decides which points belong to a link, and
 * draws its border and press highlight. The base class does the placing from the parent widget's
 * size and finds the document's folder for subclasses. In the link view a press saves the
 * background, swaps in the highlight colour and starts the restore timer; when that fires, the
 * fade timer steps the colour back to the saved one. The saved background and its flag are shared
 * by all these steps and must survive until the restore is complete.
 */
#include "pdfreader/Annotations/PVLinkAnnotationView.h"

#include "core/OVDeviceIdiom.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVClockTimer.h"

#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <utility>

namespace {

// Guards the shared default colour. The accessor below returns a reference and takes no lock
// itself, so its callers hold this one for as long as they use the reference.
QMutex gLinkViewBorderColorLock;

// Single-precision values, as the colour has always been given.
QColor &linkViewGlobalBorderColor()
{
    static QColor color = QColor::fromRgbF(double(0.055f), double(0.129f), double(0.8f), double(0.1f));
    return color;
}

// The highlight's hold and its fade both use this time; with five steps the fade ticks every 50
// ms.
constexpr int kLinkViewHighlightMs = 250;
constexpr int kLinkViewFadeSteps = 5;

}

// ---- The base ----

PVLinkAnnotationBaseView::PVLinkAnnotationBaseView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

std::shared_ptr<PVLinkAnnotation> PVLinkAnnotationBaseView::linkAnnotation() const
{
    return std::dynamic_pointer_cast<PVLinkAnnotation>(m_annotation);
}

void PVLinkAnnotationBaseView::didChangePageFrame(const QRectF &)
{
    // The frame passed in is not used: the layout reads the parent's own rectangle, so the parent
    // must have its new size by now.
    layoutInContainer();
}

void PVLinkAnnotationBaseView::layoutInContainer()
{
    if (!m_annotation || !parentWidget())
        return;
    const QRectF target = m_annotation->rectForPageRect(QRectF(parentWidget()->rect()));
    // Rounded outwards so the view covers the whole link: 10.2 to 30.2 becomes 10 to 31. An empty
    // target leaves the old geometry in place.
    if (!target.isEmpty())
        setGeometry(target.toAlignedRect());
}

QString PVLinkAnnotationBaseView::description() const
{
    return QStringLiteral("<%1: %2 annotation:%3>")
        .arg(QLatin1String(metaObject()->className()))
        .arg(quintptr(this), 0, 16)
        .arg(m_annotation ? m_annotation->description() : QStringLiteral("(null)"));
}

QString PVLinkAnnotationBaseView::documentFolder() const
{
    const auto provider = m_annotation ? m_annotation->documentProvider() : nullptr;
    // Empty without a provider or with a document that is not a local file; confinedLocalPath()
    // then refuses every image.
    return provider && provider->fileURL().isLocalFile() ? QFileInfo(provider->fileURL().toLocalFile()).absolutePath() : QString();
}

// ---- The link view ----

void PVLinkAnnotationView::setGlobalBorderColor(const QColor &color)
{
    QMutexLocker lock(&gLinkViewBorderColorLock);
    // Views copy this colour when they are constructed, so a change reaches only those made
    // afterwards.
    linkViewGlobalBorderColor() = color;
}

QColor PVLinkAnnotationView::getGlobalBorderColor()
{
    QMutexLocker lock(&gLinkViewBorderColorLock);
    return linkViewGlobalBorderColor();
}

PVLinkAnnotationView::PVLinkAnnotationView(QWidget *parent) : PVLinkAnnotationBaseView(parent)
{
    m_borderColor = getGlobalBorderColor();
    if (PVIsCrappyDevice())
        m_cornerRadius = 0;
    m_restoreTimer = new OVClockTimer(this);
    connect(m_restoreTimer, &OVClockTimer::timeout, this, [this] { restoreBackgroundColorIfNotPressed(); });
    m_fadeTimer = new OVClockTimer(this);
    connect(m_fadeTimer, &OVClockTimer::timeout, this, [this] { fadeStep(); });
    updateBorder();
}

PVLinkAnnotationView::~PVLinkAnnotationView()
{
    cancelPendingRestore();
}

void PVLinkAnnotationView::setAnnotation(const PVAnnotationRef &annotation)
{
    // Setting the same annotation again must not cut short a highlight in progress.
    if (annotation == this->annotation())
        return;
    PVLinkAnnotationBaseView::setAnnotation(annotation);
    // The press state is cleared before the restore, which does nothing while
    // shouldShowPressedColor() holds. Dropping the pending touch-down keeps a touch meant for the
    // old annotation from highlighting the new one.
    m_buttonPressing = false;
    m_delayActive = false;
    updateBorder();
    restoreButtonBackgroundAnimated(false);
    cancelPendingTouchDown();
    cancelPendingRestore();
}

void PVLinkAnnotationView::setFrame(const QRectF &frame)
{
    setGeometry(frame.toAlignedRect());
    // Must follow setGeometry(), as the small-link test reads the new width and height.
    updateBorder();
}

void PVLinkAnnotationView::layoutInContainer()
{
    if (!annotation() || !parentWidget())
        return;
    const QRectF target = annotation()->rectForPageRect(QRectF(parentWidget()->rect()));
    if (!PVRectsEqualWithTolerance(QRectF(geometry()), target, double(0.1f)))
        setFrame(target);
}

void PVLinkAnnotationView::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void PVLinkAnnotationView::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void PVLinkAnnotationView::setHideSmallLinks(bool hide)
{
    m_hideSmallLinks = hide;
    updateBorder();
}

void PVLinkAnnotationView::setDisableRoundedCorners(bool disable)
{
    // Without this return a second disable would save the radius 0 over the real one. A radius of
    // 4 is saved, drawn as 0 and comes back as 4.
    if (disable == m_disableRoundedCorners)
        return;
    if (disable) {
        m_savedCornerRadius = m_cornerRadius;
        m_cornerRadius = 0;
    } else {
        m_cornerRadius = m_savedCornerRadius;
    }
    m_disableRoundedCorners = disable;
    update();
}

void PVLinkAnnotationView::updateBorder()
{
    const double minimum = OVIsPadIdiom() ? 6 : 3;
    // One short side is enough: a 40 × 2 link counts as small under either minimum. It loses its
    // border and interaction only when small links are to be hidden.
    const bool small = width() < minimum || height() < minimum;
    if (m_hideSmallLinks && small) {
        m_strokeWidth = 0;
        m_userInteractionEnabled = false;
    } else {
        m_strokeWidth = 1;
        m_userInteractionEnabled = true;
    }
    update();
}

bool PVLinkAnnotationView::pointInside(const QPointF &point) const
{
    const QRectF bounds(QPointF(0, 0), QSizeF(size()));
    if (bounds.contains(point))
        return true;
    const QWidget *container = parentWidget();
    if (!container)
        return false;
    const QObjectList &siblings = container->children();
    // Only widgets count, this view included. From 30 on, the touch margin is dropped and just the
    // exact bounds respond.
    int views = 0;
    for (const QObject *child : siblings)
        views += child->isWidgetType() ? 1 : 0;
    if (views > 29)
        return false;
    const QPointF inContainer = QPointF(pos()) + point;
    for (const QObject *child : siblings) {
        const auto *widget = qobject_cast<const QWidget *>(child);
        // Considers siblings of this view's class or one derived from it. A point inside such a
        // neighbour belongs to the neighbour, even where this view's margin reaches over it.
        if (!widget || widget == this || !widget->metaObject()->inherits(metaObject()))
            continue;
        if (QRectF(widget->geometry()).contains(inContainer))
            return false;
    }
    // With an overspan of 5 by 5, a point 3 to the left of the view still hits it, and one 6 to
    // the left does not.
    return bounds.adjusted(-m_overspan.width(), -m_overspan.height(), m_overspan.width(), m_overspan.height()).contains(point);
}

// ---- The press highlight ----

void PVLinkAnnotationView::flashBackground()
{
    touchDown();
    // touchUp() clears only m_buttonPressing; m_delayActive stays set until the restore timer
    // started by touchDown() fires.
    touchUp();
}

void PVLinkAnnotationView::touchDown()
{
    m_buttonPressing = true;
    m_delayActive = true;
    m_fadeTimer->stop();
    m_fadeStep = 0;
    m_masked = true;
    // Saved once per highlight. A second press during the hold or the fade would otherwise record
    // the highlight or a half-faded colour as the original.
    if (!m_hasOriginalBackground) {
        m_originalBackgroundColor = m_backgroundColor.isValid() ? m_backgroundColor : QColor(Qt::transparent);
        m_hasOriginalBackground = true;
    }
    m_backgroundColor = m_highlightBackgroundColor;
    m_restoreTimer->start(kLinkViewHighlightMs);
    update();
}

void PVLinkAnnotationView::touchUp()
{
    m_buttonPressing = false;
    restoreButtonBackgroundAnimated(false);
}

void PVLinkAnnotationView::touchesBegan()
{
    m_touchDownPending = true;
    const QPointer<PVLinkAnnotationView> self(this);
    // Deferred to the event loop so that touchesEnded() can still withdraw it by clearing the
    // flag. After two quick calls the first delivery takes the flag and the second does nothing.
    QMetaObject::invokeMethod(this, [self] {
        if (self && std::exchange(self->m_touchDownPending, false))
            self->touchDown();
    }, Qt::QueuedConnection);
}

void PVLinkAnnotationView::touchesEnded()
{
    cancelPendingTouchDown();
    touchCancel();
}

void PVLinkAnnotationView::cancelPendingTouchDown()
{
    m_touchDownPending = false;
}

void PVLinkAnnotationView::touchCancel()
{
    // A press already released through touchUp() is left alone, so its flash runs to the end.
    if (!m_buttonPressing)
        return;
    m_buttonPressing = false;
    m_delayActive = false;
    restoreButtonBackgroundAnimated(false);
}

void PVLinkAnnotationView::restoreBackgroundColorIfNotPressed()
{
    m_delayActive = false;
    restoreButtonBackgroundAnimated(true);
}

void PVLinkAnnotationView::restoreButtonBackgroundAnimated(bool animated)
{
    // The restore timer can still fire after touchCancel() has put the background back; with
    // nothing saved, it ends here.
    if (shouldShowPressedColor() || !m_hasOriginalBackground)
        return;
    if (animated) {
        // The saved background stays marked as held during the fade; the last step releases it.
        m_fadeFrom = m_backgroundColor;
        m_fadeStep = 1;
        m_fadeTimer->start(kLinkViewHighlightMs / kLinkViewFadeSteps);
        return;
    }
    m_fadeTimer->stop();
    m_fadeStep = 0;
    m_backgroundColor = m_originalBackgroundColor;
    m_hasOriginalBackground = false;
    m_masked = false;
    update();
}

void PVLinkAnnotationView::fadeStep()
{
    // Steps 1 to 4 mix at 0.2, 0.4, 0.6 and 0.8, and the fifth tick sets the saved colour itself,
    // free of rounding. Fading from alpha 1 to 0, the first tick gives 0.8.
    if (m_fadeStep >= kLinkViewFadeSteps) {
        m_fadeStep = 0;
        m_backgroundColor = m_originalBackgroundColor;
        m_hasOriginalBackground = false;
        m_masked = false;
        update();
        return;
    }
    const double t = double(m_fadeStep) / kLinkViewFadeSteps;
    const QColor &to = m_originalBackgroundColor;
    m_backgroundColor = QColor::fromRgbF(float(m_fadeFrom.redF() + (to.redF() - m_fadeFrom.redF()) * t),
                                         float(m_fadeFrom.greenF() + (to.greenF() - m_fadeFrom.greenF()) * t),
                                         float(m_fadeFrom.blueF() + (to.blueF() - m_fadeFrom.blueF()) * t),
                                         float(m_fadeFrom.alphaF() + (to.alphaF() - m_fadeFrom.alphaF()) * t));
    ++m_fadeStep;
    // Each step arms the timer for the next one; the final branch returns before this.
    m_fadeTimer->start(kLinkViewHighlightMs / kLinkViewFadeSteps);
    update();
}

void PVLinkAnnotationView::cancelPendingRestore()
{
    m_restoreTimer->stop();
}

void PVLinkAnnotationView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The pen is centred on the line, so a half-pixel inset puts a stroke of width 1 exactly on
    // the outermost pixels. Without it the outer half would fall outside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_cornerRadius <= 0) {
        // Square corners (crowded pages): plain pixel-aligned rectangles, no path to fill.
        if (m_backgroundColor.alpha() > 0)
            painter.fillRect(rect(), m_backgroundColor);
        if (m_strokeWidth > 0) {
            painter.setPen(QPen(m_borderColor, m_strokeWidth));
            painter.drawRect(box);
        }
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
    if (m_backgroundColor.alpha() > 0)
        painter.fillPath(path, m_backgroundColor);
    if (m_strokeWidth > 0) {
        painter.setPen(QPen(m_borderColor, m_strokeWidth));
        painter.drawPath(path);
    }
}
