#pragma once

#include <QLabel>
#include <QWidget>

// A label that shows the shared UTC clock's time, for bars and toolbars. It follows the clock
// from construction until it is destroyed.
class OVUTCTimeView : public QWidget
{
    Q_OBJECT
public:
    explicit OVUTCTimeView(QWidget *parent = nullptr);
    explicit OVUTCTimeView(const QRect &frame, QWidget *parent = nullptr);

    QLabel *timeLabel() const { return m_timeLabel; }
    void updateTimeLabel();

private:
    void setupUTCTimer();

    QLabel *m_timeLabel = nullptr;
};
