#pragma once

#include <QWidget>

class QPropertyAnimation;

// The small dot in the title of screens that share data with other devices: green while peers
// are connected, grey otherwise, pulsing so that it reads as a live state.
class OVConnectedCircleView : public QWidget
{
    Q_OBJECT
public:
    explicit OVConnectedCircleView(QWidget *parent = nullptr);

    bool isConnected() const { return m_connected; }
    void setConnected(bool connected);
    QPropertyAnimation *pulseAnimation() const { return m_pulse; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_connected = false;
    QPropertyAnimation *m_pulse;
};
