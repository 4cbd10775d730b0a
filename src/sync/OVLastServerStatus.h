#pragma once

#include "documentation/sync/OVSynchronizeDocuments.h"
#include "news/OVStatusMessage.h"
#include "sync/OVServerStatus.h"
#include "sync/OVServerStatusManager.h"

#include <QList>
#include <functional>
#include <optional>
#include <utility>

// What the modules below the synchronisation read of the stored server status and reset in it,
// each a count of new content that their tabs' badges show: read at once on the calling thread,
// changed on the GUI thread where the status manager lives (the callers run on any thread).
// Nothing is read or changed without a stored status.
namespace OVLastServerStatus {

// What the reader gives of the stored status; none without one.
template <typename Reader>
auto read(Reader reader) -> std::optional<decltype(reader(std::declval<const OVServerStatus &>()))>
{
    const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
    if (!status)
        return std::nullopt;
    return reader(*status);
}
// One count of the stored status.
std::optional<qint64> count(qint64 (OVServerStatus::*count)() const);
// The stored status changed by one step and stored again, on the GUI thread.
void change(std::function<void(OVServerStatus &)> change);
// One count set to 0, on the GUI thread.
void reset(void (OVServerStatus::*setCount)(qint64));

// The documentation's counts: the usage logs to send, and the new content of the library, the
// notices and the memo, with the library's own part.
std::optional<OVSynchronizeDocuments::ServerStatusHooks::Counts> documentationCounts();
// The library's, notices' and memo's new content set to 0.
void resetDocumentationNewContent();
// The news ticker's new content set to 0, while the server status is checked at all.
void resetNewsTickerNewContent();
// The new briefings' count set to 0 at once, on the calling thread; false without a stored status.
bool resetNewContentBriefingNow();
// The status messages of the stored status.
std::optional<QList<OVStatusMessage>> statusMessages();

}
