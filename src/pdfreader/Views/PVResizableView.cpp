/*
 * Puts a border and drag knobs around a tracked annotation view and turns presses into moving,
 * resizing or reshaping it. pressShouldHandleImmediately() picks the mode and knob, then
 * beginDrag(), moveDrag() and endDrag() work with points in the parent's coordinates, which stay
 * put while this widget moves. m_frame is the exact frame including the margins for the knobs, and
 * contentFrame() is the part that covers the tracked view. applyFrame() passes a drag on to that
 * view, while the event filter takes in moves made elsewhere; m_dragging and m_settingTrackedFrame
 * keep the two directions from feeding each other.
 */
#include "pdfreader/Views/PVResizableView.h"

#include "pdf/Annotations/PVLineAnnotation.h"
#include "pdf/Helper/PVColor.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageInfo.h"
#include "pdfreader/Annotations/PVGenericAnnotationView.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QGraphicsOpacityEffect>
#include <QTouchEvent>

#include <cmath>

namespace {

// Knobs keep this size on screen at any zoom.
constexpr double kResizableKnobSize = 22;
// A knob is hit this far (on screen) beyond its frame.
constexpr double kResizableKnobHitSlop = 5;
// Middle knobs show only on a knob rectangle wider (higher) than this on screen.
constexpr double kResizableMiddleKnobMinimum = 60;

QPixmap resizableKnobImage(bool inner)
{
    // Drawn once per process: a white knob with a blue ring, or a green one for polygon points.
    static const QPixmap images[2] = {
        [] {
            // 44 by 44 pixels, shown as 22 by 22 at a ratio of 2. The inset of 10 pixels leaves a
            // disc about 12 across on screen, so the label's frame, which the hit test uses, is
            // wider than the visible knob.
            QPixmap pixmap(QSize(int(kResizableKnobSize) * 2, int(kResizableKnobSize) * 2));
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(0, 0, 0, 90), 2));
            painter.setBrush(QColor(255, 255, 255));
            painter.drawEllipse(QRectF(pixmap.rect()).adjusted(10, 10, -10, -10));
            painter.setPen(QPen(QColor(0, 122, 255), 4));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(pixmap.rect()).adjusted(14, 14, -14, -14));
            // Set after the drawing, since the coordinates above are in pixels; a ratio set before
            // would scale them by two.
            pixmap.setDevicePixelRatio(2);
            return pixmap;
        }(),
        [] {
            QPixmap pixmap(QSize(int(kResizableKnobSize) * 2, int(kResizableKnobSize) * 2));
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(0, 0, 0, 90), 2));
            painter.setBrush(QColor(52, 199, 89));
            painter.drawEllipse(QRectF(pixmap.rect()).adjusted(10, 10, -10, -10));
            pixmap.setDevicePixelRatio(2);
            return pixmap;
        }(),
    };
    return images[inner ? 1 : 0];
}

QLabel *resizableMakeKnob(QWidget *parent, bool inner)
{
    auto *knob = new QLabel(parent);
    // The knobs take no presses themselves: they fall through to the resizable view, which finds
    // the knob from its geometry.
    knob->setAttribute(Qt::WA_TransparentForMouseEvents);
    knob->setScaledContents(true);
    knob->setPixmap(resizableKnobImage(inner));
    // The effect starts at 0.7; a knob is opaque until it fades.
    auto *effect = new QGraphicsOpacityEffect(knob);
    effect->setOpacity(1);
    knob->setGraphicsEffect(effect);
    return knob;
}

double resizableKnobAlpha(const QLabel *knob)
{
    const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(knob->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void resizableSetKnobAlpha(QLabel *knob, double alpha, bool animated)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(knob->graphicsEffect());
    if (!effect)
        return;
    // One fade at a time: a fade still running would carry the knob past a later value to its own
    // (a knob set shown at once faded out after all).
    for (auto *running : effect->findChildren<QPropertyAnimation *>(Qt::FindDirectChildrenOnly))
        running->stop();
    if (!animated) {
        effect->setOpacity(alpha);
        effect->setProperty("targetOpacity", alpha);
        return;
    }
    auto *animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(250);
    animation->setEndValue(alpha);
    // The end value counts at once for whoever asks: the fade only shows it.
    effect->setProperty("targetOpacity", alpha);
    // With DeleteWhenStopped, the stop() in the loop above also disposes of an earlier fade, so no
    // pointer to an animation may be kept.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool resizableIsLeftKnob(quint32 knob)
{
    return knob == PVResizableView::KnobTopLeft || knob == PVResizableView::KnobMiddleLeft || knob == PVResizableView::KnobBottomLeft;
}
bool resizableIsRightKnob(quint32 knob)
{
    return knob == PVResizableView::KnobTopRight || knob == PVResizableView::KnobMiddleRight || knob == PVResizableView::KnobBottomRight;
}
bool resizableIsTopKnob(quint32 knob)
{
    return knob == PVResizableView::KnobTopLeft || knob == PVResizableView::KnobTopMiddle || knob == PVResizableView::KnobTopRight;
}
bool resizableIsBottomKnob(quint32 knob)
{
    return knob == PVResizableView::KnobBottomLeft || knob == PVResizableView::KnobBottomMiddle
        || knob == PVResizableView::KnobBottomRight;
}

}

PVResizableView::PVResizableView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_AcceptTouchEvents);
    m_selectionBorderColor = PVColor::selectionColor().toQColor();
    m_selectionBorderColor.setAlphaF(0.6);
    m_guideBorderColor = PVColor::guideColor().toQColor();
    // Knob number n lives at index n - 1 throughout.
    for (QLabel *&knob : m_outerKnobs)
        knob = resizableMakeKnob(this, false);
    // A copy that replaces the tracked annotation (an edit of a stored one) is tracked instead.
    m_changeObserver = OVNotificationCenter::defaultCenter()->addMainQueueObserver(
        this, kPVAnnotationChangedNotification, [this](const OVNotification &note) {
            // Just the reference is swapped, and only for the very object tracked now. Knobs,
            // minimum size and mode stay as they are, so a point drag under way goes on with the
            // copy.
            const auto annotation = note.value.value<PVAnnotationRef>();
            const auto original = note.userInfo.value(kPVAnnotationChangedNotificationOriginalAnnotationKey).value<PVAnnotationRef>();
            if (annotation && original && original == m_trackedAnnotation && annotation != original)
                m_trackedAnnotation = annotation;
        });
}

PVResizableView::PVResizableView(QWidget *trackedView, QWidget *parent) : PVResizableView(parent)
{
    if (trackedView)
        setFrame(QRectF(trackedView->geometry()));
    setTrackedView(trackedView);
}

PVResizableView::~PVResizableView()
{
    // Takes the event filter off the tracked view and clears its pointer back to this object,
    // which would otherwise dangle.
    setTrackedView(nullptr);
    OVNotificationCenter::defaultCenter()->removeObserver(m_changeObserver);
}

// ---- Tracking ----

void PVResizableView::setTrackedView(QWidget *view)
{
    if (view != m_trackedView) {
        if (m_trackedView) {
            m_trackedView->removeEventFilter(this);
            // Another resizable view may have taken the view over in the meantime; its link must
            // not be cleared.
            if (auto *tracked = dynamic_cast<PVResizableTrackedViewDelegate *>(m_trackedView.data()); tracked && tracked->resizableView() == this)
                tracked->setResizableView(nullptr);
        }
        m_trackedView = view;
        if (view) {
            if (auto *tracked = dynamic_cast<PVResizableTrackedViewDelegate *>(view))
                tracked->setResizableView(this);
            // Its moves and resizes move the frame.
            view->installEventFilter(this);
        }
    }
    if (!view && isVisible())
        PVLogWarning(QStringLiteral("No view set for tracking!"));
    // updateMinHeightWidthForStartFrame() can only lower the working minimum. Without going back
    // to the saved values, a small box would leave its low minimum to the next view.
    m_minWidth = m_savedMinWidth;
    m_minHeight = m_savedMinHeight;
    const auto *annotationView = qobject_cast<const PVLinkAnnotationBaseView *>(view);
    const PVAnnotationRef tracked = annotationView ? annotationView->annotation() : nullptr;
    // Comes before setContentFrame(), because the kinds of knobs the annotation supports decide
    // the margins. A null view gives a null annotation, which drops the point knobs.
    setTrackedAnnotation(tracked);
    if (view)
        setContentFrame(QRectF(view->geometry()));
    updateKnobsAnimated(false);
}

void PVResizableView::setTrackedAnnotation(const PVAnnotationRef &annotation)
{
    // An equal annotation with as many points keeps its knobs and minimum size, and just the
    // reference is replaced. Null never counts as the same, so ending the tracking goes through
    // the whole reset.
    const bool same = annotation && m_trackedAnnotation && annotation->isEqualToAnnotation(*m_trackedAnnotation)
                      && annotation->points().size() == m_trackedAnnotation->points().size();
    m_trackedAnnotation = annotation;
    if (same)
        return;
    const qsizetype points = annotation ? annotation->points().size() : 0;
    // Without points there are the eight outer knobs alone; with two points, as for a line, the
    // point knobs alone; from three points on, both kinds.
    m_annotationSupportsInnerKnobs = points > 0;
    m_annotationSupportsOuterKnobs = points == 0 || points > 2;
    if (m_annotationSupportsInnerKnobs) {
        // A line's two ends look like outer knobs; a polygon's points are green.
        const bool innerImage = points > 2;
        while (m_innerKnobs.size() > points)
            delete m_innerKnobs.takeLast();
        for (QLabel *knob : std::as_const(m_innerKnobs))
            knob->setPixmap(resizableKnobImage(innerImage));
        while (m_innerKnobs.size() < points)
            m_innerKnobs.append(resizableMakeKnob(this, innerImage));
    } else {
        qDeleteAll(m_innerKnobs);
        m_innerKnobs.clear();
    }
    updateMinHeightWidthForStartFrame();
    layoutKnobs();
}

void PVResizableView::updateMinHeightWidthForStartFrame()
{
    // A box already smaller than the minimum is edited from its own size, without a jump.
    if (!m_trackedView)
        return;
    // With a minimum of 50, a box 30 wide gets 30 and one 80 wide keeps 50.
    m_minWidth = std::min(m_minWidth, double(m_trackedView->width()));
    m_minHeight = std::min(m_minHeight, double(m_trackedView->height()));
}

bool PVResizableView::eventFilter(QObject *watched, QEvent *event)
{
    // Moves and resizes this object makes itself are left out. The event is passed on in any case,
    // so the tracked view still handles it.
    if (watched == m_trackedView && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && !m_settingTrackedFrame)
        trackedViewMoved();
    return QWidget::eventFilter(watched, event);
}

void PVResizableView::trackedViewMoved()
{
    if (!m_trackedView || m_dragging)
        return;
    QRectF content(m_trackedView->geometry());
    // The generic views keep their exact frame beside the whole-pixel geometry.
    if (const auto *generic = qobject_cast<const PVGenericAnnotationView *>(m_trackedView.data()))
        content = generic->frame();
    setContentFrame(content);
}

// ---- Geometry ----

QMarginsF PVResizableView::effectiveInnerEdgeInsets() const
{
    // The extra margin sets the outer knobs apart from the point knobs, so it applies just while
    // both kinds are shown. Anything that changes either condition therefore changes the relation
    // between frame and content.
    if (!(shouldShowInnerKnobs() && shouldShowOuterKnobs()))
        return {};
    // The stored insets are negative to grow the frame: -20 becomes a margin of 20 on each side.
    const double inset = -m_innerEdgeInset;
    return QMarginsF(inset, inset, inset, inset);
}

QMarginsF PVResizableView::effectiveOuterEdgeInsets() const
{
    // Shrinks as the zoom grows: an inset of -22 gives a margin of 22 at zoom 1 and 11 at zoom 2.
    const double inset = -m_outerEdgeInset / (m_zoomScale > 0 ? m_zoomScale : 1);
    return QMarginsF(inset, inset, inset, inset);
}

QRectF PVResizableView::contentFrame() const
{
    // The exact inverse of setContentFrame(). The setters below rely on this when they read the
    // content, change a margin and write the content back.
    return m_frame.marginsRemoved(effectiveInnerEdgeInsets()).marginsRemoved(effectiveOuterEdgeInsets());
}

void PVResizableView::setContentFrame(const QRectF &contentFrame)
{
    setFrame(contentFrame.marginsAdded(effectiveInnerEdgeInsets()).marginsAdded(effectiveOuterEdgeInsets()));
}

QRectF PVResizableView::knobRect() const
{
    // In this widget's own coordinates. Just the outer margin is taken off, so the inner one lies
    // between the knobs and the content. A frame of 100 by 80 with an outer margin of 11 gives
    // (11, 11) and 78 by 58.
    return QRectF(QPointF(0, 0), m_frame.size()).marginsRemoved(effectiveOuterEdgeInsets());
}

void PVResizableView::setFrame(const QRectF &frame)
{
    const bool sized = frame.size() != m_frame.size();
    m_frame = frame;
    // The widget gets the whole-pixel rectangle around the frame, while m_frame keeps the
    // fractions for later calculations. A frame from 10.4 to 30.4 becomes a widget from 10 to 31.
    setGeometry(frame.toAlignedRect());
    // Called here as well as in resizeEvent(), because a move, or a change too small to alter the
    // whole-pixel size, brings no resize event although the knobs may have to shift.
    layoutKnobs();
    if (sized)
        update();
}

QRectF PVResizableView::parentBounds() const
{
    return parentWidget() ? QRectF(parentWidget()->rect()) : QRectF();
}

QSizeF PVResizableView::knobSize(bool) const
{
    // The container is zoomed already: knobs keep their size on screen as they are.
    return QSizeF(kResizableKnobSize, kResizableKnobSize);
}

QPointF PVResizableView::centerPointForOuterKnob(quint32 knob) const
{
    const QRectF rect = knobRect();
    // Middle knobs keep the centre on the axis that neither test below changes.
    double x = rect.center().x();
    double y = rect.center().y();
    if (resizableIsLeftKnob(knob))
        x = rect.left();
    else if (resizableIsRightKnob(knob))
        x = rect.right();
    if (resizableIsTopKnob(knob))
        y = rect.top();
    else if (resizableIsBottomKnob(knob))
        y = rect.bottom();
    return QPointF(x, y);
}

QPointF PVResizableView::innerKnobCentre(int index) const
{
    if (!m_trackedAnnotation || !m_pageView || !m_pageView->pageInfo() || index >= m_trackedAnnotation->points().size())
        return {};
    const auto info = m_pageView->pageInfo();
    const QPointF inPage = PVConvertPDFPointToViewPoint(int(info->pageRotation()), m_trackedAnnotation->points().at(index),
                                                        info->pageRect(), m_pageView->bounds());
    // The conversion gives a point on the unzoomed page; zooming takes it to the container and the
    // subtraction to this widget. A page point (50, 40) at zoom 2 with the frame at (80, 60) ends
    // at (20, 20).
    return inPage * m_pageView->zoomScale() - m_frame.topLeft();
}

void PVResizableView::layoutKnobs()
{
    const QSizeF size = knobSize(false);
    if (shouldShowInnerKnobs()) {
        for (int i = 0; i < m_innerKnobs.size(); ++i) {
            QRectF frame(QPointF(), size);
            frame.moveCenter(innerKnobCentre(i));
            m_innerKnobs[i]->setGeometry(frame.toAlignedRect());
        }
    }
    if (shouldShowOuterKnobs()) {
        // The loop relies on the knob numbers running without gaps from KnobTopLeft to
        // KnobBottomRight.
        for (quint32 knob = KnobTopLeft; knob <= KnobBottomRight; ++knob) {
            QRectF frame(QPointF(), size);
            frame.moveCenter(centerPointForOuterKnob(knob));
            m_outerKnobs[knob - 1]->setGeometry(frame.toAlignedRect());
        }
    }
    updateKnobsAnimated(true);
}

void PVResizableView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutKnobs();
}

bool PVResizableView::shouldShowOuterKnobs() const
{
    return m_allowEditing && m_allowResizing && m_annotationSupportsOuterKnobs;
}

bool PVResizableView::shouldShowInnerKnobs() const
{
    return m_allowEditing && m_allowAdjusting && m_annotationSupportsInnerKnobs;
}

QLabel *PVResizableView::outerKnob(quint32 knob) const
{
    return knob >= KnobTopLeft && knob <= KnobBottomRight ? m_outerKnobs[knob - 1] : nullptr;
}

bool PVResizableView::isKnobShown(const QLabel *knob)
{
    // isHidden() asks about the knob itself, so the answer does not depend on whether its parent
    // is on screen. The opacity a fade is heading for decides the rest: a knob that is fading out
    // can no longer be hit.
    if (!knob || !knob->parentWidget() || knob->isHidden())
        return false;
    const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(knob->graphicsEffect());
    const QVariant target = effect ? effect->property("targetOpacity") : QVariant();
    return (target.isValid() ? target.toDouble() : resizableKnobAlpha(knob)) > 0;
}

void PVResizableView::updateKnobsAnimated(bool animated)
{
    const bool outer = shouldShowOuterKnobs();
    for (QLabel *knob : m_outerKnobs)
        knob->setHidden(!outer);
    const bool inner = shouldShowInnerKnobs();
    for (QLabel *knob : std::as_const(m_innerKnobs))
        knob->setHidden(!inner);
    // The container is in screen points of the page already.
    const QSizeF onScreen = knobRect().size();
    // Width decides about the top and bottom middle knobs, height about the left and right ones.
    // At exactly 60 they are hidden.
    const double horizontal = onScreen.width() > kResizableMiddleKnobMinimum ? 1 : 0;
    const double vertical = onScreen.height() > kResizableMiddleKnobMinimum ? 1 : 0;
    const auto apply = [animated](QLabel *first, QLabel *second, double alpha) {
        // qFuzzyCompare() is relative and of no use against zero, so both sides are raised by one.
        // Where the opacity is already right, no fade is started, which matters because
        // layoutKnobs() comes through here at each step of a drag.
        const bool changes = !qFuzzyCompare(resizableKnobAlpha(first) + 1, alpha + 1) || !qFuzzyCompare(resizableKnobAlpha(second) + 1, alpha + 1);
        for (QLabel *knob : {first, second}) {
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(knob->graphicsEffect());
            if (effect)
                effect->setProperty("targetOpacity", alpha);
            resizableSetKnobAlpha(knob, alpha, animated && changes);
        }
    };
    apply(m_outerKnobs[KnobTopMiddle - 1], m_outerKnobs[KnobBottomMiddle - 1], horizontal);
    apply(m_outerKnobs[KnobMiddleLeft - 1], m_outerKnobs[KnobMiddleRight - 1], vertical);
}

void PVResizableView::setMode(quint32 mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    layoutKnobs();
    // paintEvent() rounds the border to pixels just in ModeIdle, so a change of mode changes the
    // drawing.
    update();
}

void PVResizableView::setVisibleGuide(quint32 guide)
{
    if (guide == m_visibleGuide)
        return;
    m_visibleGuide = guide;
    update();
}

void PVResizableView::setZoomScale(double zoomScale)
{
    if (zoomScale == m_zoomScale || zoomScale <= 0)
        return;
    // Read under the old zoom and written back under the new one, so the content stays in place
    // and the frame around it changes. Content 100 wide with an outer inset of -22 has a frame of
    // 144 at zoom 1 and 122 at zoom 2.
    const QRectF content = contentFrame();
    m_zoomScale = zoomScale;
    setContentFrame(content);
    update();
}

void PVResizableView::setAllowEditing(bool allow)
{
    if (allow == m_allowEditing)
        return;
    // This switch can turn the inner margin on or off. The content is saved first, or the tracked
    // area would appear to shift by that margin. The next two setters do the same.
    const QRectF content = contentFrame();
    m_allowEditing = allow;
    setContentFrame(content);
    updateKnobsAnimated(true);
}

void PVResizableView::setAllowResizing(bool allow)
{
    if (allow == m_allowResizing)
        return;
    const QRectF content = contentFrame();
    m_allowResizing = allow;
    setContentFrame(content);
    updateKnobsAnimated(true);
}

void PVResizableView::setAllowAdjusting(bool allow)
{
    if (allow == m_allowAdjusting)
        return;
    const QRectF content = contentFrame();
    m_allowAdjusting = allow;
    setContentFrame(content);
    updateKnobsAnimated(true);
}

void PVResizableView::setInnerEdgeInset(double inset)
{
    if (inset == m_innerEdgeInset)
        return;
    const QRectF content = contentFrame();
    m_innerEdgeInset = inset;
    setContentFrame(content);
}

void PVResizableView::setMinWidth(double width)
{
    // setTrackedView() returns to the saved copy for each view; the working value may since have
    // been lowered to suit a small box.
    m_minWidth = m_savedMinWidth = width;
}

void PVResizableView::setMinHeight(double height)
{
    m_minHeight = m_savedMinHeight = height;
}

void PVResizableView::setSelectionBorderColor(const QColor &color)
{
    if (color == m_selectionBorderColor)
        return;
    m_selectionBorderColor = color;
    update();
}

quint32 PVResizableView::guideForOuterKnob(quint32 knob)
{
    // Indexed by knob number, with entry 0 for no knob. Facing knobs share a guide, since both
    // pull along the same line.
    static constexpr quint32 guides[] = {0, GuideDiagonalDown, GuideHorizontal, GuideDiagonalUp, GuideVertical,
                                         GuideVertical, GuideDiagonalUp, GuideHorizontal, GuideDiagonalDown};
    return knob <= KnobBottomRight ? guides[knob] : GuideNone;
}

quint32 PVResizableView::oppositeFacingOuterKnob(quint32 knob)
{
    // Facing knobs add up to 9: knob 1 at the top left faces knob 8 at the bottom right.
    return knob >= KnobTopLeft && knob <= KnobBottomRight ? 9 - knob : KnobNone;
}

// ---- Touches ----

bool PVResizableView::pressShouldHandleImmediately(const QPointF &point)
{
    if (!m_allowEditing)
        return false;
    // Starting from idle makes the order below the priority: point knobs, then outer knobs, then
    // the body. Each later test runs just while no earlier one has set a mode, so a point lying
    // under a corner knob can still be grabbed.
    setMode(ModeIdle);
    const double slop = kResizableKnobHitSlop / m_zoomScale;
    const auto hit = [&](const QLabel *knob) {
        return isKnobShown(knob) && QRectF(knob->geometry()).adjusted(-slop, -slop, slop, slop).contains(point);
    };
    if (shouldShowInnerKnobs() && m_trackedAnnotation && !m_trackedAnnotation->points().isEmpty()) {
        for (int i = 0; i < m_innerKnobs.size(); ++i) {
            if (hit(m_innerKnobs[i])) {
                m_selectedInnerKnobIndex = quint32(i);
                setMode(ModeAdjust);
                break;
            }
        }
    }
    if (m_mode == ModeIdle && shouldShowOuterKnobs()) {
        m_selectedOuterKnob = KnobNone;
        // On a small box the hit areas overlap, and the first match in number order wins,
        // beginning with the top left.
        for (quint32 knob = KnobTopLeft; knob <= KnobBottomRight; ++knob) {
            if (hit(m_outerKnobs[knob - 1])) {
                m_selectedOuterKnob = knob;
                setMode(ModeResize);
                break;
            }
        }
    }
    if (m_mode == ModeIdle && QRectF(rect()).contains(point))
        setMode(ModeMove);
    return m_mode != ModeIdle;
}

void PVResizableView::referencePointsForGuide(quint32 guide, const QRectF &frame, QPointF &point1, QPointF &point2) const
{
    const double width = frame.width();
    const double height = frame.height();
    // Guides run along the knob rectangle but are lengthened to the edges of the frame. For a
    // frame of 120 by 80 with an outer margin of 10, the falling diagonal has slope 0.6 and runs
    // from (0, 4) to (120, 76).
    const QRectF knobs = QRectF(QPointF(0, 0), frame.size()).marginsRemoved(effectiveOuterEdgeInsets());
    const auto lineAt = [](const QPointF &a, const QPointF &b, double x) {
        // A rectangle without width would divide by zero; it gets a level line instead.
        const double slope = b.x() == a.x() ? 0 : (b.y() - a.y()) / (b.x() - a.x());
        return QPointF(x, a.y() + slope * (x - a.x()));
    };
    switch (guide) {
    case GuideVertical:
        point1 = QPointF(knobs.center().x(), 0);
        point2 = QPointF(knobs.center().x(), height);
        break;
    case GuideHorizontal:
        point1 = QPointF(0, knobs.center().y());
        point2 = QPointF(width, knobs.center().y());
        break;
    case GuideDiagonalDown:
        point1 = lineAt(knobs.topLeft(), knobs.bottomRight(), 0);
        point2 = lineAt(knobs.topLeft(), knobs.bottomRight(), width);
        break;
    case GuideDiagonalUp:
        point1 = lineAt(knobs.bottomLeft(), knobs.topRight(), 0);
        point2 = lineAt(knobs.bottomLeft(), knobs.topRight(), width);
        break;
    default:
        point1 = point2 = QPointF();
    }
}

bool PVResizableView::snapToAspectRatioGuide(const QPointF &location, QPointF &adjusted) const
{
    // Filled in even when nothing snaps, because moveDrag() uses the result in both cases.
    adjusted = location;
    const quint32 guide = guideForOuterKnob(m_selectedOuterKnob);
    // Corner knobs alone have a diagonal; the middle ones are left to snapToSquareGuide().
    if (!m_enableResizingGuides || (guide != GuideDiagonalDown && guide != GuideDiagonalUp))
        return false;
    // The diagonal of the box at the start of the drag, through the knob that stays.
    QPointF a, b;
    referencePointsForGuide(guide, m_originalFrame, a, b);
    if (b.x() == a.x())
        return false;
    const double slope = (b.y() - a.y()) / (b.x() - a.x());
    // Moved into the parent's coordinates, where the finger's location is given.
    QRectF originalKnobs = QRectF(QPointF(0, 0), m_originalFrame.size()).marginsRemoved(effectiveOuterEdgeInsets());
    originalKnobs.translate(m_originalFrame.topLeft());
    const quint32 opposite = oppositeFacingOuterKnob(m_selectedOuterKnob);
    const QPointF fixed(resizableIsLeftKnob(opposite) ? originalKnobs.left() : originalKnobs.right(),
                        resizableIsTopKnob(opposite) ? originalKnobs.top() : originalKnobs.bottom());
    // Distance from the finger to the line y = fixed.y + slope (x - fixed.x).
    const double distance = std::abs(slope * (location.x() - fixed.x()) - (location.y() - fixed.y())) / std::sqrt(slope * slope + 1);
    if (distance >= m_guideSnapAllowance / m_zoomScale)
        return false;
    // x stays with the finger and y alone is corrected. With the fixed corner at (0, 0), slope 0.5
    // and the finger at (100, 54), the distance is about 3.6, so an allowance of 5 at zoom 1 snaps
    // to (100, 50).
    adjusted = QPointF(location.x(), fixed.y() + slope * (location.x() - fixed.x()));
    return true;
}

bool PVResizableView::snapToSquareGuide(const QRectF &frame, QRectF &adjusted) const
{
    adjusted = frame;
    const quint32 guide = guideForOuterKnob(m_selectedOuterKnob);
    // Just the middle knobs can make a square, as they change one side while the other stays.
    if (!m_enableResizingGuides || (guide != GuideVertical && guide != GuideHorizontal))
        return false;
    const double d = std::abs(frame.width() - frame.height());
    if (d >= m_guideSnapAllowance / m_zoomScale)
        return false;
    // The smaller side grows to the larger one, on the side the knob pulls.
    if (frame.width() >= frame.height()) {
        // A box 100 by 96 pulled at the bottom grows to 100 by 100. Pulled at its left or right
        // knob it is not snapped, because the short side is not the one that knob moves.
        if (m_selectedOuterKnob == KnobBottomMiddle)
            adjusted.setHeight(frame.height() + d);
        else if (m_selectedOuterKnob == KnobTopMiddle)
            adjusted.setTop(frame.top() - d);
        else
            return false;
    } else {
        if (m_selectedOuterKnob == KnobMiddleLeft)
            adjusted.setLeft(frame.left() - d);
        else if (m_selectedOuterKnob == KnobMiddleRight)
            adjusted.setWidth(frame.width() + d);
        else
            return false;
    }
    return true;
}

bool PVResizableView::beginDrag(const QPointF &pointInContainer)
{
    if (!m_allowEditing)
        return false;
    const bool editing = m_mode != ModeIdle;
    m_dragging = true;
    // Each step of a move or resize is worked out from this point and the frame saved next, not
    // from the step before, so rounding and limits do not add up during the drag.
    m_firstLocation = pointInContainer;
    m_originalFrame = m_frame;
    quint32 guide = GuideNone;
    if (m_mode == ModeResize) {
        QPointF adjusted;
        QRectF square;
        // A corner knob starts on its own diagonal, so its guide can show from the press on. A
        // middle knob shows one just when the box is already nearly square.
        const QPointF knob = centerPointForOuterKnob(m_selectedOuterKnob) + m_frame.topLeft();
        if (snapToAspectRatioGuide(knob, adjusted) || snapToSquareGuide(m_frame, square))
            guide = guideForOuterKnob(m_selectedOuterKnob);
    }
    setVisibleGuide(guide);
    if (m_delegate)
        m_delegate->resizableViewDidBeginEditing(this);
    return editing;
}

bool PVResizableView::moveDrag(const QPointF &pointInContainer)
{
    if (!m_allowEditing || !m_dragging)
        return false;
    const bool editing = m_mode != ModeIdle;
    QRectF candidate = m_frame;
    if (m_mode == ModeMove) {
        candidate = m_originalFrame.translated(pointInContainer - m_firstLocation);
    } else if (m_mode == ModeResize) {
        // The knob follows the finger from where it was grabbed.
        const QPointF grabbed = centerPointForOuterKnobOf(m_originalFrame, m_selectedOuterKnob);
        // Keeps the distance between finger and knob. Pressed at x = 203 on a knob centred at 200,
        // a finger at 253 puts the edge at 250.
        QPointF location = pointInContainer - (m_firstLocation - grabbed);
        QPointF snapped;
        const bool aspect = snapToAspectRatioGuide(location, snapped);
        location = snapped;
        const QMarginsF outer = effectiveOuterEdgeInsets();
        // Taken from the original frame, so the sides this knob does not move stay where they were
        // at the press.
        QRectF knobs = m_originalFrame.marginsRemoved(outer);
        if (resizableIsLeftKnob(m_selectedOuterKnob))
            knobs.setLeft(location.x());
        else if (resizableIsRightKnob(m_selectedOuterKnob))
            knobs.setRight(location.x());
        if (resizableIsTopKnob(m_selectedOuterKnob))
            knobs.setTop(location.y());
        else if (resizableIsBottomKnob(m_selectedOuterKnob))
            knobs.setBottom(location.y());
        // Pulling a side past the opposite one gives a negative size. normalized() swaps the
        // sides, so a left side at 150 and a right side at 100 become a box from 100 to 150.
        candidate = knobs.normalized().marginsAdded(outer);
        if (aspect) {
            setVisibleGuide(guideForOuterKnob(m_selectedOuterKnob));
        } else if (QRectF square; snapToSquareGuide(candidate, square)) {
            candidate = square;
            setVisibleGuide(guideForOuterKnob(m_selectedOuterKnob));
        } else {
            setVisibleGuide(GuideNone);
        }
    } else if (m_mode == ModeAdjust) {
        // Returns here, so neither the minimum size nor the parent's bounds below apply to a
        // dragged point.
        return adjustPoint(pointInContainer) && editing;
    }
    const QMarginsF margins = effectiveInnerEdgeInsets() + effectiveOuterEdgeInsets();
    // The minimum applies to the content, so the margins come off for the check and go back on
    // afterwards.
    QRectF content = candidate.marginsRemoved(margins);
    const QRectF current = contentFrame();
    if (content.width() < m_minWidth) {
        // The side opposite the knob must hold still. With a minimum of 40 and the right side at
        // 200, pulling the left knob to a width of 25 gives 160 to 200. The mode is tested too,
        // because the selected knob can be left over from an earlier drag.
        if (resizableIsLeftKnob(m_selectedOuterKnob) && m_mode == ModeResize)
            content = QRectF(current.right() - m_minWidth, content.top(), m_minWidth, content.height());
        else
            content = QRectF(m_mode == ModeResize ? current.left() : content.left(), content.top(), m_minWidth, content.height());
    }
    if (content.height() < m_minHeight) {
        if (resizableIsTopKnob(m_selectedOuterKnob) && m_mode == ModeResize)
            content = QRectF(content.left(), current.bottom() - m_minHeight, content.width(), m_minHeight);
        else
            content = QRectF(content.left(), m_mode == ModeResize ? current.top() : content.top(), content.width(), m_minHeight);
    }
    candidate = content.marginsAdded(margins);
    if (m_preventsPositionOutsideSuperview && parentWidget()) {
        const QMarginsF outer = effectiveOuterEdgeInsets();
        // The limit holds for the knob rectangle, so the outer margin may reach beyond the parent.
        // A move repositions the box, while a resize cuts it off at the parent's edge.
        QRectF knobs = candidate.marginsRemoved(outer);
        const QRectF bounds = parentBounds();
        if (m_mode == ModeMove) {
            knobs = PVPositionRectInBounds(knobs, bounds, 0);
        } else {
            knobs = knobs.intersected(bounds);
        }
        candidate = knobs.marginsAdded(outer);
    }
    applyFrame(candidate);
    return editing;
}

QPointF PVResizableView::centerPointForOuterKnobOf(const QRectF &frame, quint32 knob) const
{
    // Like centerPointForOuterKnob(), but for a given frame and in the parent's coordinates.
    // moveDrag() needs the knob as it lay at the press, when the current frame has already
    // changed.
    const QRectF knobs = frame.marginsRemoved(effectiveOuterEdgeInsets());
    double x = knobs.center().x();
    double y = knobs.center().y();
    if (resizableIsLeftKnob(knob))
        x = knobs.left();
    else if (resizableIsRightKnob(knob))
        x = knobs.right();
    if (resizableIsTopKnob(knob))
        y = knobs.top();
    else if (resizableIsBottomKnob(knob))
        y = knobs.bottom();
    return QPointF(x, y);
}

bool PVResizableView::adjustPoint(const QPointF &pointInContainer)
{
    // The point may have gone meanwhile (an undo, a change elsewhere): the drag ends then.
    if (!m_trackedAnnotation || !m_pageView || !m_pageView->pageInfo()
        || m_selectedInnerKnobIndex >= quint32(m_trackedAnnotation->points().size())
        || m_selectedInnerKnobIndex >= quint32(m_innerKnobs.size())) {
        endDrag();
        return false;
    }
    const auto info = m_pageView->pageInfo();
    const double zoom = m_pageView->zoomScale() > 0 ? m_pageView->zoomScale() : 1;
    // Undoes the steps of innerKnobCentre(): the zoom comes off first, then the view point becomes
    // a PDF point. At zoom 2, (120, 80) in the container is converted as (60, 40).
    const QPointF pdf = PVConvertViewPointToPDFPoint(int(info->pageRotation()), pointInContainer / zoom, info->pageRect(), m_pageView->bounds());
    QList<QPointF> points = m_trackedAnnotation->points();
    points[m_selectedInnerKnobIndex] = pdf;
    if (auto *line = dynamic_cast<PVLineAnnotation *>(m_trackedAnnotation.get()))
        line->setLinePoints(points);
    else {
        m_trackedAnnotation->setPoints(points);
        m_trackedAnnotation->recalculateBoundingBox();
    }
    m_trackedAnnotation->setDirty(true);
    const QRectF box = m_trackedAnnotation->rectForPageRect(parentBounds());
    // The frame follows from the annotation's new box, and setting it lays out the point knobs
    // again, so the dragged knob lands on its stored point.
    applyFrame(box.marginsAdded(effectiveInnerEdgeInsets() + effectiveOuterEdgeInsets()));
    return true;
}

void PVResizableView::applyFrame(const QRectF &frame)
{
    // Comes first, so that the delegate and the last line below read the new content frame.
    setFrame(frame);
    if (m_trackedView) {
        if (auto *hosting = qobject_cast<PVHostingAnnotationView *>(m_trackedView.data()))
            hosting->attachImage();
        // A point dragged inside an unchanged box alters no geometry, so the view would get no
        // repaint on its own.
        if (m_mode == ModeAdjust)
            m_trackedView->update();
    }
    // The delegate hears of moves and resizes here, before the tracked view gets its frame; point
    // drags are not reported.
    if ((m_mode == ModeMove || m_mode == ModeResize) && m_delegate)
        m_delegate->resizableViewChangedFrame(this);
    setTrackedViewFrame(contentFrame());
}

void PVResizableView::setTrackedViewFrame(const QRectF &frame)
{
    if (!m_trackedView)
        return;
    // The geometry change can come straight back through eventFilter(), where whole-pixel values
    // would replace the exact frame. The flag stops that.
    m_settingTrackedFrame = true;
    if (auto *generic = qobject_cast<PVGenericAnnotationView *>(m_trackedView.data()))
        generic->setFrame(frame);
    else
        m_trackedView->setGeometry(frame.toAlignedRect());
    m_settingTrackedFrame = false;
}

bool PVResizableView::endDrag()
{
    if (!m_dragging)
        return false;
    // Read before setMode(), which would make the answer false every time.
    const bool editing = m_mode != ModeIdle;
    m_dragging = false;
    // Compared before the rounding below, which could otherwise make a press without any movement
    // count as a change.
    m_lastDragChangedFrame = m_frame != m_originalFrame;
    setMode(ModeIdle);
    setVisibleGuide(GuideNone);
    const double ratio = std::max(1.0, devicePixelRatioF());
    setTrackedViewFrame(PVRoundRectToPixels(contentFrame(), ratio));
    if (m_trackedView)
        m_trackedView->update();
    setFrame(PVRoundRectToPixels(m_frame, ratio));
    // Told last, when the mode is idle again and both frames have their final, rounded values.
    if (m_delegate)
        m_delegate->resizableViewDidEndEditing(this);
    return editing;
}

// ---- Events ----

bool PVResizableView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !pressShouldHandleImmediately(mouse->position())) {
            // Leaves the press to the parent, since no knob or body took it.
            event->ignore();
            return false;
        }
        // Taken in the parent's coordinates: this widget moves during the drag, so its own would
        // shift under a resting finger.
        beginDrag(mapToParent(mouse->position()));
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            moveDrag(mapToParent(static_cast<QMouseEvent *>(event)->position()));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            endDrag();
            return true;
        }
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (event->type() == QEvent::TouchCancel) {
            cancelDrag();
            return true;
        }
        // One finger drags; a second one takes the press away.
        if (touch->points().size() != 1) {
            cancelDrag();
            return true;
        }
        // From the screen position: the frame moves under the finger during the drag.
        const QPointF point = mapFromGlobal(touch->points().first().globalPosition());
        if (event->type() == QEvent::TouchBegin) {
            if (!pressShouldHandleImmediately(point)) {
                // A refused TouchBegin also means that this widget does not get the rest of that
                // touch.
                event->ignore();
                return false;
            }
            beginDrag(mapToParent(point));
        } else if (event->type() == QEvent::TouchUpdate) {
            moveDrag(mapToParent(point));
        } else {
            endDrag();
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void PVResizableView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double ratio = std::max(1.0, devicePixelRatioF());
    QRectF border = knobRect();
    // At rest the border is sharp on whole device pixels; during a drag it follows the exact
    // frame, without jumping from pixel to pixel.
    if (m_mode == ModeIdle)
        border = PVRoundRectToPixels(border, ratio);
    painter.setPen(QPen(m_selectionBorderColor, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(border);
    if (!m_enableResizingGuides || m_visibleGuide == GuideNone)
        return;
    QPen dashed(m_guideBorderColor, 2);
    // 2 on, 7 off, in units of the pen's width.
    dashed.setDashPattern({1.0, 3.5});
    painter.setPen(dashed);
    // The visible guide is tested bit by bit, so a value that combines several guides draws each
    // of them.
    for (quint32 guide : {GuideHorizontal, GuideVertical, GuideDiagonalUp, GuideDiagonalDown}) {
        if (!(m_visibleGuide & guide))
            continue;
        QPointF a, b;
        referencePointsForGuide(guide, m_frame, a, b);
        if (m_mode == ModeIdle) {
            a = PVRoundPointToPixels(a, ratio);
            b = PVRoundPointToPixels(b, ratio);
        }
        painter.drawLine(a, b);
    }
}
