/*
 * Wraps a forward and an optional reverse conversion in one shared object. The factory functions
 * all end in the constructor, which checks the blocks that the inline conversion methods later
 * call. The named and model transformers are built through the same factories, and their blocks
 * answer an invalid QVariant for input of the wrong type instead of failing.
 */
#include "pdf/Helper/PVValueTransformer.h"

#include "pdf/Helper/PVModel.h"

#include <QUrl>

PVValueTransformer::PVValueTransformer(Block forward, Block reverse, bool reversible)
    : m_forward(std::move(forward)), m_reverse(std::move(reverse)), m_reversible(reversible)
{
    // Forward conversion calls this block without testing it, and calling an empty std::function
    // throws.
    PVAssert(bool(m_forward), QStringLiteral("forwardBlock != nil"));
    // A one-way transformer may lack a reverse block, since the reverse conversion then returns
    // its input without calling it.
    PVAssert(!m_reversible || bool(m_reverse), QStringLiteral("reverseBlock != nil"));
}

std::shared_ptr<PVValueTransformer> PVValueTransformer::transformerWithBlock(Block forward)
{
    return std::make_shared<PVValueTransformer>(std::move(forward), Block(), false);
}

std::shared_ptr<PVValueTransformer> PVValueTransformer::reversibleTransformerWithBlock(Block block)
{
    // The block is also handed its own results, so it has to accept its output type as input.
    return std::make_shared<PVValueTransformer>(block, block, true);
}

std::shared_ptr<PVValueTransformer> PVValueTransformer::reversibleTransformerWithForwardBlock(Block forward, Block reverse)
{
    return std::make_shared<PVValueTransformer>(std::move(forward), std::move(reverse), true);
}

std::shared_ptr<PVValueTransformer> PVValueTransformer::valueTransformerForName(const QString &name)
{
    // Function-local statics are built once, on the first call, even with several threads; every
    // later lookup shares the same object.
    static const auto url = reversibleTransformerWithForwardBlock(
        [](const QVariant &value) -> QVariant {
            if (value.typeId() != QMetaType::QString)
                return {};
            // Strict parsing makes malformed text invalid, which becomes "none", where the
            // tolerant mode would try to repair it.
            const QUrl url(value.toString(), QUrl::StrictMode);
            return url.isValid() ? QVariant(url) : QVariant();
        },
        [](const QVariant &value) -> QVariant {
            if (value.typeId() != QMetaType::QUrl)
                return {};
            return value.toUrl().toString();
        });
    static const auto boolean = reversibleTransformerWithBlock([](const QVariant &value) -> QVariant {
        switch (value.typeId()) {
        // Bool is accepted next to the numbers because this block also serves as the reverse. 0
        // gives false, 2 and -0.5 give true, and the text "true" gives none.
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return QVariant(value.toDouble() != 0);
        default:
            return {};
        }
    });
    if (name == QLatin1String("PVURLValueTransformerName"))
        return url;
    if (name == QLatin1String("PVBooleanValueTransformerName"))
        return boolean;
    return nullptr;
}

std::shared_ptr<PVValueTransformer> PVValueTransformer::externalRepresentationTransformerWithModelClass(
    const QString &modelClass, const QString &format)
{
    if (!PVClassRegistry::isSubclassOf(modelClass, QStringLiteral("PVModel")))
        return nullptr;
    // Both blocks capture by value, since they outlive this call and its reference parameters.
    return reversibleTransformerWithForwardBlock(
        [modelClass, format](const QVariant &value) -> QVariant {
            if (value.typeId() != QMetaType::QVariantMap)
                return {};
            const std::shared_ptr<PVModel> model =
                PVModel::modelWithExternalRepresentation(modelClass, value.toMap(), format);
            return model ? QVariant::fromValue(model) : QVariant();
        },
        [format](const QVariant &value) -> QVariant {
            // A variant holding some other type yields a null pointer here, and so "none".
            const auto model = value.value<std::shared_ptr<PVModel>>();
            return model ? QVariant(model->externalRepresentationInFormat(format)) : QVariant();
        });
}
