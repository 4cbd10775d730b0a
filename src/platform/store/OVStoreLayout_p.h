#pragma once

#include "platform/store/OVAttributeDescription.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class OVEntityDescription;
class OVManagedObjectModel;
class OVRelationshipDescription;

// How a model lies in the store file: one table per entity hierarchy (named after its root
// entity; the column Z_ENT names each row's entity, Z_OPT counts the writes to the row so that a
// save can tell the row changed since it was read), a column per attribute and per to-one
// relationship, a position column for the members of an ordered to-many with a to-one inverse,
// and a join table (Z_SRC, Z_DST, Z_POS) for every to-many without an inverse. Every name comes
// from the model, never from outside text.
class OVStoreLayout
{
public:
    struct Column
    {
        QString name;
        QString sqlType;
        bool isAttribute = false;
        OVAttributeDescription::Type attributeType = OVAttributeDescription::Type::String;
    };
    struct Table
    {
        QString name;
        QVector<Column> columns;          // after Z_PK and Z_ENT
        QHash<QString, int> columnIndex;
        QStringList indexedColumns;
    };
    struct Index
    {
        QString name;
        QString createStatement;
    };
    struct EntityColumns
    {
        QVector<int> attributeColumn;     // by attribute index
        QVector<int> relationColumn;      // by relationship index; -1 for to-many
    };

    explicit OVStoreLayout(const OVManagedObjectModel *model);

    const QVector<Table> &tables() const { return m_tables; }
    const Table *table(const QString &name) const;
    const EntityColumns &columnsOf(const OVEntityDescription *entity) const;
    QStringList joinTables() const { return m_joinTables; }

    static QString quote(const QString &identifier);
    // Z_OPT, as created in new tables and added to the tables of older files.
    static QString versionColumnDefinition();
    static QString orderColumn(const OVRelationshipDescription *toOne);
    static QString joinTable(const OVRelationshipDescription *toMany);
    // The column of a to-one whose inverse is an ordered to-many.
    static bool hasOrderColumn(const OVRelationshipDescription *toOne);
    static QString sqlType(OVAttributeDescription::Type type);

    // SQL that creates the tables, the join tables and the indexes.
    QStringList createStatements() const;
    // Every index of the layout: the key of each entity, the to-one columns, the attributes the
    // model indexes, both sides of each join table.
    QVector<Index> indexes() const;

private:
    QVector<Table> m_tables;
    QHash<QString, int> m_tableIndex;
    QHash<const OVEntityDescription *, EntityColumns> m_entityColumns;
    QStringList m_joinTables;
};
