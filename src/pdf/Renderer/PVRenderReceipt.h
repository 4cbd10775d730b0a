#pragma once

#include <QDataStream>
#include <QRectF>
#include <QSizeF>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class PVAnnotation;
class PVDocument;

// What a render was made with, as a short fingerprint "count-hash,invert,opacity,brightness" of
// its annotations and the colour-changing render options; the cache keeps it beside an image to
// tell later whether the image still matches. Document, page, size and clip do not enter it.
class PVRenderReceipt
{
public:
    PVRenderReceipt() = default;
    PVRenderReceipt(PVDocument *document, quint64 page, const QSizeF &size, const QRectF &clipRect,
                    const std::optional<QList<std::shared_ptr<PVAnnotation>>> &annotations, const QVariantMap &options);

    const QString &renderFingerprintString() const { return m_renderFingerprintString; }
    void setRenderFingerprintString(const QString &fingerprint) { m_renderFingerprintString = fingerprint; }
    double timeInNanoseconds() const { return m_timeInNanoseconds; }
    void setTimeInNanoseconds(double time) { m_timeInNanoseconds = time; }

    bool isEqual(const PVRenderReceipt &other) const { return m_renderFingerprintString == other.m_renderFingerprintString; }
    bool operator==(const PVRenderReceipt &other) const { return isEqual(other); }
    QString description() const;

    // Keyed archive: the fingerprint under "renderFingerprintString" (the time is not kept).
    QVariantMap archive() const;
    static PVRenderReceipt fromArchive(const QVariantMap &archive);

    static QString fingerprintFor(const std::optional<QList<std::shared_ptr<PVAnnotation>>> &annotations,
                                  const QVariantMap &options);

private:
    QString m_renderFingerprintString;
    double m_timeInNanoseconds = 0;
};

using PVRenderReceiptRef = std::shared_ptr<PVRenderReceipt>;
