#pragma once

#include "platform/store/OVPredicate.h"
#include "platform/store/OVSortDescriptor.h"
#include "platform/store/OVStoreLayout_p.h"

#include <QHash>
#include <QJsonValue>
#include <QStringList>
#include <QVariantList>

class OVEntityDescription;

// Turns a fetch's entity, condition and order into SQL over the store layout. Key paths become
// columns and joins named by the model; every constant becomes a numbered parameter (?N) whose
// value goes to binds().
class OVPredicateSQL
{
public:
    OVPredicateSQL(const OVStoreLayout &layout, const OVEntityDescription *entity, bool includeSubentities);

    bool setPredicate(const OVPredicate &predicate, OVError *error);
    bool setSort(const QList<OVSortDescriptor> &sort, OVError *error);

    // One value of dictionary results, reached from the fetched row through to-one relationships
    // only, so that it comes out of the same query by a join. False (and no error) for a key
    // path that goes anywhere else; such results are worked out from the objects instead.
    struct ResultColumn
    {
        // The attribute's column, or for a relationship the column holding the related row's key.
        QString sql;
        const OVAttributeDescription *attribute = nullptr;
        // Relationships: the related entity and, when it has derived entities, the related row's
        // entity column (empty when the related row is missing).
        const OVEntityDescription *destination = nullptr;
        QString entitySql;
    };
    bool resultColumn(const QString &keyPath, ResultColumn *out);

    // What a translation takes to serve another condition of the same shape (below): each value
    // to bind, made again from the new condition's constants, and the checks on constant values
    // that chose the text, which must come out the same for the new constants.
    struct BindRecipe
    {
        // TextList: a list of texts (against a text attribute) as the JSON array json_each reads;
        // TextSet: the same with each text once.
        enum Kind { Fixed, Constant, TextAsNumber, TextAsFlag, Normalized, PrefixUpperBound, TextList, TextSet };
        Kind kind = Fixed;
        int constant = -1;
        OVAttributeDescription::Type type = OVAttributeDescription::Type::String;
        QVariant fixed;
    };
    struct ValueCheck
    {
        // TextListForm: 0 for an empty list, 1 for a list of texts only (none of them null), 2 else.
        enum Kind { TextReadsAsNumber, TextReadsAsFlag, PrefixForm, TextListForm };
        Kind kind = TextReadsAsNumber;
        int constant = -1;
        int result = 0;
    };
    struct Plan
    {
        QList<BindRecipe> recipes;
        QList<ValueCheck> checks;
        bool holdsFor(const QVariantList &constants) const;
        // The values to bind for the constants (for which the plan holds), in parameter order.
        QVariantList bindsFor(const QVariantList &constants) const;
        // Whether those values are the constants themselves, in their order: each a text bound as
        // it is (a fetch by a text key), so that the constants can be bound without a list made.
        bool bindsTheConstants(const QVariantList &constants) const;
    };
    // The shape of a condition and an order: the same text for conditions that differ only in the
    // values of their constants (of the same types), with those constants in the order the
    // translation meets them. False for conditions whose text depends on their values in other
    // ways (BETWEEN, variables, ANY/ALL/NONE, two constants compared). IN with a list has a shape:
    // its translation serves others only where the list's form (textListForm) chose its text.
    static bool shapeOf(const OVPredicate &predicate, const QList<OVSortDescriptor> &sort, QString *key, QVariantList *constants);
    // Whether this translation serves every condition of its shape for which plan() holds.
    bool isReusable() const { return m_reusable; }
    Plan plan() const { return {m_recipes, m_checks}; }

    // FROM ... JOIN ... WHERE ... [ORDER BY ...]
    QString fromWhereOrder() const;
    QString fromWhere() const;
    const QVariantList &binds() const { return m_binds; }
    static QString rowAlias() { return QStringLiteral("t0"); }

    // Operator codes of the ov_cmp SQL function.
    static int opcode(OVPredicate::Operator op) { return int(op); }

private:
    struct Scope
    {
        const OVEntityDescription *entity = nullptr;
        QString alias;
        QStringList joins;
        QHash<QString, QString> joinAlias;
    };
    struct Term
    {
        enum Kind { Value, Object, ToMany, Constant };
        Kind kind = Value;
        QString sql;
        bool hasAttributeType = false;
        OVAttributeDescription::Type attributeType = OVAttributeDescription::Type::String;
        // ToMany: the relationship, the alias of its owner and the key path after it.
        const OVRelationshipDescription *relation = nullptr;
        QString ownerAlias;
        QStringList rest;
        QVariant constant;
        // Constant: its place among the condition's constants (-1: made up on the way).
        int ordinal = -1;
    };

    // A value that is no constant of the condition (made up on the way).
    QString param(const QVariant &value);
    // A value made from a constant of the condition, and how it was made.
    QString paramFrom(const Term &constant, BindRecipe::Kind kind, const QVariant &value,
                      OVAttributeDescription::Type type = OVAttributeDescription::Type::String);
    static int prefixForm(const QVariant &value);
    static int textListForm(const QVariant &list);
    QString toOneJoin(Scope &scope, const QString &path, const QString &ownerAlias, const OVRelationshipDescription *rel);
    QString newAlias();
    bool resolveKeyPath(Scope &scope, const QStringList &parts, Term *term, OVError *error);
    bool term(Scope &scope, const OVExpression &e, Term *out, OVError *error);
    QString constantSql(const Term &constant, const Term &other, bool *ok, OVError *error);
    // A list of values as JSON text, for json_each.
    class JsonList
    {
    public:
        // The texts of a list of texts (textListForm 1), each once when unique is set.
        static QString ofTexts(const QVariantList &texts, bool unique);
        void appendText(const QString &text);
        void appendInteger(qint64 value);
        void appendValue(const QJsonValue &value);
        bool isEmpty() const { return m_text.isEmpty(); }
        QString text() const;

    private:
        QString m_text; // without its closing bracket
    };
    bool listValue(const QVariant &item, const Term &other, JsonList *out, OVError *error);
    static bool isNumericType(OVAttributeDescription::Type type);
    // The least text above every text that begins with the prefix (code point order, which is the
    // order of the stored UTF-8 bytes); null when there is none.
    static QString prefixUpperBound(const QString &prefix);
    bool isUnorderedText(const Term &constant, const Term &column);
    bool predicateSql(Scope &scope, const OVPredicate &p, QString *out, OVError *error);
    bool comparisonSql(Scope &scope, const OVPredicate &p, QString *out, OVError *error);
    bool directComparison(Scope &scope, const Term &l, const OVPredicate &p, const Term &r, QString *out, OVError *error);
    QString toManyLink(const OVRelationshipDescription *rel, const QString &ownerAlias, const QString &alias);
    QString entityFilter(const OVEntityDescription *entity, const QString &alias, bool includeSubentities);

    // Whether the list of texts of this comparison can lead the query: the whole condition is
    // this comparison, on an indexed text column of the fetched entity's own table.
    bool listCanLead(const Scope &scope, const OVPredicate &p, const Term &l) const;

    Scope m_root;
    const OVStoreLayout *m_layout = nullptr;
    bool m_includeSubentities = true;
    // The condition is a single comparison and no filter by entity comes before it.
    bool m_soleComparison = false;
    // The parameter of a list of texts that leads the query (FROM json_each(...) CROSS JOIN the
    // table ON its column = the value), and that condition; empty when the table leads.
    QString m_leadingList;
    QString m_leadingListOn;
    QString m_where;
    QString m_order;
    QVariantList m_binds;
    int m_aliasCounter = 0;
    int m_constants = 0;
    bool m_reusable = true;
    QList<BindRecipe> m_recipes;
    QList<ValueCheck> m_checks;
};
