#pragma once

#include "ui/OVTableViewCell.h"

class LinkListItem;
class QLabel;

// One web link in the web-link list: icon, name, the server's id, the address, the comment and
// the install date, with the favourite mark of the base.
class WebLinkViewCell : public OVTableViewCell
{
    Q_OBJECT
public:
    explicit WebLinkViewCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    // The height of every row: a line each for the name, the address, the comment and the id.
    static int rowHeight();

    void setWebLinkItem(LinkListItem *item);
    OVManagedObject *cellEntityObject() const override;
    void updateCell() override;

    QLabel *lblDisplayName() const { return m_lblDisplayName; }
    QLabel *lblLinkEntryID() const { return m_lblLinkEntryID; }
    QLabel *lblLinkEntry() const { return m_lblLinkEntry; }
    QLabel *lblLinkComment() const { return m_lblLinkComment; }
    QLabel *lblSubmittedDate() const { return m_lblSubmittedDate; }
    QLabel *iconImageView() const { return m_iconImageView; }
    // Sets the icon, drawn in the name's text colour.
    void setIcon(const QIcon &icon);

private:
    LinkListItem *m_webLinkItem = nullptr;
    QIcon m_icon;
    QLabel *m_lblDisplayName = nullptr;
    QLabel *m_lblLinkEntryID = nullptr;
    QLabel *m_lblLinkEntry = nullptr;
    QLabel *m_lblLinkComment = nullptr;
    QLabel *m_lblSubmittedDate = nullptr;
    QLabel *m_iconImageView = nullptr;
};
