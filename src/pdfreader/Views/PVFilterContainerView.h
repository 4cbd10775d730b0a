#pragma once

#include <QWidget>

// The header band of the thumbnail grid that holds its filter switch. The switch may reach below
// the band (a deep top margin puts it there): a press on the switch is the switch's wherever it
// lies, a press in the band beside it stays with the header, and a press in the overhang beside
// the switch goes on to the grid under it.
class PVFilterContainerView : public QWidget
{
    Q_OBJECT
public:
    explicit PVFilterContainerView(QWidget *parent = nullptr);

    // The band's height; the view itself grows to hold a switch that reaches below it.
    int bandHeight() const { return m_bandHeight; }
    void setBandHeight(int height);
    // Places the first subview (the switch) in the view's coordinates and fits the view around it.
    void placeContent(const QRect &frame);
    // Whether a press at the point (this view's coordinates) belongs to the header: inside the
    // frame of its first subview, or else inside the band.
    bool pointInside(const QPoint &point) const;

protected:
    bool event(QEvent *event) override;

private:
    QWidget *firstSubview() const;
    int m_bandHeight = 0;
};
