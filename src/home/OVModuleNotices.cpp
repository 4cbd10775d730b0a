/*
 * Works out the notices tab's badge from two counts in the object store and the last known server
 * status. Unlike the memo badge, it is counted directly inside updateBadge(), unless the call has
 * been queued for the main thread.
 */
#include "home/OVModuleNotices.h"

#include "core/OVLocalized.h"
#include "home/OVHomeDocumentBadge.h"
#include "home/OVNoticesDocumentFavoriteHandler.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "sync/OVServerStatusManager.h"

OVModuleNotices::OVModuleNotices(QObject *parent)
    : OVHomeDocumentModule(std::make_shared<OVNoticesDocumentFavoriteHandler>(), QStringLiteral("notices"), BadgeRunEdge::End, parent)
{
}

QString OVModuleNotices::tabTitle() const
{
    return OVLocalizedString("Notices");
}

void OVModuleNotices::updateBadge()
{
    if (queueBadgeUpdateOnMainThread() || !isEnabled())
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    const qint64 expired = CoreDataHelper::countDocumentsConfirmByDateForNoticesDocuments(true, context);
    // With 2 notices overdue, the second query is skipped and 0 is passed. With none overdue, the
    // open confirmations are counted and passed instead.
    const qint64 toConfirm = expired >= 1 ? 0 : CoreDataHelper::countNoticesToConfirmInContext(context);
    const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
    // The server's number goes in only when a status exists; without one the badge rests on the
    // two local counts.
    OVHomeDocumentBadge::apply(this, OVHomeDocumentBadge::badgeValue(expired, toConfirm,
                                                                    status ? std::optional<qint64>(status->newContentNotices()) : std::nullopt));
}
