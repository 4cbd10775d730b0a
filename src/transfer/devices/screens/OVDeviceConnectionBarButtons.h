#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QToolButton;
class QWidget;
struct OVNotification;

// The device-to-device buttons of a module split screen's bar: "connect" opens the device
// connection sheet over the screen; while a radio peer or a TCP device is connected, the
// "connected" button shows instead and opens the connected-peer popover at itself. The split
// screen puts both buttons in its bar; they follow the connection reports. Main thread.
class OVDeviceConnectionBarButtons : public QObject
{
    Q_OBJECT
public:
    explicit OVDeviceConnectionBarButtons(QWidget *screen);
    ~OVDeviceConnectionBarButtons() override;

    QToolButton *connectButton() const { return m_connectButton; }
    QToolButton *disconnectButton() const { return m_disconnectButton; }
    bool isConnected() const;
    void refresh();

    QDialog *showDeviceConnection();
    QWidget *showConnectedPeerPopover();

private:
    QPointer<QWidget> m_screen;
    QToolButton *m_connectButton = nullptr;
    QToolButton *m_disconnectButton = nullptr;
};
