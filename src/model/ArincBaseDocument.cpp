/*
 * Maps a flight-folder document record to C++ accessors: plain strings, to-many links to
 * parameters and signatures, and to-one links to a parameter file and a topic. Reads and writes go
 * directly to the managed-object base class by key, so a getter and its setter must name the same
 * key.
 */
#include "model/ArincBaseDocument.h"

#include "model/ArincParameter.h"
#include "model/ArincParameterFile.h"
#include "model/ArincSignature.h"
#include "model/ArincTopic.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincBaseDocument *ArincBaseDocument::insertNewObjectInContext(OVManagedObjectContext *context)
{
    // Without this test a null context would be dereferenced below.
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincBaseDocument *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincBaseDocument::id() const { return stringValue(QStringLiteral("id")); }
void ArincBaseDocument::setId(const QString &value) { setValueForKey(value, QStringLiteral("id")); }
QString ArincBaseDocument::type() const { return stringValue(QStringLiteral("type")); }
void ArincBaseDocument::setType(const QString &value) { setValueForKey(value, QStringLiteral("type")); }
QString ArincBaseDocument::file() const { return stringValue(QStringLiteral("file")); }
void ArincBaseDocument::setFile(const QString &value) { setValueForKey(value, QStringLiteral("file")); }
QList<ArincParameter *> ArincBaseDocument::parameters() const { return relatedObjects<ArincParameter>(QStringLiteral("parameters")); }
// Hands over the whole list in one call, whereas the add and remove methods below pass on a single
// object.
void ArincBaseDocument::setParameters(const QList<ArincParameter *> &value)
{
    // A QList of ArincParameter pointers does not convert to a QList of base pointers, so each
    // element is upcast into a new list. Order, duplicates and null entries stay as they came: {a,
    // b} is handed on as {a, b}, and an empty list as an empty one.
    QList<OVManagedObject *> objects;
    for (ArincParameter *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("parameters"));
}
void ArincBaseDocument::addParametersObject(ArincParameter *value) { addObjectForKey(value, QStringLiteral("parameters")); }
// Only the link under "parameters" is addressed; this method makes no call to delete the parameter
// from the context.
void ArincBaseDocument::removeParametersObject(ArincParameter *value) { removeObjectForKey(value, QStringLiteral("parameters")); }
ArincParameterFile *ArincBaseDocument::parameterFile() const { return relatedObject<ArincParameterFile>(QStringLiteral("parameterFile")); }
void ArincBaseDocument::setParameterFile(ArincParameterFile *value) { setObjectForKey(value, QStringLiteral("parameterFile")); }
QList<ArincSignature *> ArincBaseDocument::signatures() const { return relatedObjects<ArincSignature>(QStringLiteral("signatures")); }
// Works like setParameters, under the key "signatures".
void ArincBaseDocument::setSignatures(const QList<ArincSignature *> &value)
{
    QList<OVManagedObject *> objects;
    for (ArincSignature *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("signatures"));
}
void ArincBaseDocument::addSignaturesObject(ArincSignature *value) { addObjectForKey(value, QStringLiteral("signatures")); }
void ArincBaseDocument::removeSignaturesObject(ArincSignature *value) { removeObjectForKey(value, QStringLiteral("signatures")); }
ArincTopic *ArincBaseDocument::topic() const { return relatedObject<ArincTopic>(QStringLiteral("topic")); }
void ArincBaseDocument::setTopic(ArincTopic *value) { setObjectForKey(value, QStringLiteral("topic")); }
