#pragma once
// Rows as they travel between the store file, contexts and their children.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

class OVEntityDescription;

struct OVStoreRow
{
    OVEntityDescription *entity = nullptr;
    qint64 pk = 0;
    QVector<QVariant> attributes;  // by the entity's attribute index
    QVector<qint64> toOne;         // by the entity's relationship index; 0: none (and for to-many)
};

// Everything one save writes to the store file, in one transaction.
struct OVStoreChanges
{
    struct Order
    {
        QString table;
        QString column;
        qint64 pk = 0;
        qint64 position = 0;
    };
    struct Join
    {
        QString table;
        qint64 source = 0;
        QList<qint64> destinations;
    };
    QList<OVStoreRow> inserted;
    QList<OVStoreRow> updated;
    QList<QPair<OVEntityDescription *, qint64>> deleted;
    QList<Order> orders;
    QList<Join> joins;
    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty() && orders.isEmpty() && joins.isEmpty(); }
};
