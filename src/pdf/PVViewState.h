#pragma once

#include "pdf/Helper/PVModel.h"

#include <QPointF>

#include <limits>

// Where a reader stands in a document: page, scroll offset and zoom, as the reader screen
// produces and restores it. A zoom of 0 means none is recorded, and so does an offset of
// noContentOffset() (both coordinates the largest finite double). Archived through the model
// layer under the keys "zoomScale", "contentOffset" and "page". A value: one thread at a time.
class PVViewState : public PVModel
{
public:
    explicit PVViewState(quint64 page = 0, QPointF contentOffset = noContentOffset(), double zoomScale = 0);

    static QPointF noContentOffset()
    {
        return QPointF(std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    }
    // Makes view states known to the archive decoding (done by the first view state made, too).
    static void registerModelClass();

    QString className() const override { return QStringLiteral("PVViewState"); }
    QStringList propertyKeysInFormat(const QString &format) const override;
    std::shared_ptr<PVValueTransformer> transformerForKey(const QString &key) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

    double zoomScale = 0;
    quint64 page = 0;
    QPointF contentOffset = noContentOffset();
};
