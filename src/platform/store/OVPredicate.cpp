/*
 * Builds, prints, checks and evaluates conditions held as trees of nodes, with comparisons at the
 * leaves and AND, OR and NOT above them. A tree comes from the factory functions or from a format
 * text, which goes to the parser unless it is a plain equality by key. Variables are replaced in a
 * copy of the tree, and that has to come before validation and evaluation, as both fail on a
 * variable that is still there. Validation walks key paths over entity descriptions, while
 * evaluation walks them over a live object, gathers the values and hands them in pairs to one
 * comparison routine.
 */
#include "platform/store/OVPredicate.h"

#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVPredicateParser_p.h"
#include "platform/store/OVStringComparison.h"

#include <QDateTime>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>

// The content of one condition. Predicates hold it through a shared pointer, so copies share a
// node, and the functions here fill a node only before it is handed out: changing one later would
// change every predicate that holds it. Comparisons use the operator, modifier, options and both
// expressions; compounds use only the parts.
struct OVPredicate::Node
{
    Type type = Type::True;
    Operator op = Operator::Equal;
    Modifier modifier = Modifier::Direct;
    int options = 0;
    OVExpression left;
    OVExpression right;
    QList<OVPredicate> parts;
};

namespace {
OVError predicateError(const QString &text)
{
    return OVError(OVError::appDomain(), 134001, QStringLiteral("The condition can't be used."), text);
}
}

OVPredicate OVPredicate::truePredicate()
{
    OVPredicate p;
    auto n = std::make_shared<Node>();
    n->type = Type::True;
    p.m_node = n;
    return p;
}

OVPredicate OVPredicate::falsePredicate()
{
    OVPredicate p;
    auto n = std::make_shared<Node>();
    n->type = Type::False;
    p.m_node = n;
    return p;
}

OVPredicate OVPredicate::comparison(const OVExpression &left, Operator op, const OVExpression &right, int options, Modifier modifier)
{
    OVPredicate p;
    auto n = std::make_shared<Node>();
    n->type = Type::Comparison;
    n->left = left;
    n->right = right;
    n->op = op;
    n->options = options;
    n->modifier = modifier;
    p.m_node = n;
    return p;
}

// Takes the parts as they are, without flattening or simplifying. An empty list is allowed and has
// a meaning when evaluated: AND of nothing is true, OR of nothing is false.
OVPredicate OVPredicate::makeCompound(Type type, const QList<OVPredicate> &parts)
{
    OVPredicate p;
    auto n = std::make_shared<Node>();
    n->type = type;
    n->parts = parts;
    p.m_node = n;
    return p;
}

OVPredicate OVPredicate::andPredicate(const QList<OVPredicate> &parts) { return makeCompound(Type::And, parts); }
OVPredicate OVPredicate::orPredicate(const QList<OVPredicate> &parts) { return makeCompound(Type::Or, parts); }
OVPredicate OVPredicate::notPredicate(const OVPredicate &part) { return makeCompound(Type::Not, {part}); }

// A predicate without a node reports Type::None, and the accessors below give neutral defaults for
// it, so callers can ask without checking for null first.
OVPredicate::Type OVPredicate::type() const { return m_node ? m_node->type : Type::None; }
OVPredicate::Operator OVPredicate::comparisonOperator() const { return m_node ? m_node->op : Operator::Equal; }
OVPredicate::Modifier OVPredicate::modifier() const { return m_node ? m_node->modifier : Modifier::Direct; }
int OVPredicate::options() const { return m_node ? m_node->options : 0; }
OVExpression OVPredicate::leftExpression() const { return m_node ? m_node->left : OVExpression(); }
OVExpression OVPredicate::rightExpression() const { return m_node ? m_node->right : OVExpression(); }
QList<OVPredicate> OVPredicate::subpredicates() const { return m_node ? m_node->parts : QList<OVPredicate>(); }

// The key path of a format that is exactly "<key> == %@" with one plain word as the key (ASCII
// letters, digits and "_", no word the parser reads otherwise), the commonest fetch by key; empty
// for any other format, which the parser reads.
static QStringView keyOfEqualityFormat(const QString &format)
{
    static constexpr char16_t suffix[] = u" == %@";
    // The array's size counts the terminating zero, which is no part of the text to match: 7
    // elements, 6 characters.
    constexpr qsizetype suffixSize = qsizetype(std::size(suffix)) - 1;
    constexpr qsizetype maximumKey = 64;
    // What is left for the key: "name == %@" has 10 characters, so the key has 4. A format no
    // longer than the suffix gives zero or less and is turned away before any memory is compared.
    const qsizetype size = format.size() - suffixSize;
    if (size <= 0 || size > maximumKey)
        return {};
    const char16_t *text = reinterpret_cast<const char16_t *>(format.utf16());
    // The check above makes text + size a valid position with exactly the suffix's length behind
    // it. A leading digit is refused because such a text may be a number and not a key.
    if (std::memcmp(text + size, suffix, suffixSize * sizeof(char16_t)) != 0 || (text[0] >= u'0' && text[0] <= u'9'))
        return {};
    // Holds the key in upper case, without a terminating zero, so that reserved words are
    // recognised in any case: "self" and "Self" are both left to the parser. The limit on the
    // key's length keeps the writes inside the buffer.
    char upper[maximumKey];
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i];
        if (c >= u'a' && c <= u'z')
            upper[i] = char(c - u'a' + 'A');
        else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_')
            upper[i] = char(c);
        else
            return {};
    }
    // With their lengths known here: a key is told from them without measuring each one.
    static constexpr std::string_view words[] = {"ANY", "SOME", "ALL", "NONE", "NIL", "NULL", "YES", "TRUE", "NO", "FALSE", "SELF",
                                                 "NOT", "AND", "OR", "TRUEPREDICATE", "FALSEPREDICATE", "IN", "LIKE", "MATCHES",
                                                 "CONTAINS", "BEGINSWITH", "ENDSWITH", "BETWEEN", "SUBQUERY", "FUNCTION"};
    // The lengths are compared first, which also keeps memcmp within the characters of upper that
    // were filled.
    for (const std::string_view word : words)
        if (qsizetype(word.size()) == size && std::memcmp(upper, word.data(), size_t(size)) == 0)
            return {};
    // The view points into the format's own characters, so it is good only as long as that string
    // lives unchanged; the caller copies the key out of it at once.
    return QStringView(text, size);
}

OVPredicate OVPredicate::predicateWithFormat(const QString &format, const QVariantList &arguments, OVError *error)
{
    // What the parser makes of it, without tokenizing it.
    if (arguments.size() == 1 && arguments.constFirst().typeId() != QMetaType::QStringList) {
        // This shortcut has to give the same predicate as the parser would. With one argument 5,
        // "age == %@" becomes the key path age, Equal and the constant 5. A string list as the
        // argument or another number of arguments goes the long way.
        const QStringView key = keyOfEqualityFormat(format);
        if (!key.isEmpty())
            return comparison(OVExpression::keyPath(key.toString()), Operator::Equal, OVExpression::constant(arguments.constFirst()));
    }
    OVPredicateParser parser(format, arguments);
    OVPredicate p = parser.parse();
    // A null predicate is the parser's sign of failure. Since a predicate without a node evaluates
    // to true, a caller has to tell this result apart before using it as a condition.
    if (p.isNull())
        OVError::fail(error, predicateError(parser.errorText()));
    return p;
}

// Replaces variables by constants, also inside nested aggregates; other expressions come back
// unchanged. A name that the map lacks becomes a constant with an invalid value, which compares as
// nil.
static OVExpression substitute(const OVExpression &e, const QVariantMap &vars)
{
    switch (e.type()) {
    case OVExpression::Type::Variable: return OVExpression::constant(vars.value(e.variableName()));
    case OVExpression::Type::Aggregate: {
        QList<OVExpression> items;
        for (const OVExpression &i : e.collection())
            items << substitute(i, vars);
        return OVExpression::aggregate(items);
    }
    default: return e;
    }
}

// Builds new nodes for comparisons and compounds and leaves this predicate as it was, so one
// template can be filled many times: "age > $min" with min = 18 gives "age > 18" and can be filled
// again with 21. Conditions without operands are returned as they are and share their node.
OVPredicate OVPredicate::predicateWithSubstitutionVariables(const QVariantMap &variables) const
{
    if (!m_node)
        return *this;
    if (m_node->type == Type::Comparison)
        return comparison(substitute(m_node->left, variables), m_node->op, substitute(m_node->right, variables),
                          m_node->options, m_node->modifier);
    if (m_node->type == Type::And || m_node->type == Type::Or || m_node->type == Type::Not) {
        QList<OVPredicate> parts;
        for (const OVPredicate &p : m_node->parts)
            parts << p.predicateWithSubstitutionVariables(variables);
        return makeCompound(m_node->type, parts);
    }
    return *this;
}

// Compares by structure, with shared nodes recognised at once. The order of parts counts, so "a
// AND b" differs from "b AND a" although both match the same objects. A predicate without a node
// equals only another one without a node.
bool OVPredicate::operator==(const OVPredicate &other) const
{
    if (m_node == other.m_node)
        return true;
    if (!m_node || !other.m_node)
        return false;
    const Node &a = *m_node, &b = *other.m_node;
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case Type::Comparison:
        return a.op == b.op && a.modifier == b.modifier && a.options == b.options && a.left == b.left && a.right == b.right;
    case Type::And:
    case Type::Or:
    case Type::Not:
        return a.parts == b.parts;
    default:
        return true;
    }
}

QString OVPredicate::operatorName(Operator op)
{
    switch (op) {
    case Operator::Equal: return QStringLiteral("==");
    case Operator::NotEqual: return QStringLiteral("!=");
    case Operator::Less: return QStringLiteral("<");
    case Operator::LessOrEqual: return QStringLiteral("<=");
    case Operator::Greater: return QStringLiteral(">");
    case Operator::GreaterOrEqual: return QStringLiteral(">=");
    case Operator::BeginsWith: return QStringLiteral("BEGINSWITH");
    case Operator::EndsWith: return QStringLiteral("ENDSWITH");
    case Operator::Contains: return QStringLiteral("CONTAINS");
    case Operator::Like: return QStringLiteral("LIKE");
    case Operator::Matches: return QStringLiteral("MATCHES");
    case Operator::In: return QStringLiteral("IN");
    case Operator::Between: return QStringLiteral("BETWEEN");
    }
    return {};
}

QString OVPredicate::predicateFormat() const
{
    if (!m_node)
        return {};
    const Node &n = *m_node;
    switch (n.type) {
    case Type::None: return {};
    case Type::True: return QStringLiteral("TRUEPREDICATE");
    case Type::False: return QStringLiteral("FALSEPREDICATE");
    case Type::Comparison: {
        QString mod;
        if (n.modifier == Modifier::Any) mod = QStringLiteral("ANY ");
        if (n.modifier == Modifier::All) mod = QStringLiteral("ALL ");
        if (n.modifier == Modifier::None) mod = QStringLiteral("NONE ");
        QString opts;
        // The options follow the operator directly in brackets, as in CONTAINS[cd] when both case
        // and diacritics are ignored.
        if (n.options) {
            opts = QStringLiteral("[");
            if (n.options & CaseInsensitive) opts += QLatin1Char('c');
            if (n.options & DiacriticInsensitive) opts += QLatin1Char('d');
            opts += QLatin1Char(']');
        }
        return mod + n.left.description() + QLatin1Char(' ') + operatorName(n.op) + opts + QLatin1Char(' ') + n.right.description();
    }
    case Type::Not: return QStringLiteral("NOT ") + (n.parts.isEmpty() ? QString() : n.parts.first().predicateFormat());
    case Type::And:
    case Type::Or: {
        QStringList parts;
        // Each part gets its own parentheses, so an OR within an AND keeps its grouping: (a) AND
        // ((b) OR (c)).
        for (const OVPredicate &p : n.parts)
            parts << QLatin1Char('(') + p.predicateFormat() + QLatin1Char(')');
        return parts.join(n.type == Type::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }
    }
    return {};
}

// ---- validation ------------------------------------------------------------------------------

static bool validateKeyPath(const OVEntityDescription *entity, const QString &path, OVError *error)
{
    // Most conditions name an attribute of the entity itself: checked without splitting the path.
    if (entity && !path.contains(QLatin1Char('.')) && entity->attributeNamed(path))
        return true;
    const QStringList parts = path.split(QLatin1Char('.'));
    // The entity that the path has reached so far, null once an attribute was passed. For
    // "owner.name.first" it moves to the destination of owner, becomes null at name, and the check
    // for null then refuses first.
    const OVEntityDescription *e = entity;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &name = parts[i];
        // As a prefix, SELF stays on the same entity, so "SELF.name" is checked like "name".
        if (i == 0 && name == QLatin1String("SELF") && parts.size() > 1)
            continue;
        // The count ends a path and needs something before it, as in "tags.@count"; it is looked
        // for before the names because it is neither an attribute nor a relationship.
        if (name == QLatin1String("@count") && i == parts.size() - 1 && i > 0)
            return true;
        if (!e)
            return OVError::fail(error, predicateError(QStringLiteral("The key path %1 goes on past an attribute.").arg(path)));
        if (e->attributeNamed(name)) {
            e = nullptr;
            continue;
        }
        const OVRelationshipDescription *r = e->relationshipNamed(name);
        if (!r)
            return OVError::fail(error, predicateError(QStringLiteral("The key path %1 names nothing of the entity %2 (%3).")
                                                           .arg(path, e->name(), name)));
        e = r->destinationEntity();
    }
    return true;
}

// Checks every key path in the expression, going into aggregates. Constants and the evaluated
// object have nothing to check against the entity.
static bool validateExpression(const OVEntityDescription *entity, const OVExpression &e, OVError *error)
{
    if (e.type() == OVExpression::Type::KeyPath)
        return validateKeyPath(entity, e.keyPath(), error);
    if (e.type() == OVExpression::Type::Aggregate) {
        for (const OVExpression &i : e.collection())
            if (!validateExpression(entity, i, error))
                return false;
    }
    if (e.type() == OVExpression::Type::Variable)
        return OVError::fail(error, predicateError(QStringLiteral("The variable $%1 has no value.").arg(e.variableName())));
    return true;
}

// Stops at the first fault, which is the one the error describes. A predicate without a node is
// valid, and so are the constant true and false conditions, which have no parts to visit.
bool OVPredicate::validateForEntity(const OVEntityDescription *entity, OVError *error) const
{
    if (!m_node)
        return true;
    if (m_node->type == Type::Comparison)
        return validateExpression(entity, m_node->left, error) && validateExpression(entity, m_node->right, error);
    for (const OVPredicate &p : m_node->parts)
        if (!p.validateForEntity(entity, error))
            return false;
    return true;
}

// ---- in-memory evaluation ----------------------------------------------------------------------

namespace {
// The values an expression yields for one object. The flag tells a to-many result from a single
// value: nil is one invalid item with the flag off, while an empty to-many is no items with the
// flag on.
struct Values
{
    QVariantList items;
    bool collection = false;
};

// Brings values to a comparable form: invalid and null variants become one kind of nil, and a
// managed object becomes its object ID, so an object can be compared with another object or
// directly with an ID.
QVariant normalized(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == qMetaTypeId<OVManagedObject *>()) {
        OVManagedObject *o = v.value<OVManagedObject *>();
        return o ? QVariant::fromValue(o->objectID()) : QVariant();
    }
    return v;
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float: case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Three-way comparison; no value when the two can't be ordered (nil, different kinds).
std::optional<int> compareValues(const QVariant &a0, const QVariant &b0, int options)
{
    // The order of the cases below matters: object IDs compare only with each other, then come
    // pairs of numbers, then dates, and text is considered last.
    const QVariant a = normalized(a0), b = normalized(b0);
    if (!a.isValid() || !b.isValid())
        return std::nullopt;
    const int idType = qMetaTypeId<OVManagedObjectID>();
    if (a.typeId() == idType || b.typeId() == idType) {
        if (a.typeId() != b.typeId())
            return std::nullopt;
        const OVManagedObjectID x = a.value<OVManagedObjectID>(), y = b.value<OVManagedObjectID>();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    if (isNumber(a) && isNumber(b)) {
        // All numeric kinds meet as doubles, with a double's precision, so 3 equals 3.0 and true
        // equals 1.
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        // A number set against a date counts as milliseconds since the epoch: 1000 equals one
        // second past midnight UTC on 1 January 1970.
        const qint64 x = a.typeId() == QMetaType::QDateTime ? a.toDateTime().toMSecsSinceEpoch() : a.toLongLong();
        const qint64 y = b.typeId() == QMetaType::QDateTime ? b.toDateTime().toMSecsSinceEpoch() : b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return OVStringComparison::compare(a.toString(), b.toString(), options);
    // A number against text: as numbers when the text reads as one, otherwise not comparable
    // (the store's SQL follows the same rule).
    if ((isNumber(a) && b.typeId() == QMetaType::QString) || (isNumber(b) && a.typeId() == QMetaType::QString)) {
        const bool textLeft = a.typeId() == QMetaType::QString;
        const QVariant &number = textLeft ? b : a;
        // Flag words are accepted only when the number is a Bool: "yes" equals true but can't be
        // compared with the integer 1. The operands keep their sides below, so text "12" against
        // 12.5 gives -1 and 12.5 against "12" gives 1.
        const QVariant n = OVPredicate::numberFromText((textLeft ? a : b).toString(), number.typeId() == QMetaType::Bool);
        if (!n.isValid())
            return std::nullopt;
        const double x = textLeft ? n.toDouble() : a.toDouble();
        const double y = textLeft ? b.toDouble() : n.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return std::nullopt;
}

bool isNil(const QVariant &v) { return !normalized(v).isValid(); }

// Applies one operator to two single values, with the rules for nil and for values that can't be
// ordered. In calls it again with Equal for each item, so membership follows the same rules as
// equality.
bool compareOne(const QVariant &l, OVPredicate::Operator op, const QVariant &r, int options)
{
    using Op = OVPredicate::Operator;
    switch (op) {
    case Op::Equal:
        if (isNil(l) || isNil(r))
            return isNil(l) && isNil(r);
        // An empty optional is not equal to 0, so values that can't be compared, such as "abc" and
        // 5, are unequal here and count as different under NotEqual.
        return compareValues(l, r, options) == 0;
    case Op::NotEqual:
        // With a nil involved, the two differ only when exactly one of them is nil.
        if (isNil(l) || isNil(r))
            return isNil(l) != isNil(r);
        return compareValues(l, r, options) != 0;
    // The four ordering operators need a real result: with nil or values of unlike kinds none of
    // them holds, not even LessOrEqual for nil against nil.
    case Op::Less: { auto c = compareValues(l, r, options); return c && *c < 0; }
    case Op::LessOrEqual: { auto c = compareValues(l, r, options); return c && *c <= 0; }
    case Op::Greater: { auto c = compareValues(l, r, options); return c && *c > 0; }
    case Op::GreaterOrEqual: { auto c = compareValues(l, r, options); return c && *c >= 0; }
    case Op::BeginsWith:
    case Op::EndsWith:
    case Op::Contains:
    case Op::Like:
    case Op::Matches: {
        if (isNil(l) || isNil(r))
            return false;
        // Both sides are turned into text first, so the number 42 begins with "4".
        const QString a = l.toString(), b = r.toString();
        if (op == Op::BeginsWith) return OVStringComparison::beginsWith(a, b, options);
        if (op == Op::EndsWith) return OVStringComparison::endsWith(a, b, options);
        if (op == Op::Contains) return OVStringComparison::contains(a, b, options);
        if (op == Op::Like) return OVStringComparison::like(a, b, options);
        return OVStringComparison::matches(a, b, options);
    }
    case Op::In:
        // An empty list holds nothing, and a nil in the list matches a nil on the left.
        if (r.typeId() == QMetaType::QVariantList) {
            for (const QVariant &item : r.toList())
                if (compareOne(l, Op::Equal, item, options))
                    return true;
            return false;
        }
        // Between two texts, In looks for the left one inside the right one: "ell" IN "hello" is
        // true.
        if (r.typeId() == QMetaType::QString && l.typeId() == QMetaType::QString)
            return OVStringComparison::contains(r.toString(), l.toString(), options);
        return compareOne(l, Op::Equal, r, options);
    case Op::Between: {
        const QVariantList range = r.toList();
        if (range.size() != 2)
            return false;
        // Both bounds belong to the range: with {1, 5}, the values 1 and 5 match and 6 doesn't.
        // Bounds in falling order match nothing, as no value is at least 5 and at most 1.
        auto lo = compareValues(l, range[0], options), hi = compareValues(l, range[1], options);
        return lo && hi && *lo >= 0 && *hi <= 0;
    }
    }
    return false;
}

// Follows the path from parts[index] on and appends what it finds to out, calling itself for each
// object along the way. For "children.name" and two children it leaves two names and sets the
// collection flag. It returns false only when the path doesn't fit the entity; a missing object is
// no failure.
bool collectKeyPath(const OVManagedObject *object, const QStringList &parts, int index, Values *out, OVError *error)
{
    if (!object) {
        if (!out->collection)
            out->items.append(QVariant());
        return true;
    }
    const QString &name = parts[index];
    const bool last = index == parts.size() - 1;
    const OVEntityDescription *entity = object->entity();
    if (name == QLatin1String("SELF")) {
        if (last) {
            // The cast matches the pointer type that normalized() looks for; a variant holding a
            // const pointer would not be recognised as an object there.
            out->items.append(QVariant::fromValue(const_cast<OVManagedObject *>(object)));
            return true;
        }
        return collectKeyPath(object, parts, index + 1, out, error);
    }
    if (entity->attributeNamed(name)) {
        if (!last)
            return OVError::fail(error, predicateError(QStringLiteral("The key path %1 goes on past an attribute.").arg(parts.join(QLatin1Char('.')))));
        out->items.append(object->valueForKey(name));
        return true;
    }
    const OVRelationshipDescription *r = entity->relationshipNamed(name);
    if (!r)
        return OVError::fail(error, predicateError(QStringLiteral("The key path %1 names nothing of the entity %2 (%3).")
                                                       .arg(parts.join(QLatin1Char('.')), entity->name(), name)));
    if (!r->isToMany()) {
        OVManagedObject *next = object->objectForKey(name);
        if (last) {
            out->items.append(next ? QVariant::fromValue(next) : QVariant());
            return true;
        }
        // A to-one that leads nowhere makes the rest of the path nil, so "owner.name == nil" holds
        // for an object without an owner. Within a to-many, such an object still adds its nil
        // item.
        if (!next) {
            out->items.append(QVariant());
            return true;
        }
        return collectKeyPath(next, parts, index + 1, out, error);
    }
    const QList<OVManagedObject *> related = object->objectsForKey(name);
    // Handled before the collection flag is set, so "tags.@count > 2" compares one number and not
    // a set of values. Behind another to-many, as in "children.tags.@count", there is one count
    // for each child.
    if (!last && parts[index + 1] == QLatin1String("@count")) {
        out->items.append(QVariant::fromValue<qint64>(related.size()));
        return true;
    }
    // Set even when nothing is related, so that an empty to-many isn't taken for nil.
    out->collection = true;
    if (last) {
        for (OVManagedObject *o : related)
            out->items.append(QVariant::fromValue(o));
        return true;
    }
    // The results of all related objects go into the same flat list, also when the path crosses
    // several to-many relationships.
    for (OVManagedObject *o : related)
        if (!collectKeyPath(o, parts, index + 1, out, error))
            return false;
    return true;
}

bool evaluateExpression(const OVExpression &e, const OVManagedObject *object, Values *out, OVError *error)
{
    switch (e.type()) {
    case OVExpression::Type::Constant:
        out->items.append(e.constantValue());
        return true;
    case OVExpression::Type::EvaluatedObject:
        out->items.append(QVariant::fromValue(const_cast<OVManagedObject *>(object)));
        return true;
    case OVExpression::Type::Variable:
        return OVError::fail(error, predicateError(QStringLiteral("The variable $%1 has no value.").arg(e.variableName())));
    case OVExpression::Type::Aggregate: {
        QVariantList list;
        for (const OVExpression &i : e.collection()) {
            Values v;
            if (!evaluateExpression(i, object, &v, error))
                return false;
            list.append(v.items.value(0));
        }
        // The members become one item that holds a list, which is what In and Between expect as
        // their right side. Without the QVariant around it, append would add the members one by
        // one.
        out->items.append(QVariant(list));
        return true;
    }
    case OVExpression::Type::KeyPath:
        return collectKeyPath(object, e.keyPath().split(QLatin1Char('.')), 0, out, error);
    }
    return false;
}
}

// Reads text as a number, ignoring surrounding spaces; an invalid variant means it isn't one.
// Whole numbers are tried first and stay qint64: "12" gives 12, while "1.5", "1e3" and whole
// numbers too large for 64 bits come back as doubles. The flag words count only with forFlag.
QVariant OVPredicate::numberFromText(const QString &text, bool forFlag)
{
    const QString t = text.trimmed();
    if (forFlag) {
        const QString lower = t.toLower();
        if (lower == QLatin1String("true") || lower == QLatin1String("yes"))
            return QVariant::fromValue<qint64>(1);
        if (lower == QLatin1String("false") || lower == QLatin1String("no"))
            return QVariant::fromValue<qint64>(0);
    }
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok)
        return QVariant::fromValue<qint64>(n);
    const double d = t.toDouble(&ok);
    // Infinities and not-a-number are words, not numbers, in a condition.
    if (!ok || !std::isfinite(d))
        return {};
    return d;
}

bool OVPredicate::compareValues(const QVariant &left, Operator op, const QVariant &right, int options)
{
    return compareOne(left, op, right, options);
}

// False means either that the object doesn't match or that the evaluation failed, and only the
// error tells the two apart. AND and OR stop at the first part that decides them, so later parts
// may not be evaluated at all.
bool OVPredicate::evaluateWithObject(const OVManagedObject *object, OVError *error) const
{
    if (!m_node)
        return true;
    const Node &n = *m_node;
    switch (n.type) {
    case Type::None:
    case Type::True: return true;
    case Type::False: return false;
    case Type::Not: return n.parts.isEmpty() ? true : !n.parts.first().evaluateWithObject(object, error);
    case Type::And:
        for (const OVPredicate &p : n.parts)
            if (!p.evaluateWithObject(object, error))
                return false;
        return true;
    case Type::Or:
        for (const OVPredicate &p : n.parts)
            if (p.evaluateWithObject(object, error))
                return true;
        return false;
    case Type::Comparison: {
        Values left, right;
        if (!evaluateExpression(n.left, object, &left, error) || !evaluateExpression(n.right, object, &right, error))
            return false;
        // A to-many on the right becomes one list value; otherwise the single value is taken.
        QVariant r = right.collection ? QVariant(right.items) : right.items.value(0);
        if (!left.collection) {
            const QVariant l = left.items.value(0);
            // A constant IN a to-many key path: the collection holds it.
            if (n.op == Operator::In && right.collection) {
                for (const QVariant &item : right.items)
                    if (compareOne(l, Operator::Equal, item, n.options))
                        return true;
                return false;
            }
            return compareOne(l, n.op, r, n.options);
        }
        // A to-many on the left without a modifier is treated as ANY: "tags.name == %@" holds when
        // one tag has that name.
        const Modifier mod = n.modifier == Modifier::Direct ? Modifier::Any : n.modifier;
        // Each modifier stops at the first value that settles it. For the values 1 and 3 with ">
        // 2", ANY becomes true at 3, ALL becomes false at 1 and NONE becomes false at 3.
        for (const QVariant &l : left.items) {
            const bool hit = compareOne(l, n.op, r, n.options);
            if (mod == Modifier::Any && hit) return true;
            if (mod == Modifier::All && !hit) return false;
            if (mod == Modifier::None && hit) return false;
        }
        // Reached when no value settled the matter, which includes an empty to-many: ANY is then
        // false, ALL and NONE are true.
        return mod != Modifier::Any;
    }
    }
    return false;
}
