/*
 * Keeps a context's objects in memory, one per row id, and carries their changes to the store or
 * to a parent context. Reads go through fulfill, which fills an unloaded object from the nearest
 * context above that holds it, or else through loadRowForID; related objects resolve on first use.
 * Edits change both ends of a relationship and enter the objects in m_inserted, m_updated or
 * m_deleted. save hands these lists to the coordinator, or replays them in the parent on the
 * parent's queue, then clears the tracking and frees the deleted objects. The data is guarded by
 * lock(), a recursive mutex shared by the contexts of one coordinator, so parent and child objects
 * can be handled together.
 */
#include "platform/store/OVManagedObjectContext.h"

#include "platform/store/OVContextFetcher_p.h"
#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "platform/store/OVStoreLayout_p.h"
#include "platform/store/OVStoreQueue_p.h"
#include "platform/store/OVStoreRow_p.h"
#include "platform/logging/OVLog.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <atomic>

namespace {
// The code comes last here but second in OVError, so mind the order when adding a call.
OVError contextError(const QString &title, const QString &text, int code)
{
    return OVError(OVError::appDomain(), code, title, text);
}

// Used by lock() while a context has no coordinator. Contexts in that state share this one mutex;
// it is recursive like the coordinator's, so nested calls behave the same.
std::recursive_mutex &fallbackLock()
{
    static std::recursive_mutex m;
    return m;
}

// Null counts as not deleted, so an empty to-one slot can be passed. It also serves as the
// remove_if predicate in toManyList.
bool isDeleted(const OVManagedObject *o)
{
    return o && o->isDeleted();
}

// Versions handed to child contexts for objects changed in memory: negative, so that they never
// meet a row's version, and unique in the process, so that a change is never mistaken for another.
qint64 contextNextStamp()
{
    // Incremented before it is negated, so the first stamp is -1 and the next -2; 0, the initial
    // m_stamp of an object, is not handed out.
    static std::atomic<qint64> counter{0};
    return -(++counter);
}

// Two values that are not set are equal, and a set value differs from one that is not: an empty
// text does not equal no value. Only two set values are compared by content.
bool contextSameValue(const QVariant &a, const QVariant &b)
{
    return a.isValid() == b.isValid() && (!a.isValid() || a == b);
}

}

// A private context gets a queue of its own and stays on the creating thread as a QObject. A main
// context belongs to the application's thread, wherever it is constructed.
OVManagedObjectContext::OVManagedObjectContext(ConcurrencyType type) : m_type(type)
{
    // Needed for signals that carry the info through a queued connection to a receiver on another
    // thread. Repeating it for later contexts does no harm.
    qRegisterMetaType<OVContextSaveInfo>();
    if (type == PrivateQueueConcurrencyType) {
        m_queue = std::make_unique<OVStoreQueue>();
        return;
    }
    // Qt delivers queued calls on the thread an object lives in, so performBlock depends on this
    // move. It works here because a QObject can be moved only from its current thread, which
    // during construction is this one.
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
    m_queue = std::make_unique<OVStoreQueue>(OVStoreQueue::Kind::Main, this);
}

// The wait is left out when a block of the private queue itself destroys the context: that queue
// can't become idle while the block is still running.
OVManagedObjectContext::~OVManagedObjectContext()
{
    // Work queued on this context runs while it is still whole (on the GUI thread, the waits
    // of children on the main context).
    if (m_type == MainQueueConcurrencyType || !m_queue->isCurrent())
        m_queue->waitForIdle();
    // The objects leave the context under the lock and are freed outside it: nothing else reaches
    // them any more, and others need not wait while a large context goes.
    OVObjectIdentityMap objects;
    QList<OVManagedObject *> retired, detached;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        objects.swap(m_objects);
        m_heldObjects.clear();
        retired.swap(m_retired);
        detached.swap(m_detached);
    }
    // An object is in one of the three collections at a time: retire moves it from m_objects to
    // m_retired, reset moves it to m_detached. So the three loops don't meet the same object
    // twice.
    for (OVManagedObject *o : std::as_const(objects))
        delete o;
    for (OVManagedObject *o : std::as_const(retired))
        delete o;
    for (OVManagedObject *o : std::as_const(detached))
        delete o;
}

// A child takes its parent's coordinator, so both lock the same mutex. It must be recursive: the
// methods here call one another with the lock held, and hooks such as awakeFromInsert run under it
// and may use the accessors.
std::recursive_mutex &OVManagedObjectContext::lock() const
{
    return m_coordinator ? m_coordinator->lock() : fallbackLock();
}

void OVManagedObjectContext::setPersistentStoreCoordinator(std::shared_ptr<OVPersistentStoreCoordinator> coordinator)
{
    // This also changes which mutex lock() returns, so it belongs to the setup, before other
    // threads use the context.
    m_coordinator = std::move(coordinator);
}

void OVManagedObjectContext::setParentContext(OVManagedObjectContext *parent)
{
    m_parent = parent;
    // The coordinator is taken over once: one given to the parent later does not reach this
    // context. A null parent leaves the present coordinator in place.
    if (parent)
        m_coordinator = parent->m_coordinator;
}

// Returns without waiting for the block. Use performBlockAndWait when the result is needed at
// once.
void OVManagedObjectContext::performBlock(std::function<void()> block)
{
    if (m_type == PrivateQueueConcurrencyType) {
        m_queue->async(std::move(block));
        return;
    }
    // The queued connection makes the block wait for the event loop even when the caller is
    // already on that thread, so it doesn't run in the middle of the caller's work.
    QMetaObject::invokeMethod(this, [block = std::move(block)] { block(); }, Qt::QueuedConnection);
}

void OVManagedObjectContext::performBlockAndWait(const std::function<void()> &block)
{
    // Runs inline when this thread holds the queue already (a nested wait), so waits never lock up.
    m_queue->sync(block);
}

// Null as well while there is no coordinator or no model, so callers test one result for these
// cases.
OVEntityDescription *OVManagedObjectContext::entityNamed(const QString &name) const
{
    return m_coordinator && m_coordinator->managedObjectModel() ? m_coordinator->managedObjectModel()->entityNamed(name) : nullptr;
}

// ---- objects ---------------------------------------------------------------------------------

OVManagedObject *OVManagedObjectContext::registerObject(OVEntityDescription *entity, qint64 pk, bool withValues)
{
    // The entity creates the object, so that it has the C++ class belonging to the entity. The id
    // must not be registered yet: the insert below would replace the map entry, and two objects
    // for one row would not see each other's changes.
    OVManagedObject *o = entity->createObject();
    o->m_entity = entity;
    o->m_context = this;
    o->m_pk = pk;
    const qsizetype na = qsizetype(entity->attributes().size());
    const qsizetype nr = qsizetype(entity->relationships().size());
    // A fault or an object about to take a row's values gets its value storage from there.
    if (withValues)
        o->m_attributes = OVManagedObject::Values(na);
    // One slot per relationship, in the entity's order, so that a relationship's index is also the
    // index of its slot. The slots start out as not loaded.
    o->m_relations.reset(nr);
    // objectID() is put together from m_entity and m_pk, so both have to be set before the object
    // enters the map.
    m_objects.insert(o->objectID(), o);
    // Once holdsObject has built the set, it has to follow every change of m_objects; retire does
    // the removing.
    if (m_heldObjectsKept)
        m_heldObjects.insert(o);
    return o;
}

// A plain lookup: it reads nothing from the source and registers nothing. The caller holds the
// lock. The object found may be a fault or deleted.
OVManagedObject *OVManagedObjectContext::registeredObject(const OVManagedObjectID &id) const
{
    return m_objects.value(id, nullptr);
}

// Fills an object from a row, whose values come in one of three forms: an object that holds them,
// packed bytes, or a list of values. The packed bytes are preferred to the list when they are not
// empty.
void OVManagedObjectContext::applyRow(OVManagedObject *o, OVStoreRow &row) const
{
    if (row.held) {
        applyHeld(o, row.held);
        return;
    }
    const qsizetype attributes = qsizetype(o->m_entity->attributes().size());
    o->m_attributes = row.packedAttributes.isEmpty() ? OVManagedObject::Values(row.attributes, attributes)
                                                     : OVManagedObject::Values(row.packedAttributes, attributes);
    // A key beyond the end of the row's list reads as 0, which means no related object.
    applyRelationKeys(o, [&row](qsizetype i) { return i < row.toOne.size() ? row.toOne[i] : 0; }, row.version);
}

// Sets the slots back to not loaded, with the key the source holds, so that related objects
// resolve again on next use. keyAt returns 0 where there is no target and for to-many
// relationships. Version and stamp are equal afterwards, because the values are just those of the
// source.
template<typename KeyAt>
void OVManagedObjectContext::applyRelationKeys(OVManagedObject *o, KeyAt keyAt, qint64 version) const
{
    for (qsizetype i = 0; i < o->m_relations.size(); ++i) {
        OVManagedObject::Relation &slot = o->m_relations[i];
        slot.loaded = false;
        slot.one = nullptr;
        // Only the members go. The block stays and toManyList fills it again at the next reading,
        // replacing the baseline as well.
        if (slot.members)
            slot.members->many.clear();
        slot.pendingKey = keyAt(i);
    }
    o->m_loaded = true;
    o->m_inaccessible = false;
    o->m_version = version;
    o->m_stamp = version;
    // Originals describe the values that were just replaced, so they may not outlive them.
    o->clearOriginals();
}

void OVManagedObjectContext::applyHeld(OVManagedObject *o, const OVManagedObject *held) const
{
    // What rowFromObject would hand over, without the row in between.
    o->m_attributes = held->m_attributes.copy();
    const auto &rels = held->m_entity->relationships();
    // The version taken over is the m_stamp of the held object, not its m_version. The stamp tells
    // one unsaved state above from the next, and checkParentConflicts later compares against it.
    applyRelationKeys(o, [&](qsizetype i) { return rels[size_t(i)]->isToMany() ? 0 : toOneKey(held, i); }, held->m_stamp);
}

// A loaded slot answers from its pointer, which an edit may have changed since the row was read;
// one not loaded answers with the key as read, without resolving it. 0 stands for no target and
// for a deleted one.
qint64 OVManagedObjectContext::toOneKey(const OVManagedObject *o, qsizetype index)
{
    const OVManagedObject::Relation &slot = o->m_relations[index];
    if (slot.loaded)
        return slot.one && !slot.one->m_deleted ? slot.one->m_pk : 0;
    return slot.pendingKey;
}

// Searches from the nearest parent upwards, so unsaved values closer to this context win over
// those further up. When nothing is found, holder is left as it was.
OVManagedObject *OVManagedObjectContext::heldAbove(const OVManagedObjectID &id, OVManagedObjectContext **holder) const
{
    for (OVManagedObjectContext *c = m_parent; c; c = c->m_parent) {
        if (OVManagedObject *o = c->registeredObject(id)) {
            *holder = c;
            return o;
        }
    }
    return nullptr;
}

// Goes up the chain of contexts until one holds the object; the topmost one asks the coordinator.
// This way a child sees its parents' unsaved changes before what is in the store.
bool OVManagedObjectContext::loadRowForID(const OVManagedObjectID &id, OVStoreRow *row, OVError *error)
{
    // What the source of this context (its parent, or the store) holds for the row.
    if (m_parent) {
        OVManagedObject *p = m_parent->registeredObject(id);
        if (p) {
            // A deletion counts for the children as soon as it is made in the parent, even while
            // the store still has the row.
            if (p->m_deleted)
                return OVError::fail(error, contextError(QStringLiteral("The object was deleted."), id.uriRepresentation(), 133000));
            // Must come before the test of m_inaccessible, since it is the attempt to read that
            // sets this flag.
            m_parent->fulfill(p);
            if (p->m_inaccessible)
                return OVError::fail(error, contextError(QStringLiteral("The object is no longer in the store."), id.uriRepresentation(), 133000));
            *row = m_parent->rowFromObject(p);
            return true;
        }
        // The parent passes the row through without registering an object of its own for it.
        return m_parent->loadRowForID(id, row, error);
    }
    if (!m_coordinator)
        return OVError::fail(error, contextError(QStringLiteral("There is no store."), QString(), 134032));
    return m_coordinator->loadRow(id.entity(), id.primaryKey(), row, error);
}

// Collects the rows of a to-many relationship's members from the source. It returns true with no
// rows when the owner is deleted in the parent.
bool OVManagedObjectContext::loadRelatedRows(const OVManagedObject *owner, const OVRelationshipDescription *rel, QList<OVStoreRow> *rows, OVError *error)
{
    const OVManagedObjectID id = owner->objectID();
    if (m_parent) {
        OVManagedObjectContext *p = m_parent;
        OVManagedObject *po = p->registeredObject(id);
        // The owner may belong to a context further down. Only its id is used here, so it can be
        // handed up as it is.
        if (!po)
            return p->loadRelatedRows(owner, rel, rows, error);
        if (po->m_deleted)
            return true;
        const int idx = po->m_entity->relationshipIndex(rel->name());
        // These are the parent's current members, with its unsaved additions and removals. The
        // index is looked up by name in the parent object's own entity.
        for (OVManagedObject *m : p->toManyMembers(po, idx)) {
            if (m->m_deleted)
                continue;
            p->fulfill(m);
            rows->append(p->rowFromObject(m));
        }
        return true;
    }
    if (!m_coordinator)
        return OVError::fail(error, contextError(QStringLiteral("There is no store."), QString(), 134032));
    return m_coordinator->relatedRows(rel, id.primaryKey(), rows, error);
}

// Called before values or slots are read. Once the object is loaded it costs one test, so callers
// need not check for themselves.
void OVManagedObjectContext::fulfill(const OVManagedObject *object) const
{
    if (!object->m_loaded)
        fulfillFault(object);
}

// Reading is const for callers although it fills the object, hence the casts. awakeFromFetch runs
// after the values are in place and is skipped when the row can't be read.
void OVManagedObjectContext::fulfillFault(const OVManagedObject *object) const
{
    auto *o = const_cast<OVManagedObject *>(object);
    auto *self = const_cast<OVManagedObjectContext *>(this);
    // From the nearest context above that holds the object, its values are copied straight over;
    // a deleted or unreadable one there takes the way below, which tells why.
    OVManagedObjectContext *holder = nullptr;
    // The entities have to be the same because attribute values are copied by index, and an index
    // has a meaning only within its entity.
    if (OVManagedObject *held = heldAbove(o->objectID(), &holder); held && !held->m_deleted && held->m_entity == o->m_entity) {
        holder->fulfill(held);
        if (!held->m_inaccessible) {
            applyHeld(o, held);
            o->awakeFromFetch();
            return;
        }
    }
    OVStoreRow row;
    OVError error;
    if (self->loadRowForID(o->objectID(), &row, &error)) {
        applyRow(o, row);
        o->awakeFromFetch();
        return;
    }
    // The row is gone: the object answers no values instead of failing later.
    OVLog::warning(QStringLiteral("Object %1 can't be read: %2").arg(o->objectID().uriRepresentation(), error.description()));
    o->m_attributes = OVManagedObject::Values(qsizetype(o->m_entity->attributes().size()));
    for (OVManagedObject::Relation &slot : o->m_relations) {
        // Starting from a new slot drops the old key and members; marked as loaded, it keeps
        // toOneObject and toManyList from asking the source for them.
        slot = OVManagedObject::Relation();
        slot.loaded = true;
    }
    // Counting as loaded, the object doesn't try the source again at every access. refault clears
    // both flags and so allows another attempt.
    o->m_loaded = true;
    o->m_inaccessible = true;
}

// Gives the registered object for a row, or registers one. Used where a row has been read already,
// so no second read is needed to fill the object.
OVManagedObject *OVManagedObjectContext::objectForRow(OVStoreRow &row)
{
    const OVManagedObjectID id(row.entity, row.pk);
    if (OVManagedObject *existing = registeredObject(id)) {
        // An object without unsaved changes takes a newer version of its row, so that work in a
        // long-lived context starts from what others saved meanwhile.
        const bool stale = existing->m_loaded && !existing->hasChanges() && !existing->m_inaccessible && existing->m_version != row.version;
        // Say an object was read at version 3 and the row is now at 5: without unsaved changes it
        // takes the new values; with changes it keeps its own and its version 3, so that the save
        // can notice the difference.
        if ((!existing->m_loaded || stale) && existing->m_entity == row.entity) {
            applyRow(existing, row);
            existing->awakeFromFetch();
        }
        return existing;
    }
    // No value storage is made here, as applyRow brings its own.
    OVManagedObject *o = registerObject(row.entity, row.pk, false);
    applyRow(o, row);
    o->awakeFromFetch();
    return o;
}

// Turns a key into an object of this context. Null means that there is no target or that its row
// could not be read.
OVManagedObject *OVManagedObjectContext::resolveReference(OVEntityDescription *destination, qint64 pk)
{
    if (pk <= 0 || !destination)
        return nullptr;
    const OVManagedObjectID id(destination, pk);
    if (OVManagedObject *o = registeredObject(id))
        return o;
    // Without subentities the class is certain, so a fault is enough and the row is read when a
    // value is first needed. A row that is gone therefore shows only then, as m_inaccessible.
    if (destination->subentities().empty())
        return registerObject(destination, pk, false);
    // The row's own entity decides the object's class.
    OVStoreRow row;
    OVError error;
    if (!loadRowForID(id, &row, &error)) {
        OVLog::warning(QStringLiteral("Related object %1 can't be read: %2").arg(id.uriRepresentation(), error.description()));
        return nullptr;
    }
    return objectForRow(row);
}

// The object as a row for a child context or for inserting into the store. The version is the
// stamp, as in applyHeld, and to-many relationships keep 0 in toOne.
OVStoreRow OVManagedObjectContext::rowFromObject(const OVManagedObject *o) const
{
    fulfill(o);
    OVStoreRow row;
    row.entity = o->m_entity;
    row.pk = o->m_pk;
    row.version = o->m_stamp;
    row.attributes = o->m_attributes.toVector();
    row.toOne.fill(0, o->m_relations.size());
    const auto &rels = o->m_entity->relationships();
    for (qsizetype i = 0; i < o->m_relations.size(); ++i)
        if (!rels[size_t(i)]->isToMany())
            row.toOne[i] = toOneKey(o, i);
    return row;
}

// Resolves the related object on first use and keeps the pointer in the slot. An object that is
// itself deleted still gets a deleted partner back; for others such a partner reads as null.
OVManagedObject *OVManagedObjectContext::toOneObject(const OVManagedObject *object, int relIndex) const
{
    fulfill(object);
    auto *o = const_cast<OVManagedObject *>(object);
    OVManagedObject::Relation &slot = o->m_relations[relIndex];
    if (!slot.loaded) {
        const OVRelationshipDescription *rel = o->m_entity->relationships()[size_t(relIndex)];
        slot.one = const_cast<OVManagedObjectContext *>(this)->resolveReference(rel->destinationEntity(), slot.pendingKey);
        // Also set when nothing was found, so that an empty or unreadable reference is not looked
        // up at each access.
        slot.loaded = true;
    }
    // A relationship without an inverse isn't told of a deletion; it reads as empty.
    return isDeleted(slot.one) && !o->m_deleted ? nullptr : slot.one;
}

// The list itself, for code that changes it; after a change the caller has to call
// markRelationChanged. The reference becomes useless when the slot is replaced, as refault does.
QList<OVManagedObject *> &OVManagedObjectContext::toManyList(const OVManagedObject *object, int relIndex) const
{
    fulfill(object);
    auto *o = const_cast<OVManagedObject *>(object);
    OVManagedObject::Relation &slot = o->m_relations[relIndex];
    if (!slot.loaded) {
        // Set before the rows are read: objectForRow calls awakeFromFetch on the members, and a
        // hook that reads this relationship would otherwise start the same loading again.
        slot.loaded = true;
        QList<OVManagedObject *> members;
        // A new object has no rows in the source that refer to it, and for an inaccessible one
        // there is nothing to ask. Both start with an empty list.
        if (!o->m_inserted && !o->m_inaccessible) {
            auto *self = const_cast<OVManagedObjectContext *>(this);
            const OVRelationshipDescription *rel = o->m_entity->relationships()[size_t(relIndex)];
            QList<OVStoreRow> rows;
            OVError error;
            // A failed read is logged and leaves whatever rows arrived, so callers see a shorter
            // or empty list and no error.
            if (!self->loadRelatedRows(o, rel, &rows, &error))
                OVLog::warning(QStringLiteral("Relationship %1 of %2 can't be read: %3").arg(rel->name(), o->objectID().uriRepresentation(), error.description()));
            for (OVStoreRow &row : rows) {
                OVManagedObject *m = self->objectForRow(row);
                if (m && !m->m_deleted)
                    members.append(m);
            }
        }
        // Baseline and members start out equal, so a later comparison shows just the edits made
        // here. An empty result without a block needs neither.
        if (slot.members || !members.isEmpty()) {
            slot.many() = members;
            slot.settleBaseline();
        }
    }
    QList<OVManagedObject *> &many = slot.many();
    // Members deleted since the last call drop out here, which covers relationships without an
    // inverse. The list of a deleted object is left as it stands.
    if (!o->m_deleted)
        many.erase(std::remove_if(many.begin(), many.end(), isDeleted), many.end());
    return many;
}

// For reading only; toManyList is the one for changes. The result refers into the object, so code
// that edits relationships while walking takes a copy first, as deleteObject does.
const QList<OVManagedObject *> &OVManagedObjectContext::toManyMembers(const OVManagedObject *object, int relIndex) const
{
    fulfill(object);
    const OVManagedObject::Relation &slot = object->m_relations[relIndex];
    // A list read or made empty holds no block of its own; reading it makes none.
    if (slot.loaded && !slot.members)
        return OVManagedObject::Relation::emptyMembers();
    return toManyList(object, relIndex);
}

// ---- accessors -------------------------------------------------------------------------------

QVariant OVManagedObjectContext::valueForKey(const OVManagedObject *o, const QString &key) const
{
    std::lock_guard<std::recursive_mutex> g(lock());
    // The name is looked up before the row is read, and among the attributes first, so an unknown
    // name costs no read.
    const int a = o->m_entity->attributeIndex(key);
    if (a >= 0) {
        fulfill(o);
        return o->m_attributes[a];
    }
    const int r = o->m_entity->relationshipIndex(key);
    if (r < 0) {
        OVLog::warning(QStringLiteral("%1 has no property %2").arg(o->m_entity->name(), key));
        return {};
    }
    if (!o->m_entity->relationships()[size_t(r)]->isToMany()) {
        OVManagedObject *t = toOneObject(o, r);
        return t ? QVariant::fromValue(t) : QVariant();
    }
    // A to-many without members gives an empty list, which is a valid QVariant; isValid() doesn't
    // tell whether there are members.
    QVariantList list;
    for (OVManagedObject *m : toManyMembers(o, r))
        list.append(QVariant::fromValue(m));
    return list;
}

void OVManagedObjectContext::valuesAtAttributeIndexes(const OVManagedObject *o, const QList<int> &indexes, QVariant *values) const
{
    // One lock and one fault check for all of them; the index stands for the name's lookup.
    std::lock_guard<std::recursive_mutex> g(lock());
    const qsizetype count = qsizetype(o->m_entity->attributes().size());
    bool filled = false;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const int a = indexes[i];
        // An index out of range, such as the negative one that stands for an unknown name, gives
        // no value for its place, and the others are still answered. The caller provides room for
        // indexes.size() values.
        if (a < 0 || a >= count) {
            values[i] = QVariant();
            continue;
        }
        // Put off until an index fits, so a call with none that fits reads no row.
        if (!filled) {
            fulfill(o);
            filled = true;
        }
        values[i] = o->m_attributes[a];
    }
}

// Marks an attribute as changed while its value stays the same, so that the next save writes the
// column. Relationship names, deleted objects and objects of other contexts are passed over.
void OVManagedObjectContext::touchValueForKey(OVManagedObject *o, const QString &key)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    if (!o || o->m_context != this || o->m_deleted)
        return;
    const int a = o->m_entity->attributeIndex(key);
    if (a < 0)
        return;
    fulfill(o);
    // Has to come before the mark: noteOriginal does nothing for an attribute that is already
    // marked as changed.
    noteOriginal(o, a);
    markAttributeChanged(o, a);
}

void OVManagedObjectContext::setValueForKey(OVManagedObject *o, const QVariant &value, const QString &key)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    const int a = o->m_entity->attributeIndex(key);
    if (a >= 0) {
        fulfill(o);
        // Compared and stored in normalized form, so that input which normalizes to the current
        // value is not a change.
        const QVariant v = o->m_entity->attributes()[size_t(a)].normalizedValue(value);
        const QVariant current = o->m_attributes[a];
        // Setting the same value marks nothing: the object stays out of m_updated and keeps its
        // stamp, so children that read it meet no conflict.
        if (current.isValid() == v.isValid() && current == v)
            return;
        noteOriginal(o, a, &current);
        o->m_attributes.set(a, v);
        markAttributeChanged(o, a);
        return;
    }
    const int r = o->m_entity->relationshipIndex(key);
    if (r >= 0 && !o->m_entity->relationships()[size_t(r)]->isToMany()) {
        // An invalid value clears the relationship.
        setToOne(o, r, value.isValid() ? value.value<OVManagedObject *>() : nullptr, true);
        return;
    }
    if (r >= 0) {
        QList<OVManagedObject *> list;
        for (const QVariant &v : value.toList())
            if (OVManagedObject *m = v.value<OVManagedObject *>())
                list.append(m);
        setToMany(o, r, list);
        return;
    }
    OVLog::warning(QStringLiteral("%1 has no property %2; the value is not set").arg(o->m_entity->name(), key));
}

OVManagedObject *OVManagedObjectContext::objectForKey(const OVManagedObject *o, const QString &key) const
{
    std::lock_guard<std::recursive_mutex> g(lock());
    const int r = o->m_entity->relationshipIndex(key);
    if (r < 0 || o->m_entity->relationships()[size_t(r)]->isToMany()) {
        OVLog::warning(QStringLiteral("%1 has no to-one relationship %2").arg(o->m_entity->name(), key));
        return nullptr;
    }
    return toOneObject(o, r);
}

// Tells whether target may be put into the relationship. A refusal is logged, and the callers then
// leave the relationship as it was.
bool OVManagedObjectContext::checked(const OVManagedObject *o, OVManagedObject *target, const OVRelationshipDescription *rel) const
{
    // Null is accepted, as it clears a to-one relationship. Callers that add a member test for
    // null themselves.
    if (!target)
        return true;
    // Contexts hold separate objects for the same row, each with its own lifetime. To relate
    // objects across contexts, look the target up here by its id first.
    if (target->m_context != this) {
        OVLog::warning(QStringLiteral("%1.%2: the object belongs to another context").arg(o->m_entity->name(), rel->name()));
        return false;
    }
    // Objects of a subentity of the destination are accepted too.
    if (!target->m_entity->isKindOfEntity(rel->destinationEntity())) {
        OVLog::warning(QStringLiteral("%1.%2 takes %3, not %4").arg(o->m_entity->name(), rel->name(), rel->destinationEntityName(), target->m_entity->name()));
        return false;
    }
    return true;
}

void OVManagedObjectContext::setObjectForKey(OVManagedObject *o, OVManagedObject *target, const QString &key)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    const int r = o->m_entity->relationshipIndex(key);
    if (r < 0 || o->m_entity->relationships()[size_t(r)]->isToMany()) {
        OVLog::warning(QStringLiteral("%1 has no to-one relationship %2").arg(o->m_entity->name(), key));
        return;
    }
    if (checked(o, target, o->m_entity->relationships()[size_t(r)]))
        setToOne(o, r, target, true);
}

QList<OVManagedObject *> OVManagedObjectContext::objectsForKey(const OVManagedObject *o, const QString &key) const
{
    std::lock_guard<std::recursive_mutex> g(lock());
    const int r = o->m_entity->relationshipIndex(key);
    if (r < 0 || !o->m_entity->relationships()[size_t(r)]->isToMany()) {
        OVLog::warning(QStringLiteral("%1 has no to-many relationship %2").arg(o->m_entity->name(), key));
        return {};
    }
    // Returned by value, so the caller's list stays the same when the relationship changes
    // afterwards.
    return toManyMembers(o, r);
}

void OVManagedObjectContext::setObjectsForKey(OVManagedObject *o, const QList<OVManagedObject *> &objects, const QString &key)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    const int r = o->m_entity->relationshipIndex(key);
    if (r < 0 || !o->m_entity->relationships()[size_t(r)]->isToMany()) {
        OVLog::warning(QStringLiteral("%1 has no to-many relationship %2").arg(o->m_entity->name(), key));
        return;
    }
    // The targets are checked before anything is changed, so a single unfit one leaves the whole
    // relationship as it was.
    for (OVManagedObject *t : objects)
        if (!checked(o, t, o->m_entity->relationships()[size_t(r)]))
            return;
    setToMany(o, r, objects);
}

void OVManagedObjectContext::insertObjectForKey(OVManagedObject *o, OVManagedObject *target, int index, const QString &key)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    const int r = o->m_entity->relationshipIndex(key);
    if (r < 0 || !o->m_entity->relationships()[size_t(r)]->isToMany()) {
        OVLog::warning(QStringLiteral("%1 has no to-many relationship %2").arg(o->m_entity->name(), key));
        return;
    }
    // A negative index, or one past the end, appends; addToMany sees to that.
    if (target && checked(o, target, o->m_entity->relationships()[size_t(r)]))
        addToMany(o, r, target, index, true);
}

void OVManagedObjectContext::removeObjectForKey(OVManagedObject *o, OVManagedObject *target, const QString &key)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    const int r = o->m_entity->relationshipIndex(key);
    // Unlike the setters, this ignores an unknown name or a null target without logging it.
    if (r < 0 || !o->m_entity->relationships()[size_t(r)]->isToMany() || !target)
        return;
    removeFromToMany(o, r, target, true);
}

// ---- relationship edits ----------------------------------------------------------------------

void OVManagedObjectContext::noteOriginal(OVManagedObject *o, int index, const QVariant *current)
{
    // Keeps the value from before the first change: a title read as A and set to B, then to C,
    // keeps A. It has to be called before the new value is stored, as without current it reads the
    // attribute itself. New objects have no earlier value to keep.
    if (!o->m_inserted && !o->attributeChanged(index) && !o->hasOriginal(index))
        o->changes().originals.insert(index, current ? *current : o->m_attributes[index]);
}

void OVManagedObjectContext::markAttributeChanged(OVManagedObject *o, int index)
{
    // New objects write every value; changes are tracked once an object exists in its source.
    if (!o->m_inserted)
        o->changes().attributes.set(index);
    // New objects get a new stamp as well, since a child may have read them before this change.
    o->m_stamp = contextNextStamp();
    // The object's own flag keeps it from entering the context's list twice. New and deleted
    // objects are in lists of their own and must not be in this one too.
    if (!o->m_inserted && !o->m_updated && !o->m_deleted) {
        o->m_updated = true;
        m_updated.append(o);
    }
}

// A change of a to-many relationship also puts the object into m_updated, even if its row has no
// column to write; collectToManyWrites and pushToMany pick up such changes.
void OVManagedObjectContext::markRelationChanged(OVManagedObject *o, int index)
{
    if (!o->m_inserted)
        o->changes().relations.set(index);
    // The list of a to-many lies in the rows of its members (or a join table): only a to-one
    // changes what a child reading this object would see of the row.
    if (!o->m_entity->relationships()[size_t(index)]->isToMany())
        o->m_stamp = contextNextStamp();
    if (!o->m_inserted && !o->m_updated && !o->m_deleted) {
        o->m_updated = true;
        m_updated.append(o);
    }
}

// Takes object out of the target's end of a relationship, without touching the object's own end.
// inverse is the relationship as seen from the target, and its index is looked up in the target's
// entity.
void OVManagedObjectContext::detachFromInverse(OVManagedObject *target, const OVRelationshipDescription *inverse, OVManagedObject *object)
{
    const int idx = target->m_entity->relationshipIndex(inverse->name());
    if (idx < 0)
        return;
    if (!inverse->isToMany()) {
        // The target may have got another partner meanwhile, and that link has to stay.
        if (toOneObject(target, idx) == object) {
            target->m_relations[idx].one = nullptr;
            markRelationChanged(target, idx);
        }
        return;
    }
    // removeAll returns how many entries went, so a target that didn't list the object is not
    // marked as changed.
    if (toManyList(target, idx).removeAll(object) > 0)
        markRelationChanged(target, idx);
}

// Sets one end and, with maintainInverse, brings the other end in step. Moving x from a to b sets
// x's slot, takes x out of a's list and appends it to b's; all three objects are marked as
// changed.
void OVManagedObjectContext::setToOne(OVManagedObject *o, int relIndex, OVManagedObject *target, bool maintainInverse)
{
    const OVRelationshipDescription *rel = o->m_entity->relationships()[size_t(relIndex)];
    // Resolving the present target first is needed to tell whether this is a change and to know
    // which object has to let go of o.
    OVManagedObject *current = toOneObject(o, relIndex);
    if (current == target)
        return;
    // The slot's pendingKey stays as it is: it keeps the key the source holds, which saving and
    // merging compare against.
    o->m_relations[relIndex].one = target;
    o->m_relations[relIndex].loaded = true;
    markRelationChanged(o, relIndex);
    const OVRelationshipDescription *inv = rel->inverseRelationship();
    if (!maintainInverse || !inv)
        return;
    if (current)
        detachFromInverse(current, inv, o);
    if (!target)
        return;
    const int invIdx = target->m_entity->relationshipIndex(inv->name());
    if (!inv->isToMany()) {
        OVManagedObject *previous = toOneObject(target, invIdx);
        if (previous == o)
            return;
        if (previous) {
            // One-to-one: the target leaves its previous partner.
            const int prevIdx = previous->m_entity->relationshipIndex(rel->name());
            // The previous partner is cleared only if it still points to this target, so a link it
            // has formed elsewhere is kept.
            if (toOneObject(previous, prevIdx) == target) {
                previous->m_relations[prevIdx].one = nullptr;
                markRelationChanged(previous, prevIdx);
            }
        }
        target->m_relations[invIdx].one = o;
        target->m_relations[invIdx].loaded = true;
        markRelationChanged(target, invIdx);
        return;
    }
    QList<OVManagedObject *> &list = toManyList(target, invIdx);
    // The list may have been read from the source just now and contain the object already; it must
    // hold it once.
    if (!list.contains(o)) {
        list.append(o);
        markRelationChanged(target, invIdx);
    }
}

// Replaces the members and updates the to-one end of those that leave and those that join. An
// inverse, where there is one, is treated as a to-one relationship.
void OVManagedObjectContext::setToMany(OVManagedObject *o, int relIndex, const QList<OVManagedObject *> &targets)
{
    const OVRelationshipDescription *rel = o->m_entity->relationships()[size_t(relIndex)];
    QList<OVManagedObject *> wanted;
    QSet<OVManagedObject *> wantedSet;
    // Null, deleted and repeated targets fall out; a repeated one keeps its first place.
    for (OVManagedObject *t : targets) {
        if (t && !t->m_deleted && !wantedSet.contains(t)) {
            wanted.append(t);
            wantedSet.insert(t);
        }
    }
    QList<OVManagedObject *> &list = toManyList(o, relIndex);
    const QSet<OVManagedObject *> currentSet(list.begin(), list.end());
    // Going from [a, b] to [b, a] is a change for an ordered relationship and none for an
    // unordered one, where only the sets are compared.
    if (rel->isOrdered() ? list == wanted : currentSet == wantedSet)
        return;
    // list refers to the slot itself, so the old members have to be copied before the next line
    // replaces them; the loop below still needs them.
    const QList<OVManagedObject *> current = list;
    list = wanted;
    markRelationChanged(o, relIndex);
    const OVRelationshipDescription *inv = rel->inverseRelationship();
    if (!inv)
        return;
    for (OVManagedObject *r : current) {
        if (wantedSet.contains(r))
            continue;
        const int invIdx = r->m_entity->relationshipIndex(inv->name());
        if (toOneObject(r, invIdx) == o) {
            r->m_relations[invIdx].one = nullptr;
            markRelationChanged(r, invIdx);
        }
    }
    // A member that joins leaves the list of its previous owner first, since its to-one end can
    // name just one.
    for (OVManagedObject *a : wanted) {
        if (currentSet.contains(a))
            continue;
        const int invIdx = a->m_entity->relationshipIndex(inv->name());
        OVManagedObject *previous = toOneObject(a, invIdx);
        if (previous == o)
            continue;
        if (previous) {
            const int prevIdx = previous->m_entity->relationshipIndex(rel->name());
            if (toManyList(previous, prevIdx).removeAll(a) > 0)
                markRelationChanged(previous, prevIdx);
        }
        a->m_relations[invIdx].one = o;
        a->m_relations[invIdx].loaded = true;
        markRelationChanged(a, invIdx);
    }
}

// Adds one member, at index or at the end, and takes it away from its previous owner. A target
// that is already a member is moved at most, not added again.
void OVManagedObjectContext::addToMany(OVManagedObject *o, int relIndex, OVManagedObject *target, int index, bool maintainInverse)
{
    const OVRelationshipDescription *rel = o->m_entity->relationships()[size_t(relIndex)];
    QList<OVManagedObject *> &list = toManyList(o, relIndex);
    const qsizetype at = list.indexOf(target);
    if (at >= 0) {
        // Only an ordered relationship moves a member, and a negative index leaves it in its
        // place. With three members an index of 7 is limited to 2, the last place.
        if (rel->isOrdered() && index >= 0 && index != at) {
            list.move(at, qBound(qsizetype(0), qsizetype(index), list.size() - 1));
            markRelationChanged(o, relIndex);
        }
        return;
    }
    if (index < 0 || index > list.size())
        list.append(target);
    else
        list.insert(index, target);
    markRelationChanged(o, relIndex);
    const OVRelationshipDescription *inv = rel->inverseRelationship();
    if (!maintainInverse || !inv)
        return;
    const int invIdx = target->m_entity->relationshipIndex(inv->name());
    OVManagedObject *previous = toOneObject(target, invIdx);
    if (previous == o)
        return;
    // Called without maintaining the inverse, because the target's to-one end gets its new owner
    // right below.
    if (previous)
        removeFromToMany(previous, previous->m_entity->relationshipIndex(rel->name()), target, false);
    target->m_relations[invIdx].one = o;
    target->m_relations[invIdx].loaded = true;
    markRelationChanged(target, invIdx);
}

void OVManagedObjectContext::removeFromToMany(OVManagedObject *o, int relIndex, OVManagedObject *target, bool maintainInverse)
{
    // If target was not a member, neither side is touched or marked.
    if (toManyList(o, relIndex).removeAll(target) == 0)
        return;
    markRelationChanged(o, relIndex);
    const OVRelationshipDescription *inv = o->m_entity->relationships()[size_t(relIndex)]->inverseRelationship();
    if (!maintainInverse || !inv)
        return;
    const int invIdx = target->m_entity->relationshipIndex(inv->name());
    // The to-one end is cleared only while it names this owner.
    if (toOneObject(target, invIdx) == o) {
        target->m_relations[invIdx].one = nullptr;
        markRelationChanged(target, invIdx);
    }
}

// ---- insert and delete -----------------------------------------------------------------------

OVManagedObject *OVManagedObjectContext::insertNewObjectForEntityForName(const QString &entityName)
{
    OVManagedObject *o = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        OVEntityDescription *entity = entityNamed(entityName);
        if (!entity || entity->isAbstract()) {
            OVLog::error(QStringLiteral("Can't insert an object of the %1 entity %2").arg(entity ? QStringLiteral("abstract") : QStringLiteral("unknown"), entityName));
            return nullptr;
        }
        // The key is given at insertion, so the object has the same id before and after its save,
        // and a parent can register its counterpart under that id.
        o = registerObject(entity, m_coordinator->nextPrimaryKey(entity));
        // There is no row to read yet. Without this flag the first access would ask the source and
        // end with an inaccessible object.
        o->m_loaded = true;
        o->m_stamp = contextNextStamp();
        // Defaults are set directly on the values, so they pass through no change tracking; a new
        // object is written whole anyway.
        for (size_t i = 0; i < entity->attributes().size(); ++i)
            o->m_attributes.set(qsizetype(i), entity->attributes()[i].defaultValue());
        // The relationships count as read and empty, so nothing is asked for them in the source.
        for (OVManagedObject::Relation &slot : o->m_relations)
            slot.loaded = true;
        o->m_inserted = true;
        m_inserted.append(o);
        // Comes last, when the object is registered, loaded and in m_inserted, so the hook can use
        // the accessors like other code.
        o->awakeFromInsert();
    }
    return o;
}

// Collects the objects that go along with this one through Cascade rules, and then checks the Deny
// rules. It marks nothing as deleted, so pushToParent can use it as a test beforehand.
bool OVManagedObjectContext::deletionClosure(OVManagedObject *object, QList<OVManagedObject *> *closure, OVError *error)
{
    QSet<OVManagedObject *> seen{object};
    closure->append(object);
    // The list grows while it is walked, so the loop goes by index and reads the size anew each
    // time. Objects appended here have their own relationships followed later.
    for (qsizetype i = 0; i < closure->size(); ++i) {
        OVManagedObject *x = (*closure)[i];
        const auto &rels = x->m_entity->relationships();
        for (size_t r = 0; r < rels.size(); ++r) {
            if (rels[r]->deleteRule() != OVRelationshipDescription::DeleteRule::Cascade)
                continue;
            QList<OVManagedObject *> related;
            if (rels[r]->isToMany())
                related = toManyMembers(x, int(r));
            else if (OVManagedObject *t = toOneObject(x, int(r)))
                related << t;
            for (OVManagedObject *t : related) {
                // The set ends the walk when relationships lead back to an object that is already
                // collected.
                if (!t->m_deleted && !seen.contains(t)) {
                    seen.insert(t);
                    closure->append(t);
                }
            }
        }
    }
    // Done in a second pass, when the whole set is known: an object held through a Deny rule is no
    // obstacle if it is deleted along with the rest.
    for (OVManagedObject *x : std::as_const(*closure)) {
        const auto &rels = x->m_entity->relationships();
        for (size_t r = 0; r < rels.size(); ++r) {
            if (rels[r]->deleteRule() != OVRelationshipDescription::DeleteRule::Deny)
                continue;
            QList<OVManagedObject *> related;
            if (rels[r]->isToMany())
                related = toManyMembers(x, int(r));
            else if (OVManagedObject *t = toOneObject(x, int(r)))
                related << t;
            for (OVManagedObject *t : related) {
                if (!seen.contains(t))
                    return OVError::fail(error, contextError(QStringLiteral("The object can't be deleted."),
                                                             QStringLiteral("%1 still holds objects through %2.").arg(x->m_entity->name(), rels[r]->name()), 1550));
            }
        }
    }
    return true;
}

// Takes the object out of the context without freeing it. Slots of other objects and pointers held
// by callers may still lead to it until freeRetiredObjects runs.
void OVManagedObjectContext::retire(OVManagedObject *o)
{
    m_objects.remove(o->objectID());
    if (m_heldObjectsKept)
        m_heldObjects.remove(o);
    m_retired.append(o);
}

// Works in a fixed order: collect and check, run the hooks, detach from objects that stay, then
// mark. If the check refuses, no hook has run and nothing is changed.
bool OVManagedObjectContext::deleteObject(OVManagedObject *object, OVError *error)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    if (!object || object->m_context != this)
        return OVError::fail(error, contextError(QStringLiteral("The object can't be deleted."), QStringLiteral("It belongs to another context."), 134020));
    if (object->m_deleted)
        return true;
    QList<OVManagedObject *> closure;
    if (!deletionClosure(object, &closure, error))
        return false;
    const QSet<OVManagedObject *> doomed(closure.begin(), closure.end());
    // The hooks of all collected objects run before the first link is cut, so they still find the
    // related objects they need, such as those whose files they remove.
    for (OVManagedObject *x : std::as_const(closure))
        x->prepareForDeletion();
    for (OVManagedObject *x : std::as_const(closure)) {
        const auto &rels = x->m_entity->relationships();
        for (size_t r = 0; r < rels.size(); ++r) {
            const OVRelationshipDescription *inv = rels[r]->inverseRelationship();
            // With NoAction the other end is not changed or marked. It still stops showing the
            // object, because toOneObject and toManyList pass over deleted ones.
            if (!inv || rels[r]->deleteRule() == OVRelationshipDescription::DeleteRule::NoAction)
                continue;
            QList<OVManagedObject *> related;
            if (rels[r]->isToMany())
                related = toManyMembers(x, int(r));
            else if (OVManagedObject *t = toOneObject(x, int(r)))
                related << t;
            // Links between objects that go together are left alone; cutting them would only mark
            // objects as changed that are about to be deleted.
            for (OVManagedObject *t : related)
                if (!doomed.contains(t))
                    detachFromInverse(t, inv, x);
        }
    }
    for (OVManagedObject *x : std::as_const(closure)) {
        // An object inserted since the last save is unknown to the source, so it leaves m_inserted
        // and is not entered in m_deleted: there is nothing to delete there.
        if (x->m_inserted) {
            m_inserted.removeAll(x);
            x->m_inserted = false;
            x->m_deleted = true;
            retire(x);
            continue;
        }
        if (x->m_updated)
            m_updated.removeAll(x);
        x->m_updated = false;
        x->m_deleted = true;
        m_deleted.append(x);
    }
    return true;
}

// The result may be a fault whose row is gone, or an object deleted here. Use existingObjectWithID
// to be sure that there is something to read.
OVManagedObject *OVManagedObjectContext::objectWithID(const OVManagedObjectID &id)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    if (!id.isValid())
        return nullptr;
    if (OVManagedObject *o = registeredObject(id))
        return o;
    return resolveReference(id.entity(), id.primaryKey());
}

OVManagedObject *OVManagedObjectContext::existingObjectWithID(const OVManagedObjectID &id, OVError *error)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    OVManagedObject *o = objectWithID(id);
    // Reading the row here is what shows whether it still exists.
    if (o)
        fulfill(o);
    if (!o || o->m_inaccessible || o->m_deleted) {
        OVError::fail(error, contextError(QStringLiteral("The object is no longer in the store."), id.uriRepresentation(), 133000));
        return nullptr;
    }
    return o;
}

// ---- fetching --------------------------------------------------------------------------------

QList<OVManagedObject *> OVManagedObjectContext::executeFetchRequest(const OVFetchRequest &request, OVError *error)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    return OVContextFetcher(*this).objects(request, error);
}

QList<QVariantMap> OVManagedObjectContext::executeDictionaryFetchRequest(const OVFetchRequest &request, OVError *error)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    return OVContextFetcher(*this).dictionaries(request, error);
}

QVariantList OVManagedObjectContext::distinctValuesForKeyPath(const QString &entityName, const QString &keyPath, const OVPredicate &predicate, OVError *error)
{
    // A dictionary fetch for the single property with duplicates left out. Rows whose map lacks
    // the key path add nothing to the result.
    OVFetchRequest request(entityName);
    request.setPredicate(predicate);
    request.setResultType(OVFetchRequest::ResultType::Dictionary);
    request.setPropertiesToFetch({keyPath});
    request.setReturnsDistinctResults(true);
    QVariantList values;
    for (const QVariantMap &row : executeDictionaryFetchRequest(request, error))
        if (row.contains(keyPath))
            values.append(row.value(keyPath));
    return values;
}

qint64 OVManagedObjectContext::countForFetchRequest(const OVFetchRequest &request, OVError *error)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    return OVContextFetcher(*this).count(request, error);
}

QList<OVManagedObject *> OVManagedObjectContext::fetchObjectsForEntityName(const QString &entityName, const OVPredicate &predicate, OVError *error)
{
    OVFetchRequest request(entityName);
    request.setPredicate(predicate);
    return executeFetchRequest(request, error);
}

QList<OVManagedObject *> OVManagedObjectContext::fetchObjectsForEntityName(const QString &entityName, const QString &format,
                                                                           const QVariantList &arguments, OVError *error)
{
    const OVPredicate predicate = OVPredicate::predicateWithFormat(format, arguments, error);
    // Ends here with an empty list, so that no fetch runs with a null predicate in place of the
    // condition that was asked for.
    if (predicate.isNull())
        return {};
    return fetchObjectsForEntityName(entityName, predicate, error);
}

void OVManagedObjectContext::prefetchRelationship(const QList<OVManagedObject *> &objects, const QString &key)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    OVContextFetcher(*this).prefetchRelationship(objects, key);
}

void OVManagedObjectContext::fulfillObjects(const QList<OVManagedObject *> &objects)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    OVContextFetcher(*this).fulfillObjects(objects);
}

// ---- changes and saving ----------------------------------------------------------------------

bool OVManagedObjectContext::hasChanges() const
{
    std::lock_guard<std::recursive_mutex> g(lock());
    // A changed to-many list alone counts too, because markRelationChanged enters its owner in
    // m_updated.
    return !m_inserted.isEmpty() || !m_updated.isEmpty() || !m_deleted.isEmpty();
}

QList<OVManagedObject *> OVManagedObjectContext::insertedObjects() const
{
    std::lock_guard<std::recursive_mutex> g(lock());
    // A copy, as with the updated and deleted objects below: the caller can walk it while edits
    // change the context's own list.
    return m_inserted;
}

QList<OVManagedObject *> OVManagedObjectContext::updatedObjects() const
{
    std::lock_guard<std::recursive_mutex> g(lock());
    return m_updated;
}

QList<OVManagedObject *> OVManagedObjectContext::deletedObjects() const
{
    std::lock_guard<std::recursive_mutex> g(lock());
    return m_deleted;
}

QList<OVManagedObject *> OVManagedObjectContext::registeredObjects() const
{
    std::lock_guard<std::recursive_mutex> g(lock());
    return m_objects.values();
}

// Looks only for the address and doesn't read the object, so it can be asked about a pointer whose
// object may be freed. An address that a newer object of this context has taken over answers true.
bool OVManagedObjectContext::holdsObject(const OVManagedObject *object) const
{
    if (!object)
        return false;
    std::lock_guard<std::recursive_mutex> g(lock());
    // Kept from the first question on: a context nobody asks (a worker's, a fetch's) does not pay
    // a second hash insert for every object it makes.
    if (!m_heldObjectsKept) {
        m_heldObjects.reserve(m_objects.size());
        for (const OVManagedObject *o : std::as_const(m_objects))
            m_heldObjects.insert(o);
        m_heldObjectsKept = true;
    }
    return m_heldObjects.contains(object);
}

// Makes the present state the saved one and writes the ids of what was saved into info. Called
// only after the store or the parent has taken the changes, since nothing can be told apart as
// changed afterwards.
void OVManagedObjectContext::clearChangeTracking(OVContextSaveInfo *info)
{
    info->context = this;
    for (const QList<OVManagedObject *> *list : {&m_inserted, &m_updated}) {
        for (OVManagedObject *o : *list) {
            const auto &rels = o->m_entity->relationships();
            for (qsizetype r = 0; r < o->m_relations.size(); ++r) {
                OVManagedObject::Relation &slot = o->m_relations[r];
                // A slot that is not loaded was not edited and already holds the key of its
                // source.
                if (!slot.loaded)
                    continue;
                slot.settleBaseline();
                // What the source holds now, for the next merge.
                if (!rels[size_t(r)]->isToMany())
                    slot.pendingKey = slot.one && !slot.one->m_deleted ? slot.one->m_pk : 0;
            }
        }
    }
    for (OVManagedObject *o : std::as_const(m_inserted)) {
        info->insertedObjects.append(o->objectID());
        o->m_inserted = false;
        o->clearChanges();
    }
    for (OVManagedObject *o : std::as_const(m_updated)) {
        info->updatedObjects.append(o->objectID());
        o->m_updated = false;
        o->clearChanges();
    }
    // Ids go into info, not pointers, so it stays usable after the objects are freed. The objects
    // are only retired here, as receivers of the save signal may still look at them.
    for (OVManagedObject *o : std::as_const(m_deleted)) {
        info->deletedObjects.append(o->objectID());
        retire(o);
    }
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
}

// Collects what a changed to-many list needs written outside the owner's own row: positions for
// ordered relationships, members for those without an inverse.
void OVManagedObjectContext::collectToManyWrites(OVManagedObject *o, OVStoreChanges *changes) const
{
    const auto &rels = o->m_entity->relationships();
    for (size_t r = 0; r < rels.size(); ++r) {
        const OVRelationshipDescription *rel = rels[r];
        const OVManagedObject::Relation &slot = o->m_relations[qsizetype(r)];
        // A list that was not loaded can't have been edited, and an unchanged one needs no write.
        if (!rel->isToMany() || !slot.loaded || !(o->m_inserted || o->relationChanged(qsizetype(r))))
            continue;
        QList<qint64> members;
        for (const OVManagedObject *m : slot.manyOrEmpty())
            if (!m->m_deleted)
                members.append(m->m_pk);
        if (const OVRelationshipDescription *inv = rel->inverseRelationship()) {
            // With an inverse, the members' own rows carry the membership through their to-one
            // column, so an unordered relationship has nothing more to write.
            if (!rel->isOrdered())
                continue;
            // Each member gets its place, counted from 0 without the deleted ones: the keys 12, 7,
            // 9 get the positions 0, 1, 2.
            for (qsizetype i = 0; i < members.size(); ++i)
                changes->orders.append({rel->destinationEntity()->tableName(), OVStoreLayout::orderColumn(inv), members[i], i, inv->name(), o->m_pk});
        } else if (!(o->m_inserted && members.isEmpty())) {
            // The full member list of the owner is handed over. For an object that existed before,
            // an empty list goes too, as it tells that the earlier members are gone; a new object
            // without members has nothing to tell.
            changes->joins.append({OVStoreLayout::joinTable(rel), o->m_pk, members});
        }
    }
}

// Turns the three lists into one set of changes for the coordinator. If it refuses them, tracking
// is untouched, so the caller can resolve the problem and save again.
bool OVManagedObjectContext::saveToStore(OVError *error, OVContextSaveInfo *info)
{
    if (!m_coordinator || !m_coordinator->hasStore())
        return OVError::fail(error, contextError(QStringLiteral("The changes could not be saved."), QStringLiteral("There is no store."), 134032));
    OVStoreChanges changes;
    changes.mergePolicy = m_mergePolicy == MergeByPropertyObjectTrumpMergePolicy ? OVStoreChanges::MergePolicy::ObjectWins
                          : m_mergePolicy == MergeByPropertyStoreTrumpMergePolicy ? OVStoreChanges::MergePolicy::StoreWins
                                                                                 : OVStoreChanges::MergePolicy::Error;
    changes.inserted.reserve(m_inserted.size());
    for (OVManagedObject *o : std::as_const(m_inserted)) {
        changes.inserted.append(rowFromObject(o));
        collectToManyWrites(o, &changes);
    }
    // Only the columns that changed, each over the version it was read at.
    QList<OVManagedObject *> updatedRows;
    for (OVManagedObject *o : std::as_const(m_updated)) {
        // Stands before the test for changed columns below: an object whose only change is a
        // to-many list has no row to update but still has these writes.
        collectToManyWrites(o, &changes);
        OVStoreUpdate u;
        u.entity = o->m_entity;
        u.pk = o->m_pk;
        // The version the values were read at, so that the store can notice a row that was changed
        // since.
        u.expectedVersion = o->m_version;
        const auto &rels = o->m_entity->relationships();
        if (o->m_changes) {
            o->m_changes->attributes.forEach([&](qsizetype a) {
                if (a >= o->m_attributes.size())
                    return;
                u.attributes << int(a);
                u.values << o->m_attributes[a];
                // Sent along for the merge: a row value that differs from the original was changed
                // by someone else.
                u.originals << o->originalValue(int(a));
            });
            o->m_changes->relations.forEach([&](qsizetype r) {
                if (r >= o->m_relations.size() || rels[size_t(r)]->isToMany())
                    return;
                const OVManagedObject::Relation &slot = o->m_relations[r];
                u.relations << int(r);
                u.targets << (slot.loaded ? (slot.one && !slot.one->m_deleted ? slot.one->m_pk : 0) : slot.pendingKey);
                // Edits leave pendingKey alone, so it still is the target as read, next to the new
                // one in targets.
                u.originalTargets << slot.pendingKey;
            });
        }
        if (u.attributes.isEmpty() && u.relations.isEmpty())
            continue;
        changes.updated.append(u);
        updatedRows.append(o);
    }
    for (const OVManagedObject *o : std::as_const(m_deleted))
        changes.deleted.append({o->m_entity, o->m_pk});
    OVStoreSaveResult result;
    if (!m_coordinator->saveChanges(changes, &result, error))
        return false;
    // A copy, because clearChangeTracking empties m_inserted and the versions are set after it.
    const QList<OVManagedObject *> inserted = m_inserted;
    clearChangeTracking(info);
    // From here on a new object counts as read at version 1. The stamp is not changed here or
    // below, so children that read the object before the save meet no conflict because of it.
    for (OVManagedObject *o : inserted)
        o->m_version = 1;
    // The results come in the order of changes.updated, from which objects without changed columns
    // were left out; updatedRows was filled in step with it.
    for (qsizetype i = 0; i < updatedRows.size(); ++i) {
        OVManagedObject *o = updatedRows[i];
        if (result.merged.value(i))
            refault(o); // the row holds changes of others too: read it again
        else
            o->m_version = result.newVersions.value(i);
    }
    return true;
}

// Tells whether a save has to write the object's own row. A change of to-many lists alone answers
// false and so is not tested for conflicts.
bool OVManagedObjectContext::changesColumns(const OVManagedObject *o)
{
    // A changed attribute, or a changed to-one relationship (its key lies in the row).
    if (!o->m_changes)
        return false;
    if (!o->m_changes->attributes.isEmpty())
        return true;
    const auto &rels = o->m_entity->relationships();
    bool toOne = false;
    // forEach can't be stopped early, so the result is gathered over the changed relationships.
    o->m_changes->relations.forEach([&](qsizetype r) { toOne = toOne || !rels[size_t(r)]->isToMany(); });
    return toOne;
}

// Finds updated objects that changed in the parent since they were read here. parents receives the
// counterparts in the order of m_updated; objects without column changes are skipped and their
// places stay null.
bool OVManagedObjectContext::checkParentConflicts(QSet<OVManagedObject *> *conflicted, OVManagedObject **parents, OVError *error)
{
    OVManagedObjectContext *p = m_parent;
    QStringList names;
    for (qsizetype i = 0; i < m_updated.size(); ++i) {
        OVManagedObject *o = m_updated[i];
        if (!changesColumns(o))
            continue;
        OVManagedObject *po = p->objectWithID(o->objectID());
        parents[i] = po;
        if (po)
            p->fulfill(po);
        // If the object was read at stamp 4 and then edited in the parent, its stamp there is now
        // negative, such as -12, and the two no longer match. A counterpart that is deleted or
        // can't be read counts as a conflict too.
        if (po && !po->m_deleted && !po->m_inaccessible && po->m_stamp == o->m_version)
            continue;
        conflicted->insert(o);
        names << o->objectID().uriRepresentation();
    }
    // Only the error policy refuses the save. Under the others the conflicts are handed back, and
    // the push decides property by property.
    if (names.isEmpty() || m_mergePolicy != ErrorMergePolicy)
        return true;
    return OVError::fail(error, contextError(QStringLiteral("The changes could not be saved."),
                                             QStringLiteral("Others changed these objects since they were read: %1").arg(names.join(QLatin1String(", "))),
                                             MergeConflictErrorCode));
}

// Carries the column changes of one object into its counterpart po in the parent. The parent's own
// tracking methods are used, so its next save takes the changes further up.
void OVManagedObjectContext::pushAttributesAndToOne(OVManagedObject *o, OVManagedObject *po, bool conflicted)
{
    OVManagedObjectContext *p = m_parent;
    if (!po || (conflicted && po->m_deleted))
        return;
    p->fulfill(po);
    // With the store-wins policy a property that changed in the parent since it was read here
    // keeps the parent's value.
    const bool theirsWin = conflicted && m_mergePolicy == MergeByPropertyStoreTrumpMergePolicy;
    auto pushAttribute = [&](qsizetype a) {
        if (a >= o->m_attributes.size())
            return;
        // Example with the store winning: read as A, set to B here. If the parent now has C, which
        // differs from A, C stays; if it still has A, B goes up.
        if (theirsWin && !contextSameValue(po->m_attributes[a], o->originalValue(int(a))))
            return;
        const QVariant v = o->m_attributes[a];
        // A new object's counterpart has no value to keep yet.
        const QVariant current = o->m_inserted ? QVariant() : po->m_attributes[a];
        // Equal values are not pushed, so the parent's object isn't marked or given a new stamp
        // for nothing.
        if (o->m_inserted || !contextSameValue(current, v)) {
            p->noteOriginal(po, int(a), o->m_inserted ? nullptr : &current);
            po->m_attributes.set(a, v);
            p->markAttributeChanged(po, int(a));
        }
    };
    // A new object hands over every value; another only what changed.
    if (o->m_inserted) {
        for (qsizetype a = 0; a < o->m_attributes.size(); ++a)
            pushAttribute(a);
    } else if (o->m_changes) {
        o->m_changes->attributes.forEach(pushAttribute);
    }
    const auto &rels = o->m_entity->relationships();
    for (size_t r = 0; r < rels.size(); ++r) {
        if (rels[r]->isToMany() || !(o->m_inserted || o->relationChanged(qsizetype(r))))
            continue;
        if (theirsWin) {
            OVManagedObject *current = p->toOneObject(po, int(r));
            // pendingKey is the target as read here. If the parent's target differs from it, the
            // parent changed it, and its choice stays.
            if ((current ? current->m_pk : 0) != o->m_relations[qsizetype(r)].pendingKey)
                continue;
        }
        OVManagedObject *t = toOneObject(o, int(r));
        // The target is looked up by id, since the parent has objects of its own. Maintaining the
        // inverse also moves the object between the parent's to-many lists.
        p->setToOne(po, int(r), t ? p->objectWithID(t->objectID()) : nullptr, true);
    }
}

void OVManagedObjectContext::pushToMany(OVManagedObject *o, OVManagedObject *po)
{
    // The child's additions and removals, and its order among the members both sides know.
    OVManagedObjectContext *p = m_parent;
    if (!po || po->m_deleted)
        return;
    // Translates members into the parent's objects; deleted ones, and those the parent can't find,
    // fall out.
    auto toParent = [p](const QList<OVManagedObject *> &list) {
        QList<OVManagedObject *> out;
        for (OVManagedObject *m : list)
            if (!m->m_deleted)
                if (OVManagedObject *pm = p->objectWithID(m->objectID()))
                    out.append(pm);
        return out;
    };
    const auto &rels = o->m_entity->relationships();
    for (size_t r = 0; r < rels.size(); ++r) {
        const OVRelationshipDescription *rel = rels[r];
        if (!rel->isToMany() || !(o->m_inserted || o->relationChanged(qsizetype(r))))
            continue;
        // For these the to-one ends pushed before have already changed the parent's list.
        if (rel->inverseRelationship() && !rel->isOrdered())
            continue;
        const QList<OVManagedObject *> wanted = toParent(toManyMembers(o, int(r)));
        QList<OVManagedObject *> list = p->toManyMembers(po, int(r));
        // Without an inverse the membership is merged against the baseline: with [a, b] as read,
        // [a, c] here and [a, b, d] in the parent, b goes, c is appended and d stays, giving [a,
        // d, c].
        if (!rel->inverseRelationship()) {
            const QList<OVManagedObject *> baseline = toParent(o->m_relations[qsizetype(r)].baselineOrEmpty());
            const QSet<OVManagedObject *> was(baseline.begin(), baseline.end()), now(wanted.begin(), wanted.end());
            list.erase(std::remove_if(list.begin(), list.end(), [&](OVManagedObject *m) { return was.contains(m) && !now.contains(m); }), list.end());
            for (OVManagedObject *m : wanted)
                if (!list.contains(m))
                    list.append(m);
        }
        // Members the child doesn't know keep their places: with [a, x, b, c] in the parent and
        // [c, a, b] here, the known places 0, 2 and 3 are filled in the child's order, giving [c,
        // x, a, b].
        if (rel->isOrdered()) {
            // The child's order among the members it knows, in the places they hold.
            const QSet<OVManagedObject *> known(wanted.begin(), wanted.end());
            QList<qsizetype> places;
            for (qsizetype i = 0; i < list.size(); ++i)
                if (known.contains(list[i]))
                    places.append(i);
            QList<OVManagedObject *> ordered;
            for (OVManagedObject *m : wanted)
                if (list.contains(m))
                    ordered.append(m);
            for (qsizetype k = 0; k < places.size() && k < ordered.size(); ++k)
                list[places[k]] = ordered[k];
        }
        p->setToMany(po, int(r), list);
    }
}

// Runs on the parent's queue with the lock held. Everything that can refuse the push comes first:
// the conflicts, then the rules for deletions. From the first registered object on it goes through
// to the end.
bool OVManagedObjectContext::pushToParent(OVError *error, OVContextSaveInfo *info)
{
    OVManagedObjectContext *p = m_parent;
    // Each changed object's counterpart in the parent (inserted ones first, then the updated
    // ones), looked up once for the whole push: a parent such as the main context holds many.
    QList<OVManagedObject *> parents(m_inserted.size() + m_updated.size(), nullptr);
    QSet<OVManagedObject *> conflicted;
    // The pointer starts behind the places of the inserted objects, so that index i there belongs
    // to m_updated[i].
    if (!checkParentConflicts(&conflicted, parents.data() + m_inserted.size(), error))
        return false;
    // Deletions are checked against the parent's state first, so a refusal changes nothing.
    QList<OVManagedObject *> parentDeletes;
    for (OVManagedObject *d : std::as_const(m_deleted)) {
        OVManagedObject *pd = p->objectWithID(d->objectID());
        if (!pd || pd->m_deleted)
            continue;
        QList<OVManagedObject *> closure;
        // The closure itself is not used; the call only tells whether a Deny rule in the parent
        // stands against the deletion.
        if (!p->deletionClosure(pd, &closure, error))
            return false;
        parentDeletes.append(pd);
    }
    // The new counterparts are all registered before any value goes up, so that new objects
    // referring to one another find their targets by id, in whatever order they were inserted.
    for (qsizetype i = 0; i < m_inserted.size(); ++i) {
        OVManagedObject *o = m_inserted[i];
        OVManagedObject *po = p->registerObject(o->m_entity, o->m_pk);
        po->m_loaded = true;
        for (OVManagedObject::Relation &slot : po->m_relations)
            slot.loaded = true;
        po->m_inserted = true;
        po->m_stamp = contextNextStamp();
        p->m_inserted.append(po);
        parents[i] = po;
    }
    // Must be inserted first, then updated, the same order as in parents, as both are read by one
    // index below.
    QList<OVManagedObject *> changed = m_inserted;
    changed += m_updated;
    for (qsizetype i = 0; i < changed.size(); ++i)
        if (!parents[i])
            parents[i] = p->objectWithID(changed[i]->objectID());
    // First attributes and to-one relationships: with an inverse they also bring the members of
    // the to-many side, so a push never replaces a list that another child added to meanwhile.
    const bool anyConflict = !conflicted.isEmpty();
    for (qsizetype i = 0; i < changed.size(); ++i)
        pushAttributesAndToOne(changed[i], parents[i], anyConflict && conflicted.contains(changed[i]));
    // A loop of its own, after all to-one ends are set: the lists that are put in order here have
    // to contain their new members already.
    for (qsizetype i = 0; i < changed.size(); ++i)
        pushToMany(changed[i], parents[i]);
    // Deletions come last. If the child moved x away from an owner and then deleted that owner, x
    // has already left it in the parent too, and the cascade doesn't take it along.
    for (OVManagedObject *pd : std::as_const(parentDeletes))
        p->deleteObject(pd, nullptr);
    clearChangeTracking(info);
    // The objects now hold what the parent holds; those that met changes of the parent read the
    // merged values again.
    for (qsizetype i = 0; i < changed.size(); ++i) {
        // An object without a conflict takes the parent's new stamp as its version. Otherwise its
        // next save would mistake its own push for a change by others.
        OVManagedObject *o = changed[i];
        if (anyConflict && conflicted.contains(o)) {
            refault(o);
            continue;
        }
        // A deletion in the parent may have let an object of the parent go.
        if (OVManagedObject *po = parentDeletes.isEmpty() ? parents[i] : p->registeredObject(o->objectID()))
            o->m_version = po->m_stamp;
    }
    return true;
}

// Hands the changes up one level. The parent keeps them as unsaved changes of its own until it is
// saved itself.
bool OVManagedObjectContext::saveIntoParent(OVError *error)
{
    {
        // The lock is released before waiting for the parent's queue. The block below takes it on
        // what may be another thread, and the two would wait for each other if it were still held
        // here.
        std::lock_guard<std::recursive_mutex> g(lock());
        if (m_inserted.isEmpty() && m_updated.isEmpty() && m_deleted.isEmpty())
            return true;
    }
    OVContextSaveInfo info;
    OVError e;
    bool ok = false;
    // The parent takes the changes on its own queue (the GUI thread for the main context), so its
    // objects change only where its users work and its signal comes there; this context waits.
    OVManagedObjectContext *parent = m_parent;
    parent->performBlockAndWait([&] {
        {
            std::lock_guard<std::recursive_mutex> g(lock());
            ok = pushToParent(&e, &info);
        }
        // Emitted after the inner scope has released the lock, so receivers can call into the
        // contexts and wait for other threads.
        if (ok)
            Q_EMIT parent->objectsDidChange(info);
    });
    if (!ok) {
        OVLog::error(QStringLiteral("Saving a context failed; its changes are kept: %1").arg(e.description()));
        return OVError::fail(error, e);
    }
    // Also emitted without the lock, and before the retired objects are freed, so directly
    // connected receivers can still use the deleted ones.
    Q_EMIT didSave(info);
    std::lock_guard<std::recursive_mutex> g(lock());
    freeRetiredObjects();
    return true;
}

bool OVManagedObjectContext::save(OVError *error)
{
    // With a parent, nothing is written to the store here: the change reaches it when the topmost
    // context is saved.
    if (m_parent)
        return saveIntoParent(error);
    OVContextSaveInfo info;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        if (m_inserted.isEmpty() && m_updated.isEmpty() && m_deleted.isEmpty())
            return true;
        OVError e;
        if (!saveToStore(&e, &info)) {
            OVLog::error(QStringLiteral("Saving a context failed; its changes are kept: %1").arg(e.description()));
            return OVError::fail(error, e);
        }
    }
    Q_EMIT didSave(info);
    std::lock_guard<std::recursive_mutex> g(lock());
    freeRetiredObjects();
    return true;
}

// Turns the object back into a fault, dropping unsaved changes and resolved relationships; the
// next access reads it anew. It leaves the list m_updated and the flag m_deleted alone, so callers
// take care of those.
void OVManagedObjectContext::refault(OVManagedObject *o) const
{
    o->m_loaded = false;
    o->m_inaccessible = false;
    o->m_updated = false;
    o->clearChanges();
    for (OVManagedObject::Relation &slot : o->m_relations)
        slot = OVManagedObject::Relation();
}

// Frees the deleted objects after clearing the pointers that registered objects still have to
// them. Pointers to deleted objects that callers kept across a save end here.
void OVManagedObjectContext::freeRetiredObjects()
{
    if (m_retired.isEmpty())
        return;
    // One pass over the registered objects with a set, instead of one pass for each object that
    // goes.
    const QSet<OVManagedObject *> doomed(m_retired.begin(), m_retired.end());
    auto gone = [&doomed](OVManagedObject *m) { return doomed.contains(m); };
    for (OVManagedObject *o : std::as_const(m_objects)) {
        for (OVManagedObject::Relation &slot : o->m_relations) {
            if (slot.one && doomed.contains(slot.one))
                slot.one = nullptr;
            if (!slot.members)
                continue;
            QList<OVManagedObject *> &many = slot.members->many;
            QList<OVManagedObject *> &baseline = slot.members->baseline;
            many.erase(std::remove_if(many.begin(), many.end(), gone), many.end());
            baseline.erase(std::remove_if(baseline.begin(), baseline.end(), gone), baseline.end());
        }
    }
    // Only now, when slots, members and baselines no longer lead to them.
    for (OVManagedObject *o : std::as_const(m_retired))
        delete o;
    m_retired.clear();
}

void OVManagedObjectContext::rollback()
{
    std::lock_guard<std::recursive_mutex> g(lock());
    // New objects have no source to return to, so they leave the context and are freed at the end.
    for (OVManagedObject *o : std::as_const(m_inserted)) {
        o->m_inserted = false;
        o->m_deleted = true;
        retire(o);
    }
    for (OVManagedObject *o : std::as_const(m_updated))
        refault(o);
    // Deleted objects are still registered and come back as faults. The flag has to be cleared
    // here because refault doesn't touch it.
    for (OVManagedObject *o : std::as_const(m_deleted)) {
        o->m_deleted = false;
        refault(o);
    }
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
    // Unchanged objects may hold lists that met the dropped objects: read them again.
    for (OVManagedObject *o : std::as_const(m_objects))
        for (qsizetype i = 0; i < o->m_relations.size(); ++i)
            if (o->m_entity->relationships()[size_t(i)]->isToMany())
                o->m_relations[i] = OVManagedObject::Relation();
    freeRetiredObjects();
}

void OVManagedObjectContext::reset()
{
    std::lock_guard<std::recursive_mutex> g(lock());
    // Has to run while m_objects is still filled, as it clears the pointers to retired objects
    // from the registered ones.
    freeRetiredObjects();
    for (OVManagedObject *o : std::as_const(m_objects)) {
        // The objects are detached, not freed, so pointers held by callers stay valid until the
        // context is destroyed. Without a context they are refused by checked and deleteObject.
        o->m_context = nullptr;
        m_detached.append(o);
    }
    m_objects.clear();
    // m_heldObjectsKept stays set: an empty set matches the empty map, and registerObject goes on
    // adding to it.
    m_heldObjects.clear();
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
}

// Without mergeChanges the unsaved changes of the object are dropped, a deletion included. With it
// they are kept, and the rest is brought up to date.
void OVManagedObjectContext::refreshObject(OVManagedObject *object, bool mergeChanges)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    // A new object has no source to be read from, and refaulting it would lose its values.
    if (!object || object->m_context != this || object->m_inserted)
        return;
    // An object without changes goes on to refault below even with mergeChanges, which reads it
    // again on next use. One deleted here is left as it is.
    if (mergeChanges && object->hasChanges()) {
        if (!object->m_deleted)
            mergeSourceValues(object);
        return;
    }
    if (object->m_updated)
        m_updated.removeAll(object);
    if (object->m_deleted) {
        m_deleted.removeAll(object);
        object->m_deleted = false;
    }
    refault(object);
}

void OVManagedObjectContext::mergeSourceValues(OVManagedObject *o)
{
    // The source's values for everything not changed here, and its version: a save then writes
    // the changes on top of what the source holds, without a conflict.
    OVStoreRow row;
    OVError error;
    if (!loadRowForID(o->objectID(), &row, &error))
        return; // gone: the save meets that
    // Example: read as A, changed to B here, and the source now has C. The value stays B, C
    // becomes the original, and a later merge sees no foreign change unless the source moves on
    // from C.
    for (qsizetype a = 0; a < o->m_attributes.size() && a < row.attributes.size(); ++a) {
        if (o->attributeChanged(a))
            o->changes().originals.insert(int(a), row.attributes[a]);
        else
            o->m_attributes.set(a, row.attributes[a]);
    }
    const auto &rels = o->m_entity->relationships();
    for (qsizetype r = 0; r < o->m_relations.size(); ++r) {
        OVManagedObject::Relation &slot = o->m_relations[r];
        // An unchanged list is dropped and read again on next use; an edited one stays with its
        // baseline, from which pushToMany finds the additions and removals.
        if (rels[size_t(r)]->isToMany()) {
            if (!o->relationChanged(r))
                slot = OVManagedObject::Relation();
            continue;
        }
        const qint64 key = r < row.toOne.size() ? row.toOne[r] : 0;
        if (!o->relationChanged(r)) {
            slot.loaded = false;
            slot.one = nullptr;
        }
        // Taken over for changed relationships too: the slot keeps the new target, while the key
        // becomes the state that the next save compares with.
        slot.pendingKey = key;
    }
    o->m_version = row.version;
    // The values are now a mixture that matches no version of the row, so children get a stamp of
    // its own.
    o->m_stamp = contextNextStamp();
}

// Brings this context up to date after another one saved. Only objects registered here matter;
// others are read fresh when they are first needed.
void OVManagedObjectContext::mergeChangesFromContextDidSave(const OVContextSaveInfo &info)
{
    std::lock_guard<std::recursive_mutex> g(lock());
    for (const OVManagedObjectID &id : info.updatedObjects) {
        OVManagedObject *o = registeredObject(id);
        if (!o)
            continue;
        // Without unsaved changes it is enough to make the object a fault. With changes it is
        // merged; one that isn't loaded, or is new or deleted here, is left alone.
        if (!o->hasChanges())
            refault(o);
        else if (!o->m_deleted && !o->m_inserted && o->m_loaded)
            mergeSourceValues(o);
    }
    // The next access finds the row gone and marks the object as inaccessible. Objects with
    // unsaved changes are kept, and their own save meets the deletion.
    for (const OVManagedObjectID &id : info.deletedObjects) {
        OVManagedObject *o = registeredObject(id);
        if (o && !o->hasChanges())
            refault(o);
    }
    // Lists of unchanged objects may have gained or lost members.
    if (!info.insertedObjects.isEmpty() || !info.deletedObjects.isEmpty() || !info.updatedObjects.isEmpty())
        for (OVManagedObject *o : std::as_const(m_objects))
            if (!o->hasChanges() && o->m_loaded)
                for (qsizetype i = 0; i < o->m_relations.size(); ++i)
                    if (o->m_entity->relationships()[size_t(i)]->isToMany())
                        o->m_relations[i] = OVManagedObject::Relation();
}
