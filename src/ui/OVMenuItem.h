#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

// One entry of a choice menu: a stable id that the delegate switches on, the row's title, an
// object the caller attaches and an image that the row draws as a template (tinted by the theme).
// Entries are made per showing and shared between the menu and its caller.
class OVMenuItem
{
public:
    OVMenuItem() = default;
    virtual ~OVMenuItem() = default;

    static std::shared_ptr<OVMenuItem> menuItemWithItemId(const QString &itemId, const QString &title,
                                                          const QVariant &itemObject = {}, const QIcon &image = {});

    QString itemId() const { return m_itemId; }
    void setItemId(const QString &itemId) { m_itemId = itemId; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QVariant itemObject() const { return m_itemObject; }
    void setItemObject(const QVariant &itemObject) { m_itemObject = itemObject; }
    QIcon image() const { return m_image; }
    void setImage(const QIcon &image) { m_image = image; }

private:
    QString m_itemId;
    QString m_title;
    QVariant m_itemObject;
    QIcon m_image;
};

using OVMenuItemList = QList<std::shared_ptr<OVMenuItem>>;
