#pragma once

#include <QWidget>

class QPropertyAnimation;

// The small dot in the title of screens that share data with other devices: green while peers
// are connected, grey otherwise, pulsing so that it reads as a live state. Every circle follows
// one shared peer count that the owner of the peer connections sets (the shell wires the peer
// store to it). GUI thread only.
class OVConnectedCircleView : public QWidget
{
    Q_OBJECT
public:
    explicit OVConnectedCircleView(QWidget *parent = nullptr);
    ~OVConnectedCircleView() override;

    // The number of connected peers that every circle shows; live circles update at once.
    static void setConnectedPeersCount(int count);
    static int connectedPeersCount();

    bool isConnected() const { return m_connected; }
    void setConnected(bool connected);
    QPropertyAnimation *pulseAnimation() const { return m_pulse; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_connected = false;
    QPropertyAnimation *m_pulse;
};
