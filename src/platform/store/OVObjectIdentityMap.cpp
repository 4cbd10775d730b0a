/*
 * Implements an open-addressing hash table with linear probing, in which lookups, inserts and
 * removals share one probe, find(). That probe ends only at a match or an empty slot, so insert()
 * grows the table before it fills up and remove() closes the gap it makes. Identifiers are read
 * back from the objects themselves, so an object has to stay alive, with its identifier unchanged,
 * while the map holds it. The map frees its slot array but not the objects.
 */
#include "platform/store/OVObjectIdentityMap.h"

#include "platform/store/OVManagedObject.h"

#include <cstdlib>
#include <new>

// x86-64 and AArch64 user space addresses leave the top 16 bits clear.
static_assert(sizeof(quintptr) == 8, "the identity map keeps its tags in a 64-bit address");

OVObjectIdentityMap::~OVObjectIdentityMap()
{
    std::free(m_slots);
}

size_t OVObjectIdentityMap::hashOf(const OVManagedObjectID &id)
{
    // Spread over all the bits: the low ones pick the slot, the top ones make the tag.
    return size_t(qHash(id)) * 0x9E3779B97F4A7C15ull;
}

size_t OVObjectIdentityMap::find(const OVManagedObjectID &id, size_t hash) const
{
    const quintptr tag = tagOf(hash);
    // Bits 20 and up pick the slot while the tag comes from bits 48 and up, so the two don't
    // overlap until the table passes 2^28 slots.
    for (size_t i = (hash >> 20) & m_mask;; i = (i + 1) & m_mask) {
        const quintptr slot = m_slots[i];
        if (!slot || (tagIn(slot) == tag && objectIn(slot)->objectID() == id))
            return i;
    }
}

void OVObjectIdentityMap::grow()
{
    const size_t count = m_slots ? (m_mask + 1) * 2 : 64;
    auto *slots = static_cast<quintptr *>(std::calloc(count, sizeof(quintptr)));
    if (!slots)
        throw std::bad_alloc();
    quintptr *old = m_slots;
    const size_t oldCount = m_slots ? m_mask + 1 : 0;
    m_slots = slots;
    m_mask = count - 1;
    for (size_t i = 0; i < oldCount; ++i) {
        if (!old[i])
            continue;
        const size_t hash = hashOf(objectIn(old[i])->objectID());
        size_t at = (hash >> 20) & m_mask;
        // The held identifiers are all different, so the first empty slot will do without
        // comparing.
        while (m_slots[at])
            at = (at + 1) & m_mask;
        m_slots[at] = old[i];
    }
    std::free(old);
}

// Room is checked before the lookup, so a replacement can grow the table too: 64 slots take 56
// objects, and the next call doubles them to 128.
void OVObjectIdentityMap::insert(const OVManagedObjectID &id, OVManagedObject *object)
{
    if (!object)
        return;
    const quintptr address = reinterpret_cast<quintptr>(object);
    if (address >> kTagShift)
        qFatal("An object's address does not fit the identity map");
    // At most seven eighths full.
    if (!m_slots || size_t(m_size + 1) * 8 > (m_mask + 1) * 7)
        grow();
    const size_t hash = hashOf(id);
    const size_t at = find(id, hash);
    if (!m_slots[at])
        ++m_size;
    m_slots[at] = address | (tagOf(hash) << kTagShift);
}

OVManagedObject *OVObjectIdentityMap::value(const OVManagedObjectID &id, OVManagedObject *fallback) const
{
    if (!m_slots)
        return fallback;
    const quintptr slot = m_slots[find(id, hashOf(id))];
    return slot ? objectIn(slot) : fallback;
}

void OVObjectIdentityMap::remove(const OVManagedObjectID &id)
{
    if (!m_slots)
        return;
    size_t hole = find(id, hashOf(id));
    if (!m_slots[hole])
        return;
    m_slots[hole] = 0;
    --m_size;
    // Moves back the objects after the hole that would no longer be found past it.
    for (size_t i = (hole + 1) & m_mask; m_slots[i]; i = (i + 1) & m_mask) {
        // With the hole at 62 of 64 slots and i at 1, a home of 63 stays, but a home of 62 moves
        // into the hole.
        const size_t home = (hashOf(objectIn(m_slots[i])->objectID()) >> 20) & m_mask;
        // Stays when its home lies cyclically in (hole, i].
        const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
        if (stays)
            continue;
        m_slots[hole] = m_slots[i];
        m_slots[i] = 0;
        hole = i;
    }
}

void OVObjectIdentityMap::clear()
{
    std::free(m_slots);
    m_slots = nullptr;
    m_mask = 0;
    m_size = 0;
}

QList<OVManagedObject *> OVObjectIdentityMap::values() const
{
    QList<OVManagedObject *> out;
    out.reserve(m_size);
    for (OVManagedObject *o : *this)
        out.append(o);
    return out;
}
