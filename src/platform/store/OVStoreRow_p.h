#pragma once
// Rows as they travel between the store file, contexts and their children.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

class OVEntityDescription;
class OVManagedObject;

struct OVStoreRow
{
    OVEntityDescription *entity = nullptr;
    qint64 pk = 0;
    // The row's version in the store (Z_OPT), or the stamp of the parent context's object.
    qint64 version = 0;
    QVector<QVariant> attributes;  // by the entity's attribute index
    // Instead of attributes (then empty): the values packed as an object keeps them, straight from
    // the file's columns (OVStoreRowPacking), so that a fetched row makes no value on its way.
    QByteArray packedAttributes;
    QVector<qint64> toOne;         // by the entity's relationship index; 0: none (and for to-many)
    // Handed down from a context above that holds the object: its values are this object's, and
    // attributes and toOne stay empty. Only for the moment the row is handed on.
    const OVManagedObject *held = nullptr;
};

// Packs a row's attribute values one after the other, in the order of their indexes, into its
// packedAttributes. Only values that an object keeps inline pack this way: each call answers
// false for one that doesn't, and the row is then read as values instead.
struct OVStoreRowPacking
{
    // No value yet for any of that many attributes.
    static void begin(OVStoreRow *row, qsizetype attributes);
    // Text of the file (UTF-8, not null-terminated).
    static bool text(OVStoreRow *row, qsizetype index, const char *utf8, qsizetype bytes);
    static void integer(OVStoreRow *row, qsizetype index, qint64 value);
    static void real(OVStoreRow *row, qsizetype index, double value);
    static void boolean(OVStoreRow *row, qsizetype index, bool value);
};

// The changed columns of one row. The write applies only when the row still has the version the
// values were read at; otherwise the merge policy decides.
struct OVStoreUpdate
{
    OVEntityDescription *entity = nullptr;
    qint64 pk = 0;
    qint64 expectedVersion = 0;        // 0: not known, not checked
    QVector<int> attributes;           // attribute indexes
    QVector<QVariant> values;
    QVector<QVariant> originals;       // the values the change was made on (store-wins merges)
    QVector<int> relations;            // to-one relationship indexes
    QVector<qint64> targets;           // 0: none
    QVector<qint64> originalTargets;
};

// Everything one save writes to the store file, in one transaction.
struct OVStoreChanges
{
    enum class MergePolicy { Error, ObjectWins, StoreWins };
    struct Order
    {
        QString table;
        QString column;
        qint64 pk = 0;
        qint64 position = 0;
        // The member's column that names the owner, and the owner: the members of one list come
        // one after the other.
        QString ownerColumn;
        qint64 owner = 0;
    };
    struct Join
    {
        QString table;
        qint64 source = 0;
        QList<qint64> destinations;
    };
    QList<OVStoreRow> inserted;
    QList<OVStoreUpdate> updated;
    QList<QPair<OVEntityDescription *, qint64>> deleted;
    QList<Order> orders;
    QList<Join> joins;
    MergePolicy mergePolicy = MergePolicy::Error;
    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty() && orders.isEmpty() && joins.isEmpty(); }
};

// What a save did to the rows it updated, by the index in OVStoreChanges::updated.
struct OVStoreSaveResult
{
    QVector<qint64> newVersions;       // 0: the row is gone (the update was dropped)
    QVector<bool> merged;              // the row held changes of others: read it again
    QList<int> conflicts;              // with the error policy: the updates that met changes of others
};
