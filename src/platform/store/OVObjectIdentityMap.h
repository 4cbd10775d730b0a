#pragma once

#include "platform/store/OVManagedObjectID.h"

#include <QList>
#include <QtGlobal>

#include <iterator>
#include <utility>

class OVManagedObject;

// A context's objects by their identifier: one object per row. The identifier is the object's
// own, so a slot holds only the object's address, with a few bits of the identifier's hash in the
// address's unused top bits; most probes end on those bits without touching the object. A large
// flight folder puts close to a million objects in one context, where a hash of identifiers to
// objects took three times the room.
class OVObjectIdentityMap
{
public:
    OVObjectIdentityMap() = default;
    ~OVObjectIdentityMap();
    OVObjectIdentityMap(const OVObjectIdentityMap &) = delete;
    OVObjectIdentityMap &operator=(const OVObjectIdentityMap &) = delete;
    OVObjectIdentityMap(OVObjectIdentityMap &&other) noexcept { swap(other); }
    OVObjectIdentityMap &operator=(OVObjectIdentityMap &&other) noexcept
    {
        swap(other);
        return *this;
    }

    // The object's identifier is id; an object held under the same identifier is replaced.
    void insert(const OVManagedObjectID &id, OVManagedObject *object);
    OVManagedObject *value(const OVManagedObjectID &id, OVManagedObject *fallback = nullptr) const;
    void remove(const OVManagedObjectID &id);
    void clear();
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QList<OVManagedObject *> values() const;
    void swap(OVObjectIdentityMap &other) noexcept
    {
        std::swap(m_slots, other.m_slots);
        std::swap(m_mask, other.m_mask);
        std::swap(m_size, other.m_size);
    }

    // The objects, in no particular order; the map must not change while they are walked.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = OVManagedObject *;
        using difference_type = std::ptrdiff_t;
        using pointer = OVManagedObject *const *;
        using reference = OVManagedObject *;

        const_iterator() = default;
        OVManagedObject *operator*() const { return objectIn(*m_at); }
        const_iterator &operator++()
        {
            ++m_at;
            skipEmpty();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator &other) const { return m_at != other.m_at; }

    private:
        friend class OVObjectIdentityMap;
        const_iterator(const quintptr *at, const quintptr *end) : m_at(at), m_end(end) { skipEmpty(); }
        void skipEmpty()
        {
            while (m_at != m_end && !*m_at)
                ++m_at;
        }
        const quintptr *m_at = nullptr;
        const quintptr *m_end = nullptr;
    };
    const_iterator begin() const { return const_iterator(m_slots, end().m_at); }
    const_iterator end() const { return const_iterator(m_slots ? m_slots + m_mask + 1 : nullptr, m_slots ? m_slots + m_mask + 1 : nullptr); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    static constexpr int kTagShift = 48;
    static OVManagedObject *objectIn(quintptr slot) { return reinterpret_cast<OVManagedObject *>(slot & ((quintptr(1) << kTagShift) - 1)); }
    static quintptr tagIn(quintptr slot) { return slot >> kTagShift; }
    static size_t hashOf(const OVManagedObjectID &id);
    static quintptr tagOf(size_t hash) { return quintptr(hash >> kTagShift) | 1; }
    // The slot holding the identifier, or the empty slot where it would go.
    size_t find(const OVManagedObjectID &id, size_t hash) const;
    void grow();

    quintptr *m_slots = nullptr;
    size_t m_mask = 0; // slots - 1; the slots are a power of two
    qsizetype m_size = 0;
};
