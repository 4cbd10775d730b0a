#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// The small dot in the title of screens that share data with other devices: green while peers
// are connected, grey otherwise, pulsing so that it reads as a live state (its opacity from 0.8 to
// 0.2 and back over 1.5 s each way, easing out, without end). Every circle follows one shared peer
// count that the owner of the peer connections sets (the shell wires the peer store to it).
//
// The pulse runs only while the dot is on show, and moves at a few frames a second: in a window
// that is composited through GL (one that holds a web view), every frame of the dot recomposites
// the whole window, and an app left on a screen with a connected device must stay idle.
// GUI thread only.
class OVConnectedCircleView : public QWidget
{
    Q_OBJECT
public:
    // The pulse's frames a second.
    static constexpr int pulseFramesPerSecond = 15;

    explicit OVConnectedCircleView(QWidget *parent = nullptr);
    ~OVConnectedCircleView() override;

    // The number of connected peers that every circle shows; live circles update at once.
    static void setConnectedPeersCount(int count);
    static int connectedPeersCount();

    bool isConnected() const { return m_connected; }
    void setConnected(bool connected);
    // Whether the pulse is moving, and the opacity it shows now.
    bool isPulsing() const { return m_frames.isActive(); }
    qreal pulseOpacity() const { return m_opacity; }
    // The pulse's opacity at that many milliseconds into it.
    static qreal pulseOpacityAt(qint64 elapsedMs);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void nextFrame();

    bool m_connected = false;
    qreal m_opacity = 0.8;
    QTimer m_frames;
    QElapsedTimer m_pulse;
};
