/*
 * Lays out tabs side by side on a strip inside a scroll area without visible scroll bars, and
 * paints the tabs and their crosses itself. reloadData throws the old tabs away and builds new
 * ones from the data source, tagging each with its index. Clicks travel through that tag: a tab's
 * click updates the selection and then tells the delegate, while a cross's click goes to the
 * delegate alone. The selection lives in the tabs themselves, so rebuilding them clears it and the
 * caller has to select again. After each rebuild or resize the bar's mask is fitted to the width
 * the tabs cover.
 */
#include "pdfreader/PVTabBarView.h"


#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Set on each tab, so that sizeThatFits measures with the same font that paintEvent draws with.
QFont tabBarTitleFont()
{
    QFont font;
    font.setBold(true);
    font.setPixelSize(14);
    return font;
}

// The title's room: 28 points at the left for the close button, 5 at the right.
constexpr int kTabBarInsetLeft = 28;
constexpr int kTabBarInsetRight = 5;
constexpr int kTabBarInsetTop = 3;
constexpr int kTabBarInsetBottom = 5;

} // namespace

// ---- Close button ----

PVTabBarCloseButton::PVTabBarCloseButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void PVTabBarCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The cross keeps no selected state of its own but reads it from the tab that is its parent.
    // Under any other parent it is drawn as unselected.
    const auto *tab = qobject_cast<const PVTabBarButton *>(parentWidget());
    const bool selected = tab && tab->isSelected();
    if (isDown()) {
        // The glow of a touch.
        QRadialGradient glow(QPointF(15, height() / 2.0), 14);
        glow.setColorAt(0, QColor(255, 255, 255, 110));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillRect(rect(), glow);
    }
    QPen pen(selected ? QColor(Qt::white) : QColor(Qt::darkGray), 1.5);
    painter.setPen(pen);
    painter.drawLine(QPointF(9.5, 11.5), QPointF(20.5, 22.5));
    painter.drawLine(QPointF(9.5, 22.5), QPointF(20.5, 11.5));
}

// ---- Tab ----

PVTabBarButton::PVTabBarButton(QWidget *parent) : QAbstractButton(parent)
{
    setFont(tabBarTitleFont());
    m_closeButton = new PVTabBarCloseButton(this);
    m_closeButton->setGeometry(0, 0, 29, height());
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
}

void PVTabBarButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
    // The cross looks up the selection while painting, so its repaint is requested after
    // m_selected has changed.
    m_closeButton->update();
}

void PVTabBarButton::setSelected(bool selected, bool animated)
{
    Q_UNUSED(animated);
    setSelected(selected);
}

// With the button hidden, hitButton gives its area to the tab. The title keeps its left inset
// either way.
void PVTabBarButton::setShowCloseButton(bool show)
{
    if (m_showCloseButton == show)
        return;
    m_showCloseButton = show;
    m_closeButton->setVisible(show);
}

void PVTabBarButton::setMinTabWidth(double width)
{
    if (m_minTabWidth == width)
        return;
    m_minTabWidth = width;
    sizeToFit();
}

// With the default limits of 150 and 300, a title 100 wide needs 28 + 100 + 5 = 133 and gets 150,
// one of 200 gets 233, and one of 400 gets 300.
QSize PVTabBarButton::sizeThatFits() const
{
    const QFontMetrics metrics(font());
    const int natural = kTabBarInsetLeft + metrics.horizontalAdvance(text()) + kTabBarInsetRight;
    const int height = kTabBarInsetTop + metrics.height() + kTabBarInsetBottom;
    // The maximum first, so that a maximum below the minimum gives the minimum.
    const double width = std::max(m_minTabWidth, std::min(double(natural), m_maxTabWidth));
    return QSize(int(std::round(width)), height);
}

// Only the width follows the title; the height is kept because the bar sets it.
void PVTabBarButton::sizeToFit()
{
    resize(sizeThatFits().width(), height());
}

bool PVTabBarButton::pointInside(const QPointF &point) const
{
    return point.x() >= 0 && point.x() < width() && point.y() >= -100 && point.y() < height() + 100;
}

// QAbstractButton asks this on press, while dragging and on release, so a finger that slides up to
// 100 points above or below the tab still completes the click. The close button's area is left out
// while that button is shown.
bool PVTabBarButton::hitButton(const QPoint &pos) const
{
    return pointInside(pos) && !(m_showCloseButton && m_closeButton->geometry().contains(pos));
}

void PVTabBarButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    m_closeButton->setGeometry(0, 0, 29, height());
}

void PVTabBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor fill = isDown() ? palette().color(QPalette::Highlight) : QColor(0, 0, 0, int(255 * (m_selected ? 0.8 : 0.4)));
    painter.fillRect(rect(), fill);
    painter.setPen(QPen(QColor::fromRgbF(0.4, 0.4, 0.4), 1));
    // Half-point offsets put the one-point border on whole pixels.
    painter.drawRect(QRectF(0.5, 0.5, width() - 1, height() - 1));
    const QRect textRect = rect().adjusted(kTabBarInsetLeft, kTabBarInsetTop, -kTabBarInsetRight, -kTabBarInsetBottom);
    const QString title = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textRect.width());
    painter.setFont(font());
    painter.setPen(Qt::black);
    // The title is drawn twice, first in black one point down and right as a shadow, then in light
    // grey on top.
    painter.drawText(textRect.translated(1, 1), Qt::AlignCenter, title);
    painter.setPen(QColor::fromRgbF(0.8, 0.8, 0.8));
    painter.drawText(textRect, Qt::AlignCenter, title);
}

// ---- Bar ----

PVTabBarView::PVTabBarView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PVTabBarView"));
    m_scrollView = new QScrollArea(this);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip keeps the width reloadData gives it. If the scroll area resized it to the
    // viewport, there would be nothing to scroll.
    m_scrollView->setWidgetResizable(false);
    m_scrollView->setStyleSheet(QStringLiteral("background: transparent;"));
    m_strip = new QWidget;
    m_strip->setAttribute(Qt::WA_TranslucentBackground);
    // The scroll area takes ownership of the strip, which is why it is created without a parent.
    m_scrollView->setWidget(m_strip);
    m_scrollView->setGeometry(rect());
}

PVTabBarView::~PVTabBarView() = default;

void PVTabBarView::setMinTabWidth(double width)
{
    if (m_minTabWidth == width)
        return;
    m_minTabWidth = width;
    reloadData();
}

void PVTabBarView::reloadData()
{
    // Deleting a tab removes it from the strip's children, but tabButtons returns a separate list,
    // so the loop is not disturbed.
    qDeleteAll(tabButtons());
    // Without a data source the count is 0, the strip becomes empty and the bar lets touches
    // through.
    const quint64 count = m_dataSource ? m_dataSource->numberOfTabsInTabBarView(this) : 0;
    int x = 0;
    for (quint64 index = 0; index < count; ++index) {
        auto *tab = new PVTabBarButton(m_strip);
        tab->setTag(index);
        // The tag is read when the click arrives, not when the connection is made.
        connect(tab, &QAbstractButton::clicked, this, [this, tab] { selectTabAtIndex(tab->tag(), false, true); });
        connect(tab->closeButton(), &QAbstractButton::clicked, this, [this, tab] {
            if (m_delegate)
                m_delegate->tabBarViewDidSelectCloseButtonOfTabAtIndex(this, tab->tag());
        });
        tab->setText(m_dataSource->tabBarViewTitleForTabAtIndex(this, index));
        tab->setToolTip(tab->text());
        tab->setAccessibleName(tab->text());
        tab->setMinTabWidth(m_minTabWidth);
        tab->resize(tab->sizeThatFits().width(), height());
        tab->setGeometry(x, 0, tab->width(), height());
        // Children added to a parent that is already visible stay hidden until they are shown.
        tab->show();
        // Tabs 150 and 233 wide start at x 0 and 150 and give a strip 383 wide.
        x += tab->width();
    }
    m_strip->resize(x, height());
    updateTouchArea();
}

// An index that no tab carries clears the selection. The tabs are updated before the delegate is
// told, so it already sees the new selection.
void PVTabBarView::selectTabAtIndex(quint64 index, bool animated, bool callDelegate)
{
    iterateTabButtonsWithBlock([&](PVTabBarButton *tab, bool *) { tab->setSelected(tab->tag() == index, animated); });
    if (callDelegate && m_delegate)
        m_delegate->tabBarViewDidSelectTabAtIndex(this, index);
}

quint64 PVTabBarView::selectedTabIndex() const
{
    quint64 found = kNotFound;
    iterateTabButtonsWithBlock([&](PVTabBarButton *tab, bool *stop) {
        if (tab->isSelected()) {
            found = tab->tag();
            *stop = true;
        }
    });
    return found;
}

void PVTabBarView::scrollToTabAtIndex(quint64 index, bool animated)
{
    Q_UNUSED(animated);
    iterateTabButtonsWithBlock([&](PVTabBarButton *tab, bool *stop) {
        if (tab->tag() != index)
            return;
        m_scrollView->ensureWidgetVisible(tab, 0, 0);
        *stop = true;
    });
}

// Visits the tabs in the strip's child order, which is the order reloadData creates them in, from
// left to right. Setting the flag to true ends the walk after the current tab.
void PVTabBarView::iterateTabButtonsWithBlock(const std::function<void(PVTabBarButton *, bool *)> &block) const
{
    bool stop = false;
    for (PVTabBarButton *tab : tabButtons()) {
        block(tab, &stop);
        if (stop)
            return;
    }
}

QList<PVTabBarButton *> PVTabBarView::tabButtons() const
{
    QList<PVTabBarButton *> tabs;
    for (QObject *child : m_strip->children()) {
        if (auto *tab = qobject_cast<PVTabBarButton *>(child))
            tabs.append(tab);
    }
    return tabs;
}

// A strip 383 wide in a parent 320 wide gives 320, and in one 1000 wide gives 383. Without a
// parent, the bar's own width is the limit.
double PVTabBarView::touchableWidth() const
{
    const double content = m_strip->width();
    const double limit = parentWidget() ? parentWidget()->width() : width();
    return std::min(content, limit);
}

// Only the heights follow the bar; the tab widths depend on titles and limits, so no rebuild is
// needed.
void PVTabBarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_scrollView->setGeometry(rect());
    m_strip->resize(m_strip->width(), height());
    for (PVTabBarButton *tab : tabButtons())
        tab->resize(tab->width(), height());
    updateTouchArea();
}

// Touches to the right of the last tab reach what lies below the bar.
void PVTabBarView::updateTouchArea()
{
    const int width = int(std::ceil(touchableWidth()));
    if (width <= 0) {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        clearMask();
        return;
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // A height of at least 1 keeps the region from being empty while the bar has no height yet.
    setMask(QRegion(0, 0, width, std::max(height(), 1)));
}
