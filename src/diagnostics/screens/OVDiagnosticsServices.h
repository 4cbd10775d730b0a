#pragma once

#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <functional>

class QObject;
class QWidget;

class OVModule;
class OVSynchronizeModule;

// What the settings, information and bug-report screens need of the parts of the app above them
// (the synchronisation controller, the module manager, the app's URL handler, the full-text index,
// the peer-to-peer store). The window's
// scene installs them once; an operation nobody installed gives nothing, so the screens run in a
// test with only what the test gives them. Main thread.
class OVDiagnosticsServices
{
public:
    // The app's synchronisation controller (its state and the error of its last run).
    std::function<OVSynchronizeModule *()> synchronizationController;
    // The module of that name, enabled or not; none when there is no such module.
    std::function<OVModule *(const QString &name)> moduleByName;
    // Hands a configuration link to the app's URL handler. True when the handler takes it (then
    // `applied` hears once whether the user confirmed and the configuration was applied) or has
    // shown why it refuses it (then `applied` hears nothing).
    std::function<bool(const QUrl &url, std::function<void(bool applied)> applied)> openConfigurationURL;
    // Opens the settings screen over the given screen (the information screen's "Settings").
    std::function<void(QWidget *parent)> presentSettings;
    // Opens the environment variables screen over the given screen; without it the information
    // screen shows the variables in a plain sheet of its own.
    std::function<void(QWidget *parent)> presentEnvironmentVariables;
    // The full-text index: the size of its file and the number of its entries.
    std::function<quint64()> indexFileSize;
    std::function<quint64()> indexEntriesCount;
    // Starts indexing every module; empties the index.
    std::function<void()> startIndexing;
    std::function<void()> resetIndex;
    // Calls `stateChanged` and `progressChanged` on the main thread as the index's state (the
    // indexer states) and progress (0 to 1) change, for as long as `context` lives.
    std::function<void(QObject *context, std::function<void(int state)> stateChanged,
                       std::function<void(double progress)> progressChanged)> observeIndex;
    // Stops the peer-to-peer store's synchronisation and starts the store again.
    std::function<void()> restartPeerStore;

    static OVDiagnosticsServices &shared();
    // Back to no operations (tests).
    static void reset();
};
