/*
 * Lets code on any thread show something to the user through whichever presenter is installed.
 * Each static helper packs its arguments into a closure, and one shared function queues it with
 * OVDispatch::async. Only when that closure runs is the installed presenter looked up; if there is
 * none, the helper's fallback runs instead, if it has one. The helpers return before anything is
 * shown.
 */
#include "transfer/devices/OVDeviceTransferPresenter.h"

#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"

#include <atomic>

namespace {
// Atomic because setCurrent() writes it while current() may be read on another thread. It does not
// keep the presenter alive, so whoever installed it must clear it before destroying it.
std::atomic<OVDeviceTransferPresenter *> OVDeviceTransferPresenterCurrent{nullptr};

void OVDeviceTransferPresenterOnMain(std::function<void(OVDeviceTransferPresenter *)> show, std::function<void()> fallback)
{
    // The pointer is loaded inside the queued block, not before it: a presenter removed after the
    // call but before the block runs is not used, and the fallback runs.
    OVDispatch::async([show = std::move(show), fallback = std::move(fallback)] {
        if (OVDeviceTransferPresenter *presenter = OVDeviceTransferPresenterCurrent.load())
            show(presenter);
        else if (fallback)
            fallback();
    });
}
}

OVDeviceTransferPresenter *OVDeviceTransferPresenter::current()
{
    return OVDeviceTransferPresenterCurrent.load();
}

void OVDeviceTransferPresenter::setCurrent(OVDeviceTransferPresenter *presenter)
{
    OVDeviceTransferPresenterCurrent.store(presenter);
}

void OVDeviceTransferPresenter::presentConnectionRequest(const QString &deviceName, std::function<void(bool)> answer)
{
    OVDeviceTransferPresenterOnMain(
        [deviceName, answer](OVDeviceTransferPresenter *p) { p->showConnectionRequest(deviceName, answer); },
        [deviceName, answer] {
            OVLog::info(QStringLiteral("Connection request of \"%1\" refused, nobody to ask").arg(deviceName));
            // Answering false here matters, since the asker would otherwise wait for a reply that
            // no user can give.
            if (answer)
                answer(false);
        });
}

void OVDeviceTransferPresenter::presentWithdrawnConnectionRequest()
{
    // The empty fallback makes this do nothing without a presenter, as there is no request on
    // screen to take back.
    OVDeviceTransferPresenterOnMain([](OVDeviceTransferPresenter *p) { p->withdrawConnectionRequest(); }, {});
}

void OVDeviceTransferPresenter::presentAlert(const QString &title, const QString &message)
{
    OVDeviceTransferPresenterOnMain([title, message](OVDeviceTransferPresenter *p) { p->showAlert(title, message); },
                                    [title, message] { OVLog::info(QStringLiteral("Alert: %1 - %2").arg(title, message)); });
}

void OVDeviceTransferPresenter::presentSnackbar(const QString &text, const QString &imageName)
{
    OVDeviceTransferPresenterOnMain([text, imageName](OVDeviceTransferPresenter *p) { p->showSnackbar(text, imageName); },
                                    [text] { OVLog::info(QStringLiteral("Snackbar: ") + text); });
}

void OVDeviceTransferPresenter::startActivityIndicator()
{
    OVDeviceTransferPresenterOnMain([](OVDeviceTransferPresenter *p) { p->setActivityIndicatorVisible(true); }, {});
}

void OVDeviceTransferPresenter::stopActivityIndicator()
{
    OVDeviceTransferPresenterOnMain([](OVDeviceTransferPresenter *p) { p->setActivityIndicatorVisible(false); }, {});
}

OV_SEAM(OVDeviceTransferPresenter::current, OVDeviceTransferPresenter::current(), OVDeviceTransferPresenter::setCurrent(nullptr));
