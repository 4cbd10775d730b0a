#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QTabBar>

class OVTabBarItem;

// The bottom bar of the classic shell: one tab per item, the icon above the title, the badge as
// a red bubble at the icon's corner, coloured from the theme's tab-bar colours.
class OVTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit OVTabBar(QWidget *parent = nullptr);

    OVTabBarItem *itemAt(int index) const;
    void setItemAt(int index, OVTabBarItem *item);
    // The badge text a tab shows; null for none.
    QString badgeTextAt(int index) const;
    // The font the titles are painted in: the bar's, set smaller where a tab is too narrow.
    QFont titleFont() const;

    void applyTheme();

    // A bar made while the font worker still fills the font database (OVFontConfigurationLoader)
    // gives its tabs a provisional size until it is told that text can be measured: measuring a
    // title would have the GUI thread wait for the worker, or read the font configuration a
    // second time. The scene tells it before the window is first shown; a bar shown before it was
    // told measures them then.
    bool measuresTitles() const { return m_measuresTitles; }
    void measureTitles();

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Whether the bar paints in the theme's colours alone: then it looks the same in an active
    // window and an inactive one.
    bool paintsInThemeColours() const;
    // The width of a title in the bar's font: the bar lays its tabs out again for every tab
    // added, and measuring a text means shaping it.
    int titleWidth(const QString &title) const;
    // What the titles are painted with, for the sizes, titles and icons of its key.
    struct TitlesLayout
    {
        struct Tab
        {
            QString title;
            QPixmap icon;
            QPixmap selectedIcon;
        };
        QString key;
        QFont font;
        QList<Tab> tabs;
    };
    QString titlesLayoutKey() const;
    const TitlesLayout &titlesLayout() const;

    mutable TitlesLayout m_titlesLayout;

    mutable QHash<QString, int> m_titleWidths;
    bool m_measuresTitles;
    QColor m_barColor;
    QColor m_itemColor;
    QColor m_selectedColor;
    QColor m_borderColor;
};
