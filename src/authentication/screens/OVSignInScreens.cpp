#include "authentication/screens/OVSignInScreens.h"

#include "authentication/OVAuthenticationController.h"
#include "authentication/screens/OVBrowserAuthorizationFlowPresenter.h"
#include "authentication/screens/OVPasscodeGateViewController.h"
#include "core/OVAppCoreServices.h"
#include "platform/foundation/OVMainThread.h"

#include <QPointer>
#include <memory>

namespace {

std::unique_ptr<OVBrowserAuthorizationFlowPresenter> &signInScreensPresenter()
{
    static std::unique_ptr<OVBrowserAuthorizationFlowPresenter> presenter;
    return presenter;
}

QPointer<OVPasscodeGateViewController> &signInScreensGate()
{
    static QPointer<OVPasscodeGateViewController> gate;
    return gate;
}

}

void OVSignInScreens::install(QWidget *window)
{
    OV_ASSERT_MAIN_THREAD();
    uninstall();
    signInScreensPresenter() = std::make_unique<OVBrowserAuthorizationFlowPresenter>();
    OVAuthenticationController::setAuthorizationFlowPresenter(signInScreensPresenter().get());
    if (window) {
        // Owned by the window: it goes with it.
        auto *gate = new OVPasscodeGateViewController(window);
        signInScreensGate() = gate;
        OVBiometricAuthenticationHelper::setCurrent(gate);
    }
    OVAppCoreServices::current().authenticateWithBioMetrics = [] {
        OVAuthenticationController::sharedAuthenticationController()->authenticateWithBioMetrics();
    };
}

void OVSignInScreens::uninstall()
{
    if (OVAuthenticationController::authorizationFlowPresenter() == signInScreensPresenter().get())
        OVAuthenticationController::setAuthorizationFlowPresenter(nullptr);
    signInScreensPresenter().reset();
    if (OVPasscodeGateViewController *gate = signInScreensGate()) {
        if (OVBiometricAuthenticationHelper::current() == gate)
            OVBiometricAuthenticationHelper::setCurrent(nullptr);
        delete gate;
    }
    OVAppCoreServices::current().authenticateWithBioMetrics = nullptr;
}
