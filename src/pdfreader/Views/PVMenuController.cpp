/*
 * Shows a list of menu items as one bar of buttons above or below a target rect. The caller sets
 * the target and the items, then calls setMenuVisible, which rebuilds the buttons and places the
 * bar in the target view's window. Clicks go through performItem, which closes the menu unless the
 * item's block replaced the items. An application-wide event filter closes the bar on Escape or on
 * a press elsewhere in its window and notes that press, so that the view receiving it can ask
 * takeClosedByPress.
 */
#include "pdfreader/Views/PVMenuController.h"

#include "pdfreader/PVViewUtilities.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

namespace {

constexpr int kMenuBarHeight = 36;
constexpr int kMenuBarGap = 8;

}

PVMenuController *PVMenuController::sharedMenuController()
{
    static PVMenuController *shared = new PVMenuController();
    return shared;
}

PVMenuController::PVMenuController()
{
    // The filter sits on the application object, which therefore has to exist before the first
    // sharedMenuController call.
    qApp->installEventFilter(this);
}

void PVMenuController::setTargetRect(const QRectF &rect, QWidget *view)
{
    m_targetRect = rect;
    m_targetView = view;
    if (m_visible)
        placeBar();
}

void PVMenuController::setMenuItems(const PVMenuItemList &items)
{
    m_items = items;
    if (m_visible)
        rebuildBar();
}

QStringList PVMenuController::menuItemTitles() const
{
    return titlesOfItems(m_items);
}

QStringList PVMenuController::titlesOfItems(const PVMenuItemList &items)
{
    QStringList titles;
    for (const PVMenuItemRef &item : items)
        titles << item->text().remove(PVMenuItem::imageMarker());
    return titles;
}

bool PVMenuController::isMenuVisible() const
{
    // The flag alone is not enough: the bar may be gone with its window, or its window may be
    // hidden.
    return m_visible && m_bar && m_bar->isVisible();
}

// Hiding emits the signal only if the menu was up; each successful show emits it, even when the
// menu is up already. A show without a target view, without items, or with a target of zero width
// and height is turned into a hide.
void PVMenuController::setMenuVisible(bool visible, bool)
{
    if (!visible) {
        const bool was = m_visible;
        m_visible = false;
        if (m_bar)
            m_bar->hide();
        if (was)
            Q_EMIT menuVisibilityChanged(false);
        return;
    }
    if (!m_targetView || m_items.isEmpty() || m_targetRect.isNull())
        return setMenuVisible(false, false);
    m_visible = true;
    // A new menu forgets the press that closed an earlier one.
    m_closedByPress = false;
    rebuildBar();
    Q_EMIT menuVisibilityChanged(true);
}

QRectF PVMenuController::menuFrame() const
{
    if (!isMenuVisible() || !m_targetView)
        return QRectF();
    const QRect frame = m_bar->geometry();
    return QRectF(m_targetView->mapFrom(m_bar->parentWidget(), frame.topLeft()), frame.size());
}

bool PVMenuController::takeClosedByPress()
{
    // A menu whose screen has gone closed nothing the next screen's tap should give way to.
    const bool closed = m_closedByPress && m_targetView;
    m_closedByPress = false;
    return closed;
}

PVMenuItemRef PVMenuController::itemWithIdentifier(const QString &identifier) const
{
    for (const PVMenuItemRef &item : m_items)
        if (item->identifier() == identifier)
            return item;
    return nullptr;
}

void PVMenuController::performItem(const PVMenuItemRef &item)
{
    if (!item || !item->isEnabled())
        return;
    // The block may replace the items (and so free the others); this one lives until it ran.
    const PVMenuItemRef running = item;
    // Holding the old list keeps its items alive, so a new item cannot take the address of a freed
    // one and make the comparison below report an unchanged menu.
    const PVMenuItemList before = m_items;
    running->performBlock();
    // An entry that left the items as they were is done with the menu.
    if (m_items == before)
        setMenuVisible(false, true);
}

void PVMenuController::rebuildBar()
{
    QWidget *window = m_targetView ? m_targetView->window() : nullptr;
    if (!window)
        return;
    // The bar is a child of the target's window, so a target in another window needs a new bar.
    // m_layout belongs to the bar and is replaced along with it.
    if (!m_bar || m_bar->parentWidget() != window) {
        delete m_bar;
        m_bar = new QFrame(window);
        m_bar->setObjectName(QStringLiteral("PVEditMenu"));
        m_bar->setStyleSheet(QStringLiteral(
            "#PVEditMenu { background: rgba(28, 28, 30, 235); border-radius: 8px; }"
            "#PVEditMenu QToolButton { color: white; background: transparent; border: none; padding: 4px 10px; font-size: 14px; }"
            "#PVEditMenu QToolButton:hover { background: rgba(255, 255, 255, 40); border-radius: 6px; }"
            "#PVEditMenu QToolButton:disabled { color: rgba(255, 255, 255, 90); }"
            "#PVEditMenu QFrame#PVEditMenuSeparator { background: rgba(255, 255, 255, 60); }"));
        m_layout = new QHBoxLayout(m_bar);
        m_layout->setContentsMargins(4, 2, 4, 2);
        m_layout->setSpacing(0);
    }
    // takeAt hands over the layout item, which is deleted here; its widget is freed separately.
    while (QLayoutItem *old = m_layout->takeAt(0)) {
        if (QWidget *widget = old->widget()) {
            // Gone at once for lookups by name; freed once the click that may run it is over.
            widget->hide();
            widget->setObjectName(QString());
            widget->deleteLater();
        }
        delete old;
    }
    for (int i = 0; i < m_items.size(); ++i) {
        const PVMenuItemRef &item = m_items.at(i);
        if (i > 0) {
            auto *line = new QFrame(m_bar);
            line->setObjectName(QStringLiteral("PVEditMenuSeparator"));
            line->setFixedWidth(1);
            m_layout->addWidget(line);
            line->show();
        }
        auto *button = new QToolButton(m_bar);
        button->setObjectName(item->identifier());
        button->setEnabled(item->isEnabled());
        button->setFocusPolicy(Qt::NoFocus);
        if (!item->image().isNull()) {
            button->setIcon(QIcon(QPixmap::fromImage(item->image())));
            button->setIconSize(QSize(20, 20));
            button->setToolTip(item->text().remove(PVMenuItem::imageMarker()));
        } else {
            button->setText(item->text());
        }
        // A weak reference keeps a button from holding its item alive. A click whose item has
        // already been freed does nothing.
        const std::weak_ptr<PVMenuItem> weak = item;
        connect(button, &QToolButton::clicked, this, [this, weak] {
            if (const PVMenuItemRef chosen = weak.lock())
                performItem(chosen);
        });
        m_layout->addWidget(button);
        // Children added to a bar already shown are shown by hand.
        button->show();
    }
    m_bar->setFixedHeight(kMenuBarHeight);
    // The layout is brought up to date first, so that adjustSize and placeBar measure the new
    // buttons and not the old ones.
    m_layout->activate();
    m_bar->adjustSize();
    placeBar();
    m_bar->show();
    m_bar->raise();
}

void PVMenuController::placeBar()
{
    if (!m_bar || !m_targetView)
        return;
    QWidget *window = m_bar->parentWidget();
    const QRect inWindow(m_targetView->mapTo(window, m_targetRect.topLeft().toPoint()), m_targetRect.size().toSize());
    const QRect target = PVEditMenuTargetRect(inWindow);
    const QSize size = m_bar->sizeHint().expandedTo(QSize(40, kMenuBarHeight));
    // With a bar 36 high, a target top at 100 puts the bar at 100 - 8 - 36 = 56. A top at 30 would
    // give -14, so the bar goes 8 below the target instead.
    int y = target.top() - kMenuBarGap - size.height();
    if (y < 0)
        y = target.bottom() + kMenuBarGap;
    int x = target.center().x() - size.width() / 2;
    // Keeps 4 points from the window's edges. The inner max keeps the upper bound from falling
    // below 4 in a window narrower than the bar, which std::clamp does not allow.
    x = std::clamp(x, 4, std::max(4, window->width() - size.width() - 4));
    y = std::clamp(y, 4, std::max(4, window->height() - size.height() - 4));
    m_bar->setGeometry(QRect(QPoint(x, y), size));
}

bool PVMenuController::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_visible || !m_bar)
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        setMenuVisible(false, true);
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // The filter also sees the press on the native window object, which is no QWidget and is
        // passed over. The flag is set before the pressed widget gets the event, so its handler
        // can already read it.
        auto *widget = qobject_cast<QWidget *>(watched);
        // A press outside the bar closes it; the press goes on to where it was aimed.
        if (widget && widget != m_bar && !m_bar->isAncestorOf(widget) && widget->window() == m_bar->window()) {
            setMenuVisible(false, true);
            m_closedByPress = true;
        }
    }
    return false;
}
