#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

// The download ring of a list row: a track and a ring that fills clockwise from the top with the
// progress (0 to 1), a short hint text in its centre. Set with or without animation (an animated
// set moves the ring over 0.2 s; progress() reports the value set). Main thread.
class OVDocumentListProgressView : public QWidget
{
    Q_OBJECT
public:
    explicit OVDocumentListProgressView(QWidget *parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress, bool animated);
    QString hintText() const { return m_hintText; }
    void setHintText(const QString &text);
    QFont hintTextFont() const { return m_hintTextFont; }
    void setHintTextFont(const QFont &font);
    void setColors(const QColor &ring, const QColor &track);

    QSize sizeHint() const override { return QSize(30, 30); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress = 0;
    double m_shown = 0;
    QString m_hintText;
    QFont m_hintTextFont;
    QColor m_ringColor = QColor(0x1E, 0x88, 0xE5);
    QColor m_trackColor = QColor(0, 0, 0, 40);
};
