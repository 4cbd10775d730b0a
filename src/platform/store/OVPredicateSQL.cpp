#include "platform/store/OVPredicateSQL_p.h"

#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVSQLiteStatement_p.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>
#include <algorithm>

namespace {
OVError sqlError(const QString &text)
{
    return OVError(OVError::appDomain(), 134001, QStringLiteral("The condition can't be used."), text);
}
}

OVPredicateSQL::OVPredicateSQL(const OVStoreLayout &layout, const OVEntityDescription *entity, bool includeSubentities)
    : m_layout(&layout), m_includeSubentities(includeSubentities)
{
    m_root.entity = entity;
    m_root.alias = rowAlias();
}

QString OVPredicateSQL::param(const QVariant &value)
{
    m_binds.append(OVSQLiteStatement::bindableValue(value));
    BindRecipe recipe;
    recipe.fixed = m_binds.last();
    m_recipes.append(recipe);
    return QLatin1Char('?') + QString::number(m_binds.size());
}

QString OVPredicateSQL::paramFrom(const Term &constant, BindRecipe::Kind kind, const QVariant &value, OVAttributeDescription::Type type)
{
    const QString text = param(value);
    if (constant.kind != Term::Constant || constant.ordinal < 0) {
        m_reusable = false;
        return text;
    }
    BindRecipe &recipe = m_recipes.last();
    recipe.kind = kind;
    recipe.constant = constant.ordinal;
    recipe.type = type;
    recipe.fixed = QVariant();
    return text;
}

int OVPredicateSQL::prefixForm(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return 0;
    const QString prefix = value.toString();
    if (prefix.isEmpty() || !prefix.isValidUtf16())
        return 0;
    return prefixUpperBound(prefix).isNull() ? 2 : 1;
}

int OVPredicateSQL::textListForm(const QVariant &list)
{
    if (list.typeId() != QMetaType::QVariantList)
        return 2;
    const QVariantList &items = *static_cast<const QVariantList *>(list.constData());
    if (items.isEmpty())
        return 0;
    for (const QVariant &item : items)
        if (item.typeId() != QMetaType::QString || static_cast<const QString *>(item.constData())->isNull())
            return 2;
    return 1;
}

bool OVPredicateSQL::Plan::holdsFor(const QVariantList &constants) const
{
    for (const ValueCheck &c : checks) {
        if (c.constant < 0 || c.constant >= constants.size())
            return false;
        const QVariant &v = constants[c.constant];
        int result = 0;
        switch (c.kind) {
        case ValueCheck::TextReadsAsNumber:
        case ValueCheck::TextReadsAsFlag:
            result = OVPredicate::numberFromText(v.toString(), c.kind == ValueCheck::TextReadsAsFlag).isValid() ? 1 : 0;
            break;
        case ValueCheck::PrefixForm:
            result = prefixForm(v);
            break;
        case ValueCheck::TextListForm:
            result = textListForm(v);
            break;
        }
        if (result != c.result)
            return false;
    }
    for (const BindRecipe &r : recipes)
        if (r.kind != BindRecipe::Fixed && (r.constant < 0 || r.constant >= constants.size()))
            return false;
    return true;
}

bool OVPredicateSQL::Plan::bindsTheConstants(const QVariantList &constants) const
{
    if (recipes.size() != constants.size())
        return false;
    for (qsizetype i = 0; i < recipes.size(); ++i) {
        const BindRecipe &r = recipes[i];
        const bool asItIs = r.kind == BindRecipe::Constant
                            || (r.kind == BindRecipe::Normalized && r.type == OVAttributeDescription::Type::String);
        if (!asItIs || r.constant != i || constants[i].typeId() != QMetaType::QString)
            return false;
    }
    return true;
}

QVariantList OVPredicateSQL::Plan::bindsFor(const QVariantList &constants) const
{
    QVariantList binds;
    binds.reserve(recipes.size() + 2);
    for (const BindRecipe &r : recipes) {
        if (r.kind == BindRecipe::Fixed) {
            binds.append(r.fixed);
            continue;
        }
        const QVariant &v = constants[r.constant];
        QVariant value;
        switch (r.kind) {
        case BindRecipe::Fixed:
        case BindRecipe::Constant:
            value = v;
            break;
        case BindRecipe::TextAsNumber:
        case BindRecipe::TextAsFlag: {
            const QVariant n = OVPredicate::numberFromText(v.toString(), r.kind == BindRecipe::TextAsFlag);
            value = n.isValid() ? n : v;
            break;
        }
        case BindRecipe::Normalized: {
            const QVariant n = OVAttributeDescription::normalizedValue(r.type, v);
            value = n.isValid() && r.type != OVAttributeDescription::Type::String ? n : v;
            break;
        }
        case BindRecipe::PrefixUpperBound:
            value = prefixUpperBound(v.toString());
            break;
        case BindRecipe::TextList:
        case BindRecipe::TextSet:
            value = JsonList::ofTexts(*static_cast<const QVariantList *>(v.constData()), r.kind == BindRecipe::TextSet);
            break;
        }
        binds.append(OVSQLiteStatement::bindableValue(value));
    }
    return binds;
}

namespace {
// Appends the number without a text of its own in between.
void predicateSQLAppendNumber(QString *key, qint64 n)
{
    char16_t digits[24];
    int at = 24;
    const bool negative = n < 0;
    quint64 u = negative ? quint64(0) - quint64(n) : quint64(n);
    do {
        digits[--at] = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u);
    if (negative)
        digits[--at] = u'-';
    key->append(QStringView(digits + at, 24 - at));
}

bool predicateSQLShapeOfExpression(const OVExpression &e, QString *key, QVariantList *constants)
{
    switch (e.type()) {
    case OVExpression::Type::Constant: {
        const QVariant &value = e.constantValue();
        *key += QLatin1Char('k');
        predicateSQLAppendNumber(key, value.typeId());
        if (value.isNull())
            *key += QLatin1Char('n');
        constants->append(value);
        return true;
    }
    case OVExpression::Type::KeyPath:
        // With its length: no key path reads as the end of another and the start of more.
        *key += QLatin1Char('p');
        predicateSQLAppendNumber(key, e.keyPath().size());
        *key += QLatin1Char(':');
        *key += e.keyPath();
        return true;
    case OVExpression::Type::EvaluatedObject:
        *key += QLatin1Char('s');
        return true;
    case OVExpression::Type::Variable:
    case OVExpression::Type::Aggregate:
        return false;
    }
    return false;
}

bool predicateSQLShapeOf(const OVPredicate &p, QString *key, QVariantList *constants)
{
    using Type = OVPredicate::Type;
    using Op = OVPredicate::Operator;
    switch (p.type()) {
    case Type::None: *key += QLatin1Char('N'); return true;
    case Type::True: *key += QLatin1Char('T'); return true;
    case Type::False: *key += QLatin1Char('F'); return true;
    case Type::Comparison: {
        const Op op = p.comparisonOperator();
        if (p.modifier() != OVPredicate::Modifier::Direct || op == Op::Between)
            return false;
        if (op == Op::In
            && (p.rightExpression().type() != OVExpression::Type::Constant || p.rightExpression().constantValue().typeId() != QMetaType::QVariantList))
            return false;
        const OVExpression left = p.leftExpression();
        const OVExpression right = p.rightExpression();
        if (left.type() == OVExpression::Type::Constant && right.type() == OVExpression::Type::Constant)
            return false;
        *key += QLatin1Char('C');
        predicateSQLAppendNumber(key, int(op) * 64 + p.options());
        if (!predicateSQLShapeOfExpression(left, key, constants) || !predicateSQLShapeOfExpression(right, key, constants))
            return false;
        *key += QLatin1Char(')');
        return true;
    }
    case Type::Not: {
        const QList<OVPredicate> parts = p.subpredicates();
        if (parts.isEmpty())
            return false;
        *key += QLatin1Char('!');
        return predicateSQLShapeOf(parts.first(), key, constants);
    }
    case Type::And:
    case Type::Or: {
        *key += p.type() == Type::And ? QLatin1Char('&') : QLatin1Char('|');
        const QList<OVPredicate> parts = p.subpredicates();
        for (const OVPredicate &sub : parts)
            if (!predicateSQLShapeOf(sub, key, constants))
                return false;
        *key += QLatin1Char(')');
        return true;
    }
    }
    return false;
}
}

bool OVPredicateSQL::shapeOf(const OVPredicate &predicate, const QList<OVSortDescriptor> &sort, QString *key, QVariantList *constants)
{
    key->reserve(key->size() + 64);
    if (!predicateSQLShapeOf(predicate, key, constants))
        return false;
    for (const OVSortDescriptor &d : sort) {
        *key += QLatin1Char('/');
        predicateSQLAppendNumber(key, d.key().size());
        *key += QLatin1Char(':');
        *key += d.key();
        *key += d.ascending() ? QLatin1Char('a') : QLatin1Char('d');
        *key += d.caseInsensitive() ? QLatin1Char('i') : QLatin1Char('c');
    }
    return true;
}

QString OVPredicateSQL::newAlias()
{
    return QStringLiteral("t%1").arg(++m_aliasCounter);
}

QString OVPredicateSQL::entityFilter(const OVEntityDescription *entity, const QString &alias, bool includeSubentities)
{
    // The whole table when the entity is the root of its hierarchy and its derived entities count.
    if (!entity->superentity() && (includeSubentities || entity->subentities().empty()))
        return {};
    // The names are the model's, as its tables' and columns' are: written into the text, they cost
    // no value to bind at each run, and a condition of one shape keeps one text all the same.
    const QStringList names = includeSubentities ? entity->entityNamesIncludingSubentities() : QStringList{entity->name()};
    QStringList literals;
    for (const QString &n : names)
        literals << QLatin1Char('\'') + QString(n).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    return QStringLiteral("%1.Z_ENT IN (%2)").arg(alias, literals.join(QLatin1String(", ")));
}

QString OVPredicateSQL::toManyLink(const OVRelationshipDescription *rel, const QString &ownerAlias, const QString &alias)
{
    QString link;
    if (const OVRelationshipDescription *inv = rel->inverseRelationship())
        link = QStringLiteral("%1.%2 = %3.Z_PK").arg(alias, OVStoreLayout::quote(inv->name()), ownerAlias);
    else
        link = QStringLiteral("%1.Z_PK IN (SELECT Z_DST FROM %2 WHERE Z_SRC = %3.Z_PK)")
                   .arg(alias, OVStoreLayout::quote(OVStoreLayout::joinTable(rel)), ownerAlias);
    const QString filter = entityFilter(rel->destinationEntity(), alias, true);
    return filter.isEmpty() ? link : link + QStringLiteral(" AND ") + filter;
}

QString OVPredicateSQL::toOneJoin(Scope &scope, const QString &path, const QString &ownerAlias, const OVRelationshipDescription *rel)
{
    // One join per to-one path, whether the condition, the order or the results reach it.
    QString alias = scope.joinAlias.value(path);
    if (alias.isEmpty()) {
        alias = newAlias();
        scope.joinAlias.insert(path, alias);
        scope.joins << QStringLiteral("LEFT JOIN %1 %2 ON %2.Z_PK = %3.%4")
                           .arg(OVStoreLayout::quote(rel->destinationEntity()->tableName()), alias, ownerAlias, OVStoreLayout::quote(rel->name()));
    }
    return alias;
}

bool OVPredicateSQL::resultColumn(const QString &keyPath, ResultColumn *out)
{
    const QStringList parts = keyPath.split(QLatin1Char('.'));
    const OVEntityDescription *entity = m_root.entity;
    QString alias = m_root.alias;
    QString prefix;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &name = parts[i];
        const bool last = i == parts.size() - 1;
        if (const OVAttributeDescription *a = entity->attributeNamed(name)) {
            if (!last)
                return false;
            out->sql = alias + QLatin1Char('.') + OVStoreLayout::quote(name);
            out->attribute = a;
            return true;
        }
        const OVRelationshipDescription *r = entity->relationshipNamed(name);
        if (!r || r->isToMany())
            return false;
        prefix += QLatin1Char('.') + name;
        if (last) {
            out->sql = alias + QLatin1Char('.') + OVStoreLayout::quote(name);
            out->destination = r->destinationEntity();
            // Which derived entity the related object is of is read from its row.
            if (!out->destination->subentities().empty())
                out->entitySql = toOneJoin(m_root, prefix, alias, r) + QStringLiteral(".Z_ENT");
            return true;
        }
        alias = toOneJoin(m_root, prefix, alias, r);
        entity = r->destinationEntity();
    }
    return false;
}

bool OVPredicateSQL::resolveKeyPath(Scope &scope, const QStringList &parts, Term *term, OVError *error)
{
    const OVEntityDescription *entity = scope.entity;
    QString alias = scope.alias;
    QString prefix;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &name = parts[i];
        const bool last = i == parts.size() - 1;
        if (name == QLatin1String("SELF") && i == 0) {
            if (last) {
                term->kind = Term::Object;
                term->sql = alias + QStringLiteral(".Z_PK");
                return true;
            }
            continue;
        }
        if (const OVAttributeDescription *a = entity->attributeNamed(name)) {
            if (!last)
                return OVError::fail(error, sqlError(QStringLiteral("The key path %1 goes on past an attribute.").arg(parts.join(QLatin1Char('.')))));
            term->kind = Term::Value;
            term->sql = alias + QLatin1Char('.') + OVStoreLayout::quote(name);
            term->hasAttributeType = true;
            term->attributeType = a->type();
            return true;
        }
        const OVRelationshipDescription *r = entity->relationshipNamed(name);
        if (!r)
            return OVError::fail(error, sqlError(QStringLiteral("The key path %1 names nothing of the entity %2 (%3).")
                                                     .arg(parts.join(QLatin1Char('.')), entity->name(), name)));
        if (!r->isToMany()) {
            if (last) {
                term->kind = Term::Object;
                term->sql = alias + QLatin1Char('.') + OVStoreLayout::quote(name);
                return true;
            }
            prefix += QLatin1Char('.') + name;
            alias = toOneJoin(scope, prefix, alias, r);
            entity = r->destinationEntity();
            continue;
        }
        if (!last && parts[i + 1] == QLatin1String("@count")) {
            if (i + 1 != parts.size() - 1)
                return OVError::fail(error, sqlError(QStringLiteral("@count must end the key path %1.").arg(parts.join(QLatin1Char('.')))));
            const QString s = newAlias();
            term->kind = Term::Value;
            term->sql = QStringLiteral("(SELECT COUNT(*) FROM %1 %2 WHERE %3)")
                            .arg(OVStoreLayout::quote(r->destinationEntity()->tableName()), s, toManyLink(r, alias, s));
            term->hasAttributeType = true;
            term->attributeType = OVAttributeDescription::Type::Integer64;
            return true;
        }
        term->kind = Term::ToMany;
        term->relation = r;
        term->ownerAlias = alias;
        term->rest = parts.mid(i + 1);
        return true;
    }
    return OVError::fail(error, sqlError(QStringLiteral("The key path %1 is empty.").arg(parts.join(QLatin1Char('.')))));
}

bool OVPredicateSQL::term(Scope &scope, const OVExpression &e, Term *out, OVError *error)
{
    switch (e.type()) {
    case OVExpression::Type::Constant:
        out->kind = Term::Constant;
        out->constant = e.constantValue();
        out->ordinal = m_constants++;
        return true;
    case OVExpression::Type::EvaluatedObject:
        out->kind = Term::Object;
        out->sql = scope.alias + QStringLiteral(".Z_PK");
        return true;
    case OVExpression::Type::KeyPath:
        return resolveKeyPath(scope, e.keyPath().split(QLatin1Char('.')), out, error);
    case OVExpression::Type::Variable:
        return OVError::fail(error, sqlError(QStringLiteral("The variable $%1 has no value.").arg(e.variableName())));
    case OVExpression::Type::Aggregate: {
        m_reusable = false;
        QVariantList list;
        for (const OVExpression &i : e.collection()) {
            if (i.type() != OVExpression::Type::Constant)
                return OVError::fail(error, sqlError(QStringLiteral("A list in a condition may hold only values.")));
            list << i.constantValue();
        }
        out->kind = Term::Constant;
        out->constant = list;
        return true;
    }
    }
    return false;
}

static bool isNilValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool OVPredicateSQL::isNumericType(OVAttributeDescription::Type type)
{
    using T = OVAttributeDescription::Type;
    return type == T::Number || type == T::Integer64 || type == T::Double || type == T::Boolean;
}

QString OVPredicateSQL::prefixUpperBound(const QString &prefix)
{
    QList<uint> codePoints = prefix.toUcs4();
    while (!codePoints.isEmpty()) {
        uint c = codePoints.last();
        if (c < 0x10FFFF) {
            ++c;
            if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xE000;
            codePoints.last() = c;
            return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()), codePoints.size());
        }
        codePoints.removeLast();
    }
    return {};
}

bool OVPredicateSQL::isUnorderedText(const Term &constant, const Term &column)
{
    // Text that reads as no number can't be compared with a number: never equal, never ordered.
    if (!(constant.kind == Term::Constant && constant.constant.typeId() == QMetaType::QString && column.kind != Term::Constant
          && column.hasAttributeType && isNumericType(column.attributeType)))
        return false;
    const bool flag = column.attributeType == OVAttributeDescription::Type::Boolean;
    const bool reads = OVPredicate::numberFromText(constant.constant.toString(), flag).isValid();
    if (constant.ordinal < 0)
        m_reusable = false;
    m_checks.append({flag ? ValueCheck::TextReadsAsFlag : ValueCheck::TextReadsAsNumber, constant.ordinal, reads ? 1 : 0});
    return !reads;
}

QString OVPredicateSQL::constantSql(const Term &constant, const Term &other, bool *ok, OVError *error)
{
    *ok = true;
    const QVariant &v = constant.constant;
    if (other.kind == Term::Object) {
        const bool isObject = v.typeId() == qMetaTypeId<OVManagedObject *>() || v.typeId() == qMetaTypeId<OVManagedObjectID>();
        if (!isObject && !isNilValue(v)) {
            *ok = OVError::fail(error, sqlError(QStringLiteral("A relationship is compared with something that is not an object.")));
            return {};
        }
    }
    if (other.hasAttributeType && isNumericType(other.attributeType) && v.typeId() == QMetaType::QString) {
        // Text against a number is read as a number, as conditions in memory read it.
        const bool flag = other.attributeType == OVAttributeDescription::Type::Boolean;
        const QVariant n = OVPredicate::numberFromText(v.toString(), flag);
        return paramFrom(constant, flag ? BindRecipe::TextAsFlag : BindRecipe::TextAsNumber, n.isValid() ? n : v);
    }
    if (other.hasAttributeType && !isNilValue(v) && v.typeId() != QMetaType::QVariantList) {
        // Values take the form the column stores (dates as milliseconds, flags as 0 and 1).
        const QVariant n = OVAttributeDescription::normalizedValue(other.attributeType, v);
        return paramFrom(constant, BindRecipe::Normalized, n.isValid() && other.attributeType != OVAttributeDescription::Type::String ? n : v,
                         other.attributeType);
    }
    return paramFrom(constant, BindRecipe::Constant, v);
}

void OVPredicateSQL::JsonList::appendText(const QString &text)
{
    // As QJsonDocument writes it, without its tree: the common list is thousands of ids, and an
    // id without a character to escape goes in whole.
    const auto escaped = [](QChar c) { return c.unicode() == u'"' || c.unicode() == u'\\' || c.unicode() < 0x20; };
    m_text += m_text.isEmpty() ? QLatin1String("[\"") : QLatin1String(",\"");
    if (std::none_of(text.cbegin(), text.cend(), escaped)) {
        m_text += text;
    } else {
        for (const QChar c : text) {
            if (!escaped(c)) {
                m_text += c;
            } else if (c.unicode() >= 0x20) {
                m_text += QLatin1Char('\\');
                m_text += c;
            } else {
                static const char hex[] = "0123456789abcdef";
                m_text += QLatin1String("\\u00");
                m_text += QLatin1Char(hex[c.unicode() >> 4]);
                m_text += QLatin1Char(hex[c.unicode() & 15]);
            }
        }
    }
    m_text += QLatin1Char('"');
}

void OVPredicateSQL::JsonList::appendInteger(qint64 value)
{
    m_text += m_text.isEmpty() ? QLatin1Char('[') : QLatin1Char(',');
    m_text += QString::number(value);
}

void OVPredicateSQL::JsonList::appendValue(const QJsonValue &value)
{
    if (value.isString()) {
        appendText(value.toString());
        return;
    }
    // Numbers and the rest in QJsonDocument's own form.
    const QByteArray one = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    m_text += m_text.isEmpty() ? QLatin1Char('[') : QLatin1Char(',');
    m_text += QString::fromUtf8(one.mid(1, one.size() - 2));
}

QString OVPredicateSQL::JsonList::ofTexts(const QVariantList &texts, bool unique)
{
    JsonList list;
    QSet<QString> seen;
    if (unique)
        seen.reserve(texts.size());
    for (const QVariant &item : texts) {
        const QString &text = *static_cast<const QString *>(item.constData());
        if (unique) {
            const qsizetype before = seen.size();
            seen.insert(text);
            if (seen.size() == before)
                continue;
        }
        list.appendText(text);
    }
    return list.text();
}

bool OVPredicateSQL::listCanLead(const Scope &scope, const OVPredicate &p, const Term &l) const
{
    if (!m_soleComparison || &scope != &m_root || !m_leadingList.isEmpty() || p.modifier() != OVPredicate::Modifier::Direct)
        return false;
    const OVExpression left = p.leftExpression();
    if (left.type() != OVExpression::Type::KeyPath || left.keyPath().contains(QLatin1Char('.')) || !l.hasAttributeType)
        return false;
    // Without an index on the column each text would scan the table.
    const OVStoreLayout::Table *table = m_layout ? m_layout->table(m_root.entity->tableName()) : nullptr;
    return table && table->indexedColumns.contains(left.keyPath());
}

QString OVPredicateSQL::JsonList::text() const
{
    return m_text.isEmpty() ? QStringLiteral("[]") : m_text + QLatin1Char(']');
}

bool OVPredicateSQL::listValue(const QVariant &item, const Term &other, JsonList *out, OVError *error)
{
    // The value as the column stores it, the same way a single constant is bound. The common
    // lists (text against a text attribute, objects against a relationship or SELF) go straight.
    if (other.kind != Term::Constant && other.kind != Term::Object && other.hasAttributeType
        && other.attributeType == OVAttributeDescription::Type::String && item.typeId() == QMetaType::QString) {
        const QString *text = static_cast<const QString *>(item.constData());
        if (!text->isNull()) {
            out->appendText(*text);
            return true;
        }
    }
    if (!other.hasAttributeType && item.typeId() == qMetaTypeId<OVManagedObject *>()) {
        if (const OVManagedObject *o = item.value<OVManagedObject *>()) {
            out->appendInteger(o->objectID().primaryKey());
            return true;
        }
    }
    Term c;
    c.kind = Term::Constant;
    c.constant = item;
    bool ok = true;
    constantSql(c, other, &ok, error);
    if (!ok)
        return false;
    const QVariant v = m_binds.takeLast();
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
        out->appendInteger(v.toLongLong());
        return true;
    case QMetaType::Double: case QMetaType::Float:
        out->appendValue(QJsonValue(v.toDouble()));
        return true;
    default:
        out->appendText(v.toString());
        return true;
    }
}

bool OVPredicateSQL::directComparison(Scope &scope, const Term &l, const OVPredicate &p, const Term &r, QString *out, OVError *error)
{
    using Op = OVPredicate::Operator;
    const Op op = p.comparisonOperator();
    const int options = p.options();
    bool ok = true;
    auto sqlOf = [&](const Term &t, const Term &other) -> QString {
        if (t.kind == Term::Constant)
            return constantSql(t, other, &ok, error);
        return t.sql;
    };
    auto viaFunction = [&](Op o, const QString &a, const QString &b) {
        return QStringLiteral("COALESCE(ov_cmp(%1, %2, %3, %4), 0)").arg(opcode(o)).arg(options).arg(a, b);
    };

    if (op == Op::In && r.kind == Term::Constant && r.ordinal >= 0 && l.kind == Term::Value && l.hasAttributeType
        && l.attributeType == OVAttributeDescription::Type::String) {
        // Texts against a text attribute (the common list of ids): the text depends only on
        // whether the list is empty, and the list is bound as it is; another list of the form
        // takes this translation.
        const int form = textListForm(r.constant);
        if (form != 2) {
            m_checks.append({ValueCheck::TextListForm, r.ordinal, form});
            if (form == 0) {
                *out = QStringLiteral("0");
                return true;
            }
            const QVariantList &texts = *static_cast<const QVariantList *>(r.constant.constData());
            if (options == 0 && listCanLead(scope, p, l)) {
                // The rows are looked up by the list's texts, one look-up of the column's index
                // each, rather than the table's index walked against a sorted copy of the list
                // that SQLite makes for IN first. Each text is listed once, so no row comes twice.
                m_leadingList = paramFrom(r, BindRecipe::TextSet, JsonList::ofTexts(texts, true));
                m_leadingListOn = QStringLiteral("%1 = ov_list.value").arg(l.sql);
                *out = QString();
                return true;
            }
            const QString values = paramFrom(r, BindRecipe::TextList, JsonList::ofTexts(texts, false));
            *out = options ? QStringLiteral("EXISTS (SELECT 1 FROM json_each(%1) WHERE %2)").arg(values, viaFunction(Op::Equal, l.sql, QStringLiteral("value")))
                           : QStringLiteral("(%1 IN (SELECT value FROM json_each(%2)))").arg(l.sql, values);
            return true;
        }
    }
    if (op == Op::In || op == Op::Between) {
        // Lists and their values shape the text.
        m_reusable = false;
        if (r.kind != Term::Constant || r.constant.typeId() != QMetaType::QVariantList) {
            if (op == Op::In && r.kind == Term::Constant && r.constant.typeId() == QMetaType::QString) {
                *out = QStringLiteral("COALESCE(ov_cmp(%1, %2, %3, %4), 0)").arg(opcode(Op::Contains)).arg(options)
                           .arg(param(r.constant), sqlOf(l, r));
                return ok;
            }
            return OVError::fail(error, sqlError(QStringLiteral("%1 needs a list on its right side.").arg(OVPredicate::operatorName(op))));
        }
        const QVariantList items = r.constant.toList();
        const QString left = sqlOf(l, r);
        if (op == Op::Between) {
            if (items.size() != 2)
                return OVError::fail(error, sqlError(QStringLiteral("BETWEEN needs a list of two values.")));
            Term a, b;
            a.kind = b.kind = Term::Constant;
            a.constant = items[0];
            b.constant = items[1];
            if (isUnorderedText(a, l) || isUnorderedText(b, l)) {
                *out = QStringLiteral("0");
                return true;
            }
            *out = QStringLiteral("(%1 BETWEEN %2 AND %3)").arg(left, constantSql(a, l, &ok, error), constantSql(b, l, &ok, error));
            return ok;
        }
        if (items.isEmpty()) {
            *out = QStringLiteral("0");
            return true;
        }
        // The list travels as one bound JSON array read back by json_each: any number of values,
        // and no expression per value (SQLite limits the depth of an expression).
        JsonList list;
        bool nil = false;
        for (const QVariant &item : items) {
            if (isNilValue(item)) {
                nil = true;
                continue;
            }
            Term c;
            c.kind = Term::Constant;
            c.constant = item;
            if (isUnorderedText(c, l))
                continue;
            if (!listValue(item, l, &list, error))
                return false;
        }
        QStringList alternatives;
        if (!list.isEmpty()) {
            const QString values = param(list.text());
            if (options)
                alternatives << QStringLiteral("EXISTS (SELECT 1 FROM json_each(%1) WHERE %2)").arg(values, viaFunction(Op::Equal, left, QStringLiteral("value")));
            else
                alternatives << QStringLiteral("(%1 IN (SELECT value FROM json_each(%2)))").arg(left, values);
        }
        if (nil)
            alternatives << QStringLiteral("(%1 IS NULL)").arg(left);
        *out = alternatives.isEmpty() ? QStringLiteral("0") : QLatin1Char('(') + alternatives.join(QLatin1String(" OR ")) + QLatin1Char(')');
        return true;
    }

    if (l.kind == Term::Constant && r.kind == Term::Constant) {
        m_reusable = false;
        *out = OVPredicate::compareValues(l.constant, op, r.constant, options) ? QStringLiteral("1") : QStringLiteral("0");
        return true;
    }
    const Term &keyed = l.kind == Term::Constant ? r : l;
    const bool leftNil = l.kind == Term::Constant && isNilValue(l.constant);
    const bool rightNil = r.kind == Term::Constant && isNilValue(r.constant);
    if (leftNil || rightNil) {
        const QString col = keyed.sql;
        if (op == Op::Equal)
            *out = QStringLiteral("(%1 IS NULL)").arg(col);
        else if (op == Op::NotEqual)
            *out = QStringLiteral("(%1 IS NOT NULL)").arg(col);
        else
            *out = QStringLiteral("0");
        return true;
    }
    if (isUnorderedText(l, r) || isUnorderedText(r, l)) {
        switch (op) {
        case Op::Equal: case Op::Less: case Op::LessOrEqual: case Op::Greater: case Op::GreaterOrEqual:
            *out = QStringLiteral("0");
            return true;
        case Op::NotEqual:
            *out = QStringLiteral("1");
            return true;
        default:
            break;
        }
    }
    const QString a = sqlOf(l, r);
    const QString b = sqlOf(r, l);
    if (!ok)
        return false;
    const bool textual = (l.hasAttributeType && l.attributeType == OVAttributeDescription::Type::String)
                         || (r.hasAttributeType && r.attributeType == OVAttributeDescription::Type::String);
    auto isNumberConstant = [](const Term &t) {
        if (t.kind != Term::Constant)
            return false;
        switch (t.constant.typeId()) {
        case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::ULong:
            return true;
        default:
            return false;
        }
    };
    // Text against a number: SQLite would compare them as text, conditions in memory as numbers
    // when the text reads as one; the SQL function does what memory does.
    if (textual && (isNumberConstant(l) || isNumberConstant(r))) {
        *out = viaFunction(op, a, b);
        return true;
    }
    // A case- and diacritic-sensitive prefix of a text column is a range of the column's own
    // order, which its index (where the model declares one) reads without visiting other rows.
    if (op == Op::BeginsWith && !options && l.kind == Term::Value && l.hasAttributeType
        && l.attributeType == OVAttributeDescription::Type::String && r.kind == Term::Constant
        && r.constant.typeId() == QMetaType::QString) {
        const int form = prefixForm(r.constant);
        if (r.ordinal < 0)
            m_reusable = false;
        m_checks.append({ValueCheck::PrefixForm, r.ordinal, form});
        if (form != 0) {
            const QString prefix = r.constant.toString();
            const QString low = paramFrom(r, BindRecipe::Constant, prefix);
            *out = form == 2 ? QStringLiteral("(%1 >= %2 AND %3)").arg(a, low, viaFunction(op, a, b))
                             : QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(a, low, paramFrom(r, BindRecipe::PrefixUpperBound, prefixUpperBound(prefix)));
            return true;
        }
    }
    switch (op) {
    case Op::Equal:
        *out = options ? viaFunction(op, a, b) : QStringLiteral("(%1 IS %2)").arg(a, b);
        return true;
    case Op::NotEqual:
        *out = options ? viaFunction(op, a, b) : QStringLiteral("(%1 IS NOT %2)").arg(a, b);
        return true;
    case Op::Less:
    case Op::LessOrEqual:
    case Op::Greater:
    case Op::GreaterOrEqual: {
        if (options || textual) {
            *out = viaFunction(op, a, b);
            return true;
        }
        const char *sym = op == Op::Less ? "<" : op == Op::LessOrEqual ? "<=" : op == Op::Greater ? ">" : ">=";
        *out = QStringLiteral("COALESCE(%1 %2 %3, 0)").arg(a, QLatin1String(sym), b);
        return true;
    }
    default:
        *out = viaFunction(op, a, b);
        return true;
    }
    Q_UNUSED(scope);
}

bool OVPredicateSQL::comparisonSql(Scope &scope, const OVPredicate &p, QString *out, OVError *error)
{
    Term l, r;
    if (!term(scope, p.leftExpression(), &l, error) || !term(scope, p.rightExpression(), &r, error))
        return false;
    using Op = OVPredicate::Operator;
    if (r.kind == Term::ToMany || l.kind == Term::ToMany)
        m_reusable = false; // the condition is translated again in parts
    if (r.kind == Term::ToMany) {
        // "value IN toManyKeyPath": some related object (or its value) equals the value.
        if (p.comparisonOperator() != Op::In || l.kind == Term::ToMany)
            return OVError::fail(error, sqlError(QStringLiteral("A to-many key path may stand on the right only after IN.")));
        OVPredicate inverted = OVPredicate::comparison(
            OVExpression::keyPath(QStringList(p.rightExpression().keyPath()).join(QString())), Op::Equal,
            p.leftExpression(), p.options(), OVPredicate::Modifier::Any);
        return comparisonSql(scope, inverted, out, error);
    }
    if (l.kind != Term::ToMany) {
        if (p.modifier() != OVPredicate::Modifier::Direct && l.kind != Term::Constant)
            return OVError::fail(error, sqlError(QStringLiteral("ANY, ALL and NONE need a to-many key path.")));
        return directComparison(scope, l, p, r, out, error);
    }
    const OVRelationshipDescription *rel = l.relation;
    Scope sub;
    sub.entity = rel->destinationEntity();
    sub.alias = newAlias();
    const QString link = toManyLink(rel, l.ownerAlias, sub.alias);
    QString cond;
    if (l.rest.isEmpty()) {
        Term self;
        self.kind = Term::Object;
        self.sql = sub.alias + QStringLiteral(".Z_PK");
        if (!directComparison(sub, self, p, r, &cond, error))
            return false;
    } else {
        OVPredicate inner = OVPredicate::comparison(OVExpression::keyPath(l.rest.join(QLatin1Char('.'))), p.comparisonOperator(),
                                                    p.rightExpression(), p.options(), OVPredicate::Modifier::Direct);
        if (!comparisonSql(sub, inner, &cond, error))
            return false;
    }
    const QString from = QStringLiteral("%1 %2 %3").arg(OVStoreLayout::quote(sub.entity->tableName()), sub.alias, sub.joins.join(QLatin1Char(' ')));
    switch (p.modifier()) {
    case OVPredicate::Modifier::All:
        *out = QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 WHERE %2 AND NOT COALESCE(%3, 0))").arg(from, link, cond);
        break;
    case OVPredicate::Modifier::None:
        *out = QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 WHERE %2 AND %3)").arg(from, link, cond);
        break;
    default:
        *out = QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 AND %3)").arg(from, link, cond);
        break;
    }
    return true;
}

bool OVPredicateSQL::predicateSql(Scope &scope, const OVPredicate &p, QString *out, OVError *error)
{
    switch (p.type()) {
    case OVPredicate::Type::None:
    case OVPredicate::Type::True: *out = QStringLiteral("1"); return true;
    case OVPredicate::Type::False: *out = QStringLiteral("0"); return true;
    case OVPredicate::Type::Comparison: return comparisonSql(scope, p, out, error);
    case OVPredicate::Type::Not: {
        QString inner;
        if (p.subpredicates().isEmpty())
            return OVError::fail(error, sqlError(QStringLiteral("NOT without a condition.")));
        if (!predicateSql(scope, p.subpredicates().first(), &inner, error))
            return false;
        *out = QStringLiteral("(NOT COALESCE(%1, 0))").arg(inner);
        return true;
    }
    case OVPredicate::Type::And:
    case OVPredicate::Type::Or: {
        QStringList parts;
        for (const OVPredicate &sub : p.subpredicates()) {
            QString s;
            if (!predicateSql(scope, sub, &s, error))
                return false;
            parts << s;
        }
        if (parts.isEmpty()) {
            *out = p.type() == OVPredicate::Type::And ? QStringLiteral("1") : QStringLiteral("0");
            return true;
        }
        *out = QLatin1Char('(') + parts.join(p.type() == OVPredicate::Type::And ? QLatin1String(" AND ") : QLatin1String(" OR ")) + QLatin1Char(')');
        return true;
    }
    }
    return false;
}

bool OVPredicateSQL::setPredicate(const OVPredicate &predicate, OVError *error)
{
    QStringList where;
    const QString filter = entityFilter(m_root.entity, m_root.alias, m_includeSubentities);
    if (!filter.isEmpty())
        where << filter;
    m_soleComparison = filter.isEmpty() && predicate.type() == OVPredicate::Type::Comparison;
    if (!predicate.isNull()) {
        QString s;
        if (!predicateSql(m_root, predicate, &s, error))
            return false;
        if (!s.isEmpty())
            where << s;
    }
    m_where = where.join(QLatin1String(" AND "));
    return true;
}

bool OVPredicateSQL::setSort(const QList<OVSortDescriptor> &sort, OVError *error)
{
    QStringList parts;
    for (const OVSortDescriptor &d : sort) {
        Term t;
        if (!resolveKeyPath(m_root, d.key().split(QLatin1Char('.')), &t, error))
            return false;
        if (t.kind == Term::ToMany)
            return OVError::fail(error, sqlError(QStringLiteral("The sort key %1 goes through a to-many relationship.").arg(d.key())));
        QString s = t.sql;
        if (t.hasAttributeType && t.attributeType == OVAttributeDescription::Type::String)
            s += d.caseInsensitive() ? QStringLiteral(" COLLATE OVTEXTCI") : QStringLiteral(" COLLATE OVTEXT");
        s += d.ascending() ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
        parts << s;
    }
    if (!parts.isEmpty())
        parts << m_root.alias + QStringLiteral(".Z_PK ASC");
    m_order = parts.join(QLatin1String(", "));
    return true;
}

QString OVPredicateSQL::fromWhere() const
{
    QString sql = m_leadingList.isEmpty()
                      ? QStringLiteral(" FROM %1 %2").arg(OVStoreLayout::quote(m_root.entity->tableName()), m_root.alias)
                      : QStringLiteral(" FROM json_each(%1) ov_list CROSS JOIN %2 %3 ON %4")
                            .arg(m_leadingList, OVStoreLayout::quote(m_root.entity->tableName()), m_root.alias, m_leadingListOn);
    if (!m_root.joins.isEmpty())
        sql += QLatin1Char(' ') + m_root.joins.join(QLatin1Char(' '));
    if (!m_where.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_where;
    return sql;
}

QString OVPredicateSQL::fromWhereOrder() const
{
    QString sql = fromWhere();
    if (!m_order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_order;
    return sql;
}
