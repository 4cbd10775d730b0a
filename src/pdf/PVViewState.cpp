/*
 * Exposes a reader's page, offset and zoom to the model layer by key. The key list, valueForKey
 * and setValueForKey must name the same properties, so a new one has to be added to all three, and
 * to transformerForKey if its type needs converting. The constructor registers the class, so
 * making any view state is enough.
 */
#include "pdf/PVViewState.h"

#include <QRegularExpression>

#include <mutex>

PVViewState::PVViewState(quint64 page, QPointF contentOffset, double zoomScale)
    : zoomScale(zoomScale), page(page), contentOffset(contentOffset)
{
    registerModelClass();
}

void PVViewState::registerModelClass()
{
    static std::once_flag once;
    // Runs once per process, whichever thread comes first. Registration must not itself construct
    // a view state: the nested call_once would deadlock.
    std::call_once(once, [] { PVRegisterModelClass<PVViewState>(QStringLiteral("PVViewState")); });
}

QStringList PVViewState::propertyKeysInFormat(const QString &) const
{
    return {QStringLiteral("zoomScale"), QStringLiteral("contentOffset"), QStringLiteral("page")};
}

std::shared_ptr<PVValueTransformer> PVViewState::transformerForKey(const QString &key) const
{
    if (key != QLatin1String("contentOffset"))
        return nullptr;
    // Property lists hold no points: the offset is kept as the text "{x, y}", with every digit a
    // double needs so that the no-offset marker survives.
    static const auto transformer = PVValueTransformer::reversibleTransformerWithForwardBlock(
        [](const QVariant &value) -> QVariant {
            static const QRegularExpression pattern(QStringLiteral(R"(^\{\s*([^,\s]+)\s*,\s*([^}\s]+)\s*\}$)"));
            const auto match = pattern.match(value.toString());
            bool xOK = false, yOK = false;
            const double x = match.hasMatch() ? match.captured(1).toDouble(&xOK) : 0;
            const double y = match.hasMatch() ? match.captured(2).toDouble(&yOK) : 0;
            if (!xOK || !yOK)
                return QVariant();
            return QPointF(x, y);
        },
        [](const QVariant &value) -> QVariant {
            if (!value.canConvert<QPointF>())
                return QVariant();
            const QPointF point = value.toPointF();
            // With the default six digits the marker would become 1.79769e+308, a different
            // double, and read back as a real offset.
            return QStringLiteral("{%1, %2}").arg(QString::number(point.x(), 'g', 17), QString::number(point.y(), 'g', 17));
        });
    return transformer;
}

QVariant PVViewState::valueForKey(const QString &key) const
{
    if (key == QLatin1String("zoomScale"))
        return zoomScale;
    if (key == QLatin1String("contentOffset"))
        return contentOffset;
    if (key == QLatin1String("page"))
        return page;
    return {};
}

void PVViewState::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == QLatin1String("zoomScale"))
        zoomScale = value.toDouble();
    else if (key == QLatin1String("contentOffset"))
        contentOffset = value.canConvert<QPointF>() ? value.toPointF() : noContentOffset();
    else if (key == QLatin1String("page"))
        page = value.toULongLong();
}
