#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

// The compact form of the sidebar shell: the tabs as one row of segments floating over the top
// of the screen, the chosen one filled, badges as bubbles at a segment's corner. Segments are
// 44 pixels high and never narrower than that, and their places do not depend on which tab is
// chosen: choosing a tab never moves another one from under the finger.
class OVFloatingTabBar : public QWidget
{
    Q_OBJECT
public:
    struct Item
    {
        QString id;
        QString title;
        QIcon icon;
        QString badge;
    };

    explicit OVFloatingTabBar(QWidget *parent = nullptr);

    QList<Item> items() const { return m_items; }
    void setItems(const QList<Item> &items);
    QString selectedId() const { return m_selectedId; }
    void setSelectedId(const QString &id);
    // The chosen segment is filled with `selected` and written in `selectedText`.
    void setColors(const QColor &background, const QColor &text, const QColor &selected, const QColor &border,
                   const QColor &selectedText = QColor(Qt::white));
    // The fill of a badge bubble; its number is white.
    static QColor badgeColor();
    // Where a tab's segment is drawn; empty for an id the bar does not show.
    QRect segmentRect(const QString &id) const;

    // Titles and icons where the room allows; where it does not, every tab shows its icon alone
    // (its title as tool tip).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool isCompact() const;

Q_SIGNALS:
    void tabClicked(const QString &id);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<QRect> segmentRects() const;
    int segmentWidth(const Item &item, bool compact) const;
    int totalWidth(bool compact) const;

    QList<Item> m_items;
    QString m_selectedId;
    QString m_pressedId;
    QColor m_background;
    QColor m_text;
    QColor m_selected;
    QColor m_border;
    QColor m_selectedText = QColor(Qt::white);
};
