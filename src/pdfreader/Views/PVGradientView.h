#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class QPainter;

// A view filled with a linear gradient of its colours (top to bottom for direction 1, the
// default, left to right otherwise), or with its one colour; fewer than two colours make no
// gradient. The locations are the stops only when there are as many as colours, else the colours
// are spread evenly. The fill is clipped to the view rounded by cornerRadius; subclasses paint
// their own content over it (paintGradient from their paintEvent). Main thread.
class PVGradientView : public QWidget
{
    Q_OBJECT
public:
    explicit PVGradientView(QWidget *parent = nullptr);

    QList<QColor> colors() const { return m_colors; }
    void setColors(const QList<QColor> &colors);
    QList<double> locations() const { return m_locations; }
    void setLocations(const QList<double> &locations);
    int direction() const { return m_direction; }
    void setDirection(int direction);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    // The stops the fill uses (none without a gradient).
    QList<QPair<double, QColor>> gradientStops() const { return m_stops; }
    bool hasGradient() const { return !m_stops.isEmpty(); }

    // The gradient, or the one colour, into the rectangle.
    void paintGradient(QPainter &painter, const QRectF &rect) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // True when the fill changed.
    bool rebuildGradient();

    QList<QColor> m_colors;
    QList<double> m_locations;
    QList<QPair<double, QColor>> m_stops;
    int m_direction = 1;
    double m_cornerRadius = 0;
};
