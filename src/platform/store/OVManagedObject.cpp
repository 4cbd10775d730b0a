/*
 * Holds the attribute values and relationship slots of store objects in compact blocks, and passes
 * access by key on to the object's context. Small blocks come from one pool shared under a mutex,
 * and a block must be released with the size it was allocated with. The values of an object share
 * one block: a header, a presence bit per attribute, then the present values packed in index
 * order. A value is found by counting the bits before it and stepping over that many values.
 * OVStoreRowPacking writes the same bits and values for a row, so an object can take them over by
 * copying bytes.
 */
#include "platform/store/OVManagedObject.h"

#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVStoreRow_p.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// The small blocks of the store's objects (the objects, their values, their relationship slots):
// sizes in steps of eight bytes up to 256, cut from slabs of 256 KB and kept for reuse when freed,
// with no header of their own (their owner knows their size). A large flight folder makes
// millions of them, where the general allocator adds 8 to 24 bytes to each. Freed blocks serve
// later objects of any context; the slabs stay with the process.
#if defined(__SANITIZE_ADDRESS__)
#define OV_STORE_BLOCKS_FROM_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define OV_STORE_BLOCKS_FROM_MALLOC 1
#endif
#endif
#ifndef OV_STORE_BLOCKS_FROM_MALLOC
#define OV_STORE_BLOCKS_FROM_MALLOC 0
#endif

// Class c serves blocks of (c + 1) * 8 bytes and has its own list of freed blocks, linked through
// the blocks themselves. The one mutex guards these lists and the position in the current slab.
class StoreSmallBlocks
{
public:
    // A step has to hold a pointer, as a freed block of the smallest class stores the link to the
    // next one. Sizes in multiples of it also keep the blocks cut from a slab aligned to eight
    // bytes.
    static constexpr size_t kStep = 8;
    // Under the sanitizers every block comes from the allocator they watch, so that a block
    // used after it was freed is still found.
    static constexpr bool kFromMalloc = OV_STORE_BLOCKS_FROM_MALLOC;
    static constexpr size_t kLargest = 256;
    static constexpr size_t kSlab = 256 * 1024;

    void *allocate(size_t bytes)
    {
        if (kFromMalloc || bytes > kLargest) {
            void *block = std::malloc(bytes);
            if (!block)
                throw std::bad_alloc();
            return block;
        }
        const size_t c = classOf(bytes);
        std::lock_guard<std::mutex> lock(m_mutex);
        // The block freed last is reused first; a slab is cut only when the class has none
        // waiting.
        if (FreeBlock *block = m_free[c]) {
            m_free[c] = block->next;
            return block;
        }
        const size_t size = (c + 1) * kStep;
        // What is left of the old slab, at most 248 bytes, is too small for this block and is
        // given up. At the start both pointers are null, so the first request also comes here.
        if (size_t(m_end - m_next) < size) {
            m_next = static_cast<char *>(std::malloc(kSlab));
            if (!m_next)
                throw std::bad_alloc();
            m_end = m_next + kSlab;
        }
        void *block = m_next;
        m_next += size;
        return block;
    }
    void release(void *block, size_t bytes)
    {
        if (!block)
            return;
        // This must be the same test as in allocate, with the same size. Otherwise free would be
        // given an address inside a slab, or the block would join the list of another class and be
        // handed out at the wrong size.
        if (kFromMalloc || bytes > kLargest) {
            std::free(block);
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // The link overwrites the start of the block, so its contents must be finished with before
        // it is released.
        auto *freed = static_cast<FreeBlock *>(block);
        const size_t c = classOf(bytes);
        freed->next = m_free[c];
        m_free[c] = freed;
    }
    // The block with its first bytes kept, now of the new size.
    void *resize(void *block, size_t before, size_t after)
    {
        // realloc may be used only when both sizes are above the pool's limit, because a block cut
        // from a slab isn't one malloc returned.
        if (kFromMalloc || (before > kLargest && after > kLargest)) {
            void *resized = std::realloc(block, after);
            if (!resized)
                throw std::bad_alloc();
            return resized;
        }
        // Within a class the block already has the room: 41 and 48 bytes are both class 5, so
        // nothing moves. Going from 48 to 49 bytes takes a new block, and pointers into the old
        // one become stale.
        if (before <= kLargest && after <= kLargest && classOf(before) == classOf(after))
            return block;
        // The new block is obtained first, so if that throws the old one is still whole and still
        // belongs to the caller.
        void *resized = allocate(after);
        std::memcpy(resized, block, std::min(before, after));
        release(block, before);
        return resized;
    }

private:
    struct FreeBlock
    {
        FreeBlock *next;
    };
    // Rounds up to a step: 1 to 8 bytes give class 0, 9 gives 1 and 256 gives 31, the last list.
    // Zero bytes share class 0.
    static size_t classOf(size_t bytes) { return bytes ? (bytes - 1) / kStep : 0; }

    std::mutex m_mutex;
    FreeBlock *m_free[kLargest / kStep] = {};
    char *m_next = nullptr;
    char *m_end = nullptr;
};

// Never destroyed: objects may go after the statics.
StoreSmallBlocks &storeSmallBlocks()
{
    static auto *blocks = new StoreSmallBlocks;
    return *blocks;
}

} // namespace

void *OVManagedObject::operator new(size_t bytes)
{
    return storeSmallBlocks().allocate(bytes);
}

// The sized form of delete is needed, as the size passed here is all that tells the pool which
// list the block returns to.
void OVManagedObject::operator delete(void *object, size_t bytes)
{
    storeSmallBlocks().release(object, bytes);
}

void *OVManagedObject::Changes::operator new(size_t bytes)
{
    return storeSmallBlocks().allocate(bytes);
}

void OVManagedObject::Changes::operator delete(void *changes, size_t bytes)
{
    storeSmallBlocks().release(changes, bytes);
}

void *OVManagedObject::Members::operator new(size_t bytes)
{
    return storeSmallBlocks().allocate(bytes);
}

void OVManagedObject::Members::operator delete(void *members, size_t bytes)
{
    storeSmallBlocks().release(members, bytes);
}

// Every object of a large folder pays for each word here.
static_assert(sizeof(OVManagedObject) <= 9 * sizeof(void *), "an object of the store takes at most nine words");

OVManagedObject::OVManagedObject()
    : m_pk(0), m_loaded(false), m_inaccessible(false), m_inserted(false), m_updated(false), m_deleted(false)
{
}
OVManagedObject::~OVManagedObject() = default;

// ---- relationship slots ----------------------------------------------------------------------

void OVManagedObject::Relations::reset(qsizetype count)
{
    // The slots were constructed in raw memory, so their destructors are called by hand before the
    // block goes back. A count of zero or less then leaves no block.
    if (m_block) {
        Relation *s = slots();
        for (qsizetype i = 0; i < m_block->size; ++i)
            s[i].~Relation();
        storeSmallBlocks().release(m_block, sizeof(Block) + size_t(m_block->size) * sizeof(Relation));
        m_block = nullptr;
    }
    if (count <= 0)
        return;
    // The slots start right after the header, so its size must be a multiple of their alignment.
    static_assert(sizeof(Block) % alignof(Relation) == 0);
    static_assert(sizeof(Relation) == 3 * sizeof(void *), "a relationship slot takes three words");
    m_block = static_cast<Block *>(storeSmallBlocks().allocate(sizeof(Block) + size_t(count) * sizeof(Relation)));
    m_block->size = count;
    Relation *s = slots();
    for (qsizetype i = 0; i < count; ++i)
        new (s + i) Relation();
}

// ---- attribute values ------------------------------------------------------------------------

namespace {

// The kinds of packed values: the kind byte comes first, its bytes follow (unaligned).
enum PackedValueKind : unsigned char {
    // A new kind needs its length in packedLength and its reading in unpackValue. Their default
    // cases would take it for nine bytes and for the address of a QVariant.
    PackedFalse = 1,
    PackedTrue,
    PackedInt8,      // a qint64 from -128 to 127: one byte
    PackedInt64,     // eight bytes
    PackedDouble,    // eight bytes
    PackedUTCDate,   // milliseconds since the epoch, eight bytes
    PackedLatin1,    // a length byte and a byte per character
    PackedUTF16,     // a length byte and two bytes per character
    PackedNullText,  // a null QString
    PackedVariant,   // a QVariant of its own: its address, eight bytes
};

// Texts up to this many characters are held inline; longer ones keep sharing their buffer.
constexpr qsizetype kPackedTextLength = 64;
// The most bytes one inline value takes.
constexpr size_t kPackedMaxBytes = 2 + 2 * kPackedTextLength;

// Packed values start at any byte offset, so they are copied in and out bytewise; reading them
// through a typed pointer could be a misaligned access.
template <typename T>
void packedPut(unsigned char *at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

template <typename T>
T packedGet(const unsigned char *at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Packs the value into out (room for kPackedMaxBytes); the bytes it takes.
quint32 packValue(const QVariant &value, unsigned char *out)
{
    // Short forms exist for exact types only, so that unpacking gives back the type that went in.
    // A QVariant holding an int, for example, isn't a LongLong and is kept as a QVariant of its
    // own.
    switch (value.typeId()) {
    case QMetaType::Bool:
        out[0] = value.toBool() ? PackedTrue : PackedFalse;
        return 1;
    case QMetaType::LongLong: {
        const qint64 n = value.toLongLong();
        // So 100 takes two bytes and 200 takes nine.
        if (n >= -128 && n <= 127) {
            out[0] = PackedInt8;
            out[1] = static_cast<unsigned char>(static_cast<qint8>(n));
            return 2;
        }
        out[0] = PackedInt64;
        packedPut(out + 1, n);
        return 9;
    }
    case QMetaType::Double:
        out[0] = PackedDouble;
        packedPut(out + 1, value.toDouble());
        return 9;
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        // The packed form keeps just the milliseconds, so an invalid date or one that isn't in UTC
        // goes to the QVariant form, which keeps what a count alone would lose.
        if (!date.isValid() || date.timeSpec() != Qt::UTC)
            break;
        out[0] = PackedUTCDate;
        packedPut(out + 1, date.toMSecsSinceEpoch());
        return 9;
    }
    case QMetaType::QString: {
        const QString text = value.toString();
        // Null text has its own kind so that it stays distinct from empty text, which is packed as
        // Latin-1 with length 0.
        if (text.isNull()) {
            out[0] = PackedNullText;
            return 1;
        }
        const qsizetype length = text.size();
        if (length > kPackedTextLength)
            break;
        const QChar *chars = text.constData();
        bool latin1 = true;
        // One character of 0x100 or above switches the whole text to two bytes per character:
        // "café" takes 6 bytes in all, and so does "5€".
        for (qsizetype i = 0; i < length && latin1; ++i)
            latin1 = chars[i].unicode() < 0x100;
        out[1] = static_cast<unsigned char>(length);
        if (latin1) {
            out[0] = PackedLatin1;
            for (qsizetype i = 0; i < length; ++i)
                out[2 + i] = static_cast<unsigned char>(chars[i].unicode());
            return quint32(2 + length);
        }
        out[0] = PackedUTF16;
        std::memcpy(out + 2, chars, size_t(length) * sizeof(QChar));
        return quint32(2 + 2 * length);
    }
    default:
        break;
    }
    out[0] = PackedVariant;
    // The new QVariant belongs to the packed bytes. Whoever drops them must call
    // releasePackedValue first, and whoever duplicates them must give the duplicate its own
    // QVariant.
    packedPut(out + 1, new QVariant(value));
    return 9;
}

// The bytes the packed value at that place takes.
quint32 packedLength(const unsigned char *at)
{
    switch (at[0]) {
    case PackedFalse:
    case PackedTrue:
    case PackedNullText:
        return 1;
    case PackedInt8:
        return 2;
    case PackedLatin1:
        return 2 + quint32(at[1]);
    case PackedUTF16:
        return 2 + 2 * quint32(at[1]);
    default:
        return 9;
    }
}

QVariant unpackValue(const unsigned char *at)
{
    switch (at[0]) {
    case PackedFalse:
        return QVariant(false);
    case PackedTrue:
        return QVariant(true);
    case PackedInt8:
        // The byte is read as signed, so 0xFF gives -1, and the result is a qint64 as for the long
        // form. Callers can't tell which form was stored.
        return QVariant::fromValue<qint64>(static_cast<qint8>(at[1]));
    case PackedInt64:
        return QVariant::fromValue<qint64>(packedGet<qint64>(at + 1));
    case PackedDouble:
        return QVariant(packedGet<double>(at + 1));
    case PackedUTCDate:
        return QVariant(QDateTime::fromMSecsSinceEpoch(packedGet<qint64>(at + 1), Qt::UTC));
    case PackedLatin1:
        return QVariant(QString::fromLatin1(reinterpret_cast<const char *>(at + 2), qsizetype(at[1])));
    case PackedUTF16: {
        QString text(qsizetype(at[1]), Qt::Uninitialized);
        std::memcpy(text.data(), at + 2, size_t(at[1]) * sizeof(QChar));
        return QVariant(text);
    }
    case PackedNullText:
        return QVariant(QString());
    default:
        // Returns a copy; the packed bytes still own the QVariant they point to.
        return *packedGet<const QVariant *>(at + 1);
    }
}

// Frees what the packed value holds outside the block.
void releasePackedValue(const unsigned char *at)
{
    if (at[0] == PackedVariant)
        delete packedGet<QVariant *>(at + 1);
}

} // namespace

namespace {
// A row's packed values: the presence bits of its attributes, then the values in index order.
void markPresent(OVStoreRow *row, qsizetype index)
{
    // Index 35 is bit 3 of the second word, four bytes in. The word is copied out and back because
    // the byte array promises no alignment for it.
    char *word = row->packedAttributes.data() + (index / 32) * qsizetype(sizeof(quint32));
    quint32 bits;
    std::memcpy(&bits, word, sizeof bits);
    bits |= quint32(1) << (index % 32);
    std::memcpy(word, &bits, sizeof bits);
}

// Values must be added in rising index order, at most once per index. No position is stored with
// them: a reader pairs the nth presence bit that is set with the nth value. The array may move as
// it grows, so markPresent looks up its word after the append.
void appendPacked(OVStoreRow *row, qsizetype index, const unsigned char *packed, quint32 length)
{
    row->packedAttributes.append(reinterpret_cast<const char *>(packed), qsizetype(length));
    markPresent(row, index);
}
} // namespace

void OVStoreRowPacking::begin(OVStoreRow *row, qsizetype attributes)
{
    // Keeps the room of the row before.
    row->packedAttributes.resize(qsizetype((attributes + 31) / 32) * qsizetype(sizeof(quint32)));
    // Resizing keeps old bytes, so the presence bits of the previous row must be cleared here.
    // Call this before adding a row's values; 40 attributes take two words, or eight bytes.
    row->packedAttributes.fill(0);
}

// False means nothing was added to the row, and the caller still has to store the value in another
// way.
bool OVStoreRowPacking::text(OVStoreRow *row, qsizetype index, const char *utf8, qsizetype bytes)
{
    // Short ASCII text only: it reads as the same characters, one byte each (an empty text is
    // left to the value reading, which tells it from none).
    if (!utf8 || bytes <= 0 || bytes > kPackedTextLength)
        return false;
    unsigned char packed[2 + kPackedTextLength];
    // Joining all bytes with OR shows in one test whether any has its high bit set. "é" is C3 A9
    // in UTF-8, so it is turned down, since those two bytes would read as two Latin-1 characters.
    unsigned char all = 0;
    for (qsizetype i = 0; i < bytes; ++i) {
        all |= static_cast<unsigned char>(utf8[i]);
        packed[2 + i] = static_cast<unsigned char>(utf8[i]);
    }
    if (all >= 0x80)
        return false;
    packed[0] = PackedLatin1;
    packed[1] = static_cast<unsigned char>(bytes);
    appendPacked(row, index, packed, quint32(2 + bytes));
    return true;
}

// Goes through packValue to get the one-byte form for small numbers. A qint64 never ends up as a
// separate QVariant, so the row gets no pointer to own.
void OVStoreRowPacking::integer(OVStoreRow *row, qsizetype index, qint64 value)
{
    unsigned char packed[kPackedMaxBytes];
    appendPacked(row, index, packed, packValue(QVariant::fromValue<qint64>(value), packed));
}

void OVStoreRowPacking::real(OVStoreRow *row, qsizetype index, double value)
{
    unsigned char packed[1 + sizeof(double)];
    packed[0] = PackedDouble;
    packedPut(packed + 1, value);
    appendPacked(row, index, packed, quint32(sizeof packed));
}

void OVStoreRowPacking::boolean(OVStoreRow *row, qsizetype index, bool value)
{
    const unsigned char packed = value ? PackedTrue : PackedFalse;
    appendPacked(row, index, &packed, 1);
}

// The block is the header, four bytes for every 32 attributes begun, and the value bytes. The
// presence bits are cleared but the value bytes aren't set, so the caller must fill them all
// before the destructor or a reader walks over them.
OVManagedObject::Values::Block *OVManagedObject::Values::allocate(quint32 size, quint32 used)
{
    // Entities are made in code; none comes near this.
    if (size > kMostAttributes)
        qFatal("An entity has more attributes than an object holds");
    const quint32 words = wordsFor(size);
    auto *block = static_cast<Block *>(storeSmallBlocks().allocate(sizeof(Block) + words * sizeof(quint32) + used));
    block->size = size;
    block->used = used;
    std::memset(reinterpret_cast<char *>(block) + sizeof(Block), 0, words * sizeof(quint32));
    return block;
}

// A size of zero or less leaves no block, which the readers and set treat as having no attributes.
OVManagedObject::Values::Values(qsizetype size)
{
    if (size > 0)
        m_block = allocate(quint32(size), 0);
}

OVManagedObject::Values::Values(const QVector<QVariant> &values, qsizetype size)
{
    if (size <= 0)
        return;
    // Values beyond the size are ignored, and attributes without a given value stay absent.
    const qsizetype given = std::min(size, values.size());
    // Packed here first, then copied into a block of just that size, made once.
    QVarLengthArray<unsigned char, 512> packed;
    QVarLengthArray<quint32, 4> present(qsizetype{wordsFor(quint32(size))});
    // The array doesn't clear its elements when made with a size, so the bits are zeroed here
    // before they are set one by one.
    std::fill(present.begin(), present.end(), 0u);
    unsigned char one[kPackedMaxBytes];
    for (qsizetype i = 0; i < given; ++i) {
        const QVariant &v = values.at(i);
        if (!v.isValid())
            continue;
        const quint32 n = packValue(v, one);
        packed.append(one, n);
        present[i / 32] |= quint32(1) << (i % 32);
    }
    m_block = allocate(quint32(size), quint32(packed.size()));
    std::memcpy(bits(), present.constData(), size_t(present.size()) * sizeof(quint32));
    std::memcpy(bytes(), packed.constData(), size_t(packed.size()));
}

// The bytes must come from a row begun with the same number of attributes, because the length of
// the presence bits is worked out from size and not stored in the row.
OVManagedObject::Values::Values(const QByteArray &packed, qsizetype size)
{
    if (size <= 0)
        return;
    // The presence bits and then the values, as the block holds them.
    const quint32 head = wordsFor(quint32(size)) * quint32(sizeof(quint32));
    // What follows the bits is values: with 3 attributes and 15 bytes in the row, 4 are bits and
    // 11 are used by values.
    m_block = allocate(quint32(size), quint32(packed.size()) - head);
    // The bits and values lie next to each other in the block too, so one copy fills both.
    std::memcpy(bits(), packed.constData(), size_t(packed.size()));
}

OVManagedObject::Values::~Values()
{
    if (!m_block)
        return;
    // The walk is needed to delete the QVariants held outside the block. The block's full size is
    // then worked out again from its header, as the pool requires.
    const unsigned char *at = bytes();
    const unsigned char *end = at + m_block->used;
    for (; at < end; at += packedLength(at))
        releasePackedValue(at);
    storeSmallBlocks().release(m_block, sizeof(Block) + wordsFor(m_block->size) * sizeof(quint32) + m_block->used);
}

// Counts the present values before the index, whether or not the index itself is present. With
// attributes 0, 2 and 5 present, the rank of 5 is 2 and so is that of 4. The index must be within
// the block's size.
qsizetype OVManagedObject::Values::rank(qsizetype index) const
{
    const quint32 *b = bits();
    qsizetype r = 0;
    const qsizetype word = index / 32;
    for (qsizetype w = 0; w < word; ++w)
        r += std::popcount(b[w]);
    // Masks off the bit itself and those above it. At index 32 the mask is 0, so just the whole
    // first word counts.
    const quint32 below = (quint32(1) << (index % 32)) - 1;
    return r + std::popcount(b[word] & below);
}

// Values differ in length, so the offset is found by stepping over the ones before it; reading a
// late attribute costs more than an early one.
quint32 OVManagedObject::Values::offsetOfRank(qsizetype rank) const
{
    const unsigned char *start = bytes();
    quint32 offset = 0;
    for (qsizetype r = 0; r < rank; ++r)
        offset += packedLength(start + offset);
    return offset;
}

// An absent attribute and an index out of range both read as an invalid QVariant.
QVariant OVManagedObject::Values::operator[](qsizetype index) const
{
    if (!m_block || index < 0 || index >= qsizetype(m_block->size) || !has(index))
        return QVariant();
    return unpackValue(bytes() + offsetOfRank(rank(index)));
}

// The block may move, so pointers from bytes() or bits() must be fetched again afterwards.
// Shrinking drops the bytes at the end, which must no longer be needed.
void OVManagedObject::Values::resize(quint32 used)
{
    if (used == m_block->used)
        return;
    const size_t head = sizeof(Block) + wordsFor(m_block->size) * sizeof(quint32);
    m_block = static_cast<Block *>(storeSmallBlocks().resize(m_block, head + m_block->used, head + used));
    m_block->used = used;
}

void OVManagedObject::Values::set(qsizetype index, const QVariant &value)
{
    if (!m_block || index < 0 || index >= qsizetype(m_block->size))
        return;
    const bool present = has(index);
    // Clearing an attribute that is already absent changes nothing.
    if (!present && !value.isValid())
        return;
    unsigned char packed[kPackedMaxBytes];
    // An invalid value has length 0, so the steps below close the gap and so remove the old value.
    const quint32 length = value.isValid() ? packValue(value, packed) : 0;
    // For an absent attribute this is the place where its value belongs in index order.
    const quint32 at = offsetOfRank(rank(index));
    const quint32 old = present ? packedLength(bytes() + at) : 0;
    // Most objects take their values one after the other while they are read and then keep them:
    // the block grows to what they take, without room to spare.
    const quint32 before = m_block->used;
    // The bytes after the old value. With 20 bytes used, a 2-byte value at 5 and a new one of 9
    // bytes, the tail is 13 bytes; the block grows to 27 and the tail moves from 7 to 14.
    const quint32 tail = before - at - old;
    // Growing comes before the tail moves, to make room for it, and shrinking comes after, since
    // doing it first would cut the tail off.
    if (length > old)
        resize(before - old + length);
    // Read after the resize, because the block may have moved.
    unsigned char *b = bytes();
    // The old value goes once the block has room for the new one.
    if (present)
        releasePackedValue(b + at);
    // The two ranges can overlap, which memmove allows and memcpy doesn't.
    std::memmove(b + at + length, b + at + old, tail);
    std::memcpy(b + at, packed, length);
    if (length < old)
        resize(before - old + length);
    // The bits change last: the rank and the old length were worked out from the state before.
    if (value.isValid())
        bits()[index / 32] |= quint32(1) << (index % 32);
    else
        bits()[index / 32] &= ~(quint32(1) << (index % 32));
}

// A plain copy of the bytes would leave both blocks pointing to the same QVariants, and both
// destructors would delete them. The loop below replaces each such pointer in the copy.
OVManagedObject::Values OVManagedObject::Values::copy() const
{
    Values out;
    if (!m_block)
        return out;
    out.m_block = allocate(m_block->size, m_block->used);
    std::memcpy(out.bits(), bits(), wordsFor(m_block->size) * sizeof(quint32));
    std::memcpy(out.bytes(), bytes(), m_block->used);
    // A value held outside the block gets one of its own.
    unsigned char *at = out.bytes();
    const unsigned char *end = at + m_block->used;
    for (; at < end; at += packedLength(at))
        if (at[0] == PackedVariant)
            packedPut(at + 1, new QVariant(*packedGet<const QVariant *>(at + 1)));
    return out;
}

QVector<QVariant> OVManagedObject::Values::toVector() const
{
    QVector<QVariant> out(size());
    if (!m_block)
        return out;
    // One walk over the bytes serves all attributes, where asking for each by index would start
    // from the front again. The position advances only past present values; absent ones stay
    // invalid in the result.
    const unsigned char *at = bytes();
    for (qsizetype i = 0; i < qsizetype(m_block->size); ++i) {
        if (!has(i))
            continue;
        out[i] = unpackValue(at);
        at += packedLength(at);
    }
    return out;
}

namespace {

// One table for the whole process, keyed by entity name and guarded by its mutex.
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

// A second handler for the same entity replaces the first, and an empty one removes it.
void OVManagedObject::setDeletionHandler(const QString &entityName, DeletionHandler handler)
{
    ManagedObjectDeletionHandlers &all = managedObjectDeletionHandlers();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (handler)
        all.handlers.insert(entityName, std::move(handler));
    else
        all.handlers.remove(entityName);
}

// The handler is copied under the lock and called after it is released. The mutex isn't recursive,
// so a handler that registers another or prepares a further object for deletion would otherwise
// block itself. The lookup uses the object's own entity name alone.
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

// Names the changed attributes first, then the changed relationships, whatever order the changes
// were made in.
QStringList OVManagedObject::changedKeys() const
{
    QStringList keys;
    if (!m_entity || !m_changes)
        return keys;
    m_changes->attributes.forEach([&](qsizetype i) { keys << m_entity->attributes()[size_t(i)].name(); });
    m_changes->relations.forEach([&](qsizetype i) { keys << m_entity->relationships()[size_t(i)]->name(); });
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

// The caller provides room for as many values as there are indexes. Without a context they are all
// still overwritten, so no earlier contents are left to be read as results.
void OVManagedObject::valuesAtAttributeIndexes(const QList<int> &indexes, QVariant *values) const
{
    if (m_context) {
        m_context->valuesAtAttributeIndexes(this, indexes, values);
        return;
    }
    for (qsizetype i = 0; i < indexes.size(); ++i)
        values[i] = QVariant();
}

void OVManagedObject::setValueForKey(const QVariant &value, const QString &key)
{
    if (m_context)
        m_context->setValueForKey(this, value, key);
}

// Follows all parts but the last as single objects and reads the last as a value: "a.b.c" goes
// from this object to a, then to b, and reads c. A missing object on the way gives an invalid
// QVariant, and a path without dots is a plain valueForKey.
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

// Adding and inserting share one context method; -1 is passed here because the caller names no
// position.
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
