#pragma once

class QWidget;

// Connects the synchronise panel and the environment variables screen to the app: the module
// manager (priority synchronisations name modules), the window's web-interface and home tabs,
// and the information screen's "environment variables" action. Called once by the scene.
// Main thread.
class OVSynchronizeShellHooks
{
public:
    static void install();
    static void presentEnvironmentVariables(QWidget *parent = nullptr);
};
