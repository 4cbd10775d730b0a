/*
 * Reads and changes the stored server status for other modules. Readers copy what they need at
 * once; changes fetch the status, edit that copy and hand it back to the shared manager. Most
 * changes are dispatched, so their effect comes later, while the briefing reset is done before it
 * returns.
 */
#include "sync/OVLastServerStatus.h"

#include "platform/foundation/OVDispatch.h"
#include "preferences/OVPreferences.h"

namespace OVLastServerStatus {

std::optional<qint64> count(qint64 (OVServerStatus::*count)() const)
{
    return read([count](const OVServerStatus &status) { return (status.*count)(); });
}

void change(std::function<void(OVServerStatus &)> change)
{
    // The status is fetched inside the dispatched block, so the change applies to what is stored
    // when it runs and does not put back an older copy.
    OVDispatch::async([change = std::move(change)] {
        std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
        if (!status)
            return;
        change(*status);
        OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
    });
}

void reset(void (OVServerStatus::*setCount)(qint64))
{
    change([setCount](OVServerStatus &status) { (status.*setCount)(0); });
}

std::optional<OVSynchronizeDocuments::ServerStatusHooks::Counts> documentationCounts()
{
    return read([](const OVServerStatus &status) {
        OVSynchronizeDocuments::ServerStatusHooks::Counts counts;
        counts.uploadLogs = status.uploadLogs();
        // With 3 library items, 2 notices and 1 memo, newContent is 6 and newContentLibrary 3; the
        // library part is contained in the sum, not additional to it.
        counts.newContent = status.newContentLibrary() + status.newContentNotices() + status.newContentCrewMemo();
        counts.newContentLibrary = status.newContentLibrary();
        return counts;
    });
}

void resetDocumentationNewContent()
{
    change([](OVServerStatus &status) {
        status.setNewContentLibrary(0);
        status.setNewContentNotices(0);
        status.setNewContentCrewMemo(0);
    });
}

void resetNewsTickerNewContent()
{
    OVDispatch::async([] {
        // Asked when the block runs, so the preference's value at that moment decides.
        if (!OVPreferences::sharedInstance()->checkServerStatusEnabled())
            return;
        std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
        if (!status)
            return;
        status->setNewContentNewsTicker(0);
        OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
    });
}

// True means that the changed status has already been handed to the manager.
bool resetNewContentBriefingNow()
{
    std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
    if (!status)
        return false;
    status->setNewContentBriefing(0);
    OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
    return true;
}

std::optional<QList<OVStatusMessage>> statusMessages()
{
    return read([](const OVServerStatus &status) { return status.statusMessages(); });
}

}
