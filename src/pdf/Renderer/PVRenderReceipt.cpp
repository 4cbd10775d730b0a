/*
 * Builds a short text from the annotations and colour options of a render and moves it in and out
 * of a dictionary. Document, page, size and clip do not enter it, so receipts of different pages
 * can carry equal fingerprints.
 */
#include "pdf/Renderer/PVRenderReceipt.h"

#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/Renderer/PVPageRenderer.h"

#include <QColor>

PVRenderReceipt::PVRenderReceipt(PVDocument *, quint64, const QSizeF &, const QRectF &,
                                 const std::optional<QList<std::shared_ptr<PVAnnotation>>> &annotations,
                                 const QVariantMap &options)
    : m_renderFingerprintString(fingerprintFor(annotations, options))
{
}

// The count takes in overlay and null entries, while the hash skips them; multiplying by 31 makes
// the order matter. With no annotations, no inversion, opacity 0.5 and a white page colour the
// result is 0-17,0,0.5,1.0.
QString PVRenderReceipt::fingerprintFor(const std::optional<QList<std::shared_ptr<PVAnnotation>>> &annotations,
                                        const QVariantMap &options)
{
    quint64 count = 0;
    quint64 hash = 17;
    if (annotations) {
        count = quint64(annotations->size());
        for (const std::shared_ptr<PVAnnotation> &annotation : *annotations) {
            if (annotation && !annotation->isOverlay())
                hash = hash * 31 + quint64(annotation->hash());
        }
    }
    const int invert = options.value(kPVInvertRendering).toBool() ? 1 : 0;
    const double opacity = options.value(kPVContentOpacity).toDouble();
    double brightness = 0;
    const QVariant colorValue = options.value(kPVPageColor);
    if (colorValue.isValid() && colorValue.canConvert<QColor>()) {
        const QColor color = colorValue.value<QColor>().toRgb();
        // The weights add up to 1000, so white gives 1 and pure red 0.299, written as 0.3. A
        // missing colour counts like black.
        brightness = (299 * color.redF() + 587 * color.greenF() + 114 * color.blueF()) / 1000;
    }
    return QStringLiteral("%1-%2,%3,%4,%5")
        .arg(count)
        .arg(hash)
        .arg(invert)
        .arg(opacity, 0, 'f', 1)
        .arg(brightness, 0, 'f', 1);
}

QString PVRenderReceipt::description() const
{
    return QStringLiteral("<PVRenderReceipt: %1 time:%2sec>").arg(m_renderFingerprintString).arg(m_timeInNanoseconds / 1e9, 0, 'f', 4);
}

QVariantMap PVRenderReceipt::archive() const
{
    return {{QStringLiteral("renderFingerprintString"), m_renderFingerprintString}};
}

// A missing key gives an empty fingerprint, not an error.
PVRenderReceipt PVRenderReceipt::fromArchive(const QVariantMap &archive)
{
    PVRenderReceipt receipt;
    receipt.m_renderFingerprintString = archive.value(QStringLiteral("renderFingerprintString")).toString();
    return receipt;
}
