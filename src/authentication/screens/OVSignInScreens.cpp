#include "authentication/screens/OVSignInScreens.h"

#include "authentication/OVAuthenticationController.h"
#include "authentication/screens/OVBrowserAuthorizationFlowPresenter.h"
#include "authentication/screens/OVPasscodeGateViewController.h"
#include "preferences/OVPreferences.h"
#include "platform/foundation/OVMainThread.h"

#include <QPointer>
#include <memory>

namespace {

// Stands in for the passcode gate until the gate is first needed: the gate's screen is built then
// (over the window it was installed on), and every call goes on to it. A start without the
// passcode never builds it.
class SignInScreensGateOnDemand : public OVBiometricAuthenticationHelper
{
public:
    explicit SignInScreensGateOnDemand(QWidget *window) : m_window(window) {}
    ~SignInScreensGateOnDemand() override { delete m_gate.data(); }

    // Builds the gate if the window is still there; null once the window has gone.
    OVPasscodeGateViewController *gate()
    {
        OV_ASSERT_MAIN_THREAD();
        if (!m_gate && m_window)
            m_gate = new OVPasscodeGateViewController(m_window);
        return m_gate;
    }
    bool isBuilt() const { return m_gate; }

    void authenticateWithBiometrics(const QString &reason, const QString &fallbackTitle, const QString &cancelTitle,
                                    Completion completion) override
    {
        if (OVPasscodeGateViewController *built = gate())
            built->authenticateWithBiometrics(reason, fallbackTitle, cancelTitle, std::move(completion));
    }
    void authenticateWithPasscode(const QString &reason, const QString &cancelTitle, Completion completion) override
    {
        if (OVPasscodeGateViewController *built = gate())
            built->authenticateWithPasscode(reason, cancelTitle, std::move(completion));
    }
    bool isFaceRecognition() const override { return m_gate ? m_gate->isFaceRecognition() : false; }
    void openPasscodeSettings() override
    {
        if (OVPasscodeGateViewController *built = gate())
            built->openPasscodeSettings();
    }
    void showAlert(const QString &title, const QString &message, std::function<void()> action) override
    {
        if (OVPasscodeGateViewController *built = gate())
            built->showAlert(title, message, std::move(action));
    }
    void showGate() override
    {
        if (OVPasscodeGateViewController *built = gate())
            built->showGate();
    }
    void dismissGate() override
    {
        // Nothing to take away from a gate never built.
        if (m_gate)
            m_gate->dismissGate();
    }

private:
    QPointer<QWidget> m_window;
    QPointer<OVPasscodeGateViewController> m_gate;
};

std::unique_ptr<OVBrowserAuthorizationFlowPresenter> &signInScreensPresenter()
{
    static std::unique_ptr<OVBrowserAuthorizationFlowPresenter> presenter;
    return presenter;
}

std::unique_ptr<SignInScreensGateOnDemand> &signInScreensGate()
{
    static std::unique_ptr<SignInScreensGateOnDemand> gate;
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
        // The gate is a child of the window and goes with it. It is built now only when the
        // passcode is on (the first activation shows it); otherwise on its first use.
        signInScreensGate() = std::make_unique<SignInScreensGateOnDemand>(window);
        OVBiometricAuthenticationHelper::setCurrent(signInScreensGate().get());
        if (OVPreferences::sharedInstance()->isPasscodeEnabled())
            signInScreensGate()->gate();
    }
}

OVPasscodeGateViewController *OVSignInScreens::passcodeGate()
{
    OV_ASSERT_MAIN_THREAD();
    return signInScreensGate() ? signInScreensGate()->gate() : nullptr;
}

bool OVSignInScreens::isPasscodeGateBuilt()
{
    // gate() would build it; the question must not.
    return signInScreensGate() && signInScreensGate()->isBuilt();
}

void OVSignInScreens::uninstall()
{
    if (OVAuthenticationController::authorizationFlowPresenter() == signInScreensPresenter().get())
        OVAuthenticationController::setAuthorizationFlowPresenter(nullptr);
    signInScreensPresenter().reset();
    if (signInScreensGate()) {
        if (OVBiometricAuthenticationHelper::current() == signInScreensGate().get())
            OVBiometricAuthenticationHelper::setCurrent(nullptr);
        signInScreensGate().reset();
    }
}
