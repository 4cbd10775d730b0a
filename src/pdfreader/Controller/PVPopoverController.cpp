/*
 * Fits a card around a borrowed content widget, puts it beside an anchor or over the whole window,
 * and hands the content back when it closes. Presenting stores the anchor in window coordinates,
 * measures the content, picks an arrow side and sets the geometry; layout and painting then both
 * follow the arrow direction stored there. While shown, the card filters the application's events
 * to catch presses outside it, and the content's events to notice it hiding. Dismissal runs from
 * the optional fading picture through the will-dismiss action to the hand-back, the signals and
 * the deferred deletion, with two flags keeping that path from running twice.
 */
#include "pdfreader/Controller/PVPopoverController.h"

#include "pdf/PVGlobals.h"
#include "pdfreader/Views/PVFadeTransition.h"
#include "platform/foundation/OVClock.h"
#include "ui/OVPopoverContentViewController.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// The arrow's height beside the card and the card's rim around the content.
constexpr double kPopoverArrow = 14;
// An animated dismissal fades the card out over this time.
constexpr qint64 kPopoverFadeOutMs = 200;

}

PVPopoverController::PVPopoverController(QWidget *contentViewController) : QWidget(nullptr)
{
    setObjectName(QStringLiteral("PVPopoverController"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Asked before the card has an arrow: the allowance takes its "no arrow" branch.
    setPopoverContentSize(QSizeF(200, 300));
    setContentViewController(contentViewController);
    hide();
}

PVPopoverController::~PVPopoverController()
{
    qApp->removeEventFilter(this);
    // The content belongs to whoever had it before; it never goes with the card.
    if (m_content && m_content->parentWidget() == this) {
        m_content->hide();
        // An owner that died meanwhile reads as null here, which leaves the content a hidden
        // widget without a parent rather than a child that Qt deletes with the card.
        m_content->setParent(m_contentOwner);
    }
}

// Swaps the hosted widget: the old one returns to its recorded owner, the new one's parent is
// recorded before the card takes its place. Setting the same widget again does nothing, otherwise
// the card would record itself as the owner. Null leaves the card empty.
void PVPopoverController::setContentViewController(QWidget *controller)
{
    if (controller == m_content)
        return;
    if (m_content) {
        // The filter goes first, so that this hide is not taken for the content closing itself,
        // which would dismiss the card.
        m_content->removeEventFilter(this);
        m_content->hide();
        m_content->setParent(m_contentOwner);
    }
    m_content = controller;
    m_contentOwner = controller ? controller->parentWidget() : nullptr;
    if (!controller)
        return;
    // A title set earlier wins; the screen's own title only fills an empty one.
    if (auto *screen = qobject_cast<OVPopoverContentViewController *>(controller)) {
        screen->loadViewIfNeeded();
        if (m_title.isEmpty())
            m_title = screen->titleText();
    }
    controller->setParent(this);
    // Makes the content a plain child even if it was a window before. Changing parent or flags
    // hides a widget, hence the explicit show below.
    controller->setWindowFlags(Qt::Widget);
    controller->installEventFilter(this);
    controller->show();
    layoutContent();
}

// The allowance depends on the arrow of the last placement, so one request can store different
// sizes: 200 x 300 without a title becomes 200 x 342 before any placement, but 242 x 300 once the
// arrow points up or down.
void PVPopoverController::setPopoverContentSize(const QSizeF &size)
{
    QSizeF stored = size;
    if (m_arrowDirection >= 1 && m_arrowDirection <= 3)
        stored.rwidth() += 42;
    else
        stored.rheight() += m_title.isEmpty() ? 42 : 72;
    m_popoverContentSize = stored;
}

QList<QWidget *> PVPopoverController::passthroughViews() const
{
    // Widgets destroyed since they were listed read as null and are left out, so callers can use
    // each entry without a check.
    QList<QWidget *> views;
    for (const QPointer<QWidget> &view : m_passthrough)
        if (view)
            views.append(view);
    return views;
}

void PVPopoverController::setPassthroughViews(const QList<QWidget *> &views)
{
    m_passthrough.clear();
    for (QWidget *view : views)
        m_passthrough.append(view);
}

void PVPopoverController::addPassthroughView(QWidget *view)
{
    if (view && !passthroughViews().contains(view))
        m_passthrough.append(view);
}

void PVPopoverController::setTintColor(const QColor &color)
{
    // An invalid colour gives the fill back to the theme.
    m_tintColor = color;
    update();
}

void PVPopoverController::setTitle(const QString &title)
{
    m_title = title;
    layoutContent();
    update();
}

// Picks the side from the area, anchor and permitted arrows alone, then fits the frame inside the
// margins. In an area of 400 x 800 with margins of 10, an anchor at (300, 100) sized 40 x 20 has
// 680 below and 300 to its left, so with any arrow allowed a 220 x 340 card goes below, arrow up.
// Centring gives x = 210, whose right edge 430 passes 390, so x becomes 170 and the frame is (170,
// 120, 220, 340).
PVPopoverController::Placement PVPopoverController::placeBesideAnchor(const QSizeF &area, const QRectF &anchor, const QSizeF &content,
                                                                      const QMarginsF &margins, unsigned permittedArrows, bool statusBarShown)
{
    const double PW = area.width(), PH = area.height();
    const double x = anchor.x(), y = anchor.y(), aw = anchor.width(), ah = anchor.height();
    const double cw = content.width(), ch = content.height();
    // The larger room of each pair. The maximum returns one of its arguments unchanged, so
    // comparing it exactly with y or x below tells which side won; a tie goes above or to the
    // left.
    const double vs = std::max(y, PH - (y + ah));
    const double hs = std::max(x, PW - (x + aw));
    Placement placement;
    double fx = 0, fy = 0;
    const bool aboveOrBelow = (permittedArrows >= 1 && permittedArrows <= 3) || (permittedArrows == ArrowAny && vs >= hs);
    if (aboveOrBelow) {
        if (y == vs || permittedArrows == ArrowDown) {
            placement.arrow = ArrowDown;
            fx = x + (aw - cw) / 2, fy = y - ch;
        } else {
            placement.arrow = ArrowUp;
            fx = x + (aw - cw) / 2, fy = y + ah;
        }
    } else if (x == hs || permittedArrows == ArrowRight) {
        placement.arrow = ArrowRight;
        fx = x - cw, fy = y + (ah - ch) / 2;
    } else {
        placement.arrow = ArrowLeft;
        fx = x + aw, fy = y + (ah - ch) / 2;
    }
    double w = cw, h = ch;
    if (fx + w > PW - margins.right())
        fx = PW - (w + margins.right());
    else if (fx < margins.left())
        fx = margins.left();
    // Too little room on top shortens the card instead of moving it, so its lower edge stays at
    // the anchor. A 340 high card above an anchor at y = 100 starts at -240; with a margin of 10
    // it keeps a height of 90, from 10 to 100.
    if (fy < margins.top()) {
        h = fy + h - margins.top();
        fy = margins.top();
    }
    if (fx + w > PW - margins.right())
        w = PW - (fx + margins.right());
    if (fy + h > PH - margins.bottom())
        h = PH - (fy + margins.bottom());
    if (fy <= 20 && statusBarShown)
        fy += 20;
    placement.frame = QRectF(fx, fy, w, h);
    return placement;
}

// The arrow's side gets the wider inset. For up, down, left and right arrows a title moves the
// content down by 30 and takes 30 off its height; without an arrow the title makes no difference.
QRectF PVPopoverController::contentFrameForArrow(unsigned arrow, const QSizeF &card, bool titled)
{
    const double W = card.width(), H = card.height();
    switch (arrow) {
    case ArrowUp:
        return titled ? QRectF(10, 60, W - 20, H - 70) : QRectF(10, 30, W - 20, H - 40);
    case ArrowDown:
        return titled ? QRectF(10, 40, W - 20, H - 70) : QRectF(10, 10, W - 20, H - 40);
    case ArrowLeft:
        return titled ? QRectF(24, 40, W - 40, H - 50) : QRectF(24, 10, W - 40, H - 20);
    case ArrowRight:
        return titled ? QRectF(10, 40, W - 40, H - 50) : QRectF(10, 10, W - 40, H - 20);
    default:
        return QRectF(10, 10, W - 20, H - 20);
    }
}

// Uses the screen's preferred size, else a valid size hint, else the widget's current size; 200 x
// 300 stands in when there is no content.
QSizeF PVPopoverController::cardSizeForContent(unsigned arrow) const
{
    QSizeF content(200, 300);
    if (auto *screen = qobject_cast<OVPopoverContentViewController *>(m_content.data()))
        content = screen->preferredContentSize();
    else if (m_content)
        content = m_content->sizeHint().isValid() ? QSizeF(m_content->sizeHint()) : QSizeF(m_content->size());
    // The card around it: the inverse of the content frame for the arrow.
    const QRectF inner = contentFrameForArrow(arrow, QSizeF(0, 0), false);
    // The frame inside an empty card has negative sizes equal to the insets, so subtracting them
    // adds the rim: content of 200 x 300 needs a card of 220 x 340 for an up or down arrow and 240
    // x 320 for a left or right one.
    return QSizeF(content.width() - inner.width(), content.height() - inner.height());
}

void PVPopoverController::layoutContent()
{
    if (!m_content)
        return;
    if (m_modal) {
        // A bar of a finger's height for Done, the content below it.
        const int bar = m_doneButton ? 44 : 0;
        if (m_doneButton)
            m_doneButton->setGeometry(width() - 90, 0, 90, bar);
        m_content->setGeometry(0, bar, width(), height() - bar);
        return;
    }
    // Before the first placement there is no direction yet, so the frame for an up arrow is used.
    m_content->setGeometry(contentFrameForArrow(m_arrowDirection ? m_arrowDirection : ArrowUp, size(), false).toRect());
}

void PVPopoverController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void PVPopoverController::presentPopoverFromRect(const QRectF &rect, QWidget *view, unsigned permittedArrowDirections, bool animated)
{
    Q_UNUSED(animated);
    if (!view)
        return;
    QWidget *window = view->window();
    // No permitted direction at all counts as any direction.
    m_permittedArrows = permittedArrowDirections ? permittedArrowDirections : unsigned(ArrowAny);
    const QRectF local = rect.isEmpty() ? QRectF(view->rect()) : rect;
    m_anchorInWindow = QRectF(view->mapTo(window, local.topLeft().toPoint()), local.size());
    // The parent and the anchor must both be in place before the card is placed, since placement
    // measures against the parent. Moving to a new parent also hides the card, so it is shown only
    // afterwards.
    setParent(window);
    placeCard();
    m_dismissing = false;
    show();
    raise();
    // Removing first keeps a single filter when the card is presented again.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

void PVPopoverController::placeCard()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    // The direction decides the card's size around the content: measure with up-or-down first,
    // then with the direction the placement chose.
    Placement placement = placeBesideAnchor(window->size(), m_anchorInWindow, cardSizeForContent(ArrowUp), m_margins, m_permittedArrows);
    // The choice of side does not depend on the card's size, so the second pass keeps the
    // direction and only corrects the frame. Left and right arrows need the same size, so
    // measuring for one serves both.
    if (placement.arrow == ArrowLeft || placement.arrow == ArrowRight)
        placement = placeBesideAnchor(window->size(), m_anchorInWindow, cardSizeForContent(ArrowLeft), m_margins, m_permittedArrows);
    // Stored before the geometry, because a resize lays out the content by this direction.
    m_arrowDirection = placement.arrow;
    setGeometry(placement.frame.toRect());
    // Needed even after setting the geometry: an unchanged size brings no resize event, yet
    // another arrow direction moves the content's frame.
    layoutContent();
}

void PVPopoverController::contentSizeDidChange()
{
    // A modal sheet fills its window whatever the content asks for, and a hidden card is measured
    // when it is presented.
    if (!m_modal && isPopoverVisible())
        placeCard();
}

void PVPopoverController::presentModallyOver(QWidget *view, bool withCloseButton)
{
    if (!view)
        return;
    QWidget *window = view->window();
    m_modal = true;
    m_arrowDirection = 0;
    setParent(window);
    if (withCloseButton && !m_doneButton) {
        auto *done = new QPushButton(QStringLiteral("Done"), this);
        done->setObjectName(QStringLiteral("PVPopoverDoneButton"));
        done->setFlat(true);
        connect(done, &QPushButton::clicked, this, [this] { dismissPopoverAnimated(true); });
        m_doneButton = done;
    }
    if (m_doneButton) {
        // Done keeps the colour of the theme in force, a switch while the sheet shows included.
        const auto colourDone = [done = m_doneButton] {
            if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
                if (const QColor text = theme->colorForName(QStringLiteral("textColor")); text.isValid())
                    done->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: bold; }").arg(text.name()));
        };
        colourDone();
        // Dropping the earlier registration first leaves one observer when the sheet is presented
        // again.
        OVNotificationCenter::defaultCenter()->removeObserver(this, OVThemeManager::colorSchemaChangedNotification());
        OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this, colourDone](const OVNotification &) {
            colourDone();
            update();
        });
    }
    setGeometry(window->rect());
    layoutContent();
    m_dismissing = false;
    show();
    raise();
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

// Does nothing on a hidden card or one already closing. The picture is grabbed while the content
// still sits in the card, and it belongs to the parent, so it can outlive the card.
void PVPopoverController::dismissPopoverAnimated(bool animated)
{
    if (!isPopoverVisible())
        return;
    // The popover closes at once (its content back, its record gone); only its picture fades.
    if (animated && PVAnimationsAllowed() && parentWidget() && !size().isEmpty())
        (new PVFadeTransition(grab(), geometry(), parentWidget(), kPopoverFadeOutMs, QEasingCurve::Linear))
            ->setObjectName(QStringLiteral("PVPopoverFadeOut"));
    if (m_willDismiss) {
        // Moved out and cleared before the call, so an action that dismisses the card again does
        // not run a second time; that inner call finishes the dismissal and the outer one then
        // stops at the dismissed flag.
        auto action = std::move(m_willDismiss);
        m_willDismiss = nullptr;
        action(this);
    }
    // Makes the card count as not visible before anything is hidden, so the content's hide event
    // does not schedule another dismissal.
    m_dismissing = true;
    finishDismissal();
}

void PVPopoverController::finishDismissal()
{
    if (m_dismissed)
        return;
    // Set before the signals go out, so a receiver that dismisses again gets no further. It stays
    // set: the card is due for deletion and cannot be reused.
    m_dismissed = true;
    qApp->removeEventFilter(this);
    hide();
    if (m_content) {
        m_content->removeEventFilter(this);
        m_content->hide();
        m_content->setParent(m_contentOwner);
        if (auto *screen = qobject_cast<OVPopoverContentViewController *>(m_content.data()))
            Q_EMIT screen->dismissed();
    }
    m_dismissing = false;
    Q_EMIT didDismiss();
    // Deferred, so receivers of the signals and callers higher up the stack still have a live
    // object until control returns to the event loop.
    deleteLater();
}

bool PVPopoverController::eventFilter(QObject *watched, QEvent *event)
{
    // The dismissal waits for the next turn of the event loop, because it reparents the content,
    // which is still handling its own hide or close here. The timer is bound to the card and
    // lapses if the card is deleted first.
    if (watched == m_content && (event->type() == QEvent::Hide || event->type() == QEvent::Close) && isPopoverVisible()) {
        // The content closed itself: the card goes with it.
        QTimer::singleShot(0, this, [this] { dismissPopoverAnimated(true); });
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::TouchBegin)
        return false;
    // The application filter also sees presses sent to objects that are not widgets, such as the
    // native window behind a widget; those pass, and the press is judged when it reaches a widget.
    // Presses in other windows leave the card open.
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || !isPopoverVisible() || target->window() != window())
        return false;
    if (target == this || isAncestorOf(target))
        return false;
    for (QWidget *view : passthroughViews())
        if (view == target || view->isAncestorOf(target))
            return false;
    dismissPopoverAnimated(true);
    // Consumes the press, so the widget under it does not react to the click that closed the card.
    return true;
}

void PVPopoverController::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_modal) {
        QColor sheet;
        if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
            sheet = theme->colorForName(QStringLiteral("backgroundColor"));
        painter.fillRect(rect(), sheet.isValid() ? sheet : QColor(Qt::white));
        return;
    }
    // The tint wins, then the theme's colour, then the fixed blue. The theme's border colour is
    // looked up only when there is no tint.
    QColor fill = m_tintColor;
    QColor border(0x66, 0x66, 0x66, 153);
    if (!fill.isValid())
        if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
            fill = theme->colorForName(QStringLiteral("popoverMenuColor"));
            if (const QColor line = theme->colorForName(QStringLiteral("borderColor")); line.isValid())
                border = line;
        }
    if (!fill.isValid())
        fill = QColor(0x4c, 0x64, 0x8a);
    const double W = width(), H = height(), b = 1;
    QRectF body(b, b, W - 2 * b, H - 2 * b);
    QPolygonF arrow;
    const QPointF anchor = mapFromParent(m_anchorInWindow.center().toPoint());
    switch (m_arrowDirection) {
    case ArrowUp: {
        body.adjust(0, kPopoverArrow, 0, 0);
        // Centres the 28 wide arrow on the anchor but keeps it off the rounded corners. With the
        // anchor's centre at 320 and a 220 wide card at x = 170, the local centre is 150, so the
        // base runs from 136 to 164 with the tip at 150. The inner maximum keeps the upper bound
        // from falling below the lower one on a very narrow card, which the clamp requires.
        const double ax = std::clamp(anchor.x() - 14, b + 10, std::max(b + 10, W - 2 * b - 38));
        arrow << QPointF(ax, body.top()) << QPointF(ax + 14, b) << QPointF(ax + 28, body.top());
        break;
    }
    case ArrowDown: {
        body.adjust(0, 0, 0, -kPopoverArrow);
        const double ax = std::clamp(anchor.x() - 14, b + 10, std::max(b + 10, W - 2 * b - 38));
        arrow << QPointF(ax, body.bottom()) << QPointF(ax + 14, body.bottom() + kPopoverArrow) << QPointF(ax + 28, body.bottom());
        break;
    }
    case ArrowLeft: {
        body.adjust(kPopoverArrow, 0, 0, 0);
        const double ay = std::clamp(anchor.y() - 14, b + 14, std::max(b + 14, H - 2 * b - 28));
        arrow << QPointF(body.left(), ay) << QPointF(0, ay + 14) << QPointF(body.left(), ay + 28);
        break;
    }
    case ArrowRight: {
        body.adjust(0, 0, -kPopoverArrow, 0);
        const double ay = std::clamp(anchor.y() - 14, b + 14, std::max(b + 14, H - 2 * b - 28));
        arrow << QPointF(body.right(), ay) << QPointF(body.right() + kPopoverArrow, ay + 14) << QPointF(body.right(), ay + 28);
        break;
    }
    default:
        break;
    }
    QPainterPath outline;
    outline.addRoundedRect(body, 10, 10);
    if (!arrow.isEmpty()) {
        QPainterPath tip;
        tip.addPolygon(arrow);
        tip.closeSubpath();
        // Merging the shapes gives one outline, so the border does not cross the arrow's base.
        outline = outline.united(tip);
    }
    painter.fillPath(outline, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(outline);
}
