/*
 * Draws a centred row of dots, one per page, and turns a mouse release on the row into a page
 * choice. The setters store or clamp their value and ask for a repaint. Painting and hit testing
 * both take positions from dotCentre, so the dots drawn and the areas that react stay aligned. A
 * click goes through setCurrentPage like a call from code, so both are clamped and announced the
 * same way.
 */
#include "ui/OVPageControl.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr qreal dotDiameter = 8;
constexpr qreal dotSpacing = 16;
}

OVPageControl::OVPageControl(QWidget *parent)
    : QWidget(parent)
{
}

void OVPageControl::setNumberOfPages(int count)
{
    m_numberOfPages = qMax(0, count);
    // A smaller count pulls the current page back into range without a signal: on page 4 of 5, a
    // count of 3 leaves page 2. With no pages the inner qMax keeps the upper bound at 0.
    m_currentPage = qBound(0, m_currentPage, qMax(0, m_numberOfPages - 1));
    updateGeometry();
    update();
}

void OVPageControl::setCurrentPage(int page)
{
    const int bounded = qBound(0, page, qMax(0, m_numberOfPages - 1));
    if (bounded == m_currentPage)
        return;
    m_currentPage = bounded;
    update();
    Q_EMIT currentPageChanged(m_currentPage);
}

void OVPageControl::setPageIndicatorTintColor(const QColor &color)
{
    m_pageIndicatorTintColor = color;
    update();
}

void OVPageControl::setCurrentPageIndicatorTintColor(const QColor &color)
{
    m_currentPageIndicatorTintColor = color;
    update();
}

void OVPageControl::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color.isValid() ? color : QColor(Qt::transparent);
    update();
}

QSize OVPageControl::sizeHint() const
{
    // One spacing per dot plus one to spare: 3 pages ask for 3 * 16 + 16 = 64. No pages ask for as
    // much as one page, 32.
    return QSize(int(qMax(1, m_numberOfPages) * dotSpacing + dotSpacing), 26);
}

QPointF OVPageControl::dotCentre(int index) const
{
    const qreal rowWidth = (m_numberOfPages - 1) * dotSpacing;
    // With 3 pages in a width of 100 the row is 32 wide, so the centres fall at 34, 50 and 66.
    return QPointF(width() / 2.0 - rowWidth / 2.0 + index * dotSpacing, height() / 2.0);
}

void OVPageControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_backgroundColor);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_numberOfPages; ++i) {
        painter.setBrush(i == m_currentPage ? m_currentPageIndicatorTintColor : m_pageIndicatorTintColor);
        painter.drawEllipse(dotCentre(i), dotDiameter / 2, dotDiameter / 2);
    }
}

void OVPageControl::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_numberOfPages; ++i) {
        // The height of the click is ignored. Half a spacing to either side makes neighbouring
        // areas meet without a gap; on the shared edge the lower page wins.
        if (qAbs(event->position().x() - dotCentre(i).x()) <= dotSpacing / 2) {
            setCurrentPage(i);
            return;
        }
    }
}
