#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

class PVColorPickerView;
class QVariantAnimation;

// The round magnifier over the finger while it drags across the hue wheel: a disc in the colour
// under the finger, a 5 by 5 grid of the colours around it (sampled every 15 points, drawn every
// 17), a black and white ring and a glossy highlight. It stands above the selection point (the
// point lies where the disc's lower edge meets the finger), grows in when a drag begins and
// shrinks away when it ends. A child of the picker, transparent to input. Main thread.
class PVLoupeLayer : public QWidget
{
    Q_OBJECT
public:
    // The loupe's size and where the selection point lies in it (as the anchor of a layer).
    static constexpr double kSize = 97;
    static constexpr double kAnchorY = 85.0 / 91.0;

    explicit PVLoupeLayer(QWidget *parent = nullptr);

    PVColorPickerView *colorPicker() const { return m_colorPicker; }
    void setColorPicker(PVColorPickerView *picker) { m_colorPicker = picker; }
    QPointF loupeCenter() const { return m_loupeCenter; }
    void setLoupeCenter(const QPointF &center) { m_loupeCenter = center; }

    // Shown over the picker, at its selection, growing 0.1 → 1.4 → 1.0 in 0.2 s.
    void appearInColorPicker(PVColorPickerView *picker);
    // Follows the picker's selection and redraws.
    void moveToSelection();
    // Shrinks to nothing in 0.1 s, then hides.
    void disappear();
    bool isAppearing() const;
    double scale() const { return m_scale; }
    // The colours of the grid now (row by row), as drawn.
    QList<QColor> gridColors() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawGrid(QPainter &painter) const;
    void drawGlint(QPainter &painter) const;
    void animateScale(const QList<QPair<double, double>> &keyValues, int milliseconds, bool hideAtEnd);

    QPointer<PVColorPickerView> m_colorPicker;
    QPointF m_loupeCenter;
    double m_scale = 1;
    QPointer<QVariantAnimation> m_animation;
};
