#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QString>

class QWidget;

// The item a tab shows in the tab bar: title, template icon, badge and the tag that names the
// module throughout the shell. The screen of a tab carries its item (tabBarItemOf), the way a
// navigation controller carries it on other platforms. Modules hold the item as their tab item.
class OVTabBarItem : public QObject
{
    Q_OBJECT
    // Modules name their tab through the "title" property of the item they hold.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY appearanceChanged)
    Q_PROPERTY(QString badgeValue READ badgeValue WRITE setBadgeValue NOTIFY badgeValueChanged)
public:
    OVTabBarItem(const QString &title, const QIcon &image, qint64 tag, QObject *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QIcon image() const { return m_image; }
    void setImage(const QIcon &image);
    qint64 tag() const { return m_tag; }
    // A null text shows no badge; any other text, "0" included, is shown as it stands.
    QString badgeValue() const { return m_badgeValue; }
    void setBadgeValue(const QString &badgeValue);
    // The bubble's colour; an invalid colour is the standard red.
    QColor badgeColor() const { return m_badgeColor; }
    void setBadgeColor(const QColor &color);

    static OVTabBarItem *tabBarItemOf(const QWidget *viewController);
    // The item is not owned by the screen; a null item removes it.
    static void setTabBarItemOf(QWidget *viewController, OVTabBarItem *item);

Q_SIGNALS:
    void badgeValueChanged(const QString &badgeValue);
    // Title or image changed.
    void appearanceChanged();

private:
    QString m_title;
    QIcon m_image;
    qint64 m_tag;
    QString m_badgeValue;
    QColor m_badgeColor;
};
