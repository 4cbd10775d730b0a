#pragma once

#include "transfer/devices/OVDeviceTransferPresenter.h"

#include <QPointer>

class OVAlertController;

// Shows the TCP transfer mode on screen: the connection request as an alert of its own that
// opens over whatever is shown (nothing is dismissed for it) with the peer's name as plain text,
// alerts, snackbars on the root screen and the app-wide activity indicator. Installed by the app
// at start. Main thread.
class OVDeviceTransferScreenPresenter : public OVDeviceTransferPresenter
{
public:
    void showConnectionRequest(const QString &deviceName, std::function<void(bool accept)> answer) override;
    void withdrawConnectionRequest() override;
    void showAlert(const QString &title, const QString &message) override;
    void showSnackbar(const QString &text, const QString &imageName) override;
    void setActivityIndicatorVisible(bool visible) override;

private:
    QPointer<OVAlertController> m_connectionRequest;
};
