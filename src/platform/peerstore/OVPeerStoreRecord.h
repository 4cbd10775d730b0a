#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

// What a device knows of one document: its live fields, the hybrid-clock time each field was last
// written at, and the time the document was last deleted. A field written before the deletion is
// gone; one written after it brings the document back (with its "_id"). Replication merges records
// field by field, the later clock winning; a field whose value is a map is merged key by key, so
// that two devices that change different keys of it both keep their change.
//
// Each field also remembers the time of the value its writer replaced ("bases"): a merge that
// drops a value written without knowledge of the other one is a conflict, and is logged.
struct OVPeerStoreRecord
{
    QString collection;
    QString documentID;
    QVariantMap fields;
    QHash<QString, QString> clocks; // field name -> clock text (OVPeerStoreHybridClock)
    QString deletedClock;           // empty when never deleted
    // Map fields: key -> clock of its last write; a key removed from the map keeps its clock.
    QHash<QString, QHash<QString, QString>> keyClocks;
    QHash<QString, QString> bases; // field name -> clock of the value the last write replaced

    bool isVisible() const { return fields.contains(QStringLiteral("_id")); }

    // A local write of one field at the given time, if that time is later than what the record
    // holds for it; a map is compared with the map held, and only the keys that changed take the
    // time. True when the record changed.
    bool setField(const QString &name, const QVariant &value, const QString &clock);
    // Deletes the document at the given time: every field written earlier goes.
    bool deleteAt(const QString &clock);
    // Takes from the other record of the same document whatever it wrote later. True on a change.
    bool merge(const OVPeerStoreRecord &other);

private:
    bool mergeField(const OVPeerStoreRecord &other, const QString &name);
    bool mergeMapField(const OVPeerStoreRecord &other, const QString &name);
    void reviveAt(const QString &clock);
    void logConflict(const QString &name, const QString &kept, const QString &dropped) const;
};
