#pragma once

class QWidget;

// Connects the sign-in screens to the app's window and to the floors above them: the gate and
// the single sign-on presenter over the window, the synchronisation controller's state and the
// sign-out data warning of the app core, and the run's two requests to the screen: the login
// screen after an authentication failure and the snackbar at the end of every run. Called once
// by the scene when its window exists.
// Main thread.
class OVSignInShellHooks
{
public:
    static void install(QWidget *window);
};
