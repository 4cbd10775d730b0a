/*
 * Holds a page's index, box and rotation and derives the rest. The transform is cached, so the
 * constructor and setPageRotation both finish in updateTransform, while the rotated rectangle is
 * worked out on each call. Equality, hash and stream coding leave out the provider and the
 * transform.
 */
#include "pdf/PVPageInfo.h"

#include "pdf/Helper/PVGeometry.h"

#include <QVariantMap>

// The remainder is taken in 64 bits before the cast to int, so 810 arrives as 90. It keeps its
// sign: -90 reaches PVNormalizeRotation as -90.
PVPageInfo::PVPageInfo(quint64 page, const QRectF &rect, qint64 rotation, PVDocumentProvider *documentProvider)
    : m_pageRotation(quint64(PVNormalizeRotation(int(rotation % 360)))), m_page(page), m_documentProvider(documentProvider),
      m_pageRect(rect)
{
    updateTransform();
}

void PVPageInfo::setPageRotation(quint64 rotation)
{
    m_pageRotation = rotation;
    updateTransform();
}

QRectF PVPageInfo::rotatedPageRect() const
{
    return PVApplyRotationToSize(int(m_pageRotation), m_pageRect);
}

void PVPageInfo::updateTransform()
{
    m_pageRotationTransform = PVPageTransformForRotation(int(m_pageRotation), rotatedPageRect());
}

bool PVPageInfo::isEqualToPageInfo(const PVPageInfo &other) const
{
    // Compares the coordinates exactly; QRectF's own == is approximate and could call two rects
    // equal whose hashes differ.
    return m_pageRect.x() == other.m_pageRect.x() && m_pageRect.y() == other.m_pageRect.y()
           && m_pageRect.width() == other.m_pageRect.width() && m_pageRect.height() == other.m_pageRect.height()
           && m_pageRotation == other.m_pageRotation && m_page == other.m_page;
}

// Coordinates lose their fractions and the rotation is left out, so unequal infos may collide, but
// equal ones share a hash. Page 3 with rect (0, 0, 612, 792) gives (612 ^ 792) + 3 = 383.
quint64 PVPageInfo::hash() const
{
    return (quint64(qint64(m_pageRect.x())) ^ quint64(qint64(m_pageRect.width())) ^ quint64(qint64(m_pageRect.y()))
            ^ quint64(qint64(m_pageRect.height())))
           + m_page;
}

namespace {

QString pvPageInfoRectString(const QRectF &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

}

QString PVPageInfo::description() const
{
    return QStringLiteral("<PVPageInfo rect:%1 rotation:%2 rotatedPageRect:%3>")
        .arg(pvPageInfoRectString(m_pageRect))
        .arg(m_pageRotation)
        .arg(pvPageInfoRectString(rotatedPageRect()));
}

void PVPageInfo::encode(QDataStream &stream) const
{
    QVariantMap keyed;
    keyed.insert(QStringLiteral("page"), m_page);
    keyed.insert(QStringLiteral("pageRect"), m_pageRect);
    keyed.insert(QStringLiteral("rotation"), m_pageRotation);
    stream << keyed;
}

PVPageInfo PVPageInfo::decode(QDataStream &stream)
{
    QVariantMap keyed;
    stream >> keyed;
    // A missing key reads as 0 or an empty rect; the rotation is normalized again by the
    // constructor.
    return PVPageInfo(keyed.value(QStringLiteral("page")).toULongLong(), keyed.value(QStringLiteral("pageRect")).toRectF(),
                      keyed.value(QStringLiteral("rotation")).toLongLong(), nullptr);
}
