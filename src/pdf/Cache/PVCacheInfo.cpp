/*
 * Holds the record of one cached page image, turns it into a keyed map and back, and picks a
 * record from a page's list by size. UID, page and size are const and read without a lock, while
 * fingerprint, access time, disk size and image sit behind one mutex that their accessors take.
 * Equality and hash use the const fields, so a record can gain or lose its image without changing
 * its key. fromArchive checks the stored fields before it builds a record.
 */
#include "pdf/Cache/PVCacheInfo.h"

#include "pdf/Helper/PVUtilities.h"
#include "pdf/PVGlobals.h"

#include <cmath>

PVCacheInfo::PVCacheInfo(const QString &uid, quint64 page, const QSizeF &size, const QString &renderFingerprintString)
    : m_uid(uid), m_page(page), m_size(size), m_renderFingerprintString(renderFingerprintString)
{
    PVAssert(!renderFingerprintString.isNull(), QStringLiteral("renderReceipt != nil"));
}

QString PVCacheInfo::renderFingerprintString() const
{
    std::lock_guard lock(m_mutex);
    return m_renderFingerprintString;
}

void PVCacheInfo::setRenderFingerprintString(const QString &fingerprint)
{
    std::lock_guard lock(m_mutex);
    m_renderFingerprintString = fingerprint;
}

std::optional<QDateTime> PVCacheInfo::lastAccessTime() const
{
    std::lock_guard lock(m_mutex);
    return m_lastAccessTime;
}

void PVCacheInfo::setLastAccessTime(const std::optional<QDateTime> &time)
{
    std::lock_guard lock(m_mutex);
    m_lastAccessTime = time;
}

quint64 PVCacheInfo::diskSize() const
{
    std::lock_guard lock(m_mutex);
    return m_diskSize;
}

void PVCacheInfo::setDiskSize(quint64 size)
{
    std::lock_guard lock(m_mutex);
    m_diskSize = size;
}

QImage PVCacheInfo::image() const
{
    std::lock_guard lock(m_mutex);
    // QImage shares its pixels implicitly, so the copy made under the lock is cheap and stays
    // valid after setImage replaces the member.
    return m_image;
}

void PVCacheInfo::setImage(const QImage &image)
{
    std::lock_guard lock(m_mutex);
    m_image = image;
}

bool PVCacheInfo::hasImage() const
{
    std::lock_guard lock(m_mutex);
    return !m_image.isNull();
}

bool PVCacheInfo::canBeScaledDownToSize(const QSizeF &size) const
{
    return size.width() <= m_size.width() && size.height() <= m_size.height();
}

bool PVCacheInfo::isEqual(const PVCacheInfo *other) const
{
    return other && other->m_page == m_page && other->m_size.width() == m_size.width()
        && other->m_size.height() == m_size.height() && PVEqualObjects(QVariant(m_uid), QVariant(other->m_uid));
}

// Unsigned overflow simply wraps. The sides are summed, so 600x800 and 800x600 both add 1400 and
// collide for one UID and page; isEqual tells them apart.
quint64 PVCacheInfo::hash() const
{
    const quint64 uidHash = qHash(m_uid);
    return quint64(31) * (uidHash + m_page) + quint64(std::trunc(m_size.width() + m_size.height()));
}

QString PVCacheInfo::description() const
{
    const QString uid = m_uid.size() > 20 ? m_uid.left(20) : m_uid;
    // One copy serves the null test and the dimensions, so a concurrent setImage cannot change the
    // image between them.
    const QImage img = image();
    const QString imageText =
        img.isNull() ? QString() : QStringLiteral(" <QImage %1x%2@%3>").arg(img.width()).arg(img.height()).arg(img.devicePixelRatio());
    return QString::asprintf("<%s: %s page:%3lu, {%3.0fx%-3.0f}%s>", "PVCacheInfo", qUtf8Printable(uid),
                             static_cast<unsigned long>(m_page), m_size.width(), m_size.height(), qUtf8Printable(imageText));
}

QString PVCacheInfo::debugDescription() const
{
    // Both calls lock m_mutex themselves; std::mutex is not recursive, so it must not be held
    // here.
    return QStringLiteral("%1 %2>").arg(description(), renderFingerprintString());
}

QVariantMap PVCacheInfo::archive() const
{
    QVariantMap map;
    map.insert(QStringLiteral("UID"), m_uid);
    map.insert(QStringLiteral("page"), QVariant::fromValue<quint64>(m_page));
    map.insert(QStringLiteral("size"), QVariantList{m_size.width(), m_size.height()});
    map.insert(QStringLiteral("renderReceipt"), renderFingerprintString());
    // An unset time leaves the key out, which fromArchive reads back as unset.
    if (const auto time = lastAccessTime())
        map.insert(QStringLiteral("lastAccessTime"), *time);
    map.insert(QStringLiteral("diskSize"), QVariant::fromValue<quint64>(diskSize()));
    return map;
}

namespace {
// Takes integer variants alone: Int 7 gives 7, while -1, a double, a string or the invalid variant
// of a missing key gives false.
bool PVCacheInfoReadUnsigned(const QVariant &value, quint64 *out)
{
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const qint64 v = value.toLongLong(&ok);
        if (!ok || v < 0)
            return false;
        *out = quint64(v);
        return true;
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        *out = value.toULongLong(&ok);
        return ok;
    default:
        return false;
    }
}
} // namespace

std::shared_ptr<PVCacheInfo> PVCacheInfo::fromArchive(const QVariantMap &archive)
{
    const QVariant uid = archive.value(QStringLiteral("UID"));
    const QVariant receipt = archive.value(QStringLiteral("renderReceipt"));
    if (uid.typeId() != QMetaType::QString || receipt.typeId() != QMetaType::QString)
        return nullptr;
    quint64 page = 0, diskSize = 0;
    if (!PVCacheInfoReadUnsigned(archive.value(QStringLiteral("page")), &page))
        return nullptr;
    // The disk size may be absent and then stays 0, but a present value of the wrong kind rejects
    // the record.
    if (archive.contains(QStringLiteral("diskSize")) && !PVCacheInfoReadUnsigned(archive.value(QStringLiteral("diskSize")), &diskSize))
        return nullptr;
    const QVariantList sizeList = archive.value(QStringLiteral("size")).toList();
    if (sizeList.size() != 2)
        return nullptr;
    bool okW = false, okH = false;
    const double w = sizeList.at(0).toDouble(&okW), h = sizeList.at(1).toDouble(&okH);
    // NaN would pass the < 0 test, so finiteness is checked as well; a zero side is accepted.
    if (!okW || !okH || !std::isfinite(w) || !std::isfinite(h) || w < 0 || h < 0)
        return nullptr;
    auto info = std::make_shared<PVCacheInfo>(uid.toString(), page, QSizeF(w, h), receipt.toString());
    // The record is not shared yet, so its fields are set without the lock.
    info->m_diskSize = diskSize;
    const QVariant time = archive.value(QStringLiteral("lastAccessTime"));
    if (time.typeId() == QMetaType::QDateTime)
        info->m_lastAccessTime = time.toDateTime();
    return info;
}

// Builds a function that captures the request by value and so can outlive this call. The searches
// return their first match, so the order of the list decides the result.
PVCacheInfoSelector PVCacheInfoSelectorForSize(quint64 options, double w, double h)
{
    const QSizeF requested(w, h);
    switch (options & PVCacheSizeMask) {
    case PVCacheSizeApproximate:
        return [requested, w, h](const QList<PVCacheInfoRef> &infos) -> PVCacheInfoRef {
            for (const auto &info : infos) {
                const QSizeF s = info->size();
                // Both sides may differ by less than 2: for 600x800, a 601x799 record passes this
                // second test and a 602x800 one does not.
                if (PVSizeFitsInSize(requested, s) || (std::abs(s.width() - w) < 2 && std::abs(s.height() - h) < 2))
                    return info;
            }
            return nullptr;
        };
    case PVCacheSizeExact:
        return [requested](const QList<PVCacheInfoRef> &infos) -> PVCacheInfoRef {
            for (const auto &info : infos)
                if (PVSizeFitsInSize(requested, info->size()))
                    return info;
            return nullptr;
        };
    case PVCacheSizeAtLeast:
    case PVCacheSizeAtLeastResize:
    case PVCacheSizeAtLeastResizeAsync:
        return [requested, w, h](const QList<PVCacheInfoRef> &infos) -> PVCacheInfoRef {
            for (const auto &info : infos) {
                const QSizeF s = info->size();
                // In a list of 300x400, 600x800 and 1200x1600, a request for 500x700 first meets
                // the second test at 600x800.
                if (PVSizeFitsInSize(requested, s) || (s.width() >= w && s.height() >= h))
                    return info;
            }
            return nullptr;
        };
    case PVCacheSizeLargest:
        return [](const QList<PVCacheInfoRef> &infos) -> PVCacheInfoRef { return infos.isEmpty() ? nullptr : infos.last(); };
    case PVCacheSizeLargestWithin:
        return [w, h](const QList<PVCacheInfoRef> &infos) -> PVCacheInfoRef {
            // Walking from the largest down, a 1000x1000 limit skips 1200x1600 and returns
            // 600x800.
            for (auto it = infos.crbegin(); it != infos.crend(); ++it)
                if ((*it)->size().width() <= w && (*it)->size().height() <= h)
                    return *it;
            return nullptr;
        };
    // PVCacheSizeNone lands here, so the caller still gets a callable selector, one that finds
    // nothing.
    default:
        return [](const QList<PVCacheInfoRef> &) -> PVCacheInfoRef { return nullptr; };
    }
}
