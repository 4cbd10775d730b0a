/*
 * Shows one document as a list row by packing the row's fields into a configuration and handing it
 * to the content view. The setters only store values, so nothing reaches the content view until
 * updateConfiguration() runs. The colours are read from the current theme at each configuration
 * and again when the theme changes, and painting uses the stored copies. A held left button runs a
 * timer that ends in the same delegate call as the context-menu event; movement or release stops
 * it.
 */
#include "documentation/screens/list/OVDocumentViewListCell.h"

#include "documentation/screens/list/OVDocumentViewListCellDelegate.h"
#include "documentation/screens/list/OVDocumentContentListView.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QVBoxLayout>

OVDocumentViewListCell::OVDocumentViewListCell(QWidget *parent) : OVCollectionViewCell(parent)
{
    setObjectName(QStringLiteral("OVDocumentViewListCell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_longPressTimer.setSingleShot(true);
    m_longPressTimer.setInterval(500);
    connect(&m_longPressTimer, &QTimer::timeout, this, &OVDocumentViewListCell::longPressWithGesture);
}

OVDocumentViewListCell::~OVDocumentViewListCell()
{
    // Token 0 means that the row was never configured and has no observer to remove.
    if (m_observerToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

void OVDocumentViewListCell::updateConfiguration()
{
    OVDocumentListConfiguration configuration;
    configuration.document = m_document.live();
    configuration.indexPath = m_indexPath;
    configuration.icon = m_icon;
    configuration.delegate = m_delegate;
    configuration.isDocumentDownloadViewController = m_isDocumentDownloadViewController;
    // An unset value counts as "not the download list", so such a row takes long presses. Before
    // the first configuration the flag is false and presses do nothing.
    m_longPressEnabled = !m_isDocumentDownloadViewController.value_or(false);
    // A row reused for the download list in the middle of a press must not open a menu when the
    // time runs out.
    if (!m_longPressEnabled)
        m_longPressTimer.stop();
    // The pointer is a QPointer: if the content view was destroyed elsewhere it reads null here,
    // and a new view is made.
    if (m_contentView) {
        m_contentView->setConfiguration(configuration);
    } else {
        m_contentView = configuration.makeContentView();
        m_contentView->setParent(this);
        // Clicks and presses are the row's.
        m_contentView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        layout()->addWidget(m_contentView);
    }
    applyBackground();
    applyTint();
    // Registers once in the row's life; without the token check each reuse of the row would add
    // another observer.
    if (!m_observerToken) {
        m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) {
            applyBackground();
            applyTint();
        });
    }
}

void OVDocumentViewListCell::applyTint()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor tint = theme ? theme->colorForName(QStringLiteral("textColor")) : QColor();
    if (!tint.isValid())
        return;
    setProperty("ovTintColor", tint);
    // The accessory's icon in the text's colour, readable on the row's ground in either theme
    // (tinted once for each colour: a row configured again keeps it).
    auto *button = qobject_cast<QAbstractButton *>(m_accessoryView.data());
    if (!button || button->icon().isNull() || button->property("ovAccessoryTint").value<QColor>() == tint)
        return;
    button->setIcon(OVTemplateImage::tinted(button->icon(), tint));
    // The mark sits on the button, not on the row, so a new accessory button starts without one
    // and gets its own tint.
    button->setProperty("ovAccessoryTint", tint);
}

void OVDocumentViewListCell::applyBackground()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    // Without a theme both colours become invalid, and paintEvent() then fills nothing.
    m_background = theme ? theme->colorForName(QStringLiteral("tableDocumentBackgroundColor")) : QColor();
    m_selectedBackground = theme ? theme->colorForName(QStringLiteral("tableDocumentSelectedItemColor")) : QColor();
    update();
}

void OVDocumentViewListCell::setSelected(bool selected)
{
    OVCollectionViewCell::setSelected(selected);
    update();
}

void OVDocumentViewListCell::setAccessoryView(QWidget *view)
{
    // Setting the same view again must end here, or the delete below would destroy the very view
    // passed in.
    if (m_accessoryView == view)
        return;
    delete m_accessoryView;
    m_accessoryView = view;
    if (view) {
        view->setParent(this);
        view->show();
        view->raise();
        // The accessory may arrive after updateConfiguration() has run, so it is tinted here as
        // well.
        applyTint();
    }
    // The content stops short of the accessory.
    layout()->setContentsMargins(0, 0, view ? view->sizeHint().width() + 8 : 0, 0);
    // The row's size has not changed, so Qt would send no resize event of its own; this one puts
    // the new accessory in its place.
    QResizeEvent event(size(), size());
    resizeEvent(&event);
}

void OVDocumentViewListCell::resizeEvent(QResizeEvent *event)
{
    OVCollectionViewCell::resizeEvent(event);
    if (m_accessoryView) {
        // The accessory gets at least a 44 x 44 area. In a 320 x 60 row, a hint of 24 x 24 grows
        // to 44 x 44 and lands at x = 320 - 44 - 4 = 272, y = (60 - 44) / 2 = 8.
        const QSize hint = m_accessoryView->sizeHint().expandedTo(QSize(44, 44));
        m_accessoryView->setGeometry(width() - hint.width() - 4, (height() - hint.height()) / 2, hint.width(), hint.height());
        m_accessoryView->raise();
    }
}

void OVDocumentViewListCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A selected row falls back to the normal ground when the theme gives no valid selection
    // colour.
    const QColor ground = isSelected() && m_selectedBackground.isValid() ? m_selectedBackground : m_background;
    if (ground.isValid())
        painter.fillRect(rect(), ground);
}

void OVDocumentViewListCell::longPressWithGesture()
{
    // The document is looked up when the press fires, not when it began, because it can be deleted
    // during the hold; the menu is then not asked for.
    Document *document = m_document.live();
    if (m_longPressEnabled && m_delegate && document && m_indexPath)
        m_delegate->showContextMenu(document, *m_indexPath);
}

void OVDocumentViewListCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_longPressEnabled) {
        m_pressPosition = event->position().toPoint();
        m_longPressTimer.start();
    }
    OVCollectionViewCell::mousePressEvent(event);
}

// The distance is the sum of both axes: 6 across and 5 down make 11 and end the press, while
// exactly 10 still counts as holding still.
void OVDocumentViewListCell::mouseMoveEvent(QMouseEvent *event)
{
    // A finger that moves is scrolling, not pressing.
    if (m_longPressTimer.isActive() && (event->position().toPoint() - m_pressPosition).manhattanLength() > 10)
        m_longPressTimer.stop();
    OVCollectionViewCell::mouseMoveEvent(event);
}

void OVDocumentViewListCell::mouseReleaseEvent(QMouseEvent *event)
{
    m_longPressTimer.stop();
    OVCollectionViewCell::mouseReleaseEvent(event);
}

void OVDocumentViewListCell::contextMenuEvent(QContextMenuEvent *event)
{
    // An ignored context-menu event goes on to the parent widget, so the surrounding list can
    // still answer it.
    if (!m_longPressEnabled) {
        event->ignore();
        return;
    }
    longPressWithGesture();
    event->accept();
}
