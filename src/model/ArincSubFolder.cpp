/*
 * Backs one folder of a folder tree with keyed storage: plain values go through setValueForKey, a
 * single linked object through setObjectForKey, and the topics, documents and child folders
 * through the list calls. A new folder comes from insertNewObjectInContext, and the caller then
 * fills and links it with the setters. Each getter reads the key its setter writes, so the two
 * strings must change together. The link to the parent and the list of children are separate keys
 * with their own setters.
 */
#include "model/ArincSubFolder.h"

#include "model/ArincDocument.h"
#include "model/ArincEFF.h"
#include "model/ArincTopic.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincSubFolder *ArincSubFolder::insertNewObjectInContext(OVManagedObjectContext *context)
{
    // Without a context there is nothing to create the object in, and the call below would
    // dereference null.
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincSubFolder *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincSubFolder::title() const { return stringValue(QStringLiteral("title")); }
void ArincSubFolder::setTitle(const QString &value) { setValueForKey(value, QStringLiteral("title")); }
// Passed through as a QVariant, which can also carry "no value"; a plain bool or number could not
// show that apart from false or zero.
QVariant ArincSubFolder::changed() const { return valueForKey(QStringLiteral("changed")); }
void ArincSubFolder::setChanged(const QVariant &value) { setValueForKey(value, QStringLiteral("changed")); }
QString ArincSubFolder::activeDocument() const { return stringValue(QStringLiteral("activeDocument")); }
void ArincSubFolder::setActiveDocument(const QString &value) { setValueForKey(value, QStringLiteral("activeDocument")); }
QVariant ArincSubFolder::mandatory() const { return valueForKey(QStringLiteral("mandatory")); }
void ArincSubFolder::setMandatory(const QVariant &value) { setValueForKey(value, QStringLiteral("mandatory")); }
QString ArincSubFolder::constraint() const { return stringValue(QStringLiteral("constraint")); }
void ArincSubFolder::setConstraint(const QString &value) { setValueForKey(value, QStringLiteral("constraint")); }
QVariant ArincSubFolder::documentActivatable() const { return valueForKey(QStringLiteral("documentActivatable")); }
void ArincSubFolder::setDocumentActivatable(const QVariant &value) { setValueForKey(value, QStringLiteral("documentActivatable")); }
// The key has to keep this exact spelling in both accessors; altering it in one alone makes the
// setter write where the getter does not look.
QVariant ArincSubFolder::resetContraint() const { return valueForKey(QStringLiteral("resetContraint")); }
void ArincSubFolder::setResetContraint(const QVariant &value) { setValueForKey(value, QStringLiteral("resetContraint")); }
QVariant ArincSubFolder::resetReadStatus() const { return valueForKey(QStringLiteral("resetReadStatus")); }
void ArincSubFolder::setResetReadStatus(const QVariant &value) { setValueForKey(value, QStringLiteral("resetReadStatus")); }
QVariant ArincSubFolder::transferPending() const { return valueForKey(QStringLiteral("transferPending")); }
void ArincSubFolder::setTransferPending(const QVariant &value) { setValueForKey(value, QStringLiteral("transferPending")); }
QList<ArincTopic *> ArincSubFolder::topics() const { return relatedObjects<ArincTopic>(QStringLiteral("topics")); }
void ArincSubFolder::setTopics(const QList<ArincTopic *> &value)
{
    // A QList of ArincTopic pointers does not convert to a QList of OVManagedObject pointers,
    // although each single pointer does, so the entries are copied one by one. Order and
    // duplicates are handed on unchanged: [a, b, a] goes on as three entries, and an empty list as
    // an empty one.
    QList<OVManagedObject *> objects;
    for (ArincTopic *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("topics"));
}
void ArincSubFolder::addTopicsObject(ArincTopic *value) { addObjectForKey(value, QStringLiteral("topics")); }
void ArincSubFolder::removeTopicsObject(ArincTopic *value) { removeObjectForKey(value, QStringLiteral("topics")); }
void ArincSubFolder::insertObjectInTopicsAtIndex(ArincTopic *value, int index) { insertObjectForKey(value, index, QStringLiteral("topics")); }
QList<ArincDocument *> ArincSubFolder::documents() const { return relatedObjects<ArincDocument>(QStringLiteral("documents")); }
void ArincSubFolder::setDocuments(const QList<ArincDocument *> &value)
{
    QList<OVManagedObject *> objects;
    // The conversion to the base pointer needs the full ArincDocument type, so its header must
    // stay included; a forward declaration would not compile here.
    for (ArincDocument *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("documents"));
}
void ArincSubFolder::addDocumentsObject(ArincDocument *value) { addObjectForKey(value, QStringLiteral("documents")); }
void ArincSubFolder::removeDocumentsObject(ArincDocument *value) { removeObjectForKey(value, QStringLiteral("documents")); }
void ArincSubFolder::insertObjectInDocumentsAtIndex(ArincDocument *value, int index) { insertObjectForKey(value, index, QStringLiteral("documents")); }
QList<ArincSubFolder *> ArincSubFolder::subFolders() const { return relatedObjects<ArincSubFolder>(QStringLiteral("subFolders")); }
void ArincSubFolder::setSubFolders(const QList<ArincSubFolder *> &value)
{
    QList<OVManagedObject *> objects;
    for (ArincSubFolder *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("subFolders"));
}
void ArincSubFolder::addSubFoldersObject(ArincSubFolder *value) { addObjectForKey(value, QStringLiteral("subFolders")); }
void ArincSubFolder::removeSubFoldersObject(ArincSubFolder *value) { removeObjectForKey(value, QStringLiteral("subFolders")); }
void ArincSubFolder::insertObjectInSubFoldersAtIndex(ArincSubFolder *value, int index) { insertObjectForKey(value, index, QStringLiteral("subFolders")); }
ArincSubFolder *ArincSubFolder::parentFolder() const { return relatedObject<ArincSubFolder>(QStringLiteral("parentFolder")); }
// Writes the child's side; this method makes no call that adds the child to the parent's
// subFolders list.
void ArincSubFolder::setParentFolder(ArincSubFolder *value) { setObjectForKey(value, QStringLiteral("parentFolder")); }
ArincEFF *ArincSubFolder::eff() const { return relatedObject<ArincEFF>(QStringLiteral("eff")); }
void ArincSubFolder::setEff(ArincEFF *value) { setObjectForKey(value, QStringLiteral("eff")); }
// A second link to an ArincEFF under its own key; setEff does not write it, and setEff_ does not
// write eff.
ArincEFF *ArincSubFolder::eff_() const { return relatedObject<ArincEFF>(QStringLiteral("eff_")); }
void ArincSubFolder::setEff_(ArincEFF *value) { setObjectForKey(value, QStringLiteral("eff_")); }
