#pragma once

#include <functional>

class QUrl;
class QWidget;

// The settings, system information and bug-report screens as the shell opens them, and a
// configuration link read from a QR code handed to the app's URL handler, whose confirmation it
// goes through as a link would. The app's root puts them into the diagnostics' seams and the
// kit's help menus. Main thread.
class OVDiagnosticsShellHooks
{
public:
    // The screens, each in a form sheet over the parent (the root screen when none).
    static void presentSettings(QWidget *parent = nullptr);
    static void presentSystemInformation(QWidget *parent = nullptr);
    static void presentBugReport(QWidget *parent = nullptr);
    // False when the handler did not take the link; applied learns whether the crew confirmed it.
    static bool openConfigurationURL(const QUrl &url, std::function<void(bool applied)> applied);
};
