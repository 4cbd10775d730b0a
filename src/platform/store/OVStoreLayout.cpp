/*
 * Works out from the model which tables, columns and indexes the store needs, and writes the SQL
 * that creates them. The constructor builds a table per root entity from the whole hierarchy under
 * it, then maps each entity's attributes and relationships to column positions. createStatements()
 * and indexes() only read the result. Inverses and owning entities must be resolved beforehand, as
 * join tables and position columns depend on them.
 */
#include "platform/store/OVStoreLayout_p.h"

#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObjectModel.h"

QString OVStoreLayout::quote(const QString &identifier)
{
    // Doubles inner quotes, as SQL asks: a"b becomes "a""b".
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString OVStoreLayout::versionColumnDefinition()
{
    // The default lets SQLite add this NOT NULL column to a table that already has rows.
    return QStringLiteral("Z_OPT INTEGER NOT NULL DEFAULT 1");
}

QString OVStoreLayout::orderColumn(const OVRelationshipDescription *toOne)
{
    return QStringLiteral("Z_ORD_") + toOne->name();
}

QString OVStoreLayout::joinTable(const OVRelationshipDescription *toMany)
{
    // One arg() call fills both places, so a marker inside the first name isn't replaced by the
    // second. Folder with items gives Z_Folder_items.
    return QStringLiteral("Z_%1_%2").arg(toMany->entity()->name(), toMany->name());
}

bool OVStoreLayout::hasOrderColumn(const OVRelationshipDescription *toOne)
{
    return !toOne->isToMany() && toOne->inverseRelationship() && toOne->inverseRelationship()->isOrdered();
}

QString OVStoreLayout::sqlType(OVAttributeDescription::Type type)
{
    switch (type) {
    case OVAttributeDescription::Type::String:
    case OVAttributeDescription::Type::Decimal: return QStringLiteral("TEXT");
    // Whole numbers, to match bindableValue(), which turns dates into milliseconds and booleans
    // into 0 or 1.
    case OVAttributeDescription::Type::Date:
    case OVAttributeDescription::Type::Boolean:
    case OVAttributeDescription::Type::Integer64: return QStringLiteral("INTEGER");
    case OVAttributeDescription::Type::Double: return QStringLiteral("REAL");
    case OVAttributeDescription::Type::Number: return QStringLiteral("NUMERIC");
    }
    return QStringLiteral("BLOB");
}

OVStoreLayout::OVStoreLayout(const OVManagedObjectModel *model)
{
    for (const auto &e : model->entities()) {
        if (e->superentity())
            continue;
        Table t;
        t.name = e->name();
        auto addColumn = [&t](const QString &name, const QString &type, bool isAttribute, OVAttributeDescription::Type at) {
            // Entities of one hierarchy that declare the same name share the first one's column
            // and type.
            if (t.columnIndex.contains(name))
                return;
            t.columnIndex.insert(name, int(t.columns.size()));
            t.columns.append(Column{name, type, isAttribute, at});
        };
        for (const QString &name : e->entityNamesIncludingSubentities()) {
            const OVEntityDescription *d = model->entityNamed(name);
            for (const auto &a : d->ownAttributes())
                addColumn(a.name(), sqlType(a.type()), true, a.type());
            for (const QString &indexed : d->indexedAttributes())
                if (!t.indexedColumns.contains(indexed))
                    t.indexedColumns << indexed;
            for (const auto &r : d->ownRelationships()) {
                if (r->isToMany()) {
                    // Without an inverse there is no to-one column on the other side to hold the
                    // link, so it needs a table.
                    if (!r->inverseRelationship())
                        m_joinTables << joinTable(r.get());
                    continue;
                }
                addColumn(r->name(), QStringLiteral("INTEGER"), false, {});
                if (!t.indexedColumns.contains(r->name()))
                    t.indexedColumns << r->name();
                if (hasOrderColumn(r.get()))
                    addColumn(orderColumn(r.get()), QStringLiteral("INTEGER"), false, {});
            }
        }
        m_tableIndex.insert(t.name, int(m_tables.size()));
        m_tables.append(t);
    }
    // A second pass, once every table is complete, so the order of entities in the model doesn't
    // matter.
    for (const auto &e : model->entities()) {
        const Table &t = m_tables[m_tableIndex.value(e->tableName())];
        EntityColumns c;
        for (const auto &a : e->attributes())
            c.attributeColumn.append(t.columnIndex.value(a.name(), -1));
        // A to-many still takes a slot, keeping positions equal to relationship indexes.
        for (const OVRelationshipDescription *r : e->relationships())
            c.relationColumn.append(r->isToMany() ? -1 : t.columnIndex.value(r->name(), -1));
        m_entityColumns.insert(e.get(), c);
    }
}

const OVStoreLayout::Table *OVStoreLayout::table(const QString &name) const
{
    const int i = m_tableIndex.value(name, -1);
    return i < 0 ? nullptr : &m_tables[i];
}

const OVStoreLayout::EntityColumns &OVStoreLayout::columnsOf(const OVEntityDescription *entity) const
{
    // An entity the layout doesn't know gets empty lists, so check their size before indexing.
    static const EntityColumns empty;
    auto it = m_entityColumns.constFind(entity);
    return it == m_entityColumns.constEnd() ? empty : *it;
}

QStringList OVStoreLayout::createStatements() const
{
    QStringList sql;
    for (const Table &t : m_tables) {
        QStringList cols{QStringLiteral("Z_PK INTEGER PRIMARY KEY"), QStringLiteral("Z_ENT TEXT NOT NULL"), versionColumnDefinition()};
        for (const Column &c : t.columns)
            cols << quote(c.name) + QLatin1Char(' ') + c.sqlType;
        // A root Note with a String title and a to-one folder gives "Note" with Z_PK, Z_ENT,
        // Z_OPT, "title" TEXT and "folder" INTEGER. A table that already exists keeps its columns
        // as they are.
        sql << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quote(t.name), cols.join(QLatin1String(", ")));
    }
    for (const QString &j : m_joinTables)
        sql << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Z_SRC INTEGER NOT NULL, Z_DST INTEGER NOT NULL, Z_POS INTEGER)").arg(quote(j));
    // Indexes come last, since each names a table that must exist by then.
    for (const Index &i : indexes())
        sql << i.createStatement;
    return sql;
}

QVector<OVStoreLayout::Index> OVStoreLayout::indexes() const
{
    QVector<Index> list;
    auto add = [&list](const QString &name, const QString &table, const QString &column) {
        list.append(Index{name, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(quote(name), quote(table), quote(column))});
    };
    for (const Table &t : m_tables) {
        // The table's name leads: Note gives Note_Z_ENT, and its column folder gives Note_folder.
        add(t.name + QStringLiteral("_Z_ENT"), t.name, QStringLiteral("Z_ENT"));
        for (const QString &c : t.indexedColumns)
            add(t.name + QLatin1Char('_') + c, t.name, c);
    }
    for (const QString &j : m_joinTables) {
        add(j + QStringLiteral("_SRC"), j, QStringLiteral("Z_SRC"));
        add(j + QStringLiteral("_DST"), j, QStringLiteral("Z_DST"));
    }
    return list;
}
