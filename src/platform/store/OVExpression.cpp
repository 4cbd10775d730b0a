/*
 * Builds the operands of predicates, compares them and writes them as text. A factory sets the
 * type tag and at most one other field, and the rest keep their defaults. Equality and description
 * both switch on that tag and read just the field belonging to it, which matters because key paths
 * and variables share m_text. Aggregates recurse through their items, while constants go to
 * sameValue and describeValue.
 */
#include "platform/store/OVExpression.h"

#include "platform/store/OVManagedObjectID.h"

#include <QDateTime>

OVExpression OVExpression::constant(const QVariant &value)
{
    OVExpression e;
    e.m_type = Type::Constant;
    e.m_value = value;
    return e;
}

OVExpression OVExpression::keyPath(const QString &path)
{
    OVExpression e;
    e.m_type = Type::KeyPath;
    e.m_text = path;
    return e;
}

OVExpression OVExpression::evaluatedObject()
{
    OVExpression e;
    e.m_type = Type::EvaluatedObject;
    return e;
}

OVExpression OVExpression::variable(const QString &name)
{
    OVExpression e;
    e.m_type = Type::Variable;
    e.m_text = name;
    return e;
}

OVExpression OVExpression::aggregate(const QList<OVExpression> &items)
{
    OVExpression e;
    e.m_type = Type::Aggregate;
    e.m_items = items;
    return e;
}

// Nil equals nothing but nil, and an invalid variant and a null one are the same nil. Integer 1
// equals double 1.0, but true doesn't equal 1, because a boolean matches only another boolean.
static bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool aNil = !a.isValid() || a.isNull();
    const bool bNil = !b.isValid() || b.isNull();
    if (aNil || bNil)
        return aNil == bNil;
    if (a.typeId() == qMetaTypeId<OVManagedObject *>() || b.typeId() == qMetaTypeId<OVManagedObject *>())
        return a.typeId() == b.typeId() && a.value<OVManagedObject *>() == b.value<OVManagedObject *>();
    if (a.typeId() == qMetaTypeId<OVManagedObjectID>() || b.typeId() == qMetaTypeId<OVManagedObjectID>())
        return a.typeId() == b.typeId() && a.value<OVManagedObjectID>() == b.value<OVManagedObjectID>();
    // Lists match item by item in order, under the same rules: {1, 2} equals {1.0, 2.0} but not
    // {2, 1}.
    if (a.typeId() == QMetaType::QVariantList || b.typeId() == QMetaType::QVariantList) {
        if (a.typeId() != b.typeId())
            return false;
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!sameValue(la[i], lb[i]))
                return false;
        return true;
    }
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.typeId() == b.typeId() && a.toString() == b.toString();
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.typeId() == b.typeId() && a.toDateTime() == b.toDateTime();
    // Numbers and booleans compare by value, whatever their width.
    return a.toDouble() == b.toDouble() && (a.typeId() == QMetaType::Bool) == (b.typeId() == QMetaType::Bool);
}

bool OVExpression::operator==(const OVExpression &other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Constant: return sameValue(m_value, other.m_value);
    case Type::KeyPath:
    case Type::Variable: return m_text == other.m_text;
    case Type::EvaluatedObject: return true;
    // The list comparison calls this operator for the items, so nested aggregates are compared in
    // depth and their order counts.
    case Type::Aggregate: return m_items == other.m_items;
    }
    return false;
}

QString OVExpression::describeValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("nil");
    // The text holds the address in hexadecimal, so it identifies an object only within the
    // running process.
    if (value.typeId() == qMetaTypeId<OVManagedObject *>())
        return QStringLiteral("<object %1>").arg(quintptr(value.value<OVManagedObject *>()), 0, 16);
    if (value.typeId() == qMetaTypeId<OVManagedObjectID>())
        return value.value<OVManagedObjectID>().uriRepresentation();
    switch (value.typeId()) {
    case QMetaType::QString: {
        QString s = value.toString();
        // Backslashes are doubled before quotes are escaped. In the other order, the backslash put
        // before a quote would itself be doubled and the quote would end the text early.
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    }
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    // Milliseconds become seconds with three decimals: 1500 gives CAST(1.500, "NSDate").
    case QMetaType::QDateTime: return QStringLiteral("CAST(%1, \"NSDate\")").arg(value.toDateTime().toMSecsSinceEpoch() / 1000.0, 0, 'f', 3);
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant &v : value.toList())
            parts << describeValue(v);
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    default: return value.toString();
    }
}

QString OVExpression::description() const
{
    switch (m_type) {
    case Type::Constant: return describeValue(m_value);
    case Type::KeyPath: return m_text;
    case Type::EvaluatedObject: return QStringLiteral("SELF");
    case Type::Variable: return QLatin1Char('$') + m_text;
    case Type::Aggregate: {
        QStringList parts;
        for (const OVExpression &e : m_items)
            parts << e.description();
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    }
    return {};
}
