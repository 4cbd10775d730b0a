#pragma once

#include <QEvent>
#include <QList>
#include <QColor>
#include <QFont>
#include <QObject>
#include <optional>
#include <QPointer>
#include <QString>

class QAction;
class QWidget;
class QWidgetAction;

// What a screen puts into the bar of the navigation controller that holds it while it is the
// top screen: a title (the screen's window title when none is set) and the items on the leading
// and on the trailing side, each list in the order the items stand from the leading edge. An
// item is an action: a plain one shows as a bar button made by the bar (its text, or its icon in
// the bar's tint, with its enabled and visible state); a QWidgetAction shows its default widget
// itself (a screen that draws or fades its buttons keeps them as widgets). The item belongs to
// the screen (a child object of it, made on first use); its actions stay owned by whoever made
// them, usually the screen. Main thread only.
class OVNavigationItem : public QObject
{
    Q_OBJECT
public:
    // The screen's navigation item, made on first use.
    static OVNavigationItem *navigationItemOf(QWidget *viewController);
    // The item of a screen that has one, else null (the bar asks without making one).
    static OVNavigationItem *existingNavigationItemOf(const QWidget *viewController);
    // Sent to a screen when its item has been made, so that a bar showing the screen starts to
    // follow the item.
    static QEvent::Type createdEventType();
    // An item that shows the widget in the bar; the action takes the widget over.
    static QWidgetAction *barButtonItemWithCustomView(QWidget *customView, QObject *parent);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QList<QAction *> leftBarButtonItems() const;
    void setLeftBarButtonItems(const QList<QAction *> &items);
    QList<QAction *> rightBarButtonItems() const;
    void setRightBarButtonItems(const QList<QAction *> &items);
    // Without the back button a pushed screen leaves its stack only through its own items.
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);
    // The screen's own face and colour for the bar's title while it is on top; unset (no font,
    // an invalid colour) the bar's own apply.
    std::optional<QFont> titleFont() const { return m_titleFont; }
    QColor titleColor() const { return m_titleColor; }
    void setTitleTextAttributes(const std::optional<QFont> &font, const QColor &color);
    // The screen's own bar colours while it is on top (its items and title in the tint, the bar
    // in the background); invalid colours leave the controller's own. A screen that leaves the
    // stack takes them with it.
    QColor barTintColor() const { return m_barTintColor; }
    QColor barBackgroundColor() const { return m_barBackgroundColor; }
    void setBarColors(const QColor &tintColor, const QColor &backgroundColor);

Q_SIGNALS:
    // The title or an item list changed: the bar that shows the item lays itself out again.
    void changed();

private:
    explicit OVNavigationItem(QWidget *viewController);
    static QList<QAction *> alive(const QList<QPointer<QAction>> &items);

    QString m_title;
    QList<QPointer<QAction>> m_leftItems;
    QList<QPointer<QAction>> m_rightItems;
    bool m_hidesBackButton = false;
    std::optional<QFont> m_titleFont;
    QColor m_titleColor;
    QColor m_barTintColor;
    QColor m_barBackgroundColor;
};
