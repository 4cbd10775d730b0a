#include "platform/store/OVManagedObject.h"

#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QHash>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

OVManagedObject::OVManagedObject() = default;
OVManagedObject::~OVManagedObject() = default;

// ---- relationship slots ----------------------------------------------------------------------

void OVManagedObject::Relations::reset(qsizetype count)
{
    if (m_block) {
        Relation *s = slots();
        for (qsizetype i = 0; i < m_block->size; ++i)
            s[i].~Relation();
        ::operator delete(m_block);
        m_block = nullptr;
    }
    if (count <= 0)
        return;
    static_assert(sizeof(Block) % alignof(Relation) == 0);
    m_block = static_cast<Block *>(::operator new(sizeof(Block) + size_t(count) * sizeof(Relation)));
    m_block->size = count;
    Relation *s = slots();
    for (qsizetype i = 0; i < count; ++i)
        new (s + i) Relation();
}

// ---- attribute values ------------------------------------------------------------------------

// The values move within and between blocks as bytes, as QList moves them.
static_assert(QTypeInfo<QVariant>::isRelocatable);
static_assert(alignof(QVariant) <= alignof(quint64));

OVManagedObject::Values::Block *OVManagedObject::Values::allocate(quint32 size, quint32 capacity)
{
    const quint32 words = (size + 63) / 64;
    const size_t bytes = sizeof(Block) + words * sizeof(quint64) + capacity * sizeof(QVariant);
    auto *block = static_cast<Block *>(std::malloc(bytes));
    if (!block)
        throw std::bad_alloc();
    block->size = size;
    block->count = 0;
    block->capacity = capacity;
    block->words = words;
    std::memset(reinterpret_cast<char *>(block) + sizeof(Block), 0, words * sizeof(quint64));
    return block;
}

OVManagedObject::Values::Values(qsizetype size)
{
    if (size > 0)
        m_block = allocate(quint32(size), 0);
}

OVManagedObject::Values::Values(const QVector<QVariant> &values, qsizetype size)
{
    if (size <= 0)
        return;
    const qsizetype given = std::min(size, values.size());
    quint32 present = 0;
    for (qsizetype i = 0; i < given; ++i)
        present += values.at(i).isValid() ? 1 : 0;
    m_block = allocate(quint32(size), present);
    QVariant *out = this->values();
    quint64 *b = bits();
    for (qsizetype i = 0; i < given; ++i) {
        const QVariant &v = values.at(i);
        if (!v.isValid())
            continue;
        new (out + m_block->count++) QVariant(v);
        b[i / 64] |= quint64(1) << (i % 64);
    }
}

OVManagedObject::Values::~Values()
{
    if (!m_block)
        return;
    QVariant *v = values();
    for (quint32 i = 0; i < m_block->count; ++i)
        v[i].~QVariant();
    std::free(m_block);
}

qsizetype OVManagedObject::Values::rank(qsizetype index) const
{
    const quint64 *b = bits();
    qsizetype r = 0;
    const qsizetype word = index / 64;
    for (qsizetype w = 0; w < word; ++w)
        r += std::popcount(b[w]);
    const quint64 below = (quint64(1) << (index % 64)) - 1;
    return r + std::popcount(b[word] & below);
}

const QVariant &OVManagedObject::Values::operator[](qsizetype index) const
{
    static const QVariant none;
    if (!m_block || index < 0 || index >= qsizetype(m_block->size) || !has(index))
        return none;
    return values()[rank(index)];
}

void OVManagedObject::Values::reserve(quint32 capacity)
{
    if (capacity <= m_block->capacity)
        return;
    const size_t bytes = sizeof(Block) + m_block->words * sizeof(quint64) + capacity * sizeof(QVariant);
    auto *grown = static_cast<Block *>(std::realloc(m_block, bytes));
    if (!grown)
        throw std::bad_alloc();
    m_block = grown;
    m_block->capacity = capacity;
}

void OVManagedObject::Values::set(qsizetype index, const QVariant &value)
{
    if (!m_block || index < 0 || index >= qsizetype(m_block->size))
        return;
    const qsizetype at = rank(index);
    if (has(index)) {
        QVariant *v = values();
        if (value.isValid()) {
            v[at] = value;
            return;
        }
        v[at].~QVariant();
        std::memmove(static_cast<void *>(v + at), static_cast<const void *>(v + at + 1), (m_block->count - at - 1) * sizeof(QVariant));
        --m_block->count;
        bits()[index / 64] &= ~(quint64(1) << (index % 64));
        return;
    }
    if (!value.isValid())
        return;
    // Copied before the block moves: the value may be one of this block's own.
    QVariant copy(value);
    // Most objects take their values one after the other while they are read and then keep them:
    // the block grows to the count, without room to spare.
    reserve(m_block->count + 1);
    QVariant *v = values();
    std::memmove(static_cast<void *>(v + at + 1), static_cast<const void *>(v + at), (m_block->count - at) * sizeof(QVariant));
    new (v + at) QVariant(std::move(copy));
    ++m_block->count;
    bits()[index / 64] |= quint64(1) << (index % 64);
}

OVManagedObject::Values OVManagedObject::Values::copy() const
{
    Values out;
    if (!m_block)
        return out;
    out.m_block = allocate(m_block->size, m_block->count);
    std::memcpy(out.bits(), bits(), m_block->words * sizeof(quint64));
    const QVariant *from = values();
    QVariant *to = out.values();
    for (quint32 i = 0; i < m_block->count; ++i)
        new (to + i) QVariant(from[i]);
    out.m_block->count = m_block->count;
    return out;
}

QVector<QVariant> OVManagedObject::Values::toVector() const
{
    QVector<QVariant> out(size());
    if (!m_block)
        return out;
    const QVariant *v = values();
    quint32 next = 0;
    for (qsizetype i = 0; i < qsizetype(m_block->size) && next < m_block->count; ++i) {
        if (has(i))
            out[i] = v[next++];
    }
    return out;
}

namespace {

struct ManagedObjectDeletionHandlers
{
    std::mutex mutex;
    QHash<QString, OVManagedObject::DeletionHandler> handlers;
};

ManagedObjectDeletionHandlers &managedObjectDeletionHandlers()
{
    static ManagedObjectDeletionHandlers handlers;
    return handlers;
}

} // namespace

void OVManagedObject::setDeletionHandler(const QString &entityName, DeletionHandler handler)
{
    ManagedObjectDeletionHandlers &all = managedObjectDeletionHandlers();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (handler)
        all.handlers.insert(entityName, std::move(handler));
    else
        all.handlers.remove(entityName);
}

void OVManagedObject::prepareForDeletion()
{
    DeletionHandler handler;
    {
        ManagedObjectDeletionHandlers &all = managedObjectDeletionHandlers();
        std::lock_guard<std::mutex> lock(all.mutex);
        if (m_entity)
            handler = all.handlers.value(m_entity->name());
    }
    if (handler)
        handler(this);
}

QStringList OVManagedObject::changedKeys() const
{
    QStringList keys;
    if (!m_entity || !m_changes)
        return keys;
    for (int i = 0; i < m_changes->attributes.size(); ++i)
        if (m_changes->attributes[i])
            keys << m_entity->attributes()[size_t(i)].name();
    for (int i = 0; i < m_changes->relations.size(); ++i)
        if (m_changes->relations[i])
            keys << m_entity->relationships()[size_t(i)]->name();
    return keys;
}

const QList<OVManagedObject *> &OVManagedObject::Relation::emptyMembers()
{
    static const QList<OVManagedObject *> none;
    return none;
}

QVariant OVManagedObject::valueForKey(const QString &key) const
{
    return m_context ? m_context->valueForKey(this, key) : QVariant();
}

void OVManagedObject::setValueForKey(const QVariant &value, const QString &key)
{
    if (m_context)
        m_context->setValueForKey(this, value, key);
}

QVariant OVManagedObject::valueForKeyPath(const QString &keyPath) const
{
    const OVManagedObject *o = this;
    const QStringList parts = keyPath.split(QLatin1Char('.'));
    for (int i = 0; i < parts.size() - 1; ++i) {
        o = o->objectForKey(parts[i]);
        if (!o)
            return {};
    }
    return o->valueForKey(parts.last());
}

OVManagedObject *OVManagedObject::objectForKey(const QString &key) const
{
    return m_context ? m_context->objectForKey(this, key) : nullptr;
}

void OVManagedObject::setObjectForKey(OVManagedObject *object, const QString &key)
{
    if (m_context)
        m_context->setObjectForKey(this, object, key);
}

QList<OVManagedObject *> OVManagedObject::objectsForKey(const QString &key) const
{
    return m_context ? m_context->objectsForKey(this, key) : QList<OVManagedObject *>();
}

void OVManagedObject::setObjectsForKey(const QList<OVManagedObject *> &objects, const QString &key)
{
    if (m_context)
        m_context->setObjectsForKey(this, objects, key);
}

void OVManagedObject::addObjectForKey(OVManagedObject *object, const QString &key)
{
    if (m_context)
        m_context->insertObjectForKey(this, object, -1, key);
}

void OVManagedObject::removeObjectForKey(OVManagedObject *object, const QString &key)
{
    if (m_context)
        m_context->removeObjectForKey(this, object, key);
}

void OVManagedObject::insertObjectForKey(OVManagedObject *object, int index, const QString &key)
{
    if (m_context)
        m_context->insertObjectForKey(this, object, index, key);
}
