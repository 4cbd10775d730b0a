#pragma once

#include "transfer/devices/screens/OVDeviceConnectionTableViewController.h"
#include "ui/OVNavigationController.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

class OVActivityIndicator;
class QLabel;
class QPushButton;
struct OVNotification;

// The small sheet in which the user connects this device to another before a hand-over: the
// device list, the instruction "Select device:" and a button to the app's settings. As soon as a
// connection exists on either transport it reports "Connected" (with the device's name for TCP),
// calls connectionEstablish with true and closes itself one second later. Main thread.
class OVDeviceConnectionViewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVDeviceConnectionViewController(QWidget *parent = nullptr);
    ~OVDeviceConnectionViewController() override;

    void setConnectionEstablish(std::function<void(bool)> block) { m_connectionEstablish = std::move(block); }
    // In a new navigation controller as a 450 x 350 sheet over the presenting screen, with a close
    // button on the right of its bar.
    QDialog *showFrom(QWidget *presentingViewController);

    QLabel *reportLabel() const { return m_reportLabel; }
    OVActivityIndicator *activityIndicator() const { return m_activityIndicator; }
    QWidget *udpTableView() const { return m_udpTableView; }
    QLabel *commentLabel() const { return m_commentLabel; }
    QPushButton *wifiSettingsButton() const { return m_wifiSettingsButton; }
    OVDeviceConnectionTableViewController *udpTableViewController() const { return m_udpTableViewController; }
    OVNavigationController *navigationController() const { return m_navigationController; }

    void closeAction();
    void wifiSettingsButtonAction();
    void showConnectionEstablished(const QString &deviceName);
    // This device's request ended without a connection: the report says why.
    void showConnectionRequestEnded(const QString &report);
    void updateColorScheme();

private:
    void embedDeviceTable();
    void receivePeerChangeStateNotification(const OVNotification &notification);
    void didTCPConnectionNotification(const OVNotification &notification);
    void dismiss();

    QLabel *m_reportLabel = nullptr;
    OVActivityIndicator *m_activityIndicator = nullptr;
    QWidget *m_udpTableView = nullptr;
    QLabel *m_commentLabel = nullptr;
    QPushButton *m_wifiSettingsButton = nullptr;
    std::function<void(bool)> m_connectionEstablish;
    QPointer<OVDeviceConnectionTableViewController> m_udpTableViewController;
    QPointer<OVNavigationController> m_navigationController;
    QPointer<QDialog> m_sheet;
    bool m_dismissScheduled = false;
};
