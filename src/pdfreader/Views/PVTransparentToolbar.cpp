/*
 * Lays out items with no bar drawn behind them and, on request, recolours their images. Tint work
 * ends in tintItem(), reached through tintItems() when the colour, theme or parent changes, and
 * from actionEvent() for a single item. The tinted image goes to the tool button and the item
 * keeps its plain one. Spaces are widget actions marked by a dynamic property, which items() uses
 * to leave them out.
 */
#include "pdfreader/Views/PVTransparentToolbar.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QActionEvent>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Key of the dynamic property that marks an action as a space. Its value is "fixed" or "flexible",
// so the setters and the two tests below must agree on both key and words.
const char *const spaceItemProperty = "PVToolbarSpace";

} // namespace

PVTransparentToolbar::PVTransparentToolbar(QWidget *parent) : QToolBar(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setMovable(false);
    setFloatable(false);
    // Neither the theme's style sheet nor the style paints a bar behind the items.
    setStyleSheet(QStringLiteral("QToolBar { background: transparent; border: none; }"));
}

void PVTransparentToolbar::paintEvent(QPaintEvent *)
{
    // Nothing: the items are child widgets and paint themselves.
}

// The theme is observed only while tinting is on. The early return keeps a repeated call with true
// from adding a second observer.
void PVTransparentToolbar::setTintsItemImages(bool tints)
{
    if (m_tintsItemImages == tints)
        return;
    m_tintsItemImages = tints;
    if (tints)
        OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                           [this](const OVNotification &) { tintItems(); });
    else
        OVNotificationCenter::defaultCenter()->removeObserver(this, OVThemeManager::colorSchemaChangedNotification());
    // Needs the new flag already stored, since tintItems() returns at once while it is false.
    tintItems();
}

// Worked out anew on each call, because the navigation controller found depends on where the bar
// stands now. Without a set colour, a controller or a theme the result is an invalid QColor.
QColor PVTransparentToolbar::tintColor() const
{
    if (m_tintColor.isValid())
        return m_tintColor;
    if (const OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this))
        return navigation->barTintColor();
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    return theme ? theme->colorForName(QStringLiteral("navigationBarTextColor")) : QColor();
}

// An invalid colour takes back the set one, and tintColor() falls through to the bar or theme
// colour again.
void PVTransparentToolbar::setTintColor(const QColor &color)
{
    m_tintColor = color;
    tintItems();
}

QWidgetAction *PVTransparentToolbar::fixedSpaceItem(int width, QObject *parent)
{
    auto *item = new QWidgetAction(parent);
    auto *space = new QWidget;
    space->setFixedWidth(width);
    space->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The action takes ownership of its default widget, which is why the space is made without a
    // parent.
    item->setDefaultWidget(space);
    item->setProperty(spaceItemProperty, QStringLiteral("fixed"));
    return item;
}

QWidgetAction *PVTransparentToolbar::flexibleSpaceItem(QObject *parent)
{
    auto *item = new QWidgetAction(parent);
    auto *space = new QWidget;
    // Expanding is what makes this space take the leftover length; several in one bar share it.
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    space->setAttribute(Qt::WA_TransparentForMouseEvents);
    item->setDefaultWidget(space);
    item->setProperty(spaceItemProperty, QStringLiteral("flexible"));
    return item;
}

bool PVTransparentToolbar::isSpaceItem(const QAction *item)
{
    return item && item->property(spaceItemProperty).isValid();
}

bool PVTransparentToolbar::isFlexibleSpaceItem(const QAction *item)
{
    // An action without the property yields an empty string here, so ordinary items answer false.
    return item && item->property(spaceItemProperty).toString() == QLatin1String("flexible");
}

QList<QAction *> PVTransparentToolbar::items() const
{
    QList<QAction *> kept;
    for (QAction *item : actions())
        if (!isSpaceItem(item))
            kept.append(item);
    return kept;
}

void PVTransparentToolbar::actionEvent(QActionEvent *event)
{
    // The base class must go first: it makes the button for an added action, which tintItem() then
    // looks up.
    QToolBar::actionEvent(event);
    if (!m_tintsItemImages)
        return;
    QAction *item = event->action();
    if (event->type() == QEvent::ActionAdded) {
        // The button takes the item's plain image again on every change: tint after it.
        // Once per item (a unique connection cannot be made to a lambda).
        disconnect(item, &QAction::changed, this, nullptr);
        connect(item, &QAction::changed, this, [this, item] { tintItem(item); });
        tintItem(item);
    } else if (event->type() == QEvent::ActionRemoved) {
        disconnect(item, &QAction::changed, this, nullptr);
    }
}

void PVTransparentToolbar::changeEvent(QEvent *event)
{
    QToolBar::changeEvent(event);
    // Moved into another bar: its tint may differ.
    if (event->type() == QEvent::ParentChange)
        tintItems();
}

void PVTransparentToolbar::tintItem(QAction *item)
{
    // Null for spaces, whose widget is a plain QWidget, and for actions this bar does not hold.
    auto *button = qobject_cast<QToolButton *>(widgetForAction(item));
    if (!button || item->icon().isNull())
        return;
    // Set on the button, not on the action: the action's changed signal stays quiet, so tintItem()
    // does not call itself, and the next tint starts from the plain image.
    button->setIcon(OVTemplateImage::tinted(item->icon(), tintColor()));
}

void PVTransparentToolbar::tintItems()
{
    if (!m_tintsItemImages)
        return;
    for (QAction *item : actions())
        tintItem(item);
}
