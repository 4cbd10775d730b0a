#pragma once

class OVPasscodeGateViewController;
class QWidget;

// Puts the sign-in screens in place for the app's window: the single sign-on presenter (browser
// and loopback redirect) and the passcode gate over the window as the device-owner check. The
// app's root calls it once the window exists (OVAppRoot::fillWindowSeams); uninstall() takes
// both back (tests, a closing window). The gate's screen is built at install only when the passcode
// is on, otherwise when it is first needed. Main thread.
class OVSignInScreens
{
public:
    static void install(QWidget *window);
    static void uninstall();
    // The gate over the installed window, built now if it was not yet; null without a window.
    static OVPasscodeGateViewController *passcodeGate();
    static bool isPasscodeGateBuilt();
};
