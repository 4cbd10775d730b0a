#pragma once

#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectID.h"
#include "platform/store/OVObjectIdentityMap.h"
#include "platform/foundation/OVError.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>

class OVManagedObject;
class OVEntityDescription;
class OVPersistentStoreCoordinator;
class OVRelationshipDescription;
class OVStoreQueue;
struct OVStoreChanges;
struct OVStoreRow;

// A scratch pad of objects over the store. The main-queue context belongs to the GUI thread and
// saves straight into the store file in one transaction. A private-queue context has a serial
// queue of its own (work in it only inside performBlock / performBlockAndWait); with a parent
// context its save moves its changes into the parent, which takes them on its own queue (the GUI
// thread for the main context) while the child waits, and saves them on. A context's signals come
// on its own queue.
// Each context holds one object per row (identity map).
//
// A save writes only what changed, and only over the values it was made on: when others saved
// changes to the same objects since they were read here (into the store, or into the parent), the
// merge policy decides. By default the save fails with a conflict error that names the objects,
// and keeps its changes; refreshing or rolling back the objects and trying again is up to the
// caller. Deleted and rolled-back objects are freed when the save or rollback ends: pointers to
// them are not used after that.
class OVManagedObjectContext : public QObject
{
    Q_OBJECT
public:
    enum ConcurrencyType { MainQueueConcurrencyType, PrivateQueueConcurrencyType };
    // What a save does with objects that others changed since they were read here.
    enum MergePolicy {
        ErrorMergePolicy,                       // fail with MergeConflictErrorCode, keep the changes
        MergeByPropertyObjectTrumpMergePolicy,  // this context's changed properties win, the rest is theirs
        MergeByPropertyStoreTrumpMergePolicy    // properties that others changed keep their value
    };
    static constexpr int MergeConflictErrorCode = 133020;

    explicit OVManagedObjectContext(ConcurrencyType type = MainQueueConcurrencyType);
    ~OVManagedObjectContext() override;

    ConcurrencyType concurrencyType() const { return m_type; }
    MergePolicy mergePolicy() const { return m_mergePolicy; }
    void setMergePolicy(MergePolicy policy) { m_mergePolicy = policy; }
    void setPersistentStoreCoordinator(std::shared_ptr<OVPersistentStoreCoordinator> coordinator);
    std::shared_ptr<OVPersistentStoreCoordinator> persistentStoreCoordinator() const { return m_coordinator; }
    // The parent must outlive the child.
    void setParentContext(OVManagedObjectContext *parent);
    OVManagedObjectContext *parentContext() const { return m_parent; }

    // Runs the block on the context's queue, later / now (waiting for it).
    void performBlock(std::function<void()> block);
    void performBlockAndWait(const std::function<void()> &block);

    // A new object of the entity; its insertion hook has run. Null for an unknown or abstract entity.
    OVManagedObject *insertNewObjectForEntityForName(const QString &entityName);
    // Deletes the object and applies the delete rules of its relationships. An object that a
    // "deny" relationship still holds on to is not deleted (false and the error).
    bool deleteObject(OVManagedObject *object, OVError *error = nullptr);
    // The context's object for the identifier (a fault, read on first use).
    OVManagedObject *objectWithID(const OVManagedObjectID &id);
    // The same, but null with an error when the row is gone.
    OVManagedObject *existingObjectWithID(const OVManagedObjectID &id, OVError *error = nullptr);

    QList<OVManagedObject *> executeFetchRequest(const OVFetchRequest &request, OVError *error = nullptr);
    // Rows of the request's propertiesToFetch (key paths; related objects as their identifiers).
    QList<QVariantMap> executeDictionaryFetchRequest(const OVFetchRequest &request, OVError *error = nullptr);
    // The number of objects the request would fetch; 0 with the error when it fails.
    qint64 countForFetchRequest(const OVFetchRequest &request, OVError *error = nullptr);
    // The distinct values of one attribute key path among the objects that match.
    QVariantList distinctValuesForKeyPath(const QString &entityName, const QString &keyPath, const OVPredicate &predicate = {}, OVError *error = nullptr);

    // Every object of the entity that satisfies the condition (all of them for a null one), in
    // no particular order; a format takes its arguments as values.
    QList<OVManagedObject *> fetchObjectsForEntityName(const QString &entityName, const OVPredicate &predicate = {}, OVError *error = nullptr);
    QList<OVManagedObject *> fetchObjectsForEntityName(const QString &entityName, const QString &format, const QVariantList &arguments, OVError *error = nullptr);

    // Reads the to-many relationship (key) of all the objects in one query, instead of one query
    // per object on first use. Only for a to-many whose inverse is a to-one, or one without an
    // inverse in a context that reads from the store itself (no parent), for objects whose
    // relationship is not read yet; while this context or one it reads from holds unsaved changes
    // of either entity it does nothing (each object then reads its own on first use, as before).
    void prefetchRelationship(const QList<OVManagedObject *> &objects, const QString &key);
    // Reads the values of the faults among the objects (this context's own) with as few reads of
    // the store as it takes: one whose values a context this one reads from holds is read from
    // there, the others with one fetch per entity, instead of one read each on first use.
    void fulfillObjects(const QList<OVManagedObject *> &objects);

    bool hasChanges() const;
    // Marks the attribute as changed although it keeps its value, so that the object counts as
    // updated and its next save writes it (observers of the save see it among the updated).
    void touchValueForKey(OVManagedObject *object, const QString &key);
    QList<OVManagedObject *> insertedObjects() const;
    QList<OVManagedObject *> updatedObjects() const;
    QList<OVManagedObject *> deletedObjects() const;
    QList<OVManagedObject *> registeredObjects() const;
    // Whether the object is still one of this context's, without touching it: a holder of a bare
    // pointer asks this before use, since a deleted object is freed once its deletion settles.
    bool holdsObject(const OVManagedObject *object) const;

    // Main context: writes every change to the store file in one transaction. Child context:
    // moves the changes into the parent. On failure the changes stay in the context.
    bool save(OVError *error = nullptr);
    // Forgets every unsaved change.
    void rollback();
    // Forgets every object; pointers held elsewhere answer no values afterwards.
    void reset();
    // Reads the object again on next use (keeping its unsaved changes when mergeChanges is set).
    void refreshObject(OVManagedObject *object, bool mergeChanges);
    // Brings objects that another context saved up to date: objects without unsaved changes are
    // read again, those with changes take the saved values of the properties they didn't change
    // (and save on top of them without a conflict).
    void mergeChangesFromContextDidSave(const OVContextSaveInfo &info);

Q_SIGNALS:
    // A child context moved its changes into this context.
    void objectsDidChange(const OVContextSaveInfo &info);
    // This context saved (to the store, or into its parent).
    void didSave(const OVContextSaveInfo &info);

private:
    friend class OVManagedObject;
    friend class OVContextFetcher;

    std::recursive_mutex &lock() const;
    OVEntityDescription *entityNamed(const QString &name) const;

    // Objects and their data.
    OVManagedObject *registerObject(OVEntityDescription *entity, qint64 pk, bool withValues = true);
    OVManagedObject *registeredObject(const OVManagedObjectID &id) const;
    void fulfill(const OVManagedObject *object) const;
    void fulfillFault(const OVManagedObject *object) const;
    // Both take the row's values over (the row is left empty).
    void applyRow(OVManagedObject *object, OVStoreRow &row) const;
    // Fills the object with the values of the same object held by a context above, as a row
    // read from there would.
    void applyHeld(OVManagedObject *object, const OVManagedObject *held) const;
    template<typename KeyAt>
    void applyRelationKeys(OVManagedObject *object, KeyAt keyAt, qint64 version) const;
    // The key a to-one relationship of the object holds (0 for none).
    static qint64 toOneKey(const OVManagedObject *object, qsizetype index);
    // The object of the nearest context above this one that holds it, and that context.
    OVManagedObject *heldAbove(const OVManagedObjectID &id, OVManagedObjectContext **holder) const;
    OVManagedObject *objectForRow(OVStoreRow &row);
    OVManagedObject *resolveReference(OVEntityDescription *destination, qint64 pk);
    OVStoreRow rowFromObject(const OVManagedObject *object) const;
    bool loadRowForID(const OVManagedObjectID &id, OVStoreRow *row, OVError *error);
    bool loadRelatedRows(const OVManagedObject *owner, const OVRelationshipDescription *rel, QList<OVStoreRow> *rows, OVError *error);
    QList<OVManagedObject *> &toManyList(const OVManagedObject *object, int relIndex) const;
    // The same for reading: an empty list makes no storage.
    const QList<OVManagedObject *> &toManyMembers(const OVManagedObject *object, int relIndex) const;
    OVManagedObject *toOneObject(const OVManagedObject *object, int relIndex) const;

    // Accessors of OVManagedObject.
    QVariant valueForKey(const OVManagedObject *object, const QString &key) const;
    void valuesAtAttributeIndexes(const OVManagedObject *object, const QList<int> &indexes, QVariant *values) const;
    void setValueForKey(OVManagedObject *object, const QVariant &value, const QString &key);
    OVManagedObject *objectForKey(const OVManagedObject *object, const QString &key) const;
    void setObjectForKey(OVManagedObject *object, OVManagedObject *target, const QString &key);
    QList<OVManagedObject *> objectsForKey(const OVManagedObject *object, const QString &key) const;
    void setObjectsForKey(OVManagedObject *object, const QList<OVManagedObject *> &objects, const QString &key);
    void insertObjectForKey(OVManagedObject *object, OVManagedObject *target, int index, const QString &key);
    void removeObjectForKey(OVManagedObject *object, OVManagedObject *target, const QString &key);

    // Relationship edits keeping the inverse in step.
    void setToOne(OVManagedObject *object, int relIndex, OVManagedObject *target, bool maintainInverse);
    void setToMany(OVManagedObject *object, int relIndex, const QList<OVManagedObject *> &targets);
    void addToMany(OVManagedObject *object, int relIndex, OVManagedObject *target, int index, bool maintainInverse);
    void removeFromToMany(OVManagedObject *object, int relIndex, OVManagedObject *target, bool maintainInverse);
    void detachFromInverse(OVManagedObject *target, const OVRelationshipDescription *inverse, OVManagedObject *object);
    // current: the attribute's value, when the caller has it at hand already.
    void noteOriginal(OVManagedObject *object, int index, const QVariant *current = nullptr);
    void markAttributeChanged(OVManagedObject *object, int index);
    void markRelationChanged(OVManagedObject *object, int index);
    bool checked(const OVManagedObject *object, OVManagedObject *target, const OVRelationshipDescription *rel) const;

    // Deletion.
    bool deletionClosure(OVManagedObject *object, QList<OVManagedObject *> *closure, OVError *error);
    void retire(OVManagedObject *object);

    bool saveIntoParent(OVError *error);
    bool saveToStore(OVError *error, OVContextSaveInfo *info);
    void collectToManyWrites(OVManagedObject *object, OVStoreChanges *changes) const;
    bool pushToParent(OVError *error, OVContextSaveInfo *info);
    // Whether an object's unsaved changes reach its row (attributes or to-one keys).
    static bool changesColumns(const OVManagedObject *o);
    // Objects whose changes meet changes made in the parent since they were read; false with the
    // conflict error when the policy says fail. The parent's objects it looked up go into parents,
    // by the position of the updated object.
    bool checkParentConflicts(QSet<OVManagedObject *> *conflicted, OVManagedObject **parents, OVError *error);
    // Both take the parent's object for the child's (null when the parent has none).
    void pushAttributesAndToOne(OVManagedObject *object, OVManagedObject *parentObject, bool conflicted);
    void pushToMany(OVManagedObject *object, OVManagedObject *parentObject);
    void clearChangeTracking(OVContextSaveInfo *info);
    void refault(OVManagedObject *object) const;
    void mergeSourceValues(OVManagedObject *object);
    // Frees the objects retired by deletions and rollbacks, once nothing of this context points
    // to them any more.
    void freeRetiredObjects();

    ConcurrencyType m_type;
    MergePolicy m_mergePolicy = ErrorMergePolicy;
    std::shared_ptr<OVPersistentStoreCoordinator> m_coordinator;
    OVManagedObjectContext *m_parent = nullptr;
    std::unique_ptr<OVStoreQueue> m_queue;
    OVObjectIdentityMap m_objects;
    // The addresses of the objects m_objects holds, so that holdsObject answers for a pointer
    // that may no longer be alive without a walk over every object: made at its first question.
    mutable QSet<const OVManagedObject *> m_heldObjects;
    mutable bool m_heldObjectsKept = false;
    QList<OVManagedObject *> m_inserted;
    QList<OVManagedObject *> m_updated;
    QList<OVManagedObject *> m_deleted;
    QList<OVManagedObject *> m_retired;
    // Objects that reset() let go: kept, answering no values, until the context ends.
    QList<OVManagedObject *> m_detached;
};
