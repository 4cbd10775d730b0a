#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

class OVModule;
class OVSynchronizeModule;

// What the settings, information and bug-report screens need of the parts of the app above them
// (the synchronisation controller, the module manager, the app's URL handler). The window's
// scene installs them once; an operation nobody installed gives nothing, so the screens run in a
// test with only what the test gives them. Main thread.
class OVDiagnosticsServices
{
public:
    // The app's synchronisation controller (its state and the error of its last run).
    std::function<OVSynchronizeModule *()> synchronizationController;
    // The module of that name, enabled or not; none when there is no such module.
    std::function<OVModule *(const QString &name)> moduleByName;
    // Hands a configuration link to the app's URL handler. True when the handler takes it; then
    // `applied` hears once whether the user confirmed and the configuration was applied.
    std::function<bool(const QUrl &url, std::function<void(bool applied)> applied)> openConfigurationURL;
    // Opens the settings screen over the given screen (the information screen's "Settings").
    std::function<void(QWidget *parent)> presentSettings;
    // Opens the environment variables screen over the given screen; without it the information
    // screen shows the variables in a plain sheet of its own.
    std::function<void(QWidget *parent)> presentEnvironmentVariables;

    static OVDiagnosticsServices &shared();
    // Back to no operations (tests).
    static void reset();
};
