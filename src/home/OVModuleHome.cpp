/*
 * Installs the news ticker's web files, shows the server's count of new items on the Home tab and
 * clears the stored news at logout. Set-up leaves the file work until after the first paint,
 * updates the badge at once and then follows changes of the server status. The badge comes from
 * the last known server status, whereas calculateBadgeNumber() counts in the local object store,
 * so the two numbers can differ.
 */
#include "home/OVModuleHome.h"

#include "core/OVBundle.h"
#include "core/OVConstants.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "module/OVServerStatusNames.h"
#include "ui/OVResourceHelper.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "news/OVNewsSynchronizer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "sync/OVServerStatusManager.h"

#include <QDir>
#include <QFile>

OVModuleHome::OVModuleHome(QObject *parent) : OVModule(parent)
{
    // The preference is read here once, so changing it later does not give an existing module
    // object a synchronizer through this path.
    if (OVPreferences::sharedInstance()->newsticker20Enabled())
        setSynchronizeModule(new OVNewsSynchronizer());
}

OVModuleHome::~OVModuleHome() = default;

// The names are compared with the top-level entries of the ticker folder, so each must be a bare
// file name with its extension and no path.
QStringList OVModuleHome::keptNewstickerFileNames()
{
    return {OVConstants::fileName(OVConstants::newsJsonFileName(), OVConstants::newsJsonFileExtension()),
            OVConstants::fileName(OVConstants::newsLocalJsonFileName(), OVConstants::newsLocalJsonFileExtension()),
            OVConstants::fileName(OVConstants::newsReadedLocalJsonFileName(), QStringLiteral("json"))};
}

void OVModuleHome::setupModuleWithAppUpdateState(OVAppUpdateState state)
{
    OVModule::setupModuleWithAppUpdateState(state);
    if (QObject *item = tabItem())
        item->setProperty("title", OVLocalizedString("Home"));
    // The news page is made once the first screen has painted, and its first load is queued from
    // there: the ticker's files are put in place in the same turn, ahead of that load.
    OVFirstPaintGate::runAfterFirstPaint(this, [this, state] { installNewstickerResourcesWithAppUpdateState(state); });
    updateBadge();
    // The flag keeps a repeated set-up from adding a second observer. If the module is disabled or
    // the status check is off, none is added, and a later set-up that finds both on can still do
    // so.
    if (isEnabled() && OVPreferences::sharedInstance()->checkServerStatusEnabled() && !m_observingStatus) {
        m_observingStatus = true;
        OVNotificationCenter::defaultCenter()->addObserver(this, OVServerStatusNames::serverStatusChangedNotification(),
                                                           [this](const OVNotification &) { updateBadge(); });
    }
}

void OVModuleHome::installNewstickerResourcesWithAppUpdateState(OVAppUpdateState state)
{
    const QString folder = OVPathUtilities::orvantaNewstickerFolderPath();
    QDir dir(folder);
    if (dir.exists()) {
        // Hidden entries are listed too, so they count as content in the test below and are
        // removed with the rest.
        const QStringList items = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (state == OVAppUpdateState::unchanged && !items.isEmpty())
            return;
        const QStringList kept = keptNewstickerFileNames();
        for (const QString &item : items) {
            if (kept.contains(item))
                continue;
            if (!OVUtilities::removeDircetory(dir.filePath(item)))
                break;
        }
    } else {
        QDir().mkpath(folder);
    }

    const QString config = OVBundle::pathForResource(QStringLiteral("newstickerConfig.json"));
    if (!config.isEmpty()) {
        const QString target = dir.filePath(QStringLiteral("newstickerConfig.json"));
        // QFile::copy() does not overwrite an existing file, so the old configuration has to go
        // first or the copy would fail.
        QFile::remove(target);
        if (!QFile::copy(config, target))
            OVLog::info(QStringLiteral("Could not copy newstickerConfig.json"));
    }

    const QString bundleFolder = OVBundle::pathForResource(QStringLiteral("Newsticker20"));
    if (!bundleFolder.isEmpty()) {
        const QStringList items = QDir(bundleFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &item : items) {
            if (!OVUtilities::copyFile(QDir(bundleFolder).filePath(item), dir.filePath(item), true))
                break;
        }
    }

    const QString scripts = dir.filePath(QStringLiteral("lib/orvanta"));
    // The clearing above may have removed this folder, and the bundle copy may have stopped before
    // reaching it. mkpath() creates any missing parents as well and succeeds when the path already
    // exists.
    QDir().mkpath(scripts);
    OVResourceHelper::copyOrvantaJSToFolder(scripts);
}

void OVModuleHome::updateBadge()
{
    if (!OVDispatch::isMainThread()) {
        // The status observer is not bound to the main queue, so a call may come from another
        // thread. It is repeated on the main queue through a guarded pointer, as the module may be
        // gone by then.
        QPointer<OVModuleHome> self = this;
        OVDispatch::async([self] {
            if (self)
                self->updateBadge();
        });
        return;
    }
    if (!isEnabled())
        return;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
    // Without a status the number is unknown, so the badge is taken away and no old count stays on
    // the tab.
    if (!status) {
        setBadgeValue(std::nullopt);
        return;
    }
    // Each count is raised to at least 0 before the sum, so a negative one cannot eat into the
    // other: -1 news items and 3 status messages give 3, not 2.
    qint64 count = std::max<qint64>(status->newContentNewsTicker(), 0);
    if (preferences->isOrvanta20())
        count += std::max<qint64>(status->newContentStatusMessages(), 0);
    if (count >= 1)
        setBadgeValue(QString::number(count));
    else
        setBadgeValue(std::nullopt);
}

qint64 OVModuleHome::calculateBadgeNumber()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    // No context gives 0, which a caller cannot tell from nothing missing.
    return context ? CoreDataHelper::countNewsMissing(context) : 0;
}

void OVModuleHome::userWillLogoutNotification(const OVNotification &)
{
    // The file is removed first because that needs no context; the early return below then skips
    // the store alone.
    QFile::remove(QDir(OVPathUtilities::orvantaNewstickerFolderPath())
                      .filePath(OVConstants::fileName(OVConstants::newsJsonFileName(), OVConstants::newsJsonFileExtension())));
    const QStringList entities = {QStringLiteral("OVNews"), QStringLiteral("Message")};
    OVPersistency *persistency = OVPersistency::sharedPersistency();
    OVManagedObjectContext *context = persistency->managedObjectContext();
    if (!context)
        return;
    // The objects of both entities are only marked for deletion in the loop. The single save after
    // it writes all the deletions together.
    for (const QString &entity : entities) {
        OVError error;
        const QList<OVManagedObject *> objects = context->executeFetchRequest(OVFetchRequest(entity), &error);
        for (OVManagedObject *object : objects)
            context->deleteObject(object);
    }
    persistency->saveContext();
}
