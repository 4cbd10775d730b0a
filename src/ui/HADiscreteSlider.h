/*
 * Holds three layers of slider state that must be kept apart when changing it. The properties are
 * what callers set; the tick positions, track rectangle and thumb position are derived from them
 * by layoutTrack; the layer members record what painting last produced. Touches write the value
 * and the thumb position directly and then announce a changed value through valueChanged. Values
 * pass the interface as float but are stored as int, so fractions given to the value or the
 * minimum are lost.
 */
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <optional>

// Shared by ticks, track and thumb, though a style can mean different things for each: ios draws
// no ticks, fixes the track's thickness at 2 and gives a 33 by 33 round thumb with a shadow.
enum class ComponentStyle { ios = 0, rectangular = 1, rounded = 2, invisible = 3, image = 4 };

// A slider whose value snaps to a fixed number of ticks: the value is the nearest tick's index
// times the increment plus the minimum. Track, ticks and thumb each have one of five looks.
// valueChanged is emitted whenever a touch changes the (integer) value.
class HADiscreteSlider : public QWidget
{
    Q_OBJECT
public:
    // The frame is in the parent's coordinates and is rounded to whole pixels.
    explicit HADiscreteSlider(const QRectF &frame = QRectF(0, 0, 300, 44), QWidget *parent = nullptr);

    ComponentStyle tickStyle() const { return m_tickStyle; }
    void setTickStyle(ComponentStyle style);
    QSizeF tickSize() const { return m_tickSize; }
    void setTickSize(const QSizeF &size);
    int tickCount() const { return m_tickCount; }
    void setTickCount(int count);
    QString tickImage() const { return m_tickImage; }
    // The name of a bundle resource; the .png or .svg ending may be left out.
    void setTickImage(const QString &name);
    ComponentStyle trackStyle() const { return m_trackStyle; }
    void setTrackStyle(ComponentStyle style);
    float trackThickness() const { return m_trackThickness; }
    void setTrackThickness(float thickness);
    QString trackImage() const { return m_trackImage; }
    void setTrackImage(const QString &name);
    ComponentStyle thumbStyle() const { return m_thumbStyle; }
    void setThumbStyle(ComponentStyle style);
    // Used by the rounded style; the others have a fixed size or take the image's.
    QSizeF thumbSize() const { return m_thumbSize; }
    void setThumbSize(const QSizeF &size);
    // The ios thumb has its own shadow and ignores this radius and the offset.
    float thumbShadowRadius() const { return m_thumbShadowRadius; }
    void setThumbShadowRadius(float radius);
    QString thumbImage() const { return m_thumbImage; }
    void setThumbImage(const QString &name);
    // Returned as it was set, although the ticks' values use its integer part.
    float incrementValue() const { return m_incrementValue; }
    void setIncrementValue(float increment);
    QColor thumbColor() const { return m_thumbColor; }
    void setThumbColor(const QColor &color);
    QSizeF thumbShadowOffset() const { return m_thumbShadowOffset; }
    void setThumbShadowOffset(const QSizeF &offset);
    // May differ from the number set: 2.7 reads back as 2.
    float minimumValue() const { return float(m_minimumValue); }
    void setMinimumValue(float value);
    float value() const { return float(m_value); }
    // Stores the integer part and lays out again; emits nothing.
    void setValue(float value);
    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    const QList<QPointF> &ticksAbscisses() const { return m_ticksAbscisses; }
    // In widget coordinates. During a drag it can lie between two ticks.
    float thumbAbscisse() const { return m_thumbAbscisse; }
    QRectF trackRectangle() const { return m_trackRectangle; }
    // The thumb as it was last drawn, and the coloured part of an ios track.
    QRectF thumbLayerFrame() const { return m_thumbLayerFrame; }
    // Updated by painting, so it lags behind a new value until the next paint; empty for the other
    // track styles.
    QRectF colorTrackLayerFrame() const { return m_colorTrackLayerFrame; }
    // The thumb's size including its shadow.
    QSizeF thumbSizeIncludingShadow() const;
    // Eleven ticks bound ten segments. The lower limit of 1 protects the divisions in layoutTrack
    // for counts of 1, 0 or less.
    int segmentCount() const { return qMax(1, m_tickCount - 1); }

    // Must run after a change to anything the geometry is derived from, before the next paint.
    void layoutTrack();
    int indexOfTickAt(float x) const;
    // Does not check the index; indexOfTickAt already keeps it between 0 and segmentCount().
    int valueForTickIndex(int index) const;

Q_SIGNALS:
    // Comes from touches; setValue and setMinimumValue change numbers without it. The new value is
    // already stored when it is emitted.
    void valueChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void moveThumbTo(float x, float animationDuration);
    void endTouchAt(float x);
    void updateThumbLayer();
    QSizeF imageSize(const QString &name) const;
    QPixmap namedImage(const QString &name) const;

    ComponentStyle m_tickStyle = ComponentStyle::rectangular;
    QSizeF m_tickSize = QSizeF(1, 4);
    // Together with increment 1 and minimum -5 this makes a scale from -5 to 5, with the initial
    // value 0 in the middle.
    int m_tickCount = 11;
    QString m_tickImage;
    ComponentStyle m_trackStyle = ComponentStyle::ios;
    float m_trackThickness = 2;
    QString m_trackImage;
    ComponentStyle m_thumbStyle = ComponentStyle::ios;
    QSizeF m_thumbSize = QSizeF(10, 10);
    float m_thumbShadowRadius = 0;
    QString m_thumbImage;
    float m_incrementValue = 1;
    QColor m_thumbColor = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
    QSizeF m_thumbShadowOffset = QSizeF(0, 0);
    // Kept as integers so that the test for a changed value is exact.
    int m_minimumValue = -5;
    int m_value = 0;
    QColor m_tintColor = QColor(0, 122, 255);
    QColor m_backgroundColor = Qt::transparent;

    QList<QPointF> m_ticksAbscisses;
    // Written by layoutTrack from the value and by moveThumbTo from the pointer; whichever ran
    // last decides where the thumb is drawn.
    float m_thumbAbscisse = 0;
    // Its height is the track's thickness, which paintEvent reads back from here.
    QRectF m_trackRectangle;
    QRectF m_colorTrackLayerFrame;
    QRectF m_thumbLayerFrame;
    // How the thumb was drawn last: kept while the value is below the minimum.
    QColor m_thumbLayerBackground;
    QColor m_thumbLayerBorderColor;
    qreal m_thumbLayerBorderWidth = 0;
    qreal m_thumbLayerCornerRadius = 0;
    bool m_thumbLayerAntialiasing = false;
    qreal m_thumbLayerShadowRadius = 0;
    QSizeF m_thumbLayerShadowOffset;
    qreal m_thumbLayerShadowOpacity = 0;
    float m_lastAnimationDuration = 0;
};
