#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// A conversion of one model property between its value and the form an external representation
// (an archive, the clipboard's JSON) holds. One-way transformers convert only forward (when a
// model loads); reversible ones also back (when it is written out). A block answers an invalid
// QVariant for "none". Immutable once made; any thread.
class PVValueTransformer
{
public:
    using Block = std::function<QVariant(const QVariant &)>;

    static std::shared_ptr<PVValueTransformer> transformerWithBlock(Block forward);
    // One block both ways.
    static std::shared_ptr<PVValueTransformer> reversibleTransformerWithBlock(Block block);
    static std::shared_ptr<PVValueTransformer> reversibleTransformerWithForwardBlock(Block forward, Block reverse);

    // The named transformers: "PVURLValueTransformerName" (text ⇄ URL) and
    // "PVBooleanValueTransformerName" (number → boolean); null for other names.
    static std::shared_ptr<PVValueTransformer> valueTransformerForName(const QString &name);
    // Nests one model in another: the forward block makes a model of the class (a registered
    // PVModel subclass) from a dictionary, the reverse block writes its external representation.
    // Null when the class is not a registered model.
    static std::shared_ptr<PVValueTransformer> externalRepresentationTransformerWithModelClass(const QString &modelClass,
                                                                                               const QString &format);

    PVValueTransformer(Block forward, Block reverse, bool reversible);
    bool allowsReverseTransformation() const { return m_reversible; }
    QVariant transformedValue(const QVariant &value) const { return m_forward(value); }
    // The value unchanged when the transformer is one-way.
    QVariant reverseTransformedValue(const QVariant &value) const { return m_reversible ? m_reverse(value) : value; }

private:
    Block m_forward;
    Block m_reverse;
    bool m_reversible;
};
