/*
 * Moves one content widget inside the viewport by keeping a content offset and placing the widget
 * at its negative. Changes of size, inset or offset end in layoutContentWidget, which derives the
 * position from the stored offset; a changed offset is then reported through scrollViewDidScroll.
 * Animated moves go through animateToOffset, where one reused animation writes the same offset
 * step by step and m_decelerating picks the end hook. Offsets are stored as given, so a caller
 * that wants the limits applies clampedContentOffset first.
 */
#include "pdfreader/PVBaseScrollView.h"

#include <QResizeEvent>
#include <QVariantAnimation>

#include <algorithm>

PVBaseScrollView::PVBaseScrollView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
}

PVBaseScrollView::~PVBaseScrollView()
{
    if (m_offsetAnimation)
        m_offsetAnimation->stop();
}

void PVBaseScrollView::setContentWidget(QWidget *widget)
{
    // Qt hides a widget when it moves to a new parent, so the content has to be shown after this
    // call. A widget set earlier stays a child of the viewport and is just no longer placed.
    m_contentWidget = widget;
    if (widget)
        widget->setParent(viewport());
    layoutContentWidget();
}

void PVBaseScrollView::setContentSize(const QSizeF &size)
{
    if (m_contentSize == size)
        return;
    m_contentSize = size;
    layoutContentWidget();
}

void PVBaseScrollView::setContentInset(const QMarginsF &inset)
{
    if (m_contentInset == inset)
        return;
    m_contentInset = inset;
    layoutContentWidget();
}

QPointF PVBaseScrollView::minimumContentOffset() const
{
    return QPointF(-m_contentInset.left(), -m_contentInset.top());
}

QPointF PVBaseScrollView::maximumContentOffset() const
{
    const QSizeF bounds = boundsSizeOfViewport();
    const double x = m_contentSize.width() + m_contentInset.right() - bounds.width();
    const double y = m_contentSize.height() + m_contentInset.bottom() - bounds.height();
    const QPointF minimum = minimumContentOffset();
    // The maximum never drops below the minimum, which std::clamp requires. Content 1000 high with
    // a bottom inset of 20 in a viewport of 600 scrolls to 420; content 300 high without insets
    // would give -300 and is held at 0.
    return QPointF(std::max(x, minimum.x()), std::max(y, minimum.y()));
}

QPointF PVBaseScrollView::clampedContentOffset(const QPointF &offset) const
{
    const QPointF minimum = minimumContentOffset();
    const QPointF maximum = maximumContentOffset();
    return QPointF(std::clamp(offset.x(), minimum.x(), maximum.x()), std::clamp(offset.y(), minimum.y(), maximum.y()));
}

bool PVBaseScrollView::isScrollAnimating() const
{
    return m_offsetAnimation && m_offsetAnimation->state() == QAbstractAnimation::Running;
}

void PVBaseScrollView::stopScrollAnimation()
{
    if (isScrollAnimating()) {
        m_offsetAnimation->stop();
        // An animation stopped before its end emits no finished signal, so the flag is cleared
        // here. An interrupted scroll calls no end hook.
        m_decelerating = false;
    }
}

void PVBaseScrollView::setContentOffset(const QPointF &offset, bool animated)
{
    if (animated && isVisible()) {
        animateToOffset(offset, false);
        return;
    }
    // A running animation would overwrite the new offset with its next value, so it stops first,
    // even when the offset turns out to be unchanged.
    stopScrollAnimation();
    if (m_contentOffset == offset)
        return;
    m_contentOffset = offset;
    layoutContentWidget();
    scrollViewDidScroll();
}

void PVBaseScrollView::decelerateToContentOffset(const QPointF &offset)
{
    animateToOffset(offset, true);
}

void PVBaseScrollView::animateToOffset(const QPointF &offset, bool decelerating)
{
    if (!m_offsetAnimation) {
        m_offsetAnimation = new QVariantAnimation(this);
        m_offsetAnimation->setDuration(250);
        m_offsetAnimation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_offsetAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            const QPointF point = value.toPointF();
            if (point == m_contentOffset)
                return;
            m_contentOffset = point;
            layoutContentWidget();
            scrollViewDidScroll();
        });
        connect(m_offsetAnimation, &QVariantAnimation::finished, this, [this] {
            // The flag is copied and cleared before the hook runs: a hook may start another
            // scroll, and clearing afterwards would wipe that scroll's flag.
            const bool wasDecelerating = m_decelerating;
            m_decelerating = false;
            if (wasDecelerating)
                scrollViewDidEndDecelerating();
            else
                scrollViewDidEndScrollingAnimation();
        });
    }
    m_offsetAnimation->stop();
    m_decelerating = decelerating;
    // With no distance to cover the end hook runs at once, before this method returns, and
    // scrollViewDidScroll is not called.
    if (offset == m_contentOffset) {
        m_decelerating = false;
        if (decelerating)
            scrollViewDidEndDecelerating();
        else
            scrollViewDidEndScrollingAnimation();
        return;
    }
    // Starting from the current offset lets a new target take over in mid-scroll without a jump.
    m_offsetAnimation->setStartValue(m_contentOffset);
    m_offsetAnimation->setEndValue(offset);
    m_offsetAnimation->start();
}

void PVBaseScrollView::layoutContentWidget()
{
    if (!m_contentWidget)
        return;
    const QPointF origin(-m_contentOffset.x(), -m_contentOffset.y());
    // The position is rounded to whole pixels, while m_contentOffset keeps its fraction: an offset
    // of 20.6 puts the widget at -21.
    const QRect geometry = QRectF(origin, m_contentWidget->size()).toRect();
    if (m_contentWidget->pos() != geometry.topLeft())
        m_contentWidget->move(geometry.topLeft());
}

void PVBaseScrollView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutContentWidget();
}
