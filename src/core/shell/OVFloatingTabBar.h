#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

// The compact form of the sidebar shell: the tabs as one row of segments floating over the top
// of the screen, the chosen one filled, badges as bubbles at a segment's corner.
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
    void setColors(const QColor &background, const QColor &text, const QColor &selected, const QColor &border);
    // Where a tab's segment is drawn; empty for an id the bar does not show.
    QRect segmentRect(const QString &id) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void tabClicked(const QString &id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<QRect> segmentRects() const;
    int segmentWidth(const Item &item) const;

    QList<Item> m_items;
    QString m_selectedId;
    QString m_pressedId;
    QColor m_background;
    QColor m_text;
    QColor m_selected;
    QColor m_border;
};
