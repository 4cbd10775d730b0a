/*
 * Gives popovers their life cycle. The first showing, or an earlier loadViewIfNeeded, runs
 * viewDidLoad once, which paints the theme and starts observing scheme changes; viewWillAppear
 * then runs on each show event. presentFromAnchor loads, sizes, places and shows the popup, in
 * that order. A subclass that overrides viewDidLoad must call this one, or the popover stops
 * following the theme.
 */
#include "ui/OVPopoverContentViewController.h"
#include "ui/OVUIUtilities.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVThemeManager.h"

#include <QApplication>
#include <QScreen>

OVPopoverContentViewController::OVPopoverContentViewController(QWidget *parent)
    : QWidget(parent)
{
}

OVPopoverContentViewController::~OVPopoverContentViewController()
{
    // The token stays 0 when the view was never loaded. The registered callback captures this, so
    // it has to be removed before the object goes.
    if (m_observerToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

QSize OVPopoverContentViewController::contentSizeForPopover() const { return QSize(width(), height()); }

QSize OVPopoverContentViewController::preferredContentSize() const
{
    // A default QSize is invalid, so contentSizeForPopover decides until a size is set; setting
    // QSize() hands the decision back.
    return m_preferredContentSize.isValid() ? m_preferredContentSize : contentSizeForPopover();
}

void OVPopoverContentViewController::updateColorScheme()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeMenuView(this);
}

void OVPopoverContentViewController::receiveColorSchemeChangedNotification(const OVNotification &notification)
{
    if (notification.name == QLatin1String("colorSchemaChanged"))
        updateColorScheme();
}

void OVPopoverContentViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before the call so that updateColorScheme overrides that test isViewLoaded already do
    // their work, and a nested call does not load twice.
    m_viewLoaded = true;
    viewDidLoad();
}

void OVPopoverContentViewController::viewDidLoad()
{
    updateColorScheme();
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, QStringLiteral("colorSchemaChanged"),
        [this](const OVNotification &notification) { receiveColorSchemeChangedNotification(notification); });
}

void OVPopoverContentViewController::viewWillAppear() {}

void OVPopoverContentViewController::showEvent(QShowEvent *event)
{
    loadViewIfNeeded();
    viewWillAppear();
    QWidget::showEvent(event);
}

void OVPopoverContentViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hiding it while it is embedded as a child of another widget is not a dismissal.
    if (isWindow())
        Q_EMIT dismissed();
}

void OVPopoverContentViewController::presentFromAnchor(QWidget *anchor)
{
    loadViewIfNeeded();
    // Changing the flags hides a visible widget, so this comes before show.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    const QSize size = preferredContentSize();
    if (size.isValid() && !size.isEmpty())
        resize(size);
    // A popover stays inside the window it belongs to (and the screen's free area).
    const QRect area = OVUIUtilities::popoverArea(anchor);
    QPoint position;
    if (anchor) {
        // Both candidates are centred on the anchor: one 40 wide under a popover 310 wide gives an
        // x offset of 20 - 155 = -135.
        const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2 - width() / 2, anchor->height()));
        const QPoint above = anchor->mapToGlobal(QPoint(anchor->width() / 2 - width() / 2, -height()));
        // It flips above only when the bottom edge would pass the area and the top still fits;
        // otherwise it stays below and positionInside adjusts it.
        position = (area.isValid() && below.y() + height() > area.bottom() && above.y() >= area.top()) ? above : below;
    } else if (QWidget *window = QApplication::activeWindow()) {
        position = window->mapToGlobal(QPoint((window->width() - width()) / 2, (window->height() - height()) / 2));
    }
    // The local size is the one asked for; QWidget::size() is the one obtained, which a minimum
    // size can make larger.
    move(OVUIUtilities::positionInside(position, QWidget::size(), area));
    show();
    raise();
}

void OVPopoverContentViewController::dismissPopover() { close(); }
