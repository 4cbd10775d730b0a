#pragma once

#include "OVPeerStoreChatErrors.h"
#include "OVPeerStoreChatRecords.h"
#include "OVPeerStoreChatTemporaryFile.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class OVPeerStoreHandle;
class OVPeerStoreChatDataManager;
class OVPeerStoreChatService;

enum class OVPeerStoreChatAttachmentKind { ThumbnailImage, LargeImage };

// The state behind one message bubble and behind the attachment preview: the message as the store
// has it now, its thumbnail and large image fetched with progress, the large image as a JPEG file
// in a temporary folder of its own (removed when replaced and when the model goes away).
// Main thread only.
class OVPeerStoreChatMessageBubbleViewModel : public QObject
{
    Q_OBJECT
public:
    OVPeerStoreChatMessageBubbleViewModel(const OVPeerStoreChatMessage &message, const QString &messagesId,
                                          OVPeerStoreChatDataManager *dataManager = nullptr, QObject *parent = nullptr);
    ~OVPeerStoreChatMessageBubbleViewModel() override;

    // The fetched thumbnail; null until then. After a failed fetch of either kind it stays null
    // and thumbnailFailed() is true: the bubble shows the warning symbol.
    const QImage &thumbnailImage() const { return m_thumbnailImage; }
    bool thumbnailFailed() const { return m_thumbnailFailed; }
    static QString warningSymbolName() { return QStringLiteral("square.and.arrow.up.trianglebadge.exclamationmark"); }
    double thumbnailProgress() const { return m_thumbnailProgress; }
    double fetchProgress() const { return m_fetchProgress; }
    const QString &filePath() const { return m_filePath; }
    const OVPeerStoreChatMessage &message() const { return m_message; }
    bool presentDeleteAlert() const { return m_presentDeleteAlert; }
    void setPresentDeleteAlert(bool present);
    const QString &messagesId() const { return m_messagesId; }
    const std::optional<OVPeerStoreChatTemporaryFile> &tmpStorage() const { return m_tmpStorage; }

    void fetchImage(OVPeerStoreChatAttachmentKind kind);

    // The file name a large image is written under: the peer's "filename" when it is one plain
    // path component, else "UnnamedLargeImage.jpg".
    static QString largeImageFileName(const QMap<QString, QString> &metadata);
    // downloaded / total, clamped to 0..1; 0 for no total.
    static double fraction(qint64 downloaded, qint64 total);

Q_SIGNALS:
    void thumbnailImageChanged();
    void progressChanged();
    void filePathChanged();
    void messageChanged();
    void presentDeleteAlertChanged();
    void fetchFailed(const OVPeerStoreChatError &error);

private:
    void completed(OVPeerStoreChatAttachmentKind kind, const QImage &image, const QMap<QString, QString> &metadata);
    void failed(const OVPeerStoreChatError &error);
    void replaceTmpStorage(std::optional<OVPeerStoreChatTemporaryFile> storage);

    QImage m_thumbnailImage;
    bool m_thumbnailFailed = false;
    double m_thumbnailProgress = 0;
    double m_fetchProgress = 0;
    QString m_filePath;
    OVPeerStoreChatMessage m_message;
    bool m_presentDeleteAlert = false;
    QString m_messagesId;
    std::optional<OVPeerStoreChatTemporaryFile> m_tmpStorage;

    QPointer<OVPeerStoreChatService> m_service;
    std::shared_ptr<OVPeerStoreHandle> m_messageHandle;
    QList<std::shared_ptr<OVPeerStoreHandle>> m_fetches;
};
