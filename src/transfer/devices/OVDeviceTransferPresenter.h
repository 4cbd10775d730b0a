#pragma once

#include <QString>
#include <functional>

// How the TCP transfer mode shows things to the user without touching a screen: the screen
// layer installs a presenter at start (transfer/devices/screens), tests and the peer program
// install their own. The static helpers may be called from any thread; they run the presenter on
// the main queue. Without a presenter everything goes to the log and a connection request is
// refused, so nobody connects unattended.
class OVDeviceTransferPresenter
{
public:
    virtual ~OVDeviceTransferPresenter() = default;

    // Asks whether the named device may connect; answer(true) accepts. Opens over whatever is
    // shown and dismisses nothing; the name is shown as plain text.
    virtual void showConnectionRequest(const QString &deviceName, std::function<void(bool accept)> answer) = 0;
    // The connection that asked is gone: its request, if still shown, goes too (unanswered).
    virtual void withdrawConnectionRequest() {}
    virtual void showAlert(const QString &title, const QString &message) = 0;
    virtual void showSnackbar(const QString &text, const QString &imageName) = 0;
    virtual void setActivityIndicatorVisible(bool visible) = 0;

    static OVDeviceTransferPresenter *current();
    // Not owned; null removes it. Main thread.
    static void setCurrent(OVDeviceTransferPresenter *presenter);

    static void presentConnectionRequest(const QString &deviceName, std::function<void(bool accept)> answer);
    static void presentWithdrawnConnectionRequest();
    static void presentAlert(const QString &title, const QString &message);
    static void presentSnackbar(const QString &text, const QString &imageName);
    static void startActivityIndicator();
    static void stopActivityIndicator();
};
