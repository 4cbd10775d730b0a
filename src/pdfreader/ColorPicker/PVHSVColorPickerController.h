#pragma once

#include "pdfreader/ColorPicker/PVColorSelectionViewController.h"

#include <QImage>
#include <QMarginsF>
#include <QPointer>
#include <QSlider>
#include <QWidget>

// Red, green and blue (alpha 1) of hue, saturation and value, each 0 to 1.
QColor PVHSVToRGB(double hue, double saturation, double value);

class PVBrightnessSlider;
class PVLoupeLayer;

// The hue wheel: the angle is the hue, the distance from the centre the saturation. Its pixels
// are computed one by one into an image of its own, once per size or mode, always at full
// brightness; the same image answers the colour under a point (times the brightness). Presses
// and drags (mouse or one finger) outside the circle land on its rim. Main thread only.
class PVColorPickerView : public QWidget
{
    Q_OBJECT
public:
    explicit PVColorPickerView(QWidget *parent = nullptr);

    double brightness() const { return m_brightness; }
    // Tells the listeners, finished.
    void setBrightness(double brightness);
    bool cropToCircle() const { return m_cropToCircle; }
    void setCropToCircle(bool crop);
    bool isOrthogonal() const { return m_orthogonal; }
    void setIsOrthogonal(bool orthogonal);
    QPointF selection() const { return m_selection; }
    QColor selectionColor();
    // Moves the selection to the colour's hue and saturation and takes its value as brightness,
    // telling nobody.
    void setSelectionColor(const QColor &color);
    void selectionToHue(double *hue, double *saturation, double *brightness);
    QColor colorAtPoint(const QPointF &point);
    QPointF validPointForTouch(const QPointF &point) const;
    void genBitmap();
    const QImage &bitmap() const { return m_bitmap; }
    PVBrightnessSlider *brightnessSlider() const { return m_brightnessSlider; }
    void setBrightnessSlider(PVBrightnessSlider *slider);
    QWidget *selectionView() const { return m_selectionView; }
    // The magnifier over the finger while a drag runs (on by default); made on the first press.
    bool isLoupeEnabled() const { return m_loupeEnabled; }
    void setLoupeEnabled(bool enabled) { m_loupeEnabled = enabled; }
    PVLoupeLayer *loupe() const { return m_loupe; }

Q_SIGNALS:
    void selectionChanged(bool finished);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void trackTo(const QPointF &point, bool finished);
    void updateSelectionLocation();
    void beginLoupe();
    void endLoupe();

    QImage m_bitmap;
    bool m_bitmapNeedsUpdate = true;
    bool m_cropToCircle = true;
    bool m_orthogonal = false;
    double m_brightness = 1;
    QPointF m_selection;
    QWidget *m_selectionView = nullptr;
    QPointer<PVBrightnessSlider> m_brightnessSlider;
    bool m_tracking = false;
    bool m_loupeEnabled = true;
    PVLoupeLayer *m_loupe = nullptr;
};

// The brightness slider under the wheel: its track runs from black to the wheel's hue and
// saturation at full value, drawn anew at every change of the selection.
class PVBrightnessSlider : public QSlider
{
    Q_OBJECT
public:
    explicit PVBrightnessSlider(QWidget *parent = nullptr);
    double brightness() const { return value() / 1000.0; }
    void setBrightness(double brightness);
    PVColorPickerView *colorPicker() const { return m_colorPicker; }
    void setColorPicker(PVColorPickerView *picker);
    void updateBackground();
    const QImage &backgroundImage() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<PVColorPickerView> m_colorPicker;
    QImage m_background;
};

// The last page of the colour picker: wheel, brightness slider and a patch of the colour. It asks
// its delegate for the colour in use once per appearance and reports every change: while a drag
// goes on not finished, at its end and for a brightness change finished. Main thread only.
class PVHSVColorPickerController : public QWidget
{
    Q_OBJECT
public:
    explicit PVHSVColorPickerController(QWidget *parent = nullptr);

    PVColorPickerView *colorPicker() const { return m_colorPicker; }
    PVBrightnessSlider *brightnessSlider() const { return m_brightnessSlider; }
    QWidget *colorPatch() const { return m_colorPatch; }
    QMarginsF margin() const { return m_margin; }
    void setMargin(const QMarginsF &margin);
    PVColorSelectionViewControllerDelegate *delegate() const;
    void setDelegate(PVColorSelectionViewControllerDelegate *delegate);
    const QVariant &context() const { return m_context; }
    void setContext(const QVariant &context) { m_context = context; }
    QColor selectionColor() { return m_colorPicker->selectionColor(); }
    void setSelectionColor(const QColor &color);
    void updateColorPatch();
    void layoutViews();
    // The pager must not hold back presses: the wheel tracks from the first one.
    bool shouldDelayContentTouches() const { return false; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void colorPickerDidChangeSelection(bool finished);

    PVColorPickerView *m_colorPicker;
    PVBrightnessSlider *m_brightnessSlider;
    QWidget *m_colorPatch;
    QMarginsF m_margin{10, 10, 10, 10};
    QPointer<QObject> m_delegateObject;
    PVColorSelectionViewControllerDelegate *m_delegate = nullptr;
    QVariant m_context;
    bool m_hasQueriedDelegate = false;
    bool m_suppressDelegate = false;
};
