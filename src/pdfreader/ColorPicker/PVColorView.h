#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>

// One colour swatch: a button painted in one of the border styles of the pickers (0 a single
// rounded swatch, 1 to 3 the top, middle and bottom shades of a column, 4 the swatches of a style
// sheet's colour row), with a check mark while selected and a dark shade while pressed. Clicked
// on release inside, as any button. Main thread only.
class PVColorView : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PVColorView(QWidget *parent = nullptr);
    static PVColorView *colorViewWithColor(const QColor &color, int borderStyle, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    int borderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected, bool animated = false);

    // The filled shape of a style in the rectangle (1 point inside it, corners of 6); empty for a
    // style without one.
    static QPainterPath newPathForBorderStyle(int style, const QRectF &rect);
    // The outline stroked over it.
    static QPainterPath outlinePathForBorderStyle(int style, const QRectF &rect);
    // Where the check mark sits: 22 × 22, its centre 15 points in from the bottom-right corner.
    QRectF checkmarkRect() const;

    QSize sizeHint() const override { return QSize(80, 30); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::white;
    int m_borderStyle = 0;
    bool m_selected = false;
};
