/*
 * Takes over a finished download for a briefing or a briefing definition. The file's MD5 is
 * compared with the hash stored on the item; a match is recorded on the item, saved and then
 * unpacked, and the outcome is logged. The two types share the checks but have separate branches
 * for storing and unpacking. The return value tells whether the item was handled, with the reason
 * for a failed download, check or unpacking in the error.
 */
#include "briefings/sync/OVBriefingDownloadHandler.h"

#include "briefings/model/BriefingDefinitionOperations.h"
#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "network/OVLogger.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVClock.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QFile>

namespace {
OVError briefingDownloadHandlerError(const QString &title, const QString &text)
{
    return OVUtilities::errorWithTitle(title, text, -1);
}
} // namespace

// Gives the MD5 as lowercase hex, two digits per byte, so bytes 0x0A 0xFF become "0aff". An empty
// digest from the hashing gives an empty string, which the caller treats as a mismatch.
QString OVBriefingDownloadHandler::md5HexStringOfFile(const QString &path)
{
    const QByteArray digest = OVCrypto::md5OfFile(path);
    return digest.isEmpty() ? QString() : QString::fromLatin1(digest.toHex());
}

bool OVBriefingDownloadHandler::handleDownloadedItem(OVManagedObject *item, const OVDownloadResult &result, OVError *error)
{
    Briefing *briefing = dynamic_cast<Briefing *>(item);
    BriefingDefinition *definition = dynamic_cast<BriefingDefinition *>(item);
    // Past this point exactly one of the two pointers is set, which is why the else branches below
    // use definition without a test. Any other item is turned down with the error left untouched.
    if (!briefing && !definition)
        return false;
    // Read by key through the common base, so the same lines serve both types.
    const QString displayName = item->valueForKey(QStringLiteral("displayName")).toString();
    const QString serverPath = item->valueForKey(QStringLiteral("serverPath")).toString();
    if (result.error()) {
        OVError::fail(error, briefingDownloadHandlerError(
                                 OVLocalizedString("Could not download briefing"),
                                 QStringLiteral("Error occured while downloading briefing from server. \n Display name: %1 \n Server-Path: %2 \n %3")
                                     .arg(displayName, serverPath, result.error()->text())));
        return false;
    }
    const QString path = result.fileUrl() ? result.fileUrl()->toLocalFile() : QString();
    const QString digest = md5HexStringOfFile(path);
    const QString packageHash = item->valueForKey(QStringLiteral("packageHash")).toString();
    OVManagedObjectContext *context = item->managedObjectContext();
    // An item without a hash ends here as handled: nothing is compared, and neither the local URL
    // nor the update date is set.
    if (packageHash.isEmpty()) {
        CoreDataHelper::saveContext(context);
        return true;
    }
    // The comparison ignores case because the digest is lowercase while the stored hash may not
    // be: "9F3C" matches "9f3c". An empty digest is tested on its own, so a file that could not be
    // hashed is rejected too.
    if (digest.isEmpty() || packageHash.compare(digest, Qt::CaseInsensitive) != 0) {
        if (briefing) {
            OVLogger::sharedLogger()->logBriefingDownload(briefing, QStringLiteral("Error: mdm5 checksum error"),
                                                          result.startTime(), result.endTime());
            OVLog::error(QStringLiteral("Briefing MD5 checksum error, expected:%1, received:%2").arg(packageHash, digest));
        } else {
            OVLogger::sharedLogger()->logBriefingDefinitionDownload(definition, QStringLiteral("Error: mdm5 checksum error"),
                                                                    result.startTime(), result.endTime());
            OVLog::error(QStringLiteral("BriefingDefinition MD5 checksum error, expected:%1, received:%2").arg(packageHash, digest));
        }
        // The rejected file is deleted before the item has been given its path, so the item keeps
        // the local URL it had.
        if (!path.isEmpty())
            QFile::remove(path);
        OVError::fail(error, briefingDownloadHandlerError(
                                 OVLocalizedString("Error: md5 checksum error"),
                                 QStringLiteral("Briefing: MD5 checksumError. \n Display name: %1 \n Server-Path: %2").arg(displayName, serverPath)));
        return false;
    }

    const QDateTime now = OVClock::now();
    bool expanded = false;
    OVError expandError;
    if (briefing) {
        // Path and date are set and saved before unpacking, and a failed unpacking does not take
        // them back.
        briefing->setLocalURL_(path);
        BriefingOperations::recordStoredPackage(briefing);
        briefing->setUpdateDate_(now);
        CoreDataHelper::saveContext(context);
        // canBeOpened is asked only after a successful unpacking. If it then says no, expandError
        // may still be empty, and the branch below supplies a general text.
        expanded = BriefingPackage::expandArchiveWithError(briefing, &expandError) && briefing->canBeOpened();
        if (expanded) {
            OVLogger::sharedLogger()->logBriefingDownload(briefing, QStringLiteral("success"), result.startTime(), result.endTime());
            // Observers of the flight see it change once its current version can be opened.
            if (BriefingDescription *description = briefing->briefingDescription()) {
                // The flag is written back with its own value, so its content stays the same. A
                // briefing that is not the description's current one skips this.
                if (description->currentBriefing() == briefing)
                    description->setIsHidden(description->isHidden());
            }
        } else {
            // The error's description says what went wrong (its text names the briefing).
            const QString text = expandError.title().isEmpty()
                ? OVLocalizedString("Error: Corrupted briefing package or not compliant with ARINC-633")
                : expandError.title();
            OVLogger::sharedLogger()->logBriefingDownload(briefing, text, result.startTime(), result.endTime());
            OVLog::error(QStringLiteral("Briefing unpack failed (briefing: %1): %2")
                             .arg(displayName.isEmpty() ? QStringLiteral("(no name)") : displayName, text));
            // An error that already has a title reaches the caller as it is; one without is
            // replaced, so the caller gets the same text as the log.
            if (expandError.title().isEmpty())
                expandError = briefingDownloadHandlerError(OVLocalizedString("Error"), text);
        }
        briefing->setOrigin_(QStringLiteral("service"));
    } else {
        definition->setLocalURL_(path);
        // A definition keeps its date as seconds since the epoch with a fraction: 1700000000500 ms
        // becomes 1700000000.5. A briefing takes the QDateTime itself.
        definition->setUpdateDate_(double(now.toMSecsSinceEpoch()) / 1000.0);
        CoreDataHelper::saveContext(context);
        expanded = BriefingDefinitionOperations::expandArchiveWithError(definition, &expandError);
        OVLogger::sharedLogger()->logBriefingDefinitionDownload(
            definition, expanded ? QStringLiteral("success") : QStringLiteral("Error: Corrupted briefing definition package"),
            result.startTime(), result.endTime());
        // Whatever the unpacking reported is replaced by one fixed text for definitions.
        if (!expanded)
            expandError = briefingDownloadHandlerError(OVLocalizedString("Error"),
                                                       OVLocalizedString("Error: Corrupted briefing definition package"));
    }
    // This second save covers what was set after the first one, such as the briefing's origin, and
    // runs after a failed unpacking as well.
    CoreDataHelper::saveContext(context);
    if (!expanded)
        OVError::fail(error, expandError);
    return expanded;
}
