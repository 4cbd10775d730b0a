/*
 * Turns a Briefing or BriefingDefinition into a download operation. addDownload builds it through
 * makeDownload and queues it, while makeDownload alone leaves the queueing to the caller. Both
 * lean on two virtual questions, the request and the destination, and an item lacking either one
 * gets no operation.
 */
#include "briefings/sync/OVBriefingDownloadManager.h"

#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "network/OVRequestBuilder.h"
#include "platform/foundation/OVSafePath.h"
#include "preferences/OVPreferences.h"

#include <QDir>

namespace {
// Reads by key, so one path serves both entity types. A null item reads as empty text, which lets
// callers test for emptiness alone.
QString briefingDownloadManagerString(OVManagedObject *item, const char *key)
{
    return item ? item->valueForKey(QString::fromLatin1(key)).toString() : QString();
}
} // namespace

std::shared_ptr<OVDownloadOperation> OVBriefingDownloadManager::addDownload(OVManagedObject *item,
                                                                            OVDownloadOperation::ProgressBlock progress,
                                                                            OVDownloadOperation::CompletionBlock completion)
{
    std::shared_ptr<OVDownloadOperation> operation = makeDownload(item, std::move(progress), std::move(completion));
    if (operation)
        appendOperation(operation);
    return operation;
}

std::shared_ptr<OVDownloadOperation> OVBriefingDownloadManager::makeDownload(OVManagedObject *item,
                                                                             OVDownloadOperation::ProgressBlock progress,
                                                                             OVDownloadOperation::CompletionBlock completion)
{
    // Both answers are settled first, so an item that cannot be downloaded leaves no folder or
    // operation behind.
    const std::optional<OVURLRequest> request = downloadRequest(item);
    const std::optional<QUrl> destination = destinationURL(item);
    if (!request || !destination)
        return nullptr;
    // The folder must be there before the file is written; mkpath also succeeds when it already
    // exists.
    QDir().mkpath(OVPathUtilities::orvantaBriefingsFolderPath());
    return makeDownloadOperation(*request, *destination, nullptr, std::move(progress), std::move(completion));
}

std::optional<OVURLRequest> OVBriefingDownloadManager::downloadRequest(OVManagedObject *item) const
{
    const QString serverPath = briefingDownloadManagerString(item, "serverPath");
    const QUrl server(OVPreferences::sharedInstance()->lastValidServerUrl());
    if (!item || serverPath.isEmpty() || server.isEmpty() || !server.isValid())
        return std::nullopt;
    const std::optional<QUrl> base = OVRequestBuilder::urlByAppendingPathSegments(server, QStringLiteral("OrvantaDownload/GetBriefing"));
    if (!base)
        return std::nullopt;
    // The server path is one segment, whatever it holds.
    QUrl address = *base;
    // With "a/b c" as the server path the address ends in "/a%2Fb%20c". StrictMode takes the text
    // as already encoded, so the percent signs are not encoded a second time.
    address.setPath(base->path(QUrl::FullyEncoded) + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(serverPath)),
                    QUrl::StrictMode);
    if (!address.isValid())
        return std::nullopt;
    OVURLRequest request = OVRequestBuilder().downloadRequestWithURL(address);
    // Only a Briefing carries a server status, so a definition's request goes out without
    // isArchived.
    if (item->entity() && dynamic_cast<Briefing *>(item)) {
        const bool archived = static_cast<Briefing *>(item)->serverStatus() == QLatin1String("Archived");
        request.setValue(archived ? QStringLiteral("true") : QStringLiteral("false"), QStringLiteral("isArchived"));
    }
    return request;
}

std::optional<QUrl> OVBriefingDownloadManager::destinationURL(OVManagedObject *item) const
{
    const QString hash = briefingDownloadManagerString(item, "packageHash");
    if (hash.isEmpty())
        return std::nullopt;
    const QString path = OVSafePath::childPath(OVPathUtilities::orvantaBriefingsFolderPath(), hash + QStringLiteral(".zip"));
    // No usable path means no destination, and makeDownload then gives up on the item.
    if (path.isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}
