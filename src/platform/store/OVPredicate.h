#pragma once

#include "platform/store/OVExpression.h"
#include "platform/foundation/OVError.h"
#include "platform/store/OVPredicateArgs_p.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class OVManagedObject;

// A condition on objects, made from a format string ("(state == %@) AND (name BEGINSWITH[c] %@)")
// with its arguments, or built from parts. Arguments are kept as values: they are compared as
// data and never become part of a query's text. A null predicate (the default) means "none".
class OVPredicate
{
public:
    enum class Type { None, True, False, Comparison, And, Or, Not };
    enum class Operator {
        Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual,
        BeginsWith, EndsWith, Contains, Like, Matches, In, Between
    };
    enum class Modifier { Direct, Any, All, None };
    enum Option { CaseInsensitive = 1, DiacriticInsensitive = 2 };

    OVPredicate() = default;

    // Parses the format; %@ (any value), %K (a key path), %d %i %ld %lld %u %lu (whole numbers),
    // %f %lf (floating numbers) and %s (text) take the arguments in order. A format that can't be
    // parsed, or too few arguments, give a null predicate and the error.
    static OVPredicate predicateWithFormat(const QString &format, const QVariantList &arguments = {}, OVError *error = nullptr);
    static OVPredicate truePredicate();
    static OVPredicate falsePredicate();
    static OVPredicate comparison(const OVExpression &left, Operator op, const OVExpression &right,
                                  int options = 0, Modifier modifier = Modifier::Direct);
    static OVPredicate andPredicate(const QList<OVPredicate> &parts);
    static OVPredicate orPredicate(const QList<OVPredicate> &parts);
    static OVPredicate notPredicate(const OVPredicate &part);

    bool isNull() const { return !m_node; }
    Type type() const;
    Operator comparisonOperator() const;
    Modifier modifier() const;
    int options() const;
    OVExpression leftExpression() const;
    OVExpression rightExpression() const;
    QList<OVPredicate> subpredicates() const;

    // A copy with every $NAME variable replaced by the value of that name (nil when missing).
    OVPredicate predicateWithSubstitutionVariables(const QVariantMap &variables) const;

    // Whether the object satisfies the predicate; a key path that names no property of the
    // object's entity is an error (and false).
    bool evaluateWithObject(const OVManagedObject *object, OVError *error = nullptr) const;

    // Checks every key path against the entity: false with a clear error for an unknown name.
    bool validateForEntity(const class OVEntityDescription *entity, OVError *error = nullptr) const;

    QString predicateFormat() const;

    // The comparison of two single values as conditions do it (also used by the store's SQL
    // functions, so that a query in the file and one in memory agree).
    static bool compareValues(const QVariant &left, Operator op, const QVariant &right, int options);
    // The number a text stands for when it is compared with a number (surrounding spaces
    // allowed); for a flag also "true", "yes", "false" and "no". Invalid when it reads as none:
    // such a text is never equal to a number and never before or after one.
    static QVariant numberFromText(const QString &text, bool forFlag);

    bool operator==(const OVPredicate &other) const;
    bool operator!=(const OVPredicate &other) const { return !(*this == other); }

    static QString operatorName(Operator op);

private:
    static OVPredicate makeCompound(Type type, const QList<OVPredicate> &parts);
    struct Node;
    std::shared_ptr<const Node> m_node;
};

// Makes the argument list of a format from any values: OVPredicateArgs("a", 3, document).
template <typename... Args>
QVariantList OVPredicateArgs(const Args &...args);
