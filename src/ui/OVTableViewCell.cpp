#include "ui/OVTableViewCell.h"

#include "platform/store/OVManagedObject.h"
#include "ui/OVKitIcons.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewCellDelegate.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

OVTableViewCell::OVTableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : OVTableCell(reuseIdentifier, parent)
{
    m_imageViewFavorite = new QLabel(contentView());
    m_imageViewFavorite->setObjectName(QStringLiteral("imageViewFavorite"));
    m_imageViewFavorite->setFixedSize(16, 16);
    m_imageViewFavorite->setScaledContents(true);
    m_imageViewFavorite->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_imageViewFavorite->hide();
    contentLayout()->insertWidget(contentLayout()->count() - 1, m_imageViewFavorite);
    m_longPressTimer.setSingleShot(true);
    m_longPressTimer.setInterval(longPressDuration);
    connect(&m_longPressTimer, &QTimer::timeout, this, &OVTableViewCell::longPress);
}

bool OVTableViewCell::isFavorite(const OVManagedObject *item)
{
    const OVManagedObject *favorite = item ? item->objectForKey(QStringLiteral("favorite")) : nullptr;
    return favorite && favorite->valueForKey(QStringLiteral("isFavorite")).toBool();
}

void OVTableViewCell::longPress()
{
    if (m_delegate)
        m_delegate->executeLongPressForCell(this);
}

void OVTableViewCell::updateCell()
{
    QColor tint;
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        tint = theme->colorForName(QStringLiteral("cellFavoriteIconColor"));
    m_imageViewFavorite->setPixmap(
        OVTemplateImage::tinted(OVKitIcons::iconImageWithName(QStringLiteral("favoritesSmallIcon")).pixmap(QSize(32, 32)), tint));
    m_imageViewFavorite->setVisible(isFavorite(cellEntityObject()));
    update();
}

void OVTableViewCell::mousePressEvent(QMouseEvent *event)
{
    // The press also goes on to the table, which chooses the row on release.
    if (event->button() == Qt::LeftButton)
        m_longPressTimer.start();
    event->ignore();
}

void OVTableViewCell::mouseReleaseEvent(QMouseEvent *event)
{
    m_longPressTimer.stop();
    event->ignore();
}

void OVTableViewCell::contextMenuEvent(QContextMenuEvent *event)
{
    m_longPressTimer.stop();
    // A row with trailing actions lists them on its secondary click (the table does that); the
    // long press still opens the item's menu.
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *table = qobject_cast<OVTableView *>(ancestor)) {
            if (!table->trailingActionsForRowAtIndexPath(table->indexPathForCell(this)).isEmpty()) {
                event->ignore();
                return;
            }
            break;
        }
    }
    longPress();
    event->accept();
}
