#pragma once

#include "transfer/devices/InterDevice.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QListWidget;
class QTimer;
struct OVNotification;

// The list of nearby devices to connect to: the peers the radio session found and the devices
// heard by TCP-mode broadcast, merged and ordered by name, refreshed every 2 s. A tap invites the
// radio peer or opens a TCP connection to the broadcasting device; while that is under way the
// tapped row spins, the others are dimmed and nothing can be tapped. The connecting state ends
// with a state report for the tapped peer (connected, refused, or the invitation's time-out) or,
// for TCP, with the connection made or failed. Main thread.
class OVDeviceConnectionTableViewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVDeviceConnectionTableViewController(QWidget *parent = nullptr);
    ~OVDeviceConnectionTableViewController() override;

    QList<QPair<QString, InterDevice>> sortedDevices() const;
    const QMap<QString, InterDevice> &udpDevices() const { return m_foundDevices.udpDevices(); }
    std::optional<QString> connectingPeerDisplayName() const { return m_connectingPeerDisplayName; }
    QListWidget *tableView() const { return m_tableView; }
    QLabel *messageLabel() const { return m_messageLabel; }

    // The refresh tick.
    void updateTable();
    void selectRow(int row);
    void customizeAppearance();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupTableView();
    void reloadData();
    void showMessage(const QString &text);
    void newUDPMessageNotification(const OVNotification &notification);
    void receivePeerChangeStateNotification(const OVNotification &notification);
    void endTCPConnecting();
    QColor titleColor() const;

    OVFoundDevices m_foundDevices;
    QMap<QString, InterDevice> m_allDevices;
    QTimer *m_timer = nullptr;
    QListWidget *m_tableView = nullptr;
    QPointer<QLabel> m_messageLabel;
    std::optional<QString> m_connectingPeerKey;
    std::optional<QString> m_connectingPeerDisplayName;
    bool m_connectingOverTCP = false;
};
