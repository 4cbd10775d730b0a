/*
 * Shows one web link as a table row of fixed height. The constructor lays out the labels once;
 * setWebLinkItem and setIcon store their value and both go through updateCell, which copies the
 * link's texts, colours and icon into the labels. rowHeight measures a throwaway cell, so a change
 * to the fonts or lines made in the constructor carries over to the table.
 */
#include "weblinks/screens/WebLinkViewCell.h"

#include "core/OVDateFormatter.h"
#include "model/LinkListItem.h"
#include "platform/icu/OVICUDateFormat.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

WebLinkViewCell::WebLinkViewCell(const QString &reuseIdentifier, QWidget *parent) : OVTableViewCell(reuseIdentifier, parent)
{
    auto makeLabel = [this](const char *name) { return addRowLabel(name); };
    m_iconImageView = makeLabel("iconImageView");
    m_iconImageView->setFixedSize(36, 36);
    // Each text keeps to its line, a longer one ending in an ellipsis: every row is as high as
    // the others, and no text pushes another out of it.
    m_lblDisplayName = addOneLineRowLabel("lblDisplayName");
    QFont bold = m_lblDisplayName->font();
    bold.setBold(true);
    m_lblDisplayName->setFont(bold);
    // The link's id is for support, not for the crew: a small muted line under the others that
    // never takes the name's room (and may be cut at its end).
    m_lblLinkEntryID = addOneLineRowLabel("lblLinkEntryID");
    m_lblLinkEntryID->setFont(OVThemeFonts::scaledFont(m_lblLinkEntryID->font(), 0.8));
    m_lblLinkEntryID->setProperty("ovMayElide", true);
    m_lblLinkEntry = addOneLineRowLabel("lblLinkEntry");
    m_lblLinkComment = addOneLineRowLabel("lblLinkComment");
    m_lblSubmittedDate = makeLabel("lblSubmittedDate");

    auto *titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    titleRow->addWidget(m_lblDisplayName, 1);
    auto *dateRow = new QHBoxLayout();
    dateRow->setSpacing(8);
    // The address takes the free width and the date keeps its own, so a long address is shortened,
    // not the date.
    dateRow->addWidget(m_lblLinkEntry, 1);
    dateRow->addWidget(m_lblSubmittedDate);
    QVBoxLayout *texts = makeTextColumn();
    texts->addLayout(titleRow);
    texts->addLayout(dateRow);
    texts->addWidget(m_lblLinkComment);
    texts->addWidget(m_lblLinkEntryID);
    setImageAndTexts(m_iconImageView, texts);
}

int WebLinkViewCell::rowHeight()
{
    WebLinkViewCell prototype;
    return prototype.heightWithOneLineIn({prototype.m_lblDisplayName, prototype.m_lblLinkEntry, prototype.m_lblLinkComment,
                                          prototype.m_lblLinkEntryID, prototype.m_lblSubmittedDate});
}

OVManagedObject *WebLinkViewCell::cellEntityObject() const
{
    return m_webLinkItem;
}

void WebLinkViewCell::setWebLinkItem(LinkListItem *item)
{
    // The base hears of the item only when it changes, but the labels are refilled either way,
    // since the same link may hold new values.
    if (m_webLinkItem != item) {
        m_webLinkItem = item;
        setCellEntityObject(item);
    }
    updateCell();
}

void WebLinkViewCell::setIcon(const QIcon &icon)
{
    m_icon = icon;
    updateCell();
}

void WebLinkViewCell::updateCell()
{
    OVTableViewCell::updateCell();
    LinkListItem *item = m_webLinkItem;
    // Without a link the labels keep the texts they had.
    if (!item)
        return;
    m_lblDisplayName->setText(item->displayName());
    m_lblLinkEntryID->setText(item->linkEntryID());
    m_lblLinkEntry->setText(item->linkEntry());
    m_lblLinkComment->setText(item->linkComment());
    // An empty comment line is hidden; the height from rowHeight still counts it.
    m_lblLinkComment->setVisible(!item->linkComment().isEmpty());
    m_lblSubmittedDate->setText(OVDateFormatter::utcDateTimeFormatter().format(item->installDate()));
    // This paints the id label like the others, so its muted colour has to be set afterwards.
    // setAlphaF(0.55) replaces the colour's alpha: an opaque 255 becomes about 140. With an
    // invalid colour the muting is skipped and the icon is drawn untinted.
    const QColor color = paintInDocumentTextColor({m_lblDisplayName, m_lblLinkEntryID, m_lblLinkEntry, m_lblLinkComment, m_lblSubmittedDate});
    if (color.isValid()) {
        QColor muted = color;
        muted.setAlphaF(0.55);
        QPalette palette = m_lblLinkEntryID->palette();
        palette.setColor(QPalette::WindowText, muted);
        palette.setColor(QPalette::Text, muted);
        m_lblLinkEntryID->setPalette(palette);
    }
    const QPixmap icon = m_icon.pixmap(36, 36);
    m_iconImageView->setPixmap(color.isValid() ? OVTemplateImage::tinted(icon, color) : icon);
    if (imageViewFavorite())
        imageViewFavorite()->setVisible(OVTableViewCell::isFavorite(item));
}
