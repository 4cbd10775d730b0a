#pragma once

class QWidget;

// Connects the settings, system information and bug-report screens to the app: the shared
// synchronisation controller, the module manager and the app's URL handler (whose confirmation
// a configuration read from a QR code goes through, as a link would), and makes the shell's
// actions and the kit's help menus open those screens. Called once by the scene. Main thread.
class OVDiagnosticsShellHooks
{
public:
    static void install();
    // The screens, each in a form sheet over the parent (the root screen when none).
    static void presentSettings(QWidget *parent = nullptr);
    static void presentSystemInformation(QWidget *parent = nullptr);
    static void presentBugReport(QWidget *parent = nullptr);
};
