#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

// One side of a comparison in a predicate: a constant value, a key path of the evaluated
// object, the object itself (SELF), a substitution variable ($NAME) or a collection of
// expressions ({a, b}). Constants hold QVariant values: QString, numbers, bool, QDateTime,
// OVManagedObject* or OVManagedObjectID, QVariantList for collections; an invalid QVariant is nil.
class OVExpression
{
public:
    enum class Type { Constant, KeyPath, EvaluatedObject, Variable, Aggregate };

    OVExpression() = default;
    static OVExpression constant(const QVariant &value);
    static OVExpression keyPath(const QString &path);
    static OVExpression evaluatedObject();
    static OVExpression variable(const QString &name);
    static OVExpression aggregate(const QList<OVExpression> &items);

    Type type() const { return m_type; }
    const QVariant &constantValue() const { return m_value; }
    const QString &keyPath() const { return m_text; }
    const QString &variableName() const { return m_text; }
    const QList<OVExpression> &collection() const { return m_items; }

    bool operator==(const OVExpression &other) const;
    bool operator!=(const OVExpression &other) const { return !(*this == other); }

    // The expression as a predicate format would write it.
    QString description() const;
    static QString describeValue(const QVariant &value);

private:
    Type m_type = Type::Constant;
    QVariant m_value;
    QString m_text;
    QList<OVExpression> m_items;
};
