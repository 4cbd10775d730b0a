/*
 * Lays widgets out as pages side by side in a horizontal scroll area, with a strip of dots
 * beneath. The hidden horizontal scroll bar holds the position, and page() is worked out from its
 * value. Whether a move comes from a swipe, a mouse drag, a tap on the dots or setPage(), it ends
 * in pageDidChange(), which updates the dots, the title and the listeners. relayoutViews() gives
 * each page the viewport's size, so it has to run before a page number is turned into a scroll
 * offset.
 */
#include "pdfreader/ColorPicker/PVSimplePageViewController.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>

namespace {
constexpr int kPageControlHeight = 18;
constexpr double kDotSpacing = 16;
} // namespace

PVPageControl::PVPageControl(QWidget *parent) : QWidget(parent) {}

void PVPageControl::setNumberOfPages(int pages)
{
    m_pages = std::max(0, pages);
    update();
}

void PVPageControl::setCurrentPage(int page)
{
    // The limit is the page count at the time of the call, so the count is set first. With no
    // pages the inner max keeps the upper bound at 0, since std::clamp needs bounds in order.
    m_current = std::clamp(page, 0, std::max(0, m_pages - 1));
    update();
}

QPointF PVPageControl::dotCentre(int page) const
{
    // The row of dots is centred: at a width of 200 with three pages the first dot sits at 100 - 2
    // * 16 / 2 = 84, the others at 100 and 116.
    const double first = width() / 2.0 - (m_pages - 1) * kDotSpacing / 2;
    return QPointF(first + page * kDotSpacing, height() / 2.0);
}

void PVPageControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_pages; ++i) {
        painter.setBrush(i == m_current ? QColor(Qt::darkGray) : QColor(Qt::lightGray));
        painter.drawEllipse(dotCentre(i), 3.5, 3.5);
    }
}

void PVPageControl::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_pages; ++i) {
        // Each dot answers for 8 units to either side, so neighbouring bands meet without a gap.
        // Only x is compared, so a tap above or below a dot counts as well.
        if (std::abs(event->position().x() - dotCentre(i).x()) <= kDotSpacing / 2) {
            Q_EMIT pageRequested(i);
            return;
        }
    }
    // Beside the dots, a tap steps towards its side, as the platform's control does.
    if (m_pages > 0)
        Q_EMIT pageRequested(std::clamp(m_current + (event->position().x() < width() / 2.0 ? -1 : 1), 0, m_pages - 1));
}

PVSimplePageViewController::PVSimplePageViewController(const QList<QWidget *> &viewControllers, QWidget *parent)
    : OVPopoverContentViewController(parent), m_viewControllers(viewControllers)
{
    m_scrollView = new QScrollArea(this);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    // Hiding the bars leaves them working: the horizontal one still stores the offset and its
    // range still bounds it.
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is several viewports wide, so relayoutViews() sets its size instead of the
    // scroll area.
    m_scrollView->setWidgetResizable(false);
    m_scrollView->setAttribute(Qt::WA_TranslucentBackground);
    m_scrollView->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("PVSimplePageContent"));
    m_content->setAutoFillBackground(false);
    // The ground behind the pages shows through.
    m_scrollView->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#PVSimplePageContent { background: transparent; }"));
    m_scrollView->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    for (QWidget *page : m_viewControllers)
        page->setParent(m_content);
    m_scrollView->setWidget(m_content);
    m_scrollView->viewport()->installEventFilter(this);
    m_content->installEventFilter(this);
    QScroller::grabGesture(m_scrollView->viewport(), QScroller::TouchGesture);
    m_pageControl = new PVPageControl(this);
    m_pageControl->setNumberOfPages(int(m_viewControllers.size()));
    connect(m_pageControl, &PVPageControl::pageRequested, this, [this](int page) { setPage(page, true, true); });
    // Catches moves from every source, touch scrolling included. It is connected once the dots
    // exist, because pageDidChange() writes to them.
    connect(m_scrollView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { pageDidChange(); });
    resize(420, 560);
}

int PVSimplePageViewController::page() const
{
    const int width = m_scrollView->viewport()->width();
    if (width <= 0)
        return 0;
    // Rounding makes the page change at the halfway point: at a width of 400 an offset of 590 is
    // still page 1, and 600 is page 2.
    return std::clamp(int(std::lround(double(m_scrollView->horizontalScrollBar()->value()) / width)), 0,
                      std::max(0, int(m_viewControllers.size()) - 1));
}

void PVSimplePageViewController::setPage(int page, bool animated, bool forced)
{
    Q_UNUSED(animated);
    if (forced || (isVisible() && isViewLoaded())) {
        // Brings the viewport width and the scroll range up to date first; at a width of 420, page
        // 2 then lies at offset 840.
        relayoutViews();
        m_scrollView->horizontalScrollBar()->setValue(m_scrollView->viewport()->width() * page);
        // The scroll bar signals only a changed value, so this call covers the case where the
        // offset was already right.
        pageDidChange();
    } else {
        m_futurePage = page;
    }
}

void PVSimplePageViewController::setBackgroundView(QWidget *view)
{
    m_backgroundView = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        // Goes beneath its siblings, so the scroll area and the dots stay on top.
        view->lower();
    }
}

void PVSimplePageViewController::relayoutViews()
{
    if (m_backgroundView)
        m_backgroundView->setGeometry(rect());
    m_scrollView->setGeometry(0, 0, width(), std::max(0, height() - kPageControlHeight));
    const QSize pageSize = m_scrollView->viewport()->size();
    m_content->resize(pageSize.width() * int(m_viewControllers.size()), pageSize.height());
    for (qsizetype i = 0; i < m_viewControllers.size(); ++i)
        m_viewControllers.at(i)->setGeometry(pageSize.width() * int(i), 0, pageSize.width(), pageSize.height());
    m_pageControl->setGeometry(0, height() - kPageControlHeight, width(), kPageControlHeight);
    // Keep the page shown in place across a change of size.
    m_scrollView->horizontalScrollBar()->setValue(pageSize.width() * m_shownPage);
}

QString PVSimplePageViewController::titleText() const
{
    const int shown = page();
    if (shown >= 0 && shown < m_viewControllers.size() && !m_viewControllers.at(shown)->windowTitle().isEmpty())
        return m_viewControllers.at(shown)->windowTitle();
    return OVPopoverContentViewController::titleText();
}

void PVSimplePageViewController::resizeEvent(QResizeEvent *event)
{
    OVPopoverContentViewController::resizeEvent(event);
    relayoutViews();
}

void PVSimplePageViewController::viewWillAppear()
{
    OVPopoverContentViewController::viewWillAppear();
    relayoutViews();
    // Zero stands for no page waiting.
    if (m_futurePage != 0) {
        const int future = std::exchange(m_futurePage, 0);
        // Forced, because the view may not count as visible yet and an unforced call would only
        // store the page again.
        setPage(future, false, true);
    }
}

void PVSimplePageViewController::pageDidChange()
{
    const int shown = page();
    m_pageControl->setCurrentPage(shown);
    // The signal fires only for a real change of page, though this runs at every step of a scroll.
    // m_shownPage is updated first, so a listener that calls back in finds the new state.
    if (shown != m_shownPage) {
        m_shownPage = shown;
        setWindowTitle(titleText());
        Q_EMIT pageChanged(shown);
    }
}

bool PVSimplePageViewController::eventFilter(QObject *watched, QEvent *event)
{
    // A mouse drag over the ground between the swatches pages like a swipe: past a third of the
    // width it turns the page, else it springs back.
    const bool mouseEvent = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
                            || event->type() == QEvent::MouseButtonRelease;
    if (mouseEvent && (watched == m_content || watched == m_scrollView->viewport())) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_dragStartX = mouse->globalPosition().x();
            m_dragStartOffset = m_scrollView->horizontalScrollBar()->value();
            // Press, move and release are consumed here, so the scroll area does not handle them
            // too.
            return true;
        case QEvent::MouseMove:
            if (m_dragStartX >= 0)
                m_scrollView->horizontalScrollBar()->setValue(m_dragStartOffset - int(mouse->globalPosition().x() - m_dragStartX));
            return true;
        case QEvent::MouseButtonRelease: {
            if (m_dragStartX < 0)
                return true;
            const double moved = mouse->globalPosition().x() - m_dragStartX;
            m_dragStartX = -1;
            const int width = std::max(1, m_scrollView->viewport()->width());
            // Counted from the offset at the press, not the present one, because the drag itself
            // may already have carried page() past the halfway point.
            const int from = std::clamp(m_dragStartOffset / width, 0, std::max(0, int(m_viewControllers.size()) - 1));
            int target = from;
            // At a width of 420 the limit is 140: a drag of 150 to the left from page 1 goes to
            // page 2, while one of 100 returns to page 1. The first and last pages bound the
            // target.
            if (moved < -width / 3.0)
                target = std::min(from + 1, int(m_viewControllers.size()) - 1);
            else if (moved > width / 3.0)
                target = std::max(from - 1, 0);
            // Also needed when the target is the page the drag began on, since this is what moves
            // the content back into line.
            setPage(target, true, true);
            return true;
        }
        default: break;
        }
    }
    return OVPopoverContentViewController::eventFilter(watched, event);
}
