/*
 * Follows one message in the store and fetches its images on request. The constructor subscribes
 * to the message, so a fetch uses the attachment tokens of the latest update. Fetch events lead to
 * progress values, then to completed() or failed(). A finished thumbnail stays in memory, while a
 * large image is written to a temporary directory and its path announced. Without a running store
 * the model just keeps the message it was given.
 */
#include "OVPeerStoreChatMessageBubbleViewModel.h"

#include "OVPeerStoreChatDataManager.h"
#include "OVPeerStoreChatService.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/peerstore/OVPeerStore.h"

#include <QImageWriter>
#include <cstdio>

namespace {

// Flushes after each line so that output shows at once even when stdout is buffered. Also called
// from a background queue.
void chatBubbleLog(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

}

OVPeerStoreChatMessageBubbleViewModel::OVPeerStoreChatMessageBubbleViewModel(const OVPeerStoreChatMessage &message,
                                                                             const QString &messagesId,
                                                                             OVPeerStoreChatDataManager *dataManager,
                                                                             QObject *parent)
    : QObject(parent)
    , m_message(message)
    , m_messagesId(messagesId)
{
    OVPeerStoreChatDataManager *manager = dataManager ? dataManager : OVPeerStoreChatDataManager::shared();
    // The data manager owns the service and may replace it. The QPointer then turns null, and
    // later calls to fetchImage return without fetching.
    m_service = manager->p2pStore();
    if (!m_service)
        return;
    // Each update replaces the whole message, image tokens included. The handle is kept for the
    // lifetime of the model.
    m_messageHandle = m_service->messagePublisher(m_message.id, m_messagesId, this, [this](OVPeerStoreChatMessage update) {
        m_message = std::move(update);
        Q_EMIT messageChanged();
    });
}

// Passing no storage deletes the current directory in the background, so the file at filePath()
// must not be used once the model is gone.
OVPeerStoreChatMessageBubbleViewModel::~OVPeerStoreChatMessageBubbleViewModel()
{
    m_fetches.clear();
    replaceTmpStorage(std::nullopt);
}

void OVPeerStoreChatMessageBubbleViewModel::replaceTmpStorage(std::optional<OVPeerStoreChatTemporaryFile> storage)
{
    if (m_tmpStorage && m_tmpStorage->deleteDirectory) {
        // The task holds its own copy of the delete function and nothing of the model, so it can
        // run after the model is destroyed, and the calling thread does not wait for the disk. A
        // failure is only logged.
        OVDispatch::asyncGlobal([remove = m_tmpStorage->deleteDirectory] {
            if (!remove(nullptr))
                chatBubbleLog(QStringLiteral("MessageBubbleVM.deinit: Error: ")
                              + OVPeerStoreChatAttachmentError::make(OVPeerStoreChatAttachmentError::Kind::TmpStorageCleanupFail)
                                    .localizedDescription());
        });
    }
    m_tmpStorage = std::move(storage);
}

void OVPeerStoreChatMessageBubbleViewModel::setPresentDeleteAlert(bool present)
{
    if (present == m_presentDeleteAlert)
        return;
    m_presentDeleteAlert = present;
    Q_EMIT presentDeleteAlertChanged();
}

QString OVPeerStoreChatMessageBubbleViewModel::largeImageFileName(const QMap<QString, QString> &metadata)
{
    const QString name = metadata.value(QStringLiteral("filename"));
    // The name comes from another device and becomes part of a local path, so separators, NUL, dot
    // names and hidden files are refused. The limit counts UTF-8 bytes, not characters: 150 times
    // "é" is 300 bytes and falls back. A missing key reads as empty and falls back too.
    const bool plain = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && !name.startsWith(QLatin1Char('.'))
        && name.toUtf8().size() <= 200;
    return plain ? name : QStringLiteral("UnnamedLargeImage.jpg");
}

// 50 of 200 gives 0.25 and 300 of 200 gives 1. The check on the total prevents a division by zero,
// and the conversion to double prevents an integer division that would give 0 until the end.
double OVPeerStoreChatMessageBubbleViewModel::fraction(qint64 downloaded, qint64 total)
{
    if (total <= 0)
        return 0;
    return qBound(0.0, double(downloaded) / double(total), 1.0);
}

// Returns silently when the message has no token for this kind or no store is at hand; no signal
// is sent then.
void OVPeerStoreChatMessageBubbleViewModel::fetchImage(OVPeerStoreChatAttachmentKind kind)
{
    const bool large = kind == OVPeerStoreChatAttachmentKind::LargeImage;
    const std::optional<QVariantMap> token = large ? m_message.largeImageToken : m_message.thumbnailImageToken;
    OVPeerStore *store = m_service ? m_service->peerStore() : nullptr;
    if (!token || !store)
        return;
    // The callback may come after the model is gone; the guarded pointer makes it return before
    // touching any member.
    QPointer<OVPeerStoreChatMessageBubbleViewModel> self(this);
    auto handle = store->fetchAttachment(*token, this, [self, kind, large](const OVPeerStoreAttachmentFetchEvent &event) {
        if (!self)
            return;
        switch (event.type) {
        // Thumbnail and large image have separate values but share progressChanged, so a listener
        // has to read both.
        case OVPeerStoreAttachmentFetchEvent::Type::Progress:
            (large ? self->m_fetchProgress : self->m_thumbnailProgress) = fraction(event.downloadedBytes, event.totalBytes);
            Q_EMIT self->progressChanged();
            break;
        case OVPeerStoreAttachmentFetchEvent::Type::Completed: {
            (large ? self->m_fetchProgress : self->m_thumbnailProgress) = 1.0;
            Q_EMIT self->progressChanged();
            const QImage image(event.attachment.path());
            // QImage reports an unreadable or undecodable file as a null image, which is treated
            // as a failed fetch although the transfer completed.
            if (image.isNull())
                self->failed(OVPeerStoreChatAttachmentError::make(OVPeerStoreChatAttachmentError::Kind::ImageDataFail));
            else
                self->completed(kind, image, event.attachment.metadata());
            break;
        }
        case OVPeerStoreAttachmentFetchEvent::Type::Deleted:
            self->failed(OVPeerStoreChatAttachmentError::make(OVPeerStoreChatAttachmentError::Kind::Deleted));
            break;
        }
    });
    if (handle)
        m_fetches.append(handle);
}

// Also discards a thumbnail fetched earlier, even if it was the large image that failed. Only a
// later successful thumbnail fetch resets the flag. Both members are set before the signals, so
// slots see a consistent state.
void OVPeerStoreChatMessageBubbleViewModel::failed(const OVPeerStoreChatError &error)
{
    chatBubbleLog(QStringLiteral("MessageBubbleVM.ImageAttachmentFetcher.failure: ") + error.localizedDescription());
    m_thumbnailImage = QImage();
    m_thumbnailFailed = true;
    Q_EMIT thumbnailImageChanged();
    Q_EMIT fetchFailed(error);
}

void OVPeerStoreChatMessageBubbleViewModel::completed(OVPeerStoreChatAttachmentKind kind, const QImage &image,
                                                      const QMap<QString, QString> &metadata)
{
    if (kind == OVPeerStoreChatAttachmentKind::ThumbnailImage) {
        m_thumbnailImage = image;
        m_thumbnailFailed = false;
        Q_EMIT thumbnailImageChanged();
        return;
    }
    auto storage = OVPeerStoreChatTemporaryFile::makeDirectory();
    if (!storage) {
        chatBubbleLog(QStringLiteral("ImageAttachmentFetcher.onComplete.success ERROR creating tmpStorage"));
        return;
    }
    // The name has to be set before filePath is read, and the path copied before the storage is
    // moved away.
    storage->setFileName(largeImageFileName(metadata));
    const QString path = storage->filePath;
    // The model takes over the directory before the write, so even after a failed write it is
    // removed on the next replacement or in the destructor.
    replaceTmpStorage(std::move(storage));
    // The format is given explicitly, so a file named "photo.png" still holds JPEG data.
    QImageWriter writer(path, "jpg");
    writer.setQuality(100);
    if (!writer.write(image)) {
        chatBubbleLog(QStringLiteral("ImageAttachmentFetcher.onComplete: Error writing JPG attachment data to file at path: ")
                      + path + QStringLiteral(" --> Return"));
        return;
    }
    // Published only after the write succeeded, so whoever reacts to filePathChanged finds a
    // finished file.
    m_filePath = path;
    Q_EMIT filePathChanged();
}
