#pragma once

#include <QColor>
#include <QDateTime>
#include <QEasingCurve>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

// A cross-fade for a widget about to change its look: the widget's present picture is laid over
// it (in its parent, at its frame) and fades out, so the new look shows through. The picture takes
// no input and goes when the fade ends. Callers add it right before they change the widget.
// Timed on OVClock. Main thread only.
class PVFadeTransition : public QWidget
{
    Q_OBJECT
public:
    // The reader's fade: 0.25 s, easing in and out.
    static constexpr qint64 kDefaultDurationMs = 250;

    // The picture of the widget as it is now, fading out over it; none for a widget without a
    // parent or size, or while animations are off.
    static PVFadeTransition *addToWidget(QWidget *widget, qint64 durationMs = kDefaultDurationMs,
                                         QEasingCurve::Type easing = QEasingCurve::InOutQuad);
    // A given picture fading out at the frame of the parent (a widget that has gone already).
    PVFadeTransition(const QPixmap &picture, const QRect &frame, QWidget *parent, qint64 durationMs = kDefaultDurationMs,
                     QEasingCurve::Type easing = QEasingCurve::InOutQuad);

    qint64 durationMs() const { return m_durationMs; }
    // 1 at the start, 0 at the end.
    double opacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();

    QPixmap m_picture;
    QDateTime m_start;
    qint64 m_durationMs;
    QEasingCurve m_easing;
    QTimer m_ticker;
};
