#pragma once

#include <QDataStream>
#include <QRectF>
#include <QString>
#include <QTransform>

class PVDocumentProvider;

// One page of one PDF file: its index in the provider, its box rectangle in PDF space, its
// rotation (0, 90, 180, 270), the rotated rectangle a viewer shows and the transform from PDF
// page space into unrotated view space. Shared read-only between threads; only the hosting app
// changes the rotation, from the main thread. The provider is not owned and may be gone.
class PVPageInfo
{
public:
    PVPageInfo(quint64 page, const QRectF &rect, qint64 rotation, PVDocumentProvider *documentProvider);
    virtual ~PVPageInfo() = default;
    PVPageInfo(const PVPageInfo &) = default;
    PVPageInfo &operator=(const PVPageInfo &) = default;

    quint64 page() const { return m_page; }
    PVDocumentProvider *documentProvider() const { return m_documentProvider; }
    const QRectF &pageRect() const { return m_pageRect; }
    // Does not recompute the transform (nothing replaces the rect after creation).
    void setPageRect(const QRectF &rect) { m_pageRect = rect; }
    quint64 pageRotation() const { return m_pageRotation; }
    // Stored as given; callers pass 0, 90, 180 or 270.
    void setPageRotation(quint64 rotation);
    QRectF rotatedPageRect() const;
    const QTransform &pageRotationTransform() const { return m_pageRotationTransform; }

    bool isEqualToPageInfo(const PVPageInfo &other) const;
    bool operator==(const PVPageInfo &other) const { return isEqualToPageInfo(other); }
    quint64 hash() const;
    QString description() const;

    // Keyed coding: "page", "pageRect", "rotation"; a decoded page info has no provider.
    void encode(QDataStream &stream) const;
    static PVPageInfo decode(QDataStream &stream);

private:
    void updateTransform();

    quint64 m_pageRotation = 0;
    quint64 m_page = 0;
    PVDocumentProvider *m_documentProvider = nullptr;
    QRectF m_pageRect;
    QTransform m_pageRotationTransform;
};
