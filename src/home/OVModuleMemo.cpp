/*
 * Builds the memo tab's title and counts the memo folder for its badge. A request is checked at
 * once but counted later on the main queue, so the badge has not changed yet when updateBadge()
 * returns. Each accepted request queues a count of its own.
 */
#include "home/OVModuleMemo.h"

#include "core/OVLocalized.h"
#include "home/OVHomeDocumentBadge.h"
#include "home/OVMemoDocumentFavoriteHandler.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVDispatch.h"
#include "preferences/OVPreferences.h"
#include "sync/OVServerStatusManager.h"

#include <QPointer>

OVModuleMemo::OVModuleMemo(QObject *parent)
    : OVHomeDocumentModule(std::make_shared<OVMemoDocumentFavoriteHandler>(), QStringLiteral("memos"), BadgeRunEdge::Start, parent)
{
}

QString OVModuleMemo::memoTitle() const
{
    return title().isEmpty() ? OVLocalizedString("Crew memo") : OVLocalizedString(title());
}

QString OVModuleMemo::tabTitle() const
{
    return memoTitle() + QStringLiteral("      ");
}

void OVModuleMemo::updateBadge()
{
    if (!isEnabled() || OVPreferences::sharedInstance()->memoFolderName().isEmpty())
        return;
    // Counted on a later pass of the main queue, after the change that asked has settled.
    QPointer<OVModuleMemo> self(this);
    OVDispatch::async([self] {
        if (self)
            self->countBadge();
    });
}

void OVModuleMemo::countBadge()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    const QString folder = OVPreferences::sharedInstance()->memoFolderName();
    // Tested again because the folder name may have been cleared between the request and this
    // pass.
    if (!context || folder.isEmpty())
        return;
    const qint64 expired = CoreDataHelper::countDocumentsConfirmByDateInMemoFolder(folder, context);
    // One overdue memo is enough to decide the badge, so the open ones are then passed as 0
    // without a query.
    const qint64 toConfirm = expired >= 1 ? 0 : CoreDataHelper::countDocumentToConfirmInMemoFolder(folder, context);
    const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
    // A missing status is passed on as no value, not as 0, which keeps "not known" apart from "no
    // new memos".
    OVHomeDocumentBadge::apply(this, OVHomeDocumentBadge::badgeValue(expired, toConfirm,
                                                                    status ? std::optional<qint64>(status->newContentCrewMemo()) : std::nullopt));
}
