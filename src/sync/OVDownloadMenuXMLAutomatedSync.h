#pragma once

#include "sync/OVAutomatedSync.h"

#include <memory>

class OVInternetReachability;
class OVMenuXMLUpdate;

// Fetches the menu XML between synchronisations, at the interval (minutes) of the preference
// timeIntervalForMenuXMLDownloadAutomatedSync, against a first-generation server only, and never
// while a synchronisation or another of its own downloads runs. The download runs on a thread
// of its own (it blocks until the answer is handled); the task's state changes on the GUI thread.
class OVDownloadMenuXMLAutomatedSync : public OVAutomatedSync
{
    Q_OBJECT
public:
    explicit OVDownloadMenuXMLAutomatedSync(const QString &synchronizerName, QObject *parent = nullptr);
    ~OVDownloadMenuXMLAutomatedSync() override;

    bool isRunning() const { return m_isRunning; }
    OVMenuXMLUpdate *menuXMLDownloader() const { return m_menuXMLDownloader.get(); }

    bool canPerformTask() override;
    void startTask() override;

Q_SIGNALS:
    void downloadEnded();

private:
    bool m_isRunning = false;
    std::shared_ptr<OVMenuXMLUpdate> m_menuXMLDownloader;
    std::unique_ptr<OVInternetReachability> m_internetReachability;
};
