/*
 * Describes one section of the mapping: its identifying values, the files and topics it lists, the
 * group it sits in and the briefing sections linked to it. Files and topics can also be inserted
 * at a position, while briefing sections have just add and remove. Every accessor goes to the
 * managed-object base class by key.
 */
#include "model/ArincMappingSection.h"

#include "model/ArincMappingGroup.h"
#include "model/ArincMappingSectionFile.h"
#include "model/ArincMappingTopic.h"
#include "model/BriefingSection.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincMappingSection *ArincMappingSection::insertNewObjectInContext(OVManagedObjectContext *context)
{
    // A null context leads to a null result instead of a call through a null pointer.
    if (!context)
        return nullptr;
    // Yields null if the returned object is not an ArincMappingSection.
    auto *object = dynamic_cast<ArincMappingSection *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

// As a QVariant, an invalid section id stays distinct from a stored 0, which toInt() alone would
// not show.
QVariant ArincMappingSection::sectionID() const { return valueForKey(QStringLiteral("sectionID")); }
void ArincMappingSection::setSectionID(const QVariant &value) { setValueForKey(value, QStringLiteral("sectionID")); }
QString ArincMappingSection::name() const { return stringValue(QStringLiteral("name")); }
void ArincMappingSection::setName(const QString &value) { setValueForKey(value, QStringLiteral("name")); }
QString ArincMappingSection::filename() const { return stringValue(QStringLiteral("filename")); }
void ArincMappingSection::setFilename(const QString &value) { setValueForKey(value, QStringLiteral("filename")); }
QString ArincMappingSection::type() const { return stringValue(QStringLiteral("type")); }
void ArincMappingSection::setType(const QString &value) { setValueForKey(value, QStringLiteral("type")); }
QString ArincMappingSection::ovViewer() const { return stringValue(QStringLiteral("ovViewer")); }
void ArincMappingSection::setOvViewer(const QString &value) { setValueForKey(value, QStringLiteral("ovViewer")); }
QList<ArincMappingSectionFile *> ArincMappingSection::files() const { return relatedObjects<ArincMappingSectionFile>(QStringLiteral("files")); }
// Passes all files on at once, in the order of the given list.
void ArincMappingSection::setFiles(const QList<ArincMappingSectionFile *> &value)
{
    // The typed pointers are copied into a list of base pointers because the two QList types do
    // not convert into each other; null entries would be carried along unchanged.
    QList<OVManagedObject *> objects;
    for (ArincMappingSectionFile *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("files"));
}
void ArincMappingSection::addFilesObject(ArincMappingSectionFile *value) { addObjectForKey(value, QStringLiteral("files")); }
void ArincMappingSection::removeFilesObject(ArincMappingSectionFile *value) { removeObjectForKey(value, QStringLiteral("files")); }
// Differs from addFilesObject in that the caller chooses the place. The index is handed on as
// given, without clamping here.
void ArincMappingSection::insertObjectInFilesAtIndex(ArincMappingSectionFile *value, int index) { insertObjectForKey(value, index, QStringLiteral("files")); }
QList<ArincMappingTopic *> ArincMappingSection::topics() const { return relatedObjects<ArincMappingTopic>(QStringLiteral("topics")); }
// Same copying as in setFiles, for the key "topics".
void ArincMappingSection::setTopics(const QList<ArincMappingTopic *> &value)
{
    QList<OVManagedObject *> objects;
    for (ArincMappingTopic *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("topics"));
}
void ArincMappingSection::addTopicsObject(ArincMappingTopic *value) { addObjectForKey(value, QStringLiteral("topics")); }
void ArincMappingSection::removeTopicsObject(ArincMappingTopic *value) { removeObjectForKey(value, QStringLiteral("topics")); }
// Note the argument order of the base call: object, index, key.
void ArincMappingSection::insertObjectInTopicsAtIndex(ArincMappingTopic *value, int index) { insertObjectForKey(value, index, QStringLiteral("topics")); }
ArincMappingGroup *ArincMappingSection::group() const { return relatedObject<ArincMappingGroup>(QStringLiteral("group")); }
void ArincMappingSection::setGroup(ArincMappingGroup *value) { setObjectForKey(value, QStringLiteral("group")); }
QList<BriefingSection *> ArincMappingSection::briefingSections() const { return relatedObjects<BriefingSection>(QStringLiteral("briefingSections")); }
// Replaces no files or topics: just the list under "briefingSections" is passed on, again as base
// pointers in the given order.
void ArincMappingSection::setBriefingSections(const QList<BriefingSection *> &value)
{
    QList<OVManagedObject *> objects;
    for (BriefingSection *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("briefingSections"));
}
void ArincMappingSection::addBriefingSectionsObject(BriefingSection *value) { addObjectForKey(value, QStringLiteral("briefingSections")); }
void ArincMappingSection::removeBriefingSectionsObject(BriefingSection *value) { removeObjectForKey(value, QStringLiteral("briefingSections")); }
