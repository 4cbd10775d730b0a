/*
 * Puts the TCP transfer's prompts on screen by passing them to OVUIUtilities. Only the connection
 * request keeps state: a weak pointer to its alert, so that it can be withdrawn later, and a flag
 * shared by the ways of answering it.
 */
#include "transfer/devices/screens/OVDeviceTransferScreenPresenter.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVMainThread.h"
#include "ui/OVAlertController.h"
#include "ui/OVUIUtilities.h"

#include <memory>

void OVDeviceTransferScreenPresenter::showConnectionRequest(const QString &deviceName, std::function<void(bool)> answer)
{
    OV_ASSERT_MAIN_THREAD();
    // Answered once: a button, or the alert closed any other way (which refuses).
    auto answered = std::make_shared<bool>(false);
    auto reply = [answered, answer](bool accept) {
        // The flag is shared by the copies of this closure. After Accept, the later destruction of
        // the alert also calls reply(false), which stops here.
        if (*answered)
            return;
        *answered = true;
        if (answer)
            answer(accept);
    };
    const QString message = deviceName + QLatin1Char(' ') + OVLocalizedString("wants to establish a connection");
    OVAlertController *alert = OVUIUtilities::showAlertWithTitle(
        OVLocalizedString("Orvanta Dev"), message,
        {OVAlertAction::actionWithTitle(OVLocalizedString("Accept"), OVAlertAction::Style::Default, [reply] { reply(true); }),
         OVAlertAction::actionWithTitle(OVLocalizedString("Refuse"), OVAlertAction::Style::Cancel, [reply] { reply(false); })});
    // An alert that goes away without a button press still gives an answer, so the waiting side is
    // not left open.
    if (alert)
        QObject::connect(alert, &QObject::destroyed, [reply] { reply(false); });
    m_connectionRequest = alert;
}

void OVDeviceTransferScreenPresenter::withdrawConnectionRequest()
{
    OV_ASSERT_MAIN_THREAD();
    if (OVAlertController *alert = m_connectionRequest.data()) {
        // Deleting the alert fires the destroyed handler, so a withdrawn request that was still
        // open is answered with false, once the event loop carries out deleteLater.
        m_connectionRequest = nullptr;
        alert->hide();
        alert->deleteLater();
    }
}

void OVDeviceTransferScreenPresenter::showAlert(const QString &title, const QString &message)
{
    OV_ASSERT_MAIN_THREAD();
    OVUIUtilities::showAlertWithTitle(title, message, {OVAlertAction::actionWithTitle(OVLocalizedString("OK"),
                                                                                     OVAlertAction::Style::Cancel, {})});
}

void OVDeviceTransferScreenPresenter::showSnackbar(const QString &text, const QString &imageName)
{
    OV_ASSERT_MAIN_THREAD();
    OVUIUtilities::showSnackbarOnViewController(nullptr, text, OVUIUtilities::iconImageWithName(imageName));
}

void OVDeviceTransferScreenPresenter::setActivityIndicatorVisible(bool visible)
{
    if (visible)
        OVUIUtilities::startActivityIndicator();
    else
        OVUIUtilities::stopActivityIndicator();
}
