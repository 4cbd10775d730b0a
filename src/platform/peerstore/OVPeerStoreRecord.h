#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

// What a device knows of one document: its live fields, the hybrid-clock time each field was last
// written at, and the time the document was last deleted. A field written before the deletion is
// gone; one written after it brings the document back. The document is visible while it has an
// "_id" field. Replication merges records field by field: the later clock wins.
struct OVPeerStoreRecord
{
    QString collection;
    QString documentID;
    QVariantMap fields;
    QHash<QString, QString> clocks; // field name -> clock text (OVPeerStoreHybridClock)
    QString deletedClock;           // empty when never deleted

    bool isVisible() const { return fields.contains(QStringLiteral("_id")); }

    // Writes one field at the given time, if that time is later than what the record holds for it.
    // True when the record changed.
    bool setField(const QString &name, const QVariant &value, const QString &clock);
    // Deletes the document at the given time: every field written earlier goes.
    bool deleteAt(const QString &clock);
    // Takes from the other record of the same document whatever it wrote later. True on a change.
    bool merge(const OVPeerStoreRecord &other);
};
