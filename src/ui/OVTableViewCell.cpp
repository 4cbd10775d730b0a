#include "ui/OVTableViewCell.h"

#include "platform/store/OVManagedObject.h"
#include "ui/OVElidingLabel.h"
#include "ui/OVKitIcons.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewCellDelegate.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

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

QLabel *OVTableViewCell::addRowLabel(const char *objectName, QWidget *host)
{
    auto *label = new QLabel(host ? host : contentView());
    label->setObjectName(QLatin1String(objectName));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *OVTableViewCell::addOneLineRowLabel(const char *objectName)
{
    auto *label = new OVElidingLabel(contentView());
    label->setObjectName(QLatin1String(objectName));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

int OVTableViewCell::heightWithOneLineIn(const QList<QLabel *> &labels)
{
    // An empty label would count no line; a text with a descender and an ascender counts a whole one.
    for (QLabel *label : labels)
        label->setText(QStringLiteral("Ag"));
    ensurePolished();
    return sizeHint().height();
}

QVBoxLayout *OVTableViewCell::makeTextColumn()
{
    auto *texts = new QVBoxLayout();
    texts->setContentsMargins(0, 4, 0, 4);
    texts->setSpacing(2);
    return texts;
}

void OVTableViewCell::setImageAndTexts(QWidget *image, QLayout *texts)
{
    const int at = contentLayout()->indexOf(textLabel());
    contentLayout()->insertWidget(at < 0 ? 0 : at, image);
    contentLayout()->insertLayout(at < 0 ? 1 : at + 1, texts, 1);
    textLabel()->hide();
    detailTextLabel()->hide();
}

QColor OVTableViewCell::paintInDocumentTextColor(const QList<QLabel *> &labels)
{
    QColor color;
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        color = theme->colorForName(QStringLiteral("tableDocumentTextColor"));
    for (QLabel *label : labels) {
        if (color.isValid()) {
            QPalette palette = label->palette();
            // Inside a list the labels draw with the text role.
            palette.setColor(QPalette::WindowText, color);
            palette.setColor(QPalette::Text, color);
            label->setPalette(palette);
        }
        label->update();
    }
    return color;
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
