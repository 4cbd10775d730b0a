/*
 * Deletes what interrupted receipts of earlier runs left on disk. The sweep collects, on the main
 * thread, the package names the object store still refers to, then a worker compares the folders
 * with that set. In the briefings folder a zip goes by name and age, in the temporary folder a
 * file goes by age alone, and half-way unzip folders are searched for below the briefings folder.
 * Names are lower case on both sides of the comparison, and the load time of the library is the
 * age limit.
 */
#include "transfer/devices/OVBriefingReceiptLeftovers.h"

#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// The time the library was loaded, before the app wrote anything: what is older was left by an
// earlier run.
const QDateTime OVBriefingReceiptLeftovers_loaded = QDateTime::currentDateTimeUtc();

bool OVBriefingReceiptLeftovers_isUnzipStaging(const QString &name)
{
    // The zip library unzips into "/.<destination>.unzip-XXXXXX" beside the destination.
    return name.startsWith(QLatin1Char('.')) && name.contains(QLatin1String(".unzip-"));
}

// Recurses through ordinary folders only; a staging folder is removed whole or left, never
// entered. With depth 3 the search still finds briefings/a/b/c/.x.unzip-1, but does not look
// inside folders below c. Links are left out, so the search stays under the given folder.
int OVBriefingReceiptLeftovers_removeStaging(const QString &folder, const QDateTime &before, int depth)
{
    int removed = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (OVBriefingReceiptLeftovers_isUnzipStaging(entry.fileName())) {
            // A folder that could not be removed completely is not counted; a later sweep can try
            // it again.
            if (entry.lastModified() < before && QDir(entry.absoluteFilePath()).removeRecursively())
                ++removed;
        } else if (depth > 0) {
            removed += OVBriefingReceiptLeftovers_removeStaging(entry.absoluteFilePath(), before, depth - 1);
        }
    }
    return removed;
}

} // namespace

int OVBriefingReceiptLeftovers::remove(const QSet<QString> &known, const QDateTime &before)
{
    int removed = 0;
    // Packages in the briefings folder that no briefing holds.
    const QString briefings = OVPathUtilities::orvantaBriefingsFolderPath();
    // The deletion is the last condition, so a file that is too new or still known is never
    // touched, and only a successful removal counts.
    for (const QFileInfo &file : QDir(briefings).entryInfoList({QStringLiteral("*.zip")}, QDir::Files | QDir::NoSymLinks))
        if (file.lastModified() < before && !known.contains(file.fileName().toLower()) && QFile::remove(file.absoluteFilePath()))
            ++removed;
    // Fetched packages that never reached the import, and parts of them; folders there belong to
    // the expanded briefings.
    const QString fetched = OVPathUtilities::orvantaTmpBriefingsFolderPath();
    for (const QFileInfo &file : QDir(fetched).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
        if (file.lastModified() < before && QFile::remove(file.absoluteFilePath()))
            ++removed;
    // Unzip folders left half-way, beside the working folders.
    removed += OVBriefingReceiptLeftovers_removeStaging(briefings, before, 3);
    return removed;
}

namespace {

void OVBriefingReceiptLeftovers_addPackage(QSet<QString> &known, const QString &hash, const QString &url)
{
    if (!hash.isEmpty())
        known.insert(hash.toLower() + QStringLiteral(".zip"));
    const QString path = url.startsWith(QLatin1String("file:")) ? QUrl(url).toLocalFile() : url;
    if (!path.isEmpty())
        known.insert(QFileInfo(path).fileName().toLower());
}

} // namespace

QSet<QString> OVBriefingReceiptLeftovers::knownPackages(OVManagedObjectContext *context)
{
    QSet<QString> known;
    // An empty set means that no package is known, and remove() would then delete every old zip.
    // That is why sweep() stops on a missing context before it gets here.
    if (!context)
        return known;
    for (Briefing *briefing : CoreDataHelper::allBriefingsInManagedObjectContext(context))
        OVBriefingReceiptLeftovers_addPackage(known, briefing->packageHash(), briefing->localURL_());
    // Definitions are downloaded into the same folder and kept there.
    for (BriefingDefinition *definition : CoreDataHelper::allBriefingDefinitionsInManagedObjectContext(context))
        OVBriefingReceiptLeftovers_addPackage(known, definition->packageHash(), definition->localURL_());
    return known;
}

void OVBriefingReceiptLeftovers::sweep()
{
    OV_ASSERT_MAIN_THREAD();
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    const QSet<QString> known = knownPackages(context);
    const QDateTime before = OVBriefingReceiptLeftovers_loaded;
    // The worker gets copies of the names and the time, so it never touches the context or its
    // objects.
    OVDispatch::asyncGlobal([known, before] {
        const int removed = remove(known, before);
        if (removed > 0)
            OVLog::info(QStringLiteral("Removed %1 leftovers of interrupted briefing receipts").arg(removed));
    });
}
