#pragma once

#include "platform/store/OVManagedObjectID.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QtAlgorithms>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVarLengthArray>
#include <QVector>
#include <functional>
#include <memory>
#include <utility>

class OVEntityDescription;
class OVManagedObjectContext;

// One object of the store, living in one context. Attribute values and related objects are read
// and written by name (entity classes add typed accessors on top); relationships load on first
// use and both sides of a relationship with an inverse are kept in step. An object is used only
// on its context's queue.
class OVManagedObject
{
public:
    OVManagedObject();
    virtual ~OVManagedObject();
    OVManagedObject(const OVManagedObject &) = delete;
    OVManagedObject &operator=(const OVManagedObject &) = delete;
    // Objects (of every entity class) come from the store's own small blocks.
    static void *operator new(size_t bytes);
    static void operator delete(void *object, size_t bytes);

    OVEntityDescription *entity() const { return m_entity; }
    OVManagedObjectContext *managedObjectContext() const { return m_context; }
    OVManagedObjectID objectID() const { return OVManagedObjectID(m_entity, m_pk); }

    bool isFault() const { return !m_loaded; }
    bool isInserted() const { return m_inserted; }
    bool isUpdated() const { return m_updated && !m_inserted && !m_deleted; }
    bool isDeleted() const { return m_deleted; }
    bool hasChanges() const { return m_inserted || m_updated || m_deleted; }
    // The row of this object could not be found any more (deleted by another context).
    bool isInaccessible() const { return m_inaccessible; }
    // Names of the properties changed since the last save.
    QStringList changedKeys() const;

    // Attributes: the value or an invalid QVariant for no value. For a to-one relationship the
    // value is the related OVManagedObject*, for a to-many a QVariantList of them.
    QVariant valueForKey(const QString &key) const;
    void setValueForKey(const QVariant &value, const QString &key);
    // Follows to-one relationships: "lastVersion.fileHash".
    QVariant valueForKeyPath(const QString &keyPath) const;

    OVManagedObject *objectForKey(const QString &key) const;
    void setObjectForKey(OVManagedObject *object, const QString &key);
    // The related objects, in their order for an ordered relationship.
    QList<OVManagedObject *> objectsForKey(const QString &key) const;
    void setObjectsForKey(const QList<OVManagedObject *> &objects, const QString &key);
    void addObjectForKey(OVManagedObject *object, const QString &key);
    void removeObjectForKey(OVManagedObject *object, const QString &key);
    void insertObjectForKey(OVManagedObject *object, int index, const QString &key);

    // Hooks of entity classes: once after insertion into a context, after a row was read, and
    // before the object is deleted. An override of prepareForDeletion calls this one first.
    virtual void awakeFromInsert() {}
    virtual void awakeFromFetch() {}
    virtual void prepareForDeletion();

    // What a higher layer must do before an object of the entity is deleted (remove its files),
    // where the entity class cannot reach that layer; runs in prepareForDeletion on the context's
    // thread. One handler per entity name; a later one replaces the earlier, an empty one removes it.
    using DeletionHandler = std::function<void(OVManagedObject *object)>;
    static void setDeletionHandler(const QString &entityName, DeletionHandler handler);

protected:
    QString stringValue(const QString &key) const { return valueForKey(key).toString(); }
    // The values of several attributes at once, by their index in the entity (attributeIndex),
    // each as valueForKey gives it: for code that reads many objects of one entity.
    void valuesAtAttributeIndexes(const QList<int> &indexes, QVariant *values) const;
    QDateTime dateValue(const QString &key) const { return valueForKey(key).toDateTime(); }
    bool boolValue(const QString &key) const { return valueForKey(key).toBool(); }
    qint64 int64Value(const QString &key) const { return valueForKey(key).toLongLong(); }
    double doubleValue(const QString &key) const { return valueForKey(key).toDouble(); }
    template <typename T>
    T *relatedObject(const QString &key) const { return static_cast<T *>(objectForKey(key)); }
    template <typename T>
    QList<T *> relatedObjects(const QString &key) const
    {
        QList<T *> out;
        for (OVManagedObject *o : objectsForKey(key))
            out.append(static_cast<T *>(o));
        return out;
    }
    template <typename T>
    void setRelatedObjects(const QList<T *> &objects, const QString &key)
    {
        setObjectsForKey(QList<OVManagedObject *>(objects.cbegin(), objects.cend()), key);
    }

private:
    friend class OVManagedObjectContext;
    friend class OVContextFetcher;

    // A relationship's state. A to-one holds the related object once resolved and the key its
    // source holds; a to-many its members and the members as last read or saved, in a block of
    // their own made on first need (most objects have several to-many relationships, most of
    // them empty).
    struct Members
    {
        QList<OVManagedObject *> many;
        QList<OVManagedObject *> baseline;

        static void *operator new(size_t bytes);
        static void operator delete(void *members, size_t bytes);
    };
    struct Relation
    {
        OVManagedObject *one = nullptr;
        std::unique_ptr<Members> members;
        // The to-one's key as read from a row (row keys are positive and far below 2^62), and
        // whether the relationship is read: one word between them.
        // Set in the constructor: a bit-field's initialiser in its declaration needs C++20, and
        // the files that read PDFs with libqpdf compile as C++17 under clang.
        qint64 pendingKey : 63;
        bool loaded : 1;

        Relation() : pendingKey(0), loaded(false) {}

        QList<OVManagedObject *> &many()
        {
            if (!members)
                members = std::make_unique<Members>();
            return members->many;
        }
        QList<OVManagedObject *> &baseline()
        {
            if (!members)
                members = std::make_unique<Members>();
            return members->baseline;
        }
        const QList<OVManagedObject *> &manyOrEmpty() const { return members ? members->many : emptyMembers(); }
        const QList<OVManagedObject *> &baselineOrEmpty() const { return members ? members->baseline : emptyMembers(); }
        bool hasMembers() const { return members && !members->many.isEmpty(); }
        // The members as they are now become the baseline.
        void settleBaseline()
        {
            if (members)
                members->baseline = members->many;
        }
        static const QList<OVManagedObject *> &emptyMembers();
    };
    // One slot per relationship of the entity, in one block that also holds the count.
    class Relations
    {
    public:
        Relations() = default;
        ~Relations() { reset(0); }
        Relations(const Relations &) = delete;
        Relations &operator=(const Relations &) = delete;
        void reset(qsizetype count);
        qsizetype size() const { return m_block ? m_block->size : 0; }
        Relation &operator[](qsizetype i) { return slots()[i]; }
        const Relation &operator[](qsizetype i) const { return slots()[i]; }
        Relation *begin() { return slots(); }
        Relation *end() { return slots() + size(); }
        const Relation *begin() const { return slots(); }
        const Relation *end() const { return slots() + size(); }

    private:
        struct Block
        {
            qsizetype size;
        };
        Relation *slots() const
        {
            return m_block ? reinterpret_cast<Relation *>(reinterpret_cast<char *>(m_block) + sizeof(Block)) : nullptr;
        }
        Block *m_block = nullptr;
    };

    // Attribute values by index. Only the values that are set are held: most objects leave most
    // of their attributes empty (a flight-folder document sets about 8 of its 23). One block holds
    // the attribute count, a bit per attribute telling whether it has a value, and the values
    // present in index order, each packed as a kind byte and its bytes: a short text inline (one
    // byte a character when it is Latin-1), a number, a truth value or a UTC date in its bytes.
    // Any other value (a long text, shared with its readers; a date in another zone) is held as a
    // QVariant of its own. A value reads back as the QVariant that was set, of the same type; an
    // attribute without a value reads as an invalid QVariant, as it always did.
    class Values
    {
    public:
        Values() = default;
        // Every attribute without a value.
        explicit Values(qsizetype size);
        // The values of a row, as many as size (missing ones without a value).
        Values(const QVector<QVariant> &values, qsizetype size);
        // The values of a row as OVStoreRowPacking packed them.
        Values(const QByteArray &packed, qsizetype size);
        ~Values();
        Values(Values &&other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
        Values &operator=(Values &&other) noexcept
        {
            std::swap(m_block, other.m_block);
            return *this;
        }
        Values(const Values &) = delete;
        Values &operator=(const Values &) = delete;

        qsizetype size() const { return m_block ? qsizetype(m_block->size) : 0; }
        QVariant operator[](qsizetype index) const;
        // An invalid QVariant removes the value.
        void set(qsizetype index, const QVariant &value);
        QVector<QVariant> toVector() const;
        // The same values in a block of their own (a fault filled from an object above).
        Values copy() const;

    private:
        // The block is always as large as its values take.
        // One word of count and size, then 32-bit words of presence bits: a small entity's
        // values start eight bytes into the block.
        struct Block
        {
            quint32 size : 11; // attributes
            quint32 used : 21; // bytes of packed values
        };
    public:
        static constexpr quint32 kMostAttributes = (1u << 11) - 1;

    private:
        static quint32 wordsFor(quint32 size) { return (size + 31) / 32; }
        quint32 *bits() const { return reinterpret_cast<quint32 *>(reinterpret_cast<char *>(m_block) + sizeof(Block)); }
        unsigned char *bytes() const { return reinterpret_cast<unsigned char *>(bits() + wordsFor(m_block->size)); }
        bool has(qsizetype index) const { return bits()[index / 32] & (quint32(1) << (index % 32)); }
        qsizetype rank(qsizetype index) const;
        // Where the value of that rank starts among the packed bytes.
        quint32 offsetOfRank(qsizetype rank) const;
        // Makes the block hold that many bytes of values.
        void resize(quint32 used);
        static Block *allocate(quint32 size, quint32 used);

        Block *m_block = nullptr;
    };

    // Attribute values before the unsaved changes, by index, for a merge that lets the changes of
    // others win. (A to-one relationship's value as read stays in its pendingKey.) An object
    // rarely has more than a few unsaved changes: a short list, most often without an allocation.
    class Originals
    {
    public:
        bool contains(int index) const { return find(index) != nullptr; }
        QVariant value(int index) const
        {
            const Entry *e = find(index);
            return e ? e->second : QVariant();
        }
        void insert(int index, const QVariant &value)
        {
            for (Entry &e : m_entries)
                if (e.first == index) {
                    e.second = value;
                    return;
                }
            m_entries.append(Entry(index, value));
        }
        void clear() { m_entries.clear(); }
        bool isEmpty() const { return m_entries.isEmpty(); }

    private:
        using Entry = std::pair<int, QVariant>;
        const Entry *find(int index) const
        {
            for (const Entry &e : m_entries)
                if (e.first == index)
                    return &e;
            return nullptr;
        }
        QVarLengthArray<Entry, 2> m_entries;
    };
    // Which properties changed, by index: one word inline covers the first 64, further words
    // come only for larger entities.
    class ChangeBits
    {
    public:
        bool test(qsizetype index) const
        {
            const qsizetype w = index >> 6;
            return w < m_words.size() && (m_words[w] >> (index & 63)) & 1;
        }
        void set(qsizetype index)
        {
            const qsizetype w = index >> 6;
            while (m_words.size() <= w)
                m_words.append(0);
            m_words[w] |= quint64(1) << (index & 63);
        }
        // No bit set (bits are set one by one and only cleared all together).
        bool isEmpty() const { return m_words.isEmpty(); }
        // Calls f with each set index, in ascending order.
        template<typename F>
        void forEach(F f) const
        {
            for (qsizetype w = 0; w < m_words.size(); ++w)
                for (quint64 bits = m_words[w]; bits; bits &= bits - 1)
                    f((w << 6) + qCountTrailingZeroBits(bits)); // the header also compiles as C++17
        }

    private:
        QVarLengthArray<quint64, 1> m_words;
    };
    // What changed since the last save: made with the first change, dropped when the object is
    // saved, rolled back or read again. Objects that were only read or inserted carry none. Made
    // from the store's small blocks, as the objects are: a search marks thousands at once.
    struct Changes
    {
        static void *operator new(size_t bytes);
        static void operator delete(void *changes, size_t bytes);

        ChangeBits attributes;
        ChangeBits relations;
        Originals originals;
    };

    OVEntityDescription *m_entity = nullptr;
    OVManagedObjectContext *m_context = nullptr;
    // The row's key and the object's state share one word (row keys stay far below 2^57).
    // The bit-fields are set in the constructor (see Relation).
    qint64 m_pk : 58;
    bool m_loaded : 1;
    bool m_inaccessible : 1;
    bool m_inserted : 1;
    bool m_updated : 1;
    bool m_deleted : 1;
    Values m_attributes;
    Relations m_relations;
    std::unique_ptr<Changes> m_changes;
    // The version of the source (the row in the store, or the parent context's object) that the
    // values were read at; a save checks it to find changes made meanwhile by others.
    qint64 m_version = 0;
    // The version a child context is told when it reads this object: the row's version while the
    // values are those of the row, a new number after every change made in this context.
    qint64 m_stamp = 0;

    bool attributeChanged(qsizetype i) const
    {
        return m_changes && m_changes->attributes.test(i);
    }
    bool relationChanged(qsizetype i) const
    {
        return m_changes && m_changes->relations.test(i);
    }
    Changes &changes()
    {
        if (!m_changes)
            m_changes = std::make_unique<Changes>();
        return *m_changes;
    }
    bool hasOriginal(int index) const { return m_changes && m_changes->originals.contains(index); }
    QVariant originalValue(int index) const { return m_changes ? m_changes->originals.value(index) : QVariant(); }
    void clearChanges() { m_changes.reset(); }
    void clearOriginals()
    {
        if (!m_changes)
            return;
        m_changes->originals.clear();
        if (m_changes->attributes.isEmpty() && m_changes->relations.isEmpty())
            m_changes.reset();
    }
};
