#pragma once

class QWidget;

// Puts the sign-in screens in place for the app's window: the single sign-on presenter (browser
// and loopback redirect), the passcode gate over the window as the device-owner check, and the
// app core's gate service. The shell calls it once its window exists; uninstall() takes all of
// it back (tests, a closing window). Main thread.
class OVSignInScreens
{
public:
    static void install(QWidget *window);
    static void uninstall();
};
