/*
 * Keeps screens in a stacked widget and rebuilds the bar above them from whichever screen was
 * pushed last. Pushes, pops and changes of the top screen's title or navigation item lead to
 * updateNavigationBar(), which sets the title, the back button, the items and the colours, then
 * centres the title. Colours resolve in three steps: the shown item's, the controller's, the
 * theme's. Buttons for plain actions are made here and deleted on a rebuild, while custom widgets
 * are borrowed from their action and returned, so releaseBarItems() has to run before a new set
 * goes in.
 */
#include "ui/OVNavigationController.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVThemeFonts.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Height of the bar at rest, and the full distance of its slide.
constexpr int navigationBarHeight = 52;

}

// Layouts and connections are in place before the root screen is pushed, since that push already
// runs updateNavigationBar().
OVNavigationController::OVNavigationController(QWidget *rootViewController, QWidget *parent)
    : QWidget(parent), m_navigationBar(new QWidget(this)), m_backButton(new QToolButton(m_navigationBar)),
      m_doneButton(new QToolButton(m_navigationBar)), m_titleLabel(new QLabel(m_navigationBar)), m_leadingItems(new QHBoxLayout),
      m_trailingItems(new QHBoxLayout), m_stack(new QStackedWidget(this))
{
    m_navigationBar->setObjectName(QStringLiteral("navigationBar"));
    m_navigationBar->setFixedHeight(navigationBarHeight);
    m_navigationBar->setAttribute(Qt::WA_StyledBackground, true);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setText(tr("Back"));
    m_backButton->setAutoRaise(true);
    m_backButton->hide();
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    m_doneButton->setText(tr("Done"));
    m_doneButton->setAutoRaise(true);
    m_doneButton->hide();
    QFont doneFont = m_doneButton->font();
    doneFont.setBold(true);
    m_doneButton->setFont(doneFont);
    m_titleLabel->setObjectName(QStringLiteral("navigationTitleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    // Titles can come from documents (a PDF's own title): never markup.
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = m_titleLabel->font();
    titleFont = OVThemeFonts::scaledFont(titleFont, 1.2);
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    // Kept so that applyTitleAttributes() can return to it once a screen with a font of its own
    // has left the top.
    m_defaultTitleFont = titleFont;

    m_navigationBar->installEventFilter(this);
    auto *barLayout = new QHBoxLayout(m_navigationBar);
    barLayout->setContentsMargins(12, 0, 12, 0);
    for (QHBoxLayout *side : {m_leadingItems, m_trailingItems}) {
        side->setContentsMargins(0, 0, 0, 0);
        side->setSpacing(4);
    }
    barLayout->addWidget(m_backButton, 0);
    barLayout->addLayout(m_leadingItems, 0);
    // Only the title stretches, so it gets the width the others leave over and centreTitle() can
    // balance it with margins.
    barLayout->addWidget(m_titleLabel, 1);
    barLayout->addLayout(m_trailingItems, 0);
    barLayout->addWidget(m_doneButton, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_navigationBar);
    layout->addWidget(m_stack, 1);

    // A popped screen has no parent any more, so the back button deletes it. At the root the pop
    // returns null, and deleting null does nothing.
    connect(m_backButton, &QToolButton::clicked, this, [this] { delete popViewControllerAnimated(true); });
    connect(m_doneButton, &QToolButton::clicked, this, &OVNavigationController::doneButtonClicked);
    // A screen deleted while it stands in the stack takes its items with it.
    connect(m_stack, &QStackedWidget::widgetRemoved, this, [this] { updateNavigationBar(); });
    if (rootViewController)
        pushViewController(rootViewController, false);

    // The guarded pointer makes the callback do nothing once the controller has gone.
    QPointer<OVNavigationController> self(this);
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [self](const OVNotification &) {
            if (self)
                self->applyTheme();
        });
    // A root screen without colours of its own has not caused a call of applyTheme() yet, so the
    // first style sheet is set here.
    applyTheme();
}

OVNavigationController::~OVNavigationController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
    // The stack is a child and dies in the QWidget destructor, when the members of this class are
    // gone already; its signals must not reach updateNavigationBar() by then.
    disconnect(m_stack, nullptr, this, nullptr);
    disconnect(m_shownItemConnection);
    // The items' widgets go back to their screens before the bar and the stack are deleted.
    releaseBarItems();
}

// Starts at the parent, so a controller passed in finds the one around it and not itself.
OVNavigationController *OVNavigationController::navigationControllerOf(const QWidget *viewController)
{
    for (QWidget *up = viewController ? viewController->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto *navigation = qobject_cast<OVNavigationController *>(up))
            return navigation;
    }
    return nullptr;
}

// The screen has to stand in its stack already, as the parent walk and the root comparison both
// depend on it. For a screen further up, or outside a controller, nothing happens.
void OVNavigationController::hideBarAboveRootScreen(const QWidget *screen)
{
    if (OVNavigationController *navigation = navigationControllerOf(screen); navigation && navigation->rootViewController() == screen)
        navigation->setNavigationBarHidden(true);
}

QList<QWidget *> OVNavigationController::viewControllers() const
{
    QList<QWidget *> list;
    for (int i = 0; i < m_stack->count(); ++i)
        list.append(m_stack->widget(i));
    return list;
}

QWidget *OVNavigationController::topViewController() const
{
    return m_stack->count() ? m_stack->widget(m_stack->count() - 1) : nullptr;
}

QWidget *OVNavigationController::rootViewController() const
{
    return m_stack->count() ? m_stack->widget(0) : nullptr;
}

// A null screen and one that is in the stack already are ignored. The stack becomes the parent of
// the screen, so screens still in it are deleted with the controller.
void OVNavigationController::pushViewController(QWidget *viewController, bool animated)
{
    Q_UNUSED(animated);
    if (!viewController || m_stack->indexOf(viewController) >= 0)
        return;
    m_stack->addWidget(viewController);
    m_stack->setCurrentWidget(viewController);
    // Brings a later window title, or a navigation item made after the push, to eventFilter().
    viewController->installEventFilter(this);
    updateNavigationBar();
}

// Returns the top screen without a parent, so the caller has to delete or adopt it. With one
// screen or none it changes nothing and returns null.
QWidget *OVNavigationController::popViewControllerAnimated(bool animated)
{
    Q_UNUSED(animated);
    if (m_stack->count() < 2)
        return nullptr;
    QWidget *top = topViewController();
    top->removeEventFilter(this);
    m_stack->removeWidget(top);
    // removeWidget() leaves the stack as the parent, which would still delete the screen along
    // with itself.
    top->setParent(nullptr);
    // Of three screens two are left after the pop, and index 1 becomes current.
    m_stack->setCurrentIndex(m_stack->count() - 1);
    updateNavigationBar();
    return top;
}

// Deletes the screens from the top down: with three in the stack the loop runs twice and the root
// stays.
void OVNavigationController::popToRootViewControllerAnimated(bool animated)
{
    while (m_stack->count() > 1)
        delete popViewControllerAnimated(animated);
}

bool OVNavigationController::isNavigationBarHidden() const
{
    // During a slide the bar is shown even on its way out, so the target answers in place of the
    // widget's own state.
    return isNavigationBarAnimating() ? m_barHiddenTarget : m_navigationBar->isHidden();
}

void OVNavigationController::setNavigationBarHidden(bool hidden)
{
    setNavigationBarHidden(hidden, false);
}

bool OVNavigationController::isNavigationBarAnimating() const
{
    return m_barSlide && m_barSlide->state() == QAbstractAnimation::Running;
}

// Slides by moving the bar's maximum height between 0 and the full height. However it ends, the
// bar is back at its fixed height and only its hidden state differs.
void OVNavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    // A bar caught in mid-slide starts from the height it has, so a reversal does not jump.
    const int from = m_navigationBar->isHidden() ? 0 : m_navigationBar->height();
    if (m_barSlide)
        m_barSlide->stop();
    m_barHiddenTarget = hidden;
    const int full = navigationBarHeight;
    // The immediate way also serves a controller that is not visible and a hidden bar asked to
    // hide. The height is fixed again because a slide stopped above may have left it partial.
    if (!animated || !isVisible() || (hidden && m_navigationBar->isHidden())) {
        m_navigationBar->setFixedHeight(full);
        m_navigationBar->setHidden(hidden);
        return;
    }
    if (!m_barSlide) {
        m_barSlide = new QVariantAnimation(this);
        m_barSlide->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_barSlide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { m_navigationBar->setMaximumHeight(value.toInt()); });
        connect(m_barSlide, &QVariantAnimation::finished, this, [this] {
            // The slide leaves the minimum at 0 and the maximum at its end value, so both limits
            // are restored before the hidden state is settled.
            m_navigationBar->setFixedHeight(navigationBarHeight);
            m_navigationBar->setHidden(m_barHiddenTarget);
        });
    }
    // From 26 of 52 the rest of the way takes 250 * 26 / 52 = 125 ms; with no way left to go the
    // duration is still 1 ms.
    const int to = hidden ? 0 : full;
    // setFixedHeight() pinned both limits, so the minimum has to drop to 0 before the maximum can
    // shrink the bar.
    m_navigationBar->setMinimumHeight(0);
    m_navigationBar->setMaximumHeight(from);
    m_navigationBar->show();
    // The part of the way still to go takes its share of the time.
    m_barSlide->setDuration(qMax(1, navigationBarAnimationMs * std::abs(to - from) / qMax(1, full)));
    m_barSlide->setStartValue(from);
    m_barSlide->setEndValue(to);
    m_barSlide->start();
}

void OVNavigationController::setDoneButtonVisible(bool visible)
{
    m_doneButton->setVisible(visible);
    // The Done button counts towards the trailing width, so the title has to be centred anew.
    updateNavigationBar();
}

bool OVNavigationController::eventFilter(QObject *watched, QEvent *event)
{
    // Button sizes are known once the bar's style has polished them: the title is centred again
    // whenever the bar lays itself out.
    if (watched == m_navigationBar) {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            centreTitle();
        return QWidget::eventFilter(watched, event);
    }
    // A screen below the top may change its title without touching the bar; the title is read when
    // that screen comes to the top again.
    if ((event->type() == QEvent::WindowTitleChange || event->type() == OVNavigationItem::createdEventType()) && watched == topViewController())
        updateNavigationBar();
    return QWidget::eventFilter(watched, event);
}

// Looks the item up without making one. A screen with no item, or with an empty item title, shows
// its window title, and an empty stack shows no text.
void OVNavigationController::updateNavigationBar()
{
    QWidget *top = topViewController();
    OVNavigationItem *item = OVNavigationItem::existingNavigationItemOf(top);
    m_titleLabel->setText(item && !item->title().isEmpty() ? item->title() : top ? top->windowTitle() : QString());
    applyTitleAttributes(item);
    m_backButton->setVisible(m_stack->count() > 1 && !(item && item->hidesBackButton()));
    showBarItems(item);
    // The top screen's own bar colours, or the controller's once it has gone.
    const QColor tint = item ? item->barTintColor() : QColor();
    const QColor background = item ? item->barBackgroundColor() : QColor();
    // The buttons made in showBarItems() just now still carry the former tint; applyTheme() draws
    // them again, and only when the colours differ from those shown last.
    if (tint != m_shownBarTintColor || background != m_shownBarBackgroundColor) {
        m_shownBarTintColor = tint;
        m_shownBarBackgroundColor = background;
        applyTheme();
    }
    centreTitle();
}

// Sets font and colour each time, falling back to the defaults, so nothing of the former screen's
// look stays behind.
void OVNavigationController::applyTitleAttributes(OVNavigationItem *item)
{
    const std::optional<QFont> font = item ? item->titleFont() : std::nullopt;
    m_titleLabel->setFont(font.value_or(m_defaultTitleFont));
    const QColor colour = item ? item->titleColor() : QColor();
    // Over the bar's own style sheet, which colours every label in the tint.
    m_titleLabel->setStyleSheet(colour.isValid() ? QStringLiteral("QLabel { color: %1; }").arg(colour.name(QColor::HexArgb)) : QString());
}

void OVNavigationController::showBarItems(OVNavigationItem *item)
{
    // The connection is renewed only for a different item; otherwise each update would add one
    // more, and a single change would rebuild the bar several times.
    if (item != m_shownItem) {
        disconnect(m_shownItemConnection);
        m_shownItem = item;
        if (item)
            m_shownItemConnection = connect(item, &OVNavigationItem::changed, this, [this] { updateNavigationBar(); });
    }
    // Also needed when the item is the same: a QWidgetAction gives its default widget to one
    // holder at a time, so it has to be released before it is requested again.
    releaseBarItems();
    if (!item)
        return;
    for (QAction *action : item->leftBarButtonItems())
        addBarItem(m_leadingItems, action);
    for (QAction *action : item->rightBarButtonItems())
        addBarItem(m_trailingItems, action);
}

void OVNavigationController::addBarItem(QHBoxLayout *side, QAction *action)
{
    if (auto *custom = qobject_cast<QWidgetAction *>(action)) {
        // Null while another bar shows the widget.
        QWidget *widget = custom->requestWidget(m_navigationBar);
        if (!widget)
            return;
        side->addWidget(widget);
        // Being given a new parent hides a widget, so its visibility is set from the action
        // afterwards.
        widget->setVisible(action->isVisible());
        m_barItems.append({action, widget, true});
        return;
    }
    auto *button = new QToolButton(m_navigationBar);
    button->setObjectName(action->objectName());
    button->setAutoRaise(true);
    // Going through trigger() runs the action's own handlers, and a disabled action ignores it.
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    // The button is the context of this connection and the next, so both end when
    // releaseBarItems() deletes it.
    connect(action, &QAction::changed, button, [this, button, action] {
        updateBarButton(button, action);
        centreTitle();
    });
    // An item deleted while it shows takes its button out of the bar.
    connect(action, &QObject::destroyed, button, [this, button] {
        // Hiding counts at once in the width sums of centreTitle(), while the button itself is
        // deleted later from the event loop.
        button->hide();
        button->deleteLater();
        centreTitle();
    });
    updateBarButton(button, action);
    side->addWidget(button);
    m_barItems.append({action, button, false});
}

// Runs when the button is made, on each change of the action and from applyTheme(). The tint is
// drawn into the icon, so a new bar colour needs a new icon.
void OVNavigationController::updateBarButton(QToolButton *button, const QAction *action) const
{
    const QIcon icon = action->icon();
    if (icon.isNull()) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setText(action->text());
    } else {
        // Bar icons are templates drawn in the bar's tint.
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIcon(OVTemplateImage::tinted(icon, barTintColor()));
        button->setText(action->text());
    }
    // An item with a title colour of its own (Confirm) keeps it over the bar's tint.
    const QColor own = action->property("ovTitleColor").value<QColor>();
    // The own colour applies to text buttons only; the empty sheet clears a colour set earlier.
    button->setStyleSheet(own.isValid() && icon.isNull() ? QStringLiteral("QToolButton { color: %1; }").arg(own.name(QColor::HexArgb)) : QString());
    button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
    button->setVisible(action->isVisible());
}

void OVNavigationController::releaseBarItems()
{
    // The list is emptied first, so code that runs during the release finds no entries that are
    // about to go.
    const QList<BarItem> shown = std::exchange(m_barItems, {});
    for (const BarItem &item : shown) {
        // Null when the widget was deleted by someone else in the meantime.
        if (!item.widget)
            continue;
        if (item.customView && item.action) {
            // The entry does not record its side; removing a widget from a layout that does not
            // hold it does nothing.
            m_leadingItems->removeWidget(item.widget);
            m_trailingItems->removeWidget(item.widget);
            static_cast<QWidgetAction *>(item.action.data())->releaseWidget(item.widget);
        } else if (!item.customView) {
            delete item.widget.data();
        }
    }
}

// Searches the bar's own entries first and the tool bars inside custom views after that, so an
// item standing directly in the bar wins.
QWidget *OVNavigationController::widgetForBarButtonItem(const QAction *item) const
{
    for (const BarItem &shown : m_barItems) {
        if (shown.action == item)
            return shown.widget;
    }
    // An item of a tool bar that a custom view brought into the bar.
    for (const BarItem &shown : m_barItems) {
        if (!shown.customView || !shown.widget)
            continue;
        for (const QToolBar *toolbar : shown.widget->findChildren<QToolBar *>())
            if (QWidget *widget = toolbar->widgetForAction(const_cast<QAction *>(item)))
                return widget;
    }
    return nullptr;
}

// isVisibleTo() tells whether a button would show if the controller did, so the sums also hold
// before the first show.
void OVNavigationController::centreTitle()
{
    // The title stays in the middle of the bar: the side with less in it is padded.
    const int leading = (m_backButton->isVisibleTo(this) ? m_backButton->sizeHint().width() : 0) + m_leadingItems->sizeHint().width();
    const int trailing = (m_doneButton->isVisibleTo(this) ? m_doneButton->sizeHint().width() : 0) + m_trailingItems->sizeHint().width();
    // With 100 on the leading and 60 on the trailing side, the right margin becomes 40 and the
    // left 0, which leaves 100 on both sides of the text.
    m_titleLabel->setContentsMargins(qMax(0, trailing - leading), 0, qMax(0, leading - trailing), 0);
}

// Without a current theme the bar keeps the look it has, even when colours were set by hand.
void OVNavigationController::applyTheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    const QColor barColor = barBackgroundColor();
    const QColor textColor = barTintColor();
    const QColor borderColor = theme->colorForName(QStringLiteral("borderColor"));
    const QString styleSheet = QStringLiteral("#navigationBar { background: %1; border-bottom: 1px solid %2; }"
                                              " QLabel, QToolButton { color: %3; background: transparent; border: none; }"
                                              " QToolButton { min-width: 44px; min-height: 44px; padding: 0 8px; }")
                                   .arg(barColor.name(), borderColor.name(), textColor.name());
    // The same sheet set again would style the whole bar anew: a screen applies the theme each
    // time it shows (a tab switch), mostly to the colours it already has.
    if (m_navigationBar->styleSheet() != styleSheet)
        m_navigationBar->setStyleSheet(styleSheet);
    // Runs even when the sheet is unchanged, since a style sheet does not colour the tinted icons.
    for (const BarItem &item : std::as_const(m_barItems)) {
        if (!item.customView && item.widget && item.action)
            updateBarButton(static_cast<QToolButton *>(item.widget.data()), item.action);
    }
}

// While the top screen brings colours of its own, these are stored and show once it has left the
// top.
void OVNavigationController::setBarColors(const QColor &tintColor, const QColor &backgroundColor)
{
    if (m_barTintColor == tintColor && m_barBackgroundColor == backgroundColor)
        return;
    m_barTintColor = tintColor;
    m_barBackgroundColor = backgroundColor;
    applyTheme();
}

// An invalid colour means unset at each step, and the result is itself invalid when there is no
// theme either.
QColor OVNavigationController::barTintColor() const
{
    if (m_shownBarTintColor.isValid())
        return m_shownBarTintColor;
    if (m_barTintColor.isValid())
        return m_barTintColor;
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    return theme ? theme->colorForName(QStringLiteral("navigationBarTextColor")) : QColor();
}

// Resolved apart from the tint, so a screen may set one of the two and leave the other to the
// controller or the theme.
QColor OVNavigationController::barBackgroundColor() const
{
    if (m_shownBarBackgroundColor.isValid())
        return m_shownBarBackgroundColor;
    if (m_barBackgroundColor.isValid())
        return m_barBackgroundColor;
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    return theme ? theme->colorForName(QStringLiteral("navigationbarColor")) : QColor();
}
