/*
 * Reads and writes a category's id, name and folders through the key-value calls of
 * OVManagedObject, with no member fields of its own. Each key string has to match the name used in
 * the store's model, since the compiler cannot catch a misspelt one.
 */
#include "model/DocumentCategory.h"

#include "model/Folder.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

DocumentCategory *DocumentCategory::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // dynamic_cast turns an object of another class into null, so callers have to check the result
    // even when they passed a context.
    auto *object = dynamic_cast<DocumentCategory *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString DocumentCategory::categoryID() const { return stringValue(QStringLiteral("categoryID")); }
void DocumentCategory::setCategoryID(const QString &value) { setValueForKey(value, QStringLiteral("categoryID")); }
QString DocumentCategory::categoryName() const { return stringValue(QStringLiteral("categoryName")); }
void DocumentCategory::setCategoryName(const QString &value) { setValueForKey(value, QStringLiteral("categoryName")); }
QList<Folder *> DocumentCategory::folders() const { return relatedObjects<Folder>(QStringLiteral("folders")); }
void DocumentCategory::setFolders(const QList<Folder *> &value) { setRelatedObjects(value, QStringLiteral("folders")); }
void DocumentCategory::addFoldersObject(Folder *value) { addObjectForKey(value, QStringLiteral("folders")); }
void DocumentCategory::removeFoldersObject(Folder *value) { removeObjectForKey(value, QStringLiteral("folders")); }
