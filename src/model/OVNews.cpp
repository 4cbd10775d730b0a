#include "model/OVNews.h"

#include "model/OVNewsVersion.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

OVNews *OVNews::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<OVNews *>(context->insertNewObjectForEntityForName(entityName()));
    if (object)
        object->setOvUIID(OVModelIdentifiers::newUUIDString());
    return object;
}

QString OVNews::newsEntryID() const { return stringValue(QStringLiteral("newsEntryID")); }
void OVNews::setNewsEntryID(const QString &value) { setValueForKey(value, QStringLiteral("newsEntryID")); }
QString OVNews::title() const { return stringValue(QStringLiteral("title")); }
void OVNews::setTitle(const QString &value) { setValueForKey(value, QStringLiteral("title")); }
QString OVNews::content() const { return stringValue(QStringLiteral("content")); }
void OVNews::setContent(const QString &value) { setValueForKey(value, QStringLiteral("content")); }
QDateTime OVNews::createdAt() const { return dateValue(QStringLiteral("createdAt")); }
void OVNews::setCreatedAt(const QDateTime &value) { setValueForKey(value, QStringLiteral("createdAt")); }
QDateTime OVNews::validFrom() const { return dateValue(QStringLiteral("validFrom")); }
void OVNews::setValidFrom(const QDateTime &value) { setValueForKey(value, QStringLiteral("validFrom")); }
QDateTime OVNews::validTo() const { return dateValue(QStringLiteral("validTo")); }
void OVNews::setValidTo(const QDateTime &value) { setValueForKey(value, QStringLiteral("validTo")); }
QVariant OVNews::sortOrder() const { return valueForKey(QStringLiteral("sortOrder")); }
void OVNews::setSortOrder(const QVariant &value) { setValueForKey(value, QStringLiteral("sortOrder")); }
QVariant OVNews::isFixed() const { return valueForKey(QStringLiteral("isFixed")); }
void OVNews::setIsFixed(const QVariant &value) { setValueForKey(value, QStringLiteral("isFixed")); }
QList<OVNewsVersion *> OVNews::newsVersion() const { return relatedObjects<OVNewsVersion>(QStringLiteral("newsVersion")); }
void OVNews::setNewsVersion(const QList<OVNewsVersion *> &value)
{
    QList<OVManagedObject *> objects;
    for (OVNewsVersion *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("newsVersion"));
}
void OVNews::addNewsVersionObject(OVNewsVersion *value) { addObjectForKey(value, QStringLiteral("newsVersion")); }
void OVNews::removeNewsVersionObject(OVNewsVersion *value) { removeObjectForKey(value, QStringLiteral("newsVersion")); }
OVNewsVersion *OVNews::lastVersion() const { return relatedObject<OVNewsVersion>(QStringLiteral("lastVersion")); }
void OVNews::setLastVersion(OVNewsVersion *value) { setObjectForKey(value, QStringLiteral("lastVersion")); }
