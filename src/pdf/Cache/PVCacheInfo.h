#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// One cached image of one page of one document at one size, with the render fingerprint it was
// made with. The key is (UID, page, size); fingerprint, access time, disk size and image do not
// take part in equality. Image and access time may be read and set from any thread.
class PVCacheInfo
{
public:
    PVCacheInfo(const QString &uid, quint64 page, const QSizeF &size, const QString &renderFingerprintString);

    const QString &UID() const { return m_uid; }
    quint64 page() const { return m_page; }
    const QSizeF &size() const { return m_size; }

    QString renderFingerprintString() const;
    void setRenderFingerprintString(const QString &fingerprint);
    std::optional<QDateTime> lastAccessTime() const;
    void setLastAccessTime(const std::optional<QDateTime> &time);
    quint64 diskSize() const;
    void setDiskSize(quint64 size);
    QImage image() const;
    void setImage(const QImage &image);
    bool hasImage() const;

    // Whether an image of the given size can be cut from this one by scaling down.
    bool canBeScaledDownToSize(const QSizeF &size) const;

    bool isEqual(const PVCacheInfo *other) const;
    quint64 hash() const;

    QString description() const;
    QString debugDescription() const;

    // The keyed archive of the record; the image is never archived.
    QVariantMap archive() const;
    // A record from an archive, or null when a key is missing or has the wrong kind.
    static std::shared_ptr<PVCacheInfo> fromArchive(const QVariantMap &archive);

private:
    const QString m_uid;
    const quint64 m_page;
    const QSizeF m_size;
    mutable std::mutex m_mutex;
    QString m_renderFingerprintString;
    std::optional<QDateTime> m_lastAccessTime;
    quint64 m_diskSize = 0;
    QImage m_image;
};

using PVCacheInfoRef = std::shared_ptr<PVCacheInfo>;

// Chooses one record among the size-sorted records of one page (smallest first), or null.
using PVCacheInfoSelector = std::function<PVCacheInfoRef(const QList<PVCacheInfoRef> &)>;
// Chooses the records of one page to act on.
using PVCacheInfoArraySelector = std::function<QList<PVCacheInfoRef>(const QList<PVCacheInfoRef> &)>;

// The size-match modes, bits 12 to 14 of the cache options.
enum PVCacheSizeMode : quint32 {
    PVCacheSizeApproximate = 0x0000,
    PVCacheSizeExact = 0x1000,
    PVCacheSizeAtLeast = 0x2000,
    PVCacheSizeAtLeastResize = 0x3000,
    PVCacheSizeAtLeastResizeAsync = 0x4000,
    PVCacheSizeLargest = 0x5000,
    PVCacheSizeLargestWithin = 0x6000,
    PVCacheSizeNone = 0x7000,
    PVCacheSizeMask = 0x7000,
};

// The selector for the size bits of the options and the requested size.
PVCacheInfoSelector PVCacheInfoSelectorForSize(quint64 options, double width, double height);
