#include "OVPeerStoreRecord.h"

bool OVPeerStoreRecord::setField(const QString &name, const QVariant &value, const QString &clock)
{
    if (!deletedClock.isEmpty() && clock <= deletedClock)
        return false;
    const auto known = clocks.constFind(name);
    if (known != clocks.constEnd() && clock <= known.value())
        return false;
    clocks.insert(name, clock);
    fields.insert(name, value);
    return true;
}

bool OVPeerStoreRecord::deleteAt(const QString &clock)
{
    if (!deletedClock.isEmpty() && clock <= deletedClock)
        return false;
    deletedClock = clock;
    bool changed = false;
    for (auto it = clocks.begin(); it != clocks.end();) {
        if (it.value() <= clock) {
            fields.remove(it.key());
            it = clocks.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    return changed;
}

bool OVPeerStoreRecord::merge(const OVPeerStoreRecord &other)
{
    bool changed = false;
    if (!other.deletedClock.isEmpty())
        changed = deleteAt(other.deletedClock) || changed;
    for (auto it = other.clocks.constBegin(); it != other.clocks.constEnd(); ++it) {
        const auto value = other.fields.constFind(it.key());
        if (value != other.fields.constEnd())
            changed = setField(it.key(), value.value(), it.value()) || changed;
    }
    return changed;
}
