#pragma once

#include <QColor>
#include <QWidget>

// A download ring: a faint full circle and, over it, the arc of the progress from the top,
// clockwise. Progress runs from 0 to 1 (values outside are clamped); main thread only.
class OVCircularProgressView : public QWidget
{
    Q_OBJECT
public:
    explicit OVCircularProgressView(QWidget *parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    void setTrackColor(const QColor &color);
    void setProgressColor(const QColor &color);
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress = 0;
    QColor m_trackColor = QColor(0, 0, 0, 40);
    QColor m_progressColor = QColor(0, 122, 255);
};
