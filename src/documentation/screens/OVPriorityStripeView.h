#pragma once

#include <QColor>
#include <QWidget>

// The stripe a tile or a document row carries along its leading edge in the colour of the
// document's priority. It paints its colour itself, so the style of the widgets around it (a
// style sheet up the tree) never paints over it; rounded on the outer side when a radius is
// given. Main thread only.
class OVPriorityStripeView : public QWidget
{
public:
    explicit OVPriorityStripeView(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    void setCornerRadius(qreal radius) { m_cornerRadius = radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    qreal m_cornerRadius = 0;
};
