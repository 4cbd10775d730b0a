#include "weblinks/screens/WebLinkViewCell.h"

#include "core/OVDateFormatter.h"
#include "model/LinkListItem.h"
#include "platform/icu/OVICUDateFormat.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

WebLinkViewCell::WebLinkViewCell(const QString &reuseIdentifier, QWidget *parent) : OVTableViewCell(reuseIdentifier, parent)
{
    auto makeLabel = [this](const char *name) {
        auto *label = new QLabel(contentView());
        label->setObjectName(QLatin1String(name));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    };
    m_iconImageView = makeLabel("iconImageView");
    m_iconImageView->setFixedSize(36, 36);
    m_lblDisplayName = makeLabel("lblDisplayName");
    QFont bold = m_lblDisplayName->font();
    bold.setBold(true);
    m_lblDisplayName->setFont(bold);
    m_lblLinkEntryID = makeLabel("lblLinkEntryID");
    m_lblLinkEntry = makeLabel("lblLinkEntry");
    m_lblLinkEntry->setTextFormat(Qt::PlainText);
    m_lblLinkComment = makeLabel("lblLinkComment");
    m_lblLinkComment->setWordWrap(true);
    m_lblSubmittedDate = makeLabel("lblSubmittedDate");

    auto *titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    titleRow->addWidget(m_lblDisplayName, 1);
    titleRow->addWidget(m_lblLinkEntryID);
    auto *dateRow = new QHBoxLayout();
    dateRow->setSpacing(8);
    dateRow->addWidget(m_lblLinkEntry, 1);
    dateRow->addWidget(m_lblSubmittedDate);
    auto *texts = new QVBoxLayout();
    texts->setContentsMargins(0, 4, 0, 4);
    texts->setSpacing(2);
    texts->addLayout(titleRow);
    texts->addLayout(dateRow);
    texts->addWidget(m_lblLinkComment);
    const int at = contentLayout()->indexOf(textLabel());
    contentLayout()->insertWidget(at < 0 ? 0 : at, m_iconImageView);
    contentLayout()->insertLayout(at < 0 ? 1 : at + 1, texts, 1);
    textLabel()->hide();
    detailTextLabel()->hide();
}

OVManagedObject *WebLinkViewCell::cellEntityObject() const
{
    return m_webLinkItem;
}

void WebLinkViewCell::setWebLinkItem(LinkListItem *item)
{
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
    if (!item)
        return;
    QColor color;
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        color = theme->colorForName(QStringLiteral("tableDocumentTextColor"));
    m_lblDisplayName->setText(item->displayName());
    m_lblLinkEntryID->setText(item->linkEntryID());
    m_lblLinkEntry->setText(item->linkEntry());
    m_lblLinkComment->setText(item->linkComment());
    m_lblLinkComment->setVisible(!item->linkComment().isEmpty());
    m_lblSubmittedDate->setText(OVDateFormatter::utcDateTimeFormatter().format(item->installDate()));
    for (QLabel *label : {m_lblDisplayName, m_lblLinkEntryID, m_lblLinkEntry, m_lblLinkComment, m_lblSubmittedDate}) {
        if (color.isValid()) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, color);
            palette.setColor(QPalette::Text, color);
            label->setPalette(palette);
        }
        label->update();
    }
    const QPixmap icon = m_icon.pixmap(36, 36);
    m_iconImageView->setPixmap(color.isValid() ? OVTemplateImage::tinted(icon, color) : icon);
    if (imageViewFavorite())
        imageViewFavorite()->setVisible(OVTableViewCell::isFavorite(item));
}
