#include "sync/OVDownloadMenuXMLAutomatedSync.h"

#include "core/OVUtilities.h"
#include "diagnostics/metadata/OVMenuXMLUpdate.h"
#include "network/OVInternetReachability.h"
#include "network/OVLogger.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "preferences/OVPreferences.h"
#include "sync/OVSynchronizationManager.h"

#include <QPointer>
#include <thread>

OVDownloadMenuXMLAutomatedSync::OVDownloadMenuXMLAutomatedSync(const QString &synchronizerName, QObject *parent)
    : OVAutomatedSync(synchronizerName, parent), m_internetReachability(std::make_unique<OVInternetReachability>())
{
}

OVDownloadMenuXMLAutomatedSync::~OVDownloadMenuXMLAutomatedSync() = default;

bool OVDownloadMenuXMLAutomatedSync::canPerformTask()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const qint64 interval = preferences->timeIntervalForMenuXMLDownloadAutomatedSync();
    return OVAutomatedSync::canPerformTask() && !m_isRunning && interval >= 1
        && OVUtilities::shouldDownloadMenuXMLForLastDownloadDate(preferences->menuXMLDownloadTimeStamp(), interval)
        && !preferences->isOrvanta20();
}

void OVDownloadMenuXMLAutomatedSync::startTask()
{
    setLastStarted(OVClock::now());
    m_isRunning = true;
    m_menuXMLDownloader = std::make_shared<OVMenuXMLUpdate>();
    OVLogger *logger = OVLogger::sharedLogger();
    logger->start();
    logger->setNetworkStatusString(m_internetReachability->stringForReachability());
    QPointer<OVDownloadMenuXMLAutomatedSync> self = this;
    const std::shared_ptr<OVMenuXMLUpdate> downloader = m_menuXMLDownloader;
    std::thread([self, downloader] {
        downloader->updateMenuXMLSynchronously();
        const bool succeeded = !downloader->error().has_value();
        OVDispatch::async([self, succeeded] {
            if (succeeded)
                OVPreferences::sharedInstance()->setMenuXMLDownloadTimeStamp(OVClock::now());
            // A synchronisation that started meanwhile owns the usage log now.
            if (OVSynchronizationManager::shared()->canSynchronize())
                OVLogger::sharedLogger()->logEnd();
            if (!self)
                return;
            self->m_isRunning = false;
            Q_EMIT self->downloadEnded();
        });
    }).detach();
}
