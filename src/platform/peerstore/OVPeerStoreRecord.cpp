/*
 * Applies local writes, deletions and another device's record to one document, settling each case
 * by comparing clock texts as strings. setField and deleteAt act at a given clock, while merge
 * takes the other record's deletion first and then hands its fields to mergeMapField or
 * mergeField. These methods share the maps of fields, clocks, key clocks and bases and must change
 * them together: a field is stored with its clock, and nothing at or before deletedClock stays.
 * Whatever outlives a deletion goes through reviveAt, which restores "_id".
 */
#include "OVPeerStoreRecord.h"

#include "platform/logging/OVLog.h"

namespace {

bool OVPeerStoreRecord_isMap(const QVariant &value)
{
    // The type must match exactly: a QVariantHash, for instance, counts as a plain value and is
    // replaced whole.
    return value.typeId() == QMetaType::QVariantMap;
}

// The writing device of a clock text ("<ticks>:<peer key>").
QString OVPeerStoreRecord_node(const QString &clock)
{
    // Takes everything after the first colon, so "7:ab:c" gives "ab:c"; a text without a colon
    // gives an empty string.
    return clock.section(QLatin1Char(':'), 1);
}

} // namespace

void OVPeerStoreRecord::reviveAt(const QString &clock)
{
    // A write after a deletion brings the document back: it is visible again with its key.
    if (!deletedClock.isEmpty() && clock > deletedClock && !fields.contains(QStringLiteral("_id"))) {
        fields.insert(QStringLiteral("_id"), documentID);
        // "_id" needs a clock like other fields: deleteAt and merge walk the clocks, and the codec
        // refuses a field without one.
        clocks.insert(QStringLiteral("_id"), clock);
    }
}

bool OVPeerStoreRecord::setField(const QString &name, const QVariant &value, const QString &clock)
{
    // An equal clock loses too, so a write at the very time of the deletion stays deleted.
    if (!deletedClock.isEmpty() && clock <= deletedClock)
        return false;
    const auto known = clocks.constFind(name);
    if (known != clocks.constEnd() && clock <= known.value())
        return false;
    const QVariant held = fields.value(name);
    if (OVPeerStoreRecord_isMap(value)) {
        const QVariantMap next = value.toMap();
        const QVariantMap previous = OVPeerStoreRecord_isMap(held) ? held.toMap() : QVariantMap();
        QHash<QString, QString> &keys = keyClocks[name];
        const QString before = known != clocks.constEnd() ? known.value() : QString();
        // A map written before keys had their own times: each key counts as written with the field.
        if (keys.isEmpty() && !before.isEmpty())
            for (auto it = previous.cbegin(); it != previous.cend(); ++it)
                keys.insert(it.key(), before);
        // Replacing a plain value by a map, or writing the field for the first time, is a change
        // even when the map is empty.
        bool changed = !fields.contains(name) || !OVPeerStoreRecord_isMap(held);
        for (auto it = next.cbegin(); it != next.cend(); ++it)
            if (!previous.contains(it.key()) || previous.value(it.key()) != it.value()) {
                keys.insert(it.key(), clock);
                changed = true;
            }
        for (auto it = previous.cbegin(); it != previous.cend(); ++it)
            if (!next.contains(it.key())) {
                // The removed key keeps a clock, which lets mergeMapField tell a removal from a
                // key the other device never had.
                keys.insert(it.key(), clock);
                changed = true;
            }
        // Writing an equal map again leaves the field's clock and base alone, so it can't beat
        // another device's real change.
        if (!changed)
            return false;
    } else {
        keyClocks.remove(name);
    }
    // The replaced clock must be read before clocks is overwritten below, or the base would be
    // lost. A first write stores an empty base.
    bases.insert(name, known != clocks.constEnd() ? known.value() : QString());
    clocks.insert(name, clock);
    fields.insert(name, value);
    reviveAt(clock);
    return true;
}

bool OVPeerStoreRecord::deleteAt(const QString &clock)
{
    if (!deletedClock.isEmpty() && clock <= deletedClock)
        return false;
    deletedClock = clock;
    bool changed = false;
    // Fields at or before the deletion go, together with their key clocks and bases. With a
    // deletion at "5:a", a field at "4:b" is removed and one at "6:b" stays.
    for (auto it = clocks.begin(); it != clocks.end();) {
        if (it.value() <= clock) {
            fields.remove(it.key());
            keyClocks.remove(it.key());
            bases.remove(it.key());
            it = clocks.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    // Fields written after the deletion keep the document (a later update beats the delete).
    QString latest;
    for (const QString &kept : std::as_const(clocks))
        latest = qMax(latest, kept);
    // "_id" may have been removed in the loop above while later fields stayed; it returns with the
    // newest of their clocks.
    if (!latest.isEmpty())
        reviveAt(latest);
    return changed;
}

void OVPeerStoreRecord::logConflict(const QString &name, const QString &kept, const QString &dropped) const
{
    // Only names and writers are logged, not the values, and each text is cut to bound the line.
    // The multi-argument arg() fills all places in one pass, so a "%1" inside a name is left as it
    // is.
    OVLog::info(QStringLiteral("Peer store conflict in %1/%2, field %3: kept the value of %4, dropped the value of %5")
                    .arg(collection, documentID.left(200), name.left(200), OVPeerStoreRecord_node(kept).left(64),
                         OVPeerStoreRecord_node(dropped).left(64)));
}

bool OVPeerStoreRecord::mergeField(const OVPeerStoreRecord &other, const QString &name)
{
    const QString theirs = other.clocks.value(name);
    const QVariant value = other.fields.value(name);
    if (!deletedClock.isEmpty() && theirs <= deletedClock)
        return false;
    const auto known = clocks.constFind(name);
    const bool held = known != clocks.constEnd();
    if (held && theirs == known.value())
        return false;
    // This runs before the older value is turned away below, so a conflict is logged whichever
    // side wins.
    if (held && fields.value(name) != value) {
        // Dropping a value its writer did not know of is a conflict; a value that replaced
        // the other knowingly is an ordinary update.
        const bool ours = known.value() > theirs;
        const QString winner = ours ? known.value() : theirs;
        const QString loser = ours ? theirs : known.value();
        const QString basis = ours ? bases.value(name) : other.bases.value(name);
        // A base older than the loser means the winner's writer had not seen it. If "5:a" with
        // base "2:b" beats "4:b", the conflict is logged; with base "4:b" it is an ordinary
        // update. Two values of the same writer are no conflict.
        if (basis < loser && OVPeerStoreRecord_node(winner) != OVPeerStoreRecord_node(loser))
            logConflict(name, winner, loser);
    }
    if (held && theirs <= known.value())
        return false;
    clocks.insert(name, theirs);
    fields.insert(name, value);
    bases.insert(name, other.bases.value(name));
    // The old key clocks describe the value just replaced; mergeMapField stores the other record's
    // after this call.
    keyClocks.remove(name);
    reviveAt(theirs);
    return true;
}

bool OVPeerStoreRecord::mergeMapField(const OVPeerStoreRecord &other, const QString &name)
{
    const QString theirs = other.clocks.value(name);
    const QVariantMap remote = other.fields.value(name).toMap();
    const QHash<QString, QString> remoteKeys = other.keyClocks.value(name);
    const QVariant heldValue = fields.value(name);
    const auto known = clocks.constFind(name);
    // Without a map on this side there is nothing to merge by key: the whole field competes by its
    // clock, and the remote key clocks are taken only if it won.
    if (known == clocks.constEnd() || !OVPeerStoreRecord_isMap(heldValue))
        return mergeField(other, name) && (keyClocks.insert(name, remoteKeys), true);
    if (!deletedClock.isEmpty() && theirs <= deletedClock)
        return false;
    QVariantMap local = heldValue.toMap();
    QHash<QString, QString> localKeys = keyClocks.value(name);
    // With no key clocks held, each key counts as written when the field was.
    if (localKeys.isEmpty())
        for (auto it = local.cbegin(); it != local.cend(); ++it)
            localKeys.insert(it.key(), known.value());
    bool changed = false;
    // Walks the remote key clocks rather than the remote map, so removed keys are seen too. Say x
    // and y were both written at "1:a"; this side then set x at "3:a" and the other set y at
    // "4:b". Here x stays, since "1:a" is older, and y is taken, so both changes survive.
    for (auto it = remoteKeys.cbegin(); it != remoteKeys.cend(); ++it) {
        const QString &key = it.key();
        const QString mine = localKeys.value(key);
        if (!deletedClock.isEmpty() && it.value() <= deletedClock)
            continue;
        const bool theyHave = remote.contains(key);
        if (!mine.isEmpty() && it.value() != mine && (local.contains(key) != theyHave || local.value(key) != remote.value(key))) {
            const bool ours = mine > it.value();
            const QString winner = ours ? mine : it.value();
            const QString loser = ours ? it.value() : mine;
            // Bases are kept per field, so the field's base stands in for the key's.
            const QString basis = ours ? bases.value(name) : other.bases.value(name);
            if (basis < loser && OVPeerStoreRecord_node(winner) != OVPeerStoreRecord_node(loser))
                logConflict(name + QLatin1Char('.') + key, winner, loser);
        }
        if (!mine.isEmpty() && it.value() <= mine)
            continue;
        localKeys.insert(key, it.value());
        if (theyHave)
            local.insert(key, remote.value(key));
        else
            local.remove(key);
        changed = true;
    }
    if (!changed)
        return false;
    keyClocks.insert(name, localKeys);
    fields.insert(name, local);
    // The field's clock only moves forward. It then stays at or above its keys' clocks, which
    // fromJson demands.
    if (theirs > known.value()) {
        clocks.insert(name, theirs);
        bases.insert(name, other.bases.value(name));
    }
    reviveAt(theirs);
    return true;
}

bool OVPeerStoreRecord::merge(const OVPeerStoreRecord &other)
{
    bool changed = false;
    // The deletion goes first, so that the fields below are measured against the later of both
    // deletion times.
    if (!other.deletedClock.isEmpty())
        changed = deleteAt(other.deletedClock) || changed;
    for (auto it = other.clocks.constBegin(); it != other.clocks.constEnd(); ++it) {
        if (!other.fields.contains(it.key()))
            continue;
        const bool keyed = other.keyClocks.contains(it.key()) && OVPeerStoreRecord_isMap(other.fields.value(it.key()));
        // The merge call stands left of ||, so it runs even when an earlier field has already
        // changed something.
        changed = (keyed ? mergeMapField(other, it.key()) : mergeField(other, it.key())) || changed;
    }
    return changed;
}
